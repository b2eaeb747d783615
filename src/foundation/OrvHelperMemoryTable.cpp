#include "foundation/OrvHelperMemoryTable.h"

#include "foundation/HelperFunction.h"
#include "foundation/ProcessFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("HelperFunctionMemoryTable", text);
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

TFieldType FieldTypeOf(const TJsonNode& value)
{
    switch (value.Kind) {
    case TJsonNode::TKind::Number:
        return TFieldType::Float;
    case TJsonNode::TKind::True:
    case TJsonNode::TKind::False:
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

TJsonNode ParseContainer(const QString& json, TJsonNode::TKind kind)
{
    TJsonNode node;
    if (!TJsonNode::Parse(json, node) || node.Kind != kind)
        throw EJSONConversionError(Tr("Invalid JSON : %1").arg(json));
    return node;
}

void FillRow(TRecordSet& dataset, const TJsonNode& element, const std::vector<std::string>& names,
             size_t number)
{
    if (!element.IsObject())
        throw ERecordSetError(Tr("Element %1 is not a JSON object").arg(number));
    const size_t count = element.Count();
    if (count > names.size())
        throw ERecordSetError(Tr("Element %1 has %2 members, more than the %3 fields")
                                  .arg(number)
                                  .arg(count)
                                  .arg(names.size()));
    dataset.Append();
    for (size_t i = 0; i < count; ++i) {
        // Members usually come in field order; look further only when they do not.
        const TJsonNode* value = element.Keys[i] == names[i] ? &element.Items[i] : element.Member(names[i]);
        if (!value)
            throw ERecordSetError(
                Tr("Element %1 has no member named '%2'").arg(number).arg(FromUtf8(names[i])));
        dataset.Fields(int(i)).SetAsString(value->IsContainer() ? value->ToJSON() : value->TextForm());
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
    TJsonNode node;
    if (!TJsonNode::Parse(json, node))
        return TTypeJSON::None;
    if (node.IsObject())
        return TTypeJSON::ObjectData;
    if (node.IsArray())
        return TTypeJSON::ArrayData;
    return TTypeJSON::None;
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

void HelperFunctionMemoryTable::CreateDataset(TRecordSet& dataset, const TJsonNode& json)
{
    dataset.Close();
    dataset.FieldDefs().clear();

    if (json.IsObject()) {
        // Errors here (two members with one name) reach the caller.
        try {
            for (size_t i = 0; i < json.Count(); ++i) {
                const TJsonNode& value = json.Items[i];
                const TFieldType type = FieldTypeOf(value);
                dataset.AddFieldDef(FromUtf8(json.Keys[i]), type,
                                    type == TFieldType::String ? TextFieldSize(value.TextFormLength()) : 0);
            }
            dataset.CreateDataSet();
        } catch (const ERecordSetError& error) {
            throw EJSONConversionError(error.Message());
        }
        return;
    }

    if (!json.IsArray() || json.Items.empty())
        throw EJSONConversionError(Tr("The JSON array has no first element"));

    struct TEntry {
        std::string Name;
        TFieldType Type = TFieldType::Unknown;
        int Length = 0;
    };
    const TJsonNode& first = json.Items.front();
    std::vector<TEntry> entries(first.IsObject() ? first.Count() : 0);
    QString step;
    try {
        // A column is text once any element has a text-like value there; between number and
        // Boolean the later element decides. Elements that are not objects carry no fields.
        for (size_t r = 0; r < json.Items.size(); ++r) {
            step = Tr("reading element %1").arg(r + 1);
            const TJsonNode& element = json.Items[r];
            if (!element.IsObject())
                continue;
            for (size_t j = 0; j < element.Count(); ++j) {
                if (j >= entries.size())
                    throw ERecordSetError(
                        Tr("Element %1 has more members than the first element").arg(r + 1));
                TEntry& entry = entries[j];
                if (entry.Name != element.Keys[j])
                    entry.Name = element.Keys[j];
                const TJsonNode& value = element.Items[j];
                if (entry.Type == TFieldType::String) {
                    entry.Length = std::max(entry.Length, value.TextFormLength());
                } else {
                    entry.Type = FieldTypeOf(value);
                    if (entry.Type == TFieldType::String)
                        entry.Length = value.TextFormLength();
                }
            }
        }
        step = Tr("adding the fields");
        for (const TEntry& entry : entries)
            dataset.AddFieldDef(FromUtf8(entry.Name), entry.Type,
                                entry.Type == TFieldType::String ? TextFieldSize(entry.Length) : 0);
    } catch (const std::exception& error) {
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

void HelperFunctionMemoryTable::FillDataset(TRecordSet& dataset, const TJsonNode& json)
{
    std::vector<std::string> names;
    for (const TFieldDef& field : dataset.FieldList())
        names.push_back(field.Name.toStdString());
    dataset.BeginBatch();
    try {
        if (json.IsObject()) {
            FillRow(dataset, json, names, 1);
        } else {
            for (size_t r = 0; r < json.Items.size(); ++r)
                FillRow(dataset, json.Items[r], names, r + 1);
        }
    } catch (...) {
        dataset.EndBatch();
        throw;
    }
    dataset.EndBatch();
}

void HelperFunctionMemoryTable::CreateDatasetFromObject(TRecordSet& dataset, const QString& jsonObject)
{
    CreateDataset(dataset, ParseContainer(jsonObject, TJsonNode::TKind::Object));
}

void HelperFunctionMemoryTable::CreateDatasetFromArray(TRecordSet& dataset, const QString& jsonArray)
{
    CreateDataset(dataset, ParseContainer(jsonArray, TJsonNode::TKind::Array));
}

void HelperFunctionMemoryTable::FillDatasetFromObject(TRecordSet& dataset, const QString& jsonObject)
{
    FillDataset(dataset, ParseContainer(jsonObject, TJsonNode::TKind::Object));
}

void HelperFunctionMemoryTable::FillDatasetFromArray(TRecordSet& dataset, const QString& jsonArray)
{
    FillDataset(dataset, ParseContainer(jsonArray, TJsonNode::TKind::Array));
}

// ---------------------------------------------------------------------------------------------

bool LoadFromJSON(TRecordSet& dataset, const QString& json, bool fillDataIfFail)
{
    if (HelperFunctionMemoryTable::IsEmpty(dataset, json, fillDataIfFail))
        return false;

    TJsonNode root;
    if (!TJsonNode::Parse(json, root) || !root.IsContainer()) {
        HelperFunctionMemoryTable::FillErrorData(dataset, Tr("Invalid JSON : %1").arg(json), fillDataIfFail);
        return false;
    }
    return LoadFromJSON(dataset, root, fillDataIfFail);
}

bool LoadFromJSON(TRecordSet& dataset, const TJsonNode& root, bool fillDataIfFail)
{
    // Brackets around blanks only: as empty as "[]".
    HelperFunctionMemoryTable::FillErrorData(dataset, Tr("No data found"), fillDataIfFail);
    if (!root.IsContainer() || root.Items.empty())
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
