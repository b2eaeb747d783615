#include "foundation/OrvHelperMemoryTable.h"

#include "foundation/HelperFunction.h"
#include "foundation/JsonDocument.h"
#include "foundation/ProcessFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using TKind = TJsonRows::TKind;
using TMember = TJsonRows::TMember;

QString Tr(const char* text)
{
    return QCoreApplication::translate("HelperFunctionMemoryTable", text);
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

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
    if (i >= text.size())
        return false;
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
    return HelperCheck::IsNumber(text) && (text.size() < 2 || text[0] != QLatin1Char('0')) &&
           IsJsonInteger(text);
}

// Reads `json`, which must be one object (or one array), into `rows`; `document` holds the text.
void ReadContainer(TJsonDocument& document, const QString& json, bool object, TJsonRows& rows)
{
    if (!document.Open(QStringView(json)) || !JsonRead::Rows(document, rows) || rows.IsObject != object)
        throw EJSONConversionError(Tr("Invalid JSON : %1").arg(json));
}

const TMember* FindMember(const TMember* members, size_t count, std::string_view name)
{
    for (size_t i = 0; i < count; ++i)
        if (members[i].Name == name)
            return &members[i];
    return nullptr;
}

// Stores a member's value in a field of the kind the conversion gave it. The usual pairs go
// straight in; anything else takes its text form through SetAsString, whose checks and
// messages then decide.
void Store(TField field, TFieldType type, const TJsonRows& rows, const TMember& member)
{
    switch (type) {
    case TFieldType::Float: {
        double value = 0;
        if (member.Kind == TKind::Number && ProcessFormat::AsciiToFloat(member.Text, value))
            return field.SetAsFloat(value);
        break;
    }
    case TFieldType::Boolean:
        if (member.Kind == TKind::True || member.Kind == TKind::False)
            return field.SetAsBoolean(member.Kind == TKind::True);
        break;
    default:
        if (member.Kind == TKind::String)
            return field.SetAsString(FromUtf8(member.Text));
        break;
    }
    field.SetAsString(rows.TextForm(member));
}

void FillRow(TRecordSet& dataset, const TJsonRows& rows, const TJsonRows::TElement& element,
             const std::vector<std::string>& names, const std::vector<TFieldType>& types, size_t number)
{
    if (!element.IsObject)
        throw ERecordSetError(Tr("Element %1 is not a JSON object").arg(number));
    const size_t count = element.Count;
    if (count > names.size())
        throw ERecordSetError(Tr("Element %1 has %2 members, more than the %3 fields")
                                  .arg(number)
                                  .arg(count)
                                  .arg(names.size()));
    const TMember* members = rows.MembersOf(element);
    dataset.Append();
    for (size_t i = 0; i < count; ++i) {
        // Members usually come in field order; look further only when they do not.
        const TMember* value =
            members[i].Name == names[i] ? &members[i] : FindMember(members, count, names[i]);
        if (!value)
            throw ERecordSetError(
                Tr("Element %1 has no member named '%2'").arg(number).arg(FromUtf8(names[i])));
        Store(dataset.Fields(int(i)), types[i], rows, *value);
    }
    dataset.Post();
}

} // namespace

EJSONConversionError::EJSONConversionError(const QString& message) : std::runtime_error(message.toStdString())
{
}

// ---------------------------------------------------------------------------------------------

int HelperFunctionMemoryTable::TextFieldSize(int length)
{
    const int n = length + int(std::nearbyint(length * 0.25)); // halves to even
    if (n == 0)
        return 250000;
    return std::max(n, 255);
}

TTypeJSON HelperFunctionMemoryTable::GetType(const QString& json)
{
    TJsonDocument document;
    TJsonRows rows;
    if (!document.Open(QStringView(json)) || !JsonRead::Rows(document, rows))
        return TTypeJSON::None;
    return rows.IsObject ? TTypeJSON::ObjectData : TTypeJSON::ArrayData;
}

bool HelperFunctionMemoryTable::IsEmpty(TRecordSet& dataset, const QString& json, bool fillDataIfFail)
{
    FillErrorData(dataset, Tr("No data found"), fillDataIfFail);
    const QString trimmed = json.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("[]") || trimmed == QLatin1String("{}");
}

