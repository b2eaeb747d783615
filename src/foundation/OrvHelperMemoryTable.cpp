/*
 * Turns JSON text into the fields and rows of a record set, and record sets or name=value lists
 * back into JSON. LoadFromJSON lays down the error layout first, reads the text into rows held by
 * a TJsonDocument, builds the field list with CreateDataset and then stores the values with
 * FillDataset. The field list must exist before the fill, because the fill looks each member up by
 * field name. Filling has a quick path that stores whole rows and a slower one through the field
 * setters, which decides the hard cases and raises the errors. The writers walk the record set
 * with its own cursor, so calling them moves the current row.
 */
#include "foundation/OrvHelperMemoryTable.h"

#include "foundation/HelperFunction.h"
#include "foundation/JsonDocument.h"
#include "foundation/ProcessFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using TKind = TJsonRows::TKind;
using TMember = TJsonRows::TMember;

// Translations are looked up under this context name, so changing it would leave the existing
// translations of these texts unfound.
QString Tr(const char* text)
{
    return QCoreApplication::translate("HelperFunctionMemoryTable", text);
}

// A string_view need not end in a zero byte, so the length has to be passed along.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Whatever is not a number, true or false becomes text. A JSON null therefore counts as text too,
// and makes its column a string column.
TFieldType FieldTypeOf(TKind kind)
{
    switch (kind) {
    case TKind::Number:
        return TFieldType::Float;
    case TKind::True:
    case TKind::False:
        return TFieldType::Boolean;
    default:
        return TFieldType::String;
    }
}

// A JSON integer literal: optional "-", then "0" or digits not starting with "0".
bool IsJsonInteger(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == QLatin1Char('-'))
        ++i;
    // An empty text and a lone "-" stop here, so text[i] below has a character to read.
    if (i >= text.size())
        return false;
    // A zero may only stand alone: "0" and "-0" pass, "-05" does not.
    if (text[i] == QLatin1Char('0'))
        return i + 1 == text.size();
    for (; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}

// Sent as a JSON number: an integer text not starting with "0" (unless it is "0" itself), and a
// valid number literal as it stands (no blanks, no "+").
bool IsRequestNumber(const QString& text)
{
    // The leading-zero test keeps codes intact: "007" stays a string, where a number would lose
    // its zeros. "-5" can travel as a number, while "1.5" and "+5" fail IsJsonInteger and are sent
    // quoted.
    return HelperCheck::IsNumber(text) && (text.size() < 2 || text[0] != QLatin1Char('0')) &&
           IsJsonInteger(text);
}

// Reads `json`, which must be one object (or one array), into the document's rows.
const TJsonRows& ReadContainer(TJsonDocument& document, const QString& json, bool object)
{
    // The order matters: Rows() has content to look at only after Open and JsonRead::Rows have
    // succeeded. The returned reference belongs to `document`, so the caller must keep the
    // document alive while it uses the rows.
    if (!document.Open(QStringView(json)) || !JsonRead::Rows(document, document.Rows()) ||
        document.Rows().IsObject != object)
        throw EJSONConversionError(Tr("Invalid JSON : %1").arg(json));
    return document.Rows();
}

// If a name occurs twice in one element, the first one wins. A null result means the element lacks
// the member.
const TMember* FindMember(const TMember* members, size_t count, std::string_view name)
{
    for (size_t i = 0; i < count; ++i)
        if (members[i].Name == name)
            return &members[i];
    return nullptr;
}

// A text value made without touching reference counts: the text moves into the variant.
QVariant TextValue(QString&& text)
{
    // The variant starts with an empty QString, so data() points to a real QString that the text
    // can be moved into.
    QVariant value{QString()};
    *static_cast<QString*>(value.data()) = std::move(text);
    return value;
}

// Appends to `out` the value a field of `field`'s kind gets from a member, when it plainly fits: a
// number in a float field, true or false in a Boolean one, any text short enough for a text field.
// False leaves the member to the field's own setter, whose checks and messages then decide.
bool PlainValue(const TFieldDef& field, const TMember& member, std::vector<QVariant>& out)
{
    switch (field.DataType) {
    case TFieldType::Float: {
        // A value that is not a normal double (zero, subnormal, infinite or NaN) is not taken as
        // it stands but read again from the member's text. If that fails too, the setter decides.
        double value = member.Number;
        if (member.Kind != TKind::Number ||
            (!std::isnormal(value) && !ProcessFormat::AsciiToFloat(member.Text, value)))
            return false;
        out.emplace_back(value);
        return true;
    }
    case TFieldType::Boolean:
        if (member.Kind != TKind::True && member.Kind != TKind::False)
            return false;
        out.emplace_back(member.Kind == TKind::True);
        return true;
    case TFieldType::String: {
        // A container's length sizes its field as if empty; its text is what it holds.
        const qsizetype length =
            member.Kind == TKind::Container ? qsizetype(member.Text.size()) : member.Length;
        // A text longer than the field goes to the setter instead of being cut here.
        if (length > field.Size)
            return false;
        out.push_back(TextValue(TJsonRows::TextForm(member)));
        return true;
    }
    default:
        return false;
    }
}

