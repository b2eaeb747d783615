#include "server/ReplyEnvelope.h"

#include "foundation/JsonDocument.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("HelperRest", text);
}

bool IsNamed(std::string_view name, QLatin1String wanted)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size())).compare(wanted, Qt::CaseInsensitive) == 0;
}

// The envelope's members as one row. With `payload`, the first container named "data" is read
// into it as rows (and `*payloadRead` set) and stands in the row as an empty container: on
// success that row is dropped, and the payload needs no second reading.
bool ReadEnvelope(TJsonDocument& document, TJsonRows& envelope, TJsonRows* payload, bool* payloadRead)
{
    return JsonRead::ObjectRow(document, envelope, QLatin1String("data"), payload, payloadRead) &&
           envelope.Elements.front().Count > 0;
}

QString NotReadable(int httpStatus)
{
    return httpStatus == 200 ? Tr("The server's reply could not be read.")
                             : Tr("The server's reply could not be read (HTTP %1).").arg(httpStatus);
}

// `data` holds the envelope's row, or the error row of its conversion. A failure shown to the
// cashier must say something: the server's "messages" when it gave one, else ours.
void EnsureMessage(TRecordSet& data, int httpStatus, bool nullMessage)
{
    const QString messages = QStringLiteral("messages");
    const QString status = QStringLiteral("status");
    QString number = QString::number(httpStatus);
    if (!data.IsEmpty() && data.HasField(messages)) {
        data.First();
        TField field = data.FieldByName(messages);
        const QString text = field.AsString();
        if (!text.trimmed().isEmpty() && !(nullMessage && text == QLatin1String("null")))
            return;
        if (httpStatus == 200 && data.HasField(status))
            number = data.FieldByName(status).AsString();
        if (field.DataType() == TFieldType::String) {
            data.Edit();
            field.SetAsString(Tr("The server refused the request (status %1).").arg(number));
            data.Post();
            return;
        }
    }
    HelperFunctionMemoryTable::FillErrorData(
        data, Tr("The server refused the request (status %1).").arg(number), false);
}

bool HasNullMessage(const TJsonRows& envelope)
{
    for (const TJsonRows::TMember& member : envelope.Members)
        if (IsNamed(member.Name, QLatin1String("messages")))
            return member.Kind == TJsonRows::TKind::Null;
    return false;
}

} // namespace

bool ReplyEnvelope::Read(TRecordSet& data, int httpStatus, const QByteArray& body)
{
    TJsonDocument document;
    TJsonRows envelope;
    TJsonRows& payload = document.Rows();
    bool payloadRead = false;
    if (!document.Open(std::string_view(body.constData(), size_t(body.size()))) ||
        !ReadEnvelope(document, envelope, &payload, &payloadRead)) {
        HelperFunctionMemoryTable::FillErrorData(data, NotReadable(httpStatus), false);
        return false;
    }
    const bool nullMessage = HasNullMessage(envelope);

    // The same steps as for any reply: the envelope becomes a row, its "status" read as an integer.
    LoadFromJSON(data, envelope, false);
    if (httpStatus == 200 && data.FieldByName(QStringLiteral("status")).AsInteger() == 200) {
        const QString text = data.FieldByName(QStringLiteral("data")).AsString(); // raises when absent
        if (payloadRead)
            LoadFromJSON(data, payload, true);
        else
            LoadFromJSON(data, text, true); // a scalar, or JSON written as a string
        return true;
    }

    if (payloadRead) {
        // The row the caller keeps holds "data" as it came.
        document.Rewind();
        envelope.Clear();
        if (ReadEnvelope(document, envelope, nullptr, nullptr))
            LoadFromJSON(data, envelope, false);
    }
    EnsureMessage(data, httpStatus, nullMessage);
    return false;
}
