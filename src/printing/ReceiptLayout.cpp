/*
 * Turns the JSON text of a receipt's header and footer into an ordered list of entries and back.
 * Reading passes through a record set, and writing builds ordered JSON from the list. Save ties
 * the two together: it reads its own text back and compares the entries before the file is
 * touched. FRead tells whether the last Read succeeded.
 */
#include "printing/ReceiptLayout.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TReceiptLayout", text);
}

// A member missing from an entry reads as empty rather than failing the whole layout.
QString FieldText(TRecordSet& data, const QString& name)
{
    return data.HasField(name) ? data.FieldByName(name).AsString() : QString();
}
} // namespace

namespace ReceiptType
{
bool IsLogo(const QString& type)
{
    return type == HeaderLogo || type == FooterLogo;
}

bool IsText(const QString& type)
{
    return type == HeaderName || type == HeaderAddress || type == InvoiceDetail || type == EmployeeDetail ||
           type == FooterNote;
}

// The invoice entry belongs to the header although it is also a text type. The employee entry, the
// note, the footer logo and an unknown type all give false.
bool IsHeader(const QString& type)
{
    return type == HeaderLogo || type == HeaderName || type == HeaderAddress || type == InvoiceDetail;
}
} // namespace ReceiptType

QString TReceiptLayout::DefaultJson()
{
    return QStringLiteral(R"([
    {"type": "header-logo", "value": "logo.png", "status": 1},
    {"type": "header-name", "value": "%s", "status": 1},
    {"type": "header-address", "value": "%s", "status": 1},
    {"type": "memo-invoice-detail", "value": "%s", "status": 1},
    {"type": "footer-employee-detail", "value": "%s", "status": 1},
    {"type": "footer-note", "value": "%s", "status": 1},
    {"type": "footer-logo", "value": "logo.png", "status": 1}
])");
}

QString TReceiptLayout::FilePath()
{
    return GlobalFunction::LoadFile(QStringLiteral("configreceipt.json"));
}

bool TReceiptLayout::Read(const QString& json)
{
    // Emptied before parsing, so a failed read leaves no entries of an earlier layout behind.
    FEntries.clear();
    FRead = false;
    TRecordSet data;
    try {
        if (!LoadFromJSON(data, json, true) || !data.HasField(QStringLiteral("type")))
            return false;
    } catch (const EJSONConversionError&) {
        // One object whose members cannot all become fields (a name empty or given twice).
        return false;
    }
    // When the record set has no "status" field, Status is empty, which Printed() takes as printed
    // and Ticked() as unticked.
    for (data.First(); !data.Eof(); data.Next())
        FEntries.append({FieldText(data, QStringLiteral("type")), FieldText(data, QStringLiteral("value")),
                         FieldText(data, QStringLiteral("status"))});
    FRead = true;
    return true;
}

bool TReceiptLayout::ReadStoredOrDefault()
{
    QFile file(FilePath());
    if (!file.exists())
        return Read(DefaultJson());
    // A file that exists but cannot be opened counts as a failed read. The default is not put in
    // its place, so the caller can tell the two cases apart.
    if (!file.open(QIODevice::ReadOnly))
        return Read(QString());
    return Read(QString::fromUtf8(file.readAll()));
}

QString TReceiptLayout::ToJson() const
{
    // The ordered type keeps members as inserted: type, value, status. The plain json type would
    // sort them by name.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const TReceiptLayoutEntry& entry : FEntries) {
        nlohmann::ordered_json object;
        object["type"] = entry.Type.toStdString();
        object["value"] = entry.Value.toStdString();
        object["status"] = entry.Status.toStdString();
        array.push_back(std::move(object));
    }
    // The `replace` handler substitutes invalid UTF-8, where the default handler would throw.
    QString text = QString::fromStdString(array.dump(4, ' ', true, nlohmann::json::error_handler_t::replace));
#ifdef Q_OS_WIN
    // Line breaks inside a value are already escaped by dump, so this changes just the breaks
    // between lines. The file is opened without text mode, which would otherwise convert them.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
#endif
    return text;
}

bool TReceiptLayout::Save(const QString& path, QString& error) const
{
    const QString text = ToJson();
    TReceiptLayout check;
    if (FEntries.isEmpty() || !check.Read(text) || check.Entries() != FEntries) {
        error = Tr("The receipt layout could not be saved: it would not read back.");
        return false;
    }
    // Until commit() succeeds the old file stays in place; leaving early discards the temporary
    // one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = Tr("The receipt layout could not be saved: %1").arg(file.errorString());
        return false;
    }
    return true;
}