// The last few texts stored in one field and their values in the record set: lists repeat texts
// down a column (the restaurant, a category, a status), and a repeat shares the stored text
// instead of making another. A column whose texts do not repeat soon stops looking.
class TRecentTexts
{
public:
    // Returns the stored value for a text seen recently in this column, or null. Only the text is
    // compared, so each field needs an object of its own.
    const QVariant* Find(std::string_view text)
    {
        // After 64 lookups a column needs at least one hit in eight: 8 hits in 64 go on, 7 stop
        // it. Stopping is final, since the counters no longer change after this return.
        if (FLookups >= 64 && FHits * 8 < FLookups)
            return nullptr;
        ++FLookups;
        for (const TEntry& entry : FEntries) {
            // Unused slots hold an empty text and a null value; without the check on Value, an
            // empty member text would match one of them.
            if (entry.Value && entry.Text == text) {
                ++FHits;
                return entry.Value;
            }
        }
        return nullptr;
    }
    void Add(std::string_view text, const QVariant* value)
    {
        // The four slots are overwritten in turn, the oldest first. Both the text and the value
        // are only pointed to, so the JSON rows and the stored record must outlive the entry.
        FEntries[FNext] = TEntry{text, value};
        FNext = (FNext + 1) % FEntries.size();
    }

private:
    struct TEntry {
        std::string_view Text;
        const QVariant* Value = nullptr;
    };
    std::array<TEntry, 4> FEntries;
    size_t FNext = 0;
    int FLookups = 0;
    int FHits = 0;
};

// Working data for one fill: the field list with its names as UTF-8, and what was learnt from
// earlier rows. It points into the JSON and into stored rows, so it must not be kept for another
// fill.
struct TFillFields {
    QList<TFieldDef> Defs;
    std::vector<std::string> Names; // UTF-8, to compare with member names
    // Per field, the member name last found for it: rows read from one list share their names'
    // text, so a name at the same address is the same name.
    std::vector<const char*> LastName;
    std::vector<TRecentTexts> Recent;
    std::vector<std::pair<size_t, std::string_view>> NewTexts; // given in the row being filled

    explicit TFillFields(const TRecordSet& dataset) : Defs(dataset.FieldList())
    {
        for (const TFieldDef& field : Defs)
            Names.push_back(field.Name.toStdString());
        LastName.resize(Names.size());
        Recent.resize(Names.size());
    }

    // Tests the address first, to spare comparing characters in every row. The length is checked
    // too, because a longer or shorter name could start at the same address.
    bool IsName(size_t field, const TMember& member)
    {
        if (member.Name.data() == LastName[field] && member.Name.size() == Names[field].size())
            return true;
        if (member.Name != Names[field])
            return false;
        LastName[field] = member.Name.data();
        return true;
    }
};

// The row of one element, field by field through the setters: the way that raises the errors.
void FillRowBySetters(TRecordSet& dataset, const TJsonRows& rows, const TJsonRows::TElement& element,
                      const TFillFields& fields, size_t number)
{
    if (!element.IsObject)
        throw ERecordSetError(Tr("Element %1 is not a JSON object").arg(number));
    const size_t count = element.Count;
    // An element may have fewer members than there are fields, but not more.
    if (count > fields.Names.size())
        throw ERecordSetError(Tr("Element %1 has %2 members, more than the %3 fields")
                                  .arg(number)
                                  .arg(count)
                                  .arg(fields.Names.size()));
    const TMember* members = rows.MembersOf(element);
    dataset.Append();
    // Only the first `count` fields are looked up, so members may be missing at the end only. With
    // fields a, b, c, the element {a, b} leaves c unset, while {a, c} fails because b is not
    // found.
    for (size_t i = 0; i < count; ++i) {
        // Members usually come in field order; look further only when they do not.
        const std::string& name = fields.Names[i];
        const TMember* value = members[i].Name == name ? &members[i] : FindMember(members, count, name);
        if (!value)
            throw ERecordSetError(Tr("Element %1 has no member named '%2'").arg(number).arg(FromUtf8(name)));
        TField field = dataset.Fields(int(i));
        std::vector<QVariant> plain;
        // Values that plainly fit are stored directly; the rest go as text through SetAsString,
        // which converts them or raises the error.
        if (PlainValue(fields.Defs[int(i)], *value, plain))
            field.SetValue(plain.front());
        else
            field.SetAsString(TJsonRows::TextForm(*value));
    }
    dataset.Post();
}