void HelperFunctionMemoryTable::FillErrorData(TRecordSet& dataset, const QString& message, bool isEmptyData)
{
    dataset.Close();
    dataset.FieldDefs().clear();
    dataset.AddFieldDef(QStringLiteral("status"), TFieldType::Integer);
    dataset.AddFieldDef(QStringLiteral("messages"), TFieldType::String, int(message.size()) + 10);
    dataset.CreateDataSet();
    if (!isEmptyData) {
        dataset.Append();
        dataset.FieldByName(QStringLiteral("status")).SetAsString(QStringLiteral("400"));
        dataset.FieldByName(QStringLiteral("messages")).SetAsString(message);
        dataset.Post();
    }
}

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
                    dataset.AddFieldDef(
                        FromUtf8(members[i].Name), type,
                        type == TFieldType::String ? TextFieldSize(json.TextFormLength(members[i])) : 0);
                }
            }
            dataset.CreateDataSet();
        } catch (const ERecordSetError& error) {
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
                entry.Name = value.Name;
                if (entry.Type == TFieldType::String) {
                    entry.Length = std::max(entry.Length, json.TextFormLength(value));
                } else {
                    entry.Type = FieldTypeOf(value.Kind);
                    if (entry.Type == TFieldType::String)
                        entry.Length = json.TextFormLength(value);
                }
            }
        }
        for (const TEntry& entry : entries)
            dataset.AddFieldDef(FromUtf8(entry.Name), entry.Type,
                                entry.Type == TFieldType::String ? TextFieldSize(entry.Length) : 0);
    } catch (const std::exception& error) {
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

void HelperFunctionMemoryTable::FillDataset(TRecordSet& dataset, const TJsonRows& json)
{
    std::vector<std::string> names;
    std::vector<TFieldType> types;
    for (const TFieldDef& field : dataset.FieldList()) {
        names.push_back(field.Name.toStdString());
        types.push_back(field.DataType);
    }
    dataset.BeginBatch();
    try {
        for (size_t r = 0; r < json.Elements.size(); ++r)
            FillRow(dataset, json, json.Elements[r], names, types, r + 1);
    } catch (...) {
        dataset.EndBatch();
        throw;
    }
    dataset.EndBatch();
}

void HelperFunctionMemoryTable::CreateDatasetFromObject(TRecordSet& dataset, const QString& jsonObject)
{
    TJsonDocument document;
    TJsonRows rows;
    ReadContainer(document, jsonObject, true, rows);
    CreateDataset(dataset, rows);
}

void HelperFunctionMemoryTable::CreateDatasetFromArray(TRecordSet& dataset, const QString& jsonArray)
{
    TJsonDocument document;
    TJsonRows rows;
    ReadContainer(document, jsonArray, false, rows);
    CreateDataset(dataset, rows);
}

void HelperFunctionMemoryTable::FillDatasetFromObject(TRecordSet& dataset, const QString& jsonObject)
{
    TJsonDocument document;
    TJsonRows rows;
    ReadContainer(document, jsonObject, true, rows);
    FillDataset(dataset, rows);
}

void HelperFunctionMemoryTable::FillDatasetFromArray(TRecordSet& dataset, const QString& jsonArray)
{
    TJsonDocument document;
    TJsonRows rows;
    ReadContainer(document, jsonArray, false, rows);
    FillDataset(dataset, rows);
}

// ---------------------------------------------------------------------------------------------

bool LoadFromJSON(TRecordSet& dataset, const QString& json, bool fillDataIfFail)
{
    if (HelperFunctionMemoryTable::IsEmpty(dataset, json, fillDataIfFail))
        return false;

    TJsonDocument document;
    TJsonRows rows;
    if (!document.Open(QStringView(json)) || !JsonRead::Rows(document, rows)) {
        HelperFunctionMemoryTable::FillErrorData(dataset, Tr("Invalid JSON : %1").arg(json), fillDataIfFail);
        return false;
    }
    return LoadFromJSON(dataset, rows, fillDataIfFail);
}

bool LoadFromJSON(TRecordSet& dataset, const TJsonRows& root, bool fillDataIfFail)
{
    // Brackets around blanks only: as empty as "[]".
    HelperFunctionMemoryTable::FillErrorData(dataset, Tr("No data found"), fillDataIfFail);
    if (root.Elements.empty() || (root.IsObject && root.Elements.front().Count == 0))
        return false;

    HelperFunctionMemoryTable::CreateDataset(dataset, root);
    bool ok = true;
    try {
        HelperFunctionMemoryTable::FillDataset(dataset, root);
    } catch (const std::exception& error) {
        HelperFunctionMemoryTable::FillErrorData(
            dataset, Tr("Error parse JSON : %1").arg(QString::fromUtf8(error.what())), fillDataIfFail);
        ok = false;
    }
    if (dataset.Active() && dataset.RecordCount() > 0)
        dataset.First();
    return ok;
}

QString ToJSONArray(TRecordSet& dataset)
{
    if (!dataset.Active())
        return QStringLiteral("{}");
    const QList<TFieldDef> fields = dataset.FieldList();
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
    float parsed = 0;
    return ProcessFormat::TextToSingle(value, parsed);
}

bool HelperCheck::IsInteger(const QString& value)
{
    int parsed = 0;
    return ProcessFormat::TextToInt(value, parsed);
}

bool HelperCheck::IsNumber(const QString& value)
{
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
    auto nameOf = [](const QString& line) { return line.left(line.indexOf(QLatin1Char('='))); };
    QString out = QStringLiteral("{");
    bool first = true;
    for (const QString& line : list) {
        if (!line.contains(QLatin1Char('=')))
            continue; // not a name=value line
        const QString name = nameOf(line);
        // The value of the first line with this name (names compare without regard to case).
        QString value;
        for (const QString& other : list) {
            if (other.contains(QLatin1Char('=')) && nameOf(other).compare(name, Qt::CaseInsensitive) == 0) {
                value = other.mid(other.indexOf(QLatin1Char('=')) + 1);
                break;
            }
        }
        if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("1");
        else if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("0");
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
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        TField field = dataset.Fields(i);
        list << field.FieldName() + QLatin1Char('=') + field.AsString();
    }
}

QString GetAllValue(TRecordSet& dataset)
{
    QString out;
    for (int i = 0; i < dataset.FieldCount(); ++i)
        out += dataset.Fields(i).AsString() + QLatin1Char(' ');
    return out;
}