// A row whose values all plainly fit goes in whole; any other takes the setters.
void FillRow(TRecordSet& dataset, const TJsonRows& rows, const TJsonRows::TElement& element,
             TFillFields& fields, size_t number)
{
    const size_t count = element.Count;
    // Every fallback in this method comes before AppendRecord, so FillRowBySetters starts the row
    // afresh and no half-filled or doubled row results.
    if (!element.IsObject || count > fields.Names.size())
        return FillRowBySetters(dataset, rows, element, fields, number);
    const TMember* members = rows.MembersOf(element);
    std::vector<QVariant> values;
    values.reserve(fields.Names.size());
    fields.NewTexts.clear();
    for (size_t i = 0; i < count; ++i) {
        const TMember* value =
            fields.IsName(i, members[i]) ? &members[i] : FindMember(members, count, fields.Names[i]);
        if (!value)
            return FillRowBySetters(dataset, rows, element, fields, number);
        const bool text = value->Kind == TKind::String;
        // A repeat needs no length check: its text was accepted for this same field when it was
        // first stored.
        if (const QVariant* stored = text ? fields.Recent[i].Find(value->Text) : nullptr) {
            values.push_back(*stored);
            continue;
        }
        if (!PlainValue(fields.Defs[int(i)], *value, values))
            return FillRowBySetters(dataset, rows, element, fields, number);
        if (text)
            fields.NewTexts.emplace_back(i, value->Text);
    }
    // Fields beyond the element's last member get an invalid, empty variant, so that the record
    // has one value per field.
    values.resize(fields.Names.size());
    const std::vector<QVariant>& stored = dataset.AppendRecord(std::move(values));
    // New texts are remembered only now, because the cache must point to the values in the stored
    // row and not to the local vector that was moved away.
    for (const auto& [i, text] : fields.NewTexts)
        fields.Recent[i].Add(text, &stored[i]);
}

} // namespace

// ---------------------------------------------------------------------------------------------

int HelperFunctionMemoryTable::TextFieldSize(int length)
{
    // Adds a quarter as reserve, with 255 as the least size. A length of 1000 gives 1250; 100
    // gives 125 and so 255. A length of 0 says nothing about what may come later and gets the very
    // large size instead.
    const int n = length + int(std::nearbyint(length * 0.25)); // halves to even
    if (n == 0)
        return 250000;
    return std::max(n, 255);
}

// Reads the whole text to find its outer form. None covers both broken JSON and a text that cannot
// be read as rows.
TTypeJSON HelperFunctionMemoryTable::GetType(const QString& json)
{
    TJsonDocument document;
    if (!document.Open(QStringView(json)) || !JsonRead::Rows(document, document.Rows()))
        return TTypeJSON::None;
    return document.Rows().IsObject ? TTypeJSON::ObjectData : TTypeJSON::ArrayData;
}

bool HelperFunctionMemoryTable::IsEmpty(TRecordSet& dataset, const QString& json, bool fillDataIfFail)
{
    // The record set is replaced before `json` is looked at, so this is more than a test: the
    // former fields and rows are gone even when the answer is false.
    FillErrorData(dataset, Tr("No data found"), fillDataIfFail);
    const QString trimmed = json.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("[]") || trimmed == QLatin1String("{}");
}

// Rebuilds the record set with the fields status and messages. With `isEmptyData` true it stays
// without rows; with false it gets one row holding status 400 and the message.
void HelperFunctionMemoryTable::FillErrorData(TRecordSet& dataset, const QString& message, bool isEmptyData)
{
    dataset.Close();
    dataset.FieldDefs().clear();
    dataset.AddFieldDef(QStringLiteral("status"), TFieldType::Integer);
    // The field is sized from the message, so it always fits: 13 characters give a size of 23.
    dataset.AddFieldDef(QStringLiteral("messages"), TFieldType::String, int(message.size()) + 10);
    dataset.CreateDataSet();
    if (!isEmptyData) {
        dataset.Append();
        dataset.FieldByName(QStringLiteral("status")).SetAsString(QStringLiteral("400"));
        dataset.FieldByName(QStringLiteral("messages")).SetAsString(message);
        dataset.Post();
    }
}

// Replaces the field list and opens the record set without rows. An object passes its failures on
// as EJSONConversionError. For an array, only a missing first element does so; later failures are
// shown to the user and the method returns normally.
void HelperFunctionMemoryTable::CreateDataset(TRecordSet& dataset, const TJsonRows& json)
{
    dataset.Close();
    dataset.FieldDefs().clear();

    if (json.IsObject) {
        // Errors here (two members with one name) reach the caller.
        try {
            for (const TJsonRows::TElement& element : json.Elements) {
                const TMember* members = json.MembersOf(element);
                for (size_t i = 0; i < element.Count; ++i) {
                    const TFieldType type = FieldTypeOf(members[i].Kind);
                    dataset.AddFieldDef(FromUtf8(members[i].Name), type,
                                        type == TFieldType::String ? TextFieldSize(members[i].Length) : 0);
                }
            }
            dataset.CreateDataSet();
        } catch (const ERecordSetError& error) {
            // LoadFromJSON calls this method outside its try block, so this exception reaches its
            // caller instead of becoming an error layout.
            throw EJSONConversionError(error.Message());
        }
        return;
    }

    if (json.Elements.empty())
        throw EJSONConversionError(Tr("The JSON array has no first element"));

    struct TEntry {
        std::string_view Name;
        TFieldType Type = TFieldType::Unknown;
        int Length = 0;
    };
    const TJsonRows::TElement& first = json.Elements.front();
    // The first element fixes the number of columns. If it is not an object there are none, so
    // [1,{"a":2}] stops at element 2.
    std::vector<TEntry> entries(first.IsObject ? first.Count : 0);
    size_t element = 0; // the step reached, for the message
    try {
        // A column is text once any element has a text-like value there; between number and
        // Boolean the later element decides. Elements that are not objects carry no fields.
        for (; element < json.Elements.size(); ++element) {
            const TJsonRows::TElement& row = json.Elements[element];
            const TMember* members = json.MembersOf(row);
            for (size_t j = 0; j < row.Count; ++j) {
                if (j >= entries.size())
                    throw ERecordSetError(
                        Tr("Element %1 has more members than the first element").arg(element + 1));
                TEntry& entry = entries[j];
                const TMember& value = members[j];
                // Columns are matched by position here and the last name seen stays.
                // [{"a":1,"b":2},{"b":3,"a":4}] gives the fields b and a; FillRow then finds the
                // values by name, whatever their order.
                entry.Name = value.Name;
                if (entry.Type == TFieldType::String) {
                    entry.Length = std::max(entry.Length, value.Length);
                } else {
                    // For the values 1, true, "ab", 5 in one column the type goes Float, Boolean,
                    // String and then stays String.
                    entry.Type = FieldTypeOf(value.Kind);
                    if (entry.Type == TFieldType::String)
                        entry.Length = value.Length;
                }
            }
        }
        for (const TEntry& entry : entries)
            dataset.AddFieldDef(FromUtf8(entry.Name), entry.Type,
                                entry.Type == TFieldType::String ? TextFieldSize(entry.Length) : 0);
    } catch (const std::exception& error) {
        // Once the loop has run to its end, `element` equals the number of elements, which tells a
        // failure while adding fields from one while reading.
        const QString step = element < json.Elements.size() ? Tr("reading element %1").arg(element + 1)
                                                            : Tr("adding the fields");
        HelperFunction::ShowMessage(QString::fromUtf8(error.what()) + QLatin1Char('\n') +
                                    Tr("Last step: %1").arg(step));
    }
    try {
        dataset.CreateDataSet();
    } catch (const std::exception& error) {
        HelperFunction::ShowMessage(QString::fromUtf8(error.what()) + QLatin1Char('\n') +
                                    Tr("Last step: %1").arg(Tr("opening the record set")));
    }
}

// Appends one row per element to a record set whose fields already exist. An exception ends the
// fill and goes to the caller, with the rows stored so far left in place.
void HelperFunctionMemoryTable::FillDataset(TRecordSet& dataset, const TJsonRows& json)
{
    TFillFields fields(dataset);
    dataset.ReserveRows(int(json.Elements.size()));
    dataset.BeginBatch();
    try {
        // Elements are counted from 1 in the error messages, hence r + 1.
        for (size_t r = 0; r < json.Elements.size(); ++r)
            FillRow(dataset, json, json.Elements[r], fields, r + 1);
    } catch (...) {
        // The batch has to be closed on failure as well, before the exception goes on; otherwise
        // the record set would stay in batch mode.
        dataset.EndBatch();
        throw;
    }
    dataset.EndBatch();
}

void HelperFunctionMemoryTable::CreateDatasetFromObject(TRecordSet& dataset, const QString& jsonObject)
{
    TJsonDocument document;
    CreateDataset(dataset, ReadContainer(document, jsonObject, true));
}

void HelperFunctionMemoryTable::CreateDatasetFromArray(TRecordSet& dataset, const QString& jsonArray)
{
    TJsonDocument document;
    CreateDataset(dataset, ReadContainer(document, jsonArray, false));
}

// Needs the fields to be there already, for instance from CreateDatasetFromObject with the same
// text. The text is parsed again here, since nothing is kept between the two calls.
void HelperFunctionMemoryTable::FillDatasetFromObject(TRecordSet& dataset, const QString& jsonObject)
{
    TJsonDocument document;
    FillDataset(dataset, ReadContainer(document, jsonObject, true));
}

void HelperFunctionMemoryTable::FillDatasetFromArray(TRecordSet& dataset, const QString& jsonArray)
{
    TJsonDocument document;
    FillDataset(dataset, ReadContainer(document, jsonArray, false));
}

// ---------------------------------------------------------------------------------------------

bool LoadFromJSON(TRecordSet& dataset, const QString& json, bool fillDataIfFail)
{
    // This call also lays down the "No data found" layout, which is what the caller finds after
    // the early return.
    if (HelperFunctionMemoryTable::IsEmpty(dataset, json, fillDataIfFail))
        return false;

    TJsonDocument document;
    if (!document.Open(QStringView(json)) || !JsonRead::Rows(document, document.Rows())) {
        HelperFunctionMemoryTable::FillErrorData(dataset, Tr("Invalid JSON : %1").arg(json), fillDataIfFail);
        return false;
    }
    // The rows live in the local `document`, which stays alive until this call has returned.
    return LoadFromJSON(dataset, document.Rows(), fillDataIfFail);
}

bool LoadFromJSON(TRecordSet& dataset, const TJsonRows& root, bool fillDataIfFail)
{
    // Brackets around blanks only: as empty as "[]".
    HelperFunctionMemoryTable::FillErrorData(dataset, Tr("No data found"), fillDataIfFail);
    // An object without members counts as empty just like an array without elements.
    if (root.Elements.empty() || (root.IsObject && root.Elements.front().Count == 0))
        return false;

    HelperFunctionMemoryTable::CreateDataset(dataset, root);
    bool ok = true;
    try {
        // Only failures of the fill end in the error layout, which also throws away the rows
        // stored before the failing element.
        HelperFunctionMemoryTable::FillDataset(dataset, root);
    } catch (const std::exception& error) {
        HelperFunctionMemoryTable::FillErrorData(
            dataset, Tr("Error parse JSON : %1").arg(QString::fromUtf8(error.what())), fillDataIfFail);
        ok = false;
    }
    // Filling leaves the cursor wherever the last append put it; callers start reading at the
    // first row.
    if (dataset.Active() && dataset.RecordCount() > 0)
        dataset.First();
    return ok;
}

// Writes every value as a JSON string, numbers and Booleans included. A closed record set gives
// "{}", an open one without rows "[]". The cursor ends on the first row, so the caller's position
// is lost.
QString ToJSONArray(TRecordSet& dataset)
{
    if (!dataset.Active())
        return QStringLiteral("{}");
    const QList<TFieldDef> fields = dataset.FieldList();
    // The names are quoted once, colon included, and reused for each row.
    QStringList names;
    for (const TFieldDef& field : fields)
        names << JsonText::Quote(field.Name) + QLatin1Char(':');
    QString out = QStringLiteral("[");
    dataset.First();
    bool firstRow = true;
    while (!dataset.Eof()) {
        if (!firstRow)
            out += QLatin1Char(',');
        firstRow = false;
        out += QLatin1Char('{');
        for (int i = 0; i < names.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            out += names[i];
            JsonText::AppendString(out, dataset.Fields(i).AsString());
        }
        out += QLatin1Char('}');
        dataset.Next();
    }
    out += QLatin1Char(']');
    dataset.First();
    return out;
}

QString ToFormattedJSON(TRecordSet& dataset)
{
    return HelperJSONRequest::FormatJSON(ToJSONArray(dataset));
}

// ---------------------------------------------------------------------------------------------

bool HelperCheck::IsFloat(const QString& value)
{
    double parsed = 0;
    return ProcessFormat::TextToFloat(value, parsed);
}

bool HelperCheck::IsInteger(const QString& value)
{
    int parsed = 0;
    return ProcessFormat::TextToInt(value, parsed);
}

bool HelperCheck::IsNumber(const QString& value)
{
    // Both readings must succeed, so a text that reads as a float but not as an int is no number
    // under this rule.
    return IsFloat(value) && IsInteger(value);
}

// ---------------------------------------------------------------------------------------------

QString HelperJSONRequest::toJSON(TRecordSet& dataset)
{
    QString out = QStringLiteral("{\"data\":[");
    const int rows = dataset.RecordCount();
    if (rows > 0)
        dataset.First();
    const QList<TFieldDef> fields = dataset.FieldList();
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('{');
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            JsonText::AppendString(out, fields[i].Name);
            out += QLatin1Char(':');
            TField field = dataset.Fields(i);
            const QString text = field.AsString();
            // The text decides before the field type does: a string field holding "12" is sent as
            // the number 12. Fractions such as "1.5" are sent as strings, even from a float field.
            if (IsRequestNumber(text))
                out += text;
            else if (fields[i].DataType == TFieldType::Boolean)
                out += field.AsBoolean() ? QLatin1String("true") : QLatin1String("false");
            else
                JsonText::AppendString(out, text);
        }
        out += QLatin1Char('}');
        dataset.Next();
    }
    out += QLatin1String("]}");
    return out;
}

QString HelperJSONRequest::toJSON(const TNameValueList& list)
{
    if (list.isEmpty())
        return QString();
    // Cuts at the first "=", so a value may contain more of them: "x=a=b" gives the name x and the
    // value a=b.
    auto nameOf = [](const QString& line) { return line.left(line.indexOf(QLatin1Char('='))); };
    QString out = QStringLiteral("{");
    bool first = true;
    for (const QString& line : list) {
        if (!line.contains(QLatin1Char('=')))
            continue; // not a name=value line
        const QString name = nameOf(line);
        // The value of the first line with this name (names compare without regard to case).
        QString value;
        // Each line is written, but repeated names share the first value: "a=1" and "A=2" give
        // {"a":"1","A":"1"}.
        for (const QString& other : list) {
            if (other.contains(QLatin1Char('=')) && nameOf(other).compare(name, Qt::CaseInsensitive) == 0) {
                value = other.mid(other.indexOf(QLatin1Char('=')) + 1);
                break;
            }
        }
        if (!first)
            out += QLatin1Char(',');
        first = false;
        JsonText::AppendString(out, name);
        out += QLatin1Char(':');
        JsonText::AppendString(out, value);
    }
    out += QLatin1Char('}');
    return out;
}

// Gives an empty text when `json` does not parse or is a bare value rather than an object or
// array.
QString HelperJSONRequest::FormatJSON(const QString& json)
{
    TJsonNode node;
    if (!TJsonNode::Parse(json, node) || !node.IsContainer())
        return QString();
    return node.ToFormattedJSON(4);
}

// ---------------------------------------------------------------------------------------------

void DatasetToStringList(TRecordSet& dataset, TNameValueList& list)
{
    // Lines are added after those already in `list`, which is not cleared. A null Boolean takes
    // the AsString way and is not turned into "0".
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        TField field = dataset.Fields(i);
        // The server reads flags as "1"/"0"; only a Boolean field is one.
        const QString text = field.DataType() == TFieldType::Boolean && !field.IsNull()
                                 ? (field.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0"))
                                 : field.AsString();
        // toJSON splits such a line at its first "=", so a field name must not contain one, though
        // a value may.
        list << field.FieldName() + QLatin1Char('=') + text;
    }
}

// An empty field text still adds its space, so the result can hold several spaces in a row and
// ends with one.
QString GetAllValue(TRecordSet& dataset)
{
    QString out;
    for (int i = 0; i < dataset.FieldCount(); ++i)
        out += dataset.Fields(i).AsString() + QLatin1Char(' ');
    return out;
}
