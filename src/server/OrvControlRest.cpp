/*
 * Turns a described request into one HTTP exchange run by the loaded module, and the outcome into
 * a stored reply or an ERestError. A caller sets the request's fields, adds parameters or a body,
 * and calls Execute, which waits for the exchange to end; status and content are read afterwards.
 * DoRequest builds on this to post JSON and fill a record set with the answer or with an error,
 * and UploadFile to send one file and report true or false. The remaining helpers check file names
 * and build file addresses.
 */
#include "server/OrvControlRest.h"

#include "foundation/CancelToken.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvLog.h"
#include "foundation/RecordSet.h"
#include "server/HttpModule.h"
#include "server/ReplyEnvelope.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace
{

// Texts of TRequestAPI are also looked up under the "HelperRest" context, so their translations
// must be filed there.
QString Tr(const char* text)
{
    return QCoreApplication::translate("HelperRest", text);
}

// A header line built from outside text must stay one line.
bool IsSafeHeaderText(const QString& text)
{
    for (QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    return true;
}

// A colon in the name, or a line break or null character in either text, would change where the
// header ends, so these raise an error before anything is sent. The error text gives the name
// only, not the value.
void AppendHeader(QList<QByteArray>& list, const QString& name, const QString& value)
{
    if (name.isEmpty() || name.contains(QLatin1Char(':')) || !IsSafeHeaderText(name) ||
        !IsSafeHeaderText(value))
        throw ERestError(Tr("Invalid HTTP header: %1").arg(name));
    // libcurl drops a header written "Name:" and sends "Name;" as one with an empty value.
    const QByteArray line = value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8();
    list.append(line);
}

// Spaces become %20, not '+', in form bodies as well as in addresses: "a b&c" gives "a%20b%26c".
QByteArray UrlEncoded(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

// Without a log object the message is dropped, so requests can run before logging is set up.
void LogDebug(const QString& message)
{
    if (Globals::Log)
        Globals::Log->Debug(message);
}

} // namespace

// The time-outs are copied when the object is made; a later change to TRestTimeouts does not reach
// it, but its own fields can still be set before Execute.
TRequestAPI::TRequestAPI()
    : ConnectTimeoutMs(TRestTimeouts::RequestMs.load()), ResponseTimeoutMs(TRestTimeouts::RequestMs.load())
{
}

TRequestAPI::~TRequestAPI() = default;

// Whether such a parameter goes into the address or the body is decided in Execute, so Method may
// be set after it is added.
void TRequestAPI::AddParameter(const QString& name, const QString& value)
{
    AddParameter(name, value, TRESTRequestParameterKind::pkGETorPOST);
}

void TRequestAPI::AddParameter(const QString& name, const QString& value, TRESTRequestParameterKind kind)
{
    // A body parameter replaces the whole body, and its name is not used. The content type of an
    // earlier body is kept; otherwise it is plain text.
    if (kind == TRESTRequestParameterKind::pkREQUESTBODY) {
        AddBody(value, FHasBody ? FBodyContentType : QStringLiteral("text/plain; charset=utf-8"));
        return;
    }
    FParameters.append({name, value, kind});
}

// FHasBody tells an empty body from none at all. A second call replaces the first body.
void TRequestAPI::AddBody(const QString& bodyContent, const QString& contentType)
{
    FBody = bodyContent.toUtf8();
    FBodyContentType = contentType;
    FHasBody = true;
}

// Only parameters and body are cleared; URL, Method, time-outs and certificate stay for the next
// use of the object.
void TRequestAPI::ClearParameters()
{
    FParameters.clear();
    FBody.clear();
    FBodyContentType.clear();
    FHasBody = false;
}

void TRequestAPI::Execute(bool clearRootElement)
{
    // The whole body is always the content here; there is no root element to select.
    Q_UNUSED(clearRootElement);
    // The old reply is cleared before anything can throw, so a failed repeat does not show the
    // status or content of the previous call.
    FStatusCode = 0;
    FContent.clear();

    const THttpModule& module = THttpModule::Shared();
    if (!module.Transport())
        throw ERestError(Tr("REST request failed: ") + module.Error());

    KarvelHttp::TExchange exchange;
    QString url = URL;
    QByteArray query;
    QByteArray form;
    QStringList cookies;
    QStringList partValues; // the parameter value behind each part, for the error text
    const bool isGet = Method == TRESTRequestMethod::rmGET;

    // This needs its own pass: one file anywhere in the list turns the form fields into parts,
    // including those added before it.
    bool hasFiles = false;
    for (const auto& p : FParameters)
        hasFiles = hasFiles || p.Kind == TRESTRequestParameterKind::pkFILE;

    auto addQuery = [&query](const QString& name, const QString& value) {
        if (!query.isEmpty())
            query += '&';
        query += UrlEncoded(name) + '=' + UrlEncoded(value);
    };
    // Both lists must grow together, because the module reports an unreadable file by its index in
    // Parts and that index is then used in partValues.
    auto addPart = [&](KarvelHttp::TPart part, const QString& value) {
        exchange.Parts.append(std::move(part));
        partValues.append(value);
    };

    for (const auto& p : FParameters) {
        switch (p.Kind) {
        case TRESTRequestParameterKind::pkHTTPHEADER:
            AppendHeader(exchange.Headers, p.Name, p.Value);
            break;
        case TRESTRequestParameterKind::pkCOOKIE:
            // Cookies are collected and sent as a single header after the loop, as in "a=1; b=2".
            // Encoding keeps a ';' inside a value from ending that cookie.
            cookies << QString::fromUtf8(UrlEncoded(p.Name)) + QLatin1Char('=') +
                           QString::fromUtf8(UrlEncoded(p.Value));
            break;
        case TRESTRequestParameterKind::pkURLSEGMENT:
            // Fills each {name} in the address. A slash in the value becomes %2F, so it stays
            // within its segment: "/order/{id}" with "a/b" gives "/order/a%2Fb".
            url.replace(QLatin1Char('{') + p.Name + QLatin1Char('}'), QString::fromUtf8(UrlEncoded(p.Value)));
            break;
        case TRESTRequestParameterKind::pkQUERY:
            addQuery(p.Name, p.Value);
            break;
        case TRESTRequestParameterKind::pkGETorPOST:
            if (isGet) {
                addQuery(p.Name, p.Value);
            } else if (hasFiles) {
                // Part values go out as plain UTF-8 without percent-encoding, since part
                // boundaries separate them rather than '&' and '='.
                addPart({p.Name.toUtf8(), p.Value.toUtf8(), {}, {}}, p.Value);
            } else {
                if (!form.isEmpty())
                    form += '&';
                form += UrlEncoded(p.Name) + '=' + UrlEncoded(p.Value);
            }
            break;
        case TRESTRequestParameterKind::pkFILE: {
            const QFileInfo info(p.Value);
            // The file is only checked here and opened later by the module, so it can still vanish
            // in between; the FileUnreadable outcome covers that.
            if (!info.isFile() || !info.isReadable())
                throw ERestError(Tr("File not found: %1").arg(p.Value));
            // The type is taken from the file's extension, without reading its content.
            const QString type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
            addPart({p.Name.toUtf8(), {}, QFile::encodeName(info.absoluteFilePath()), type.toUtf8()},
                    p.Value);
            break;
        }
        case TRESTRequestParameterKind::pkREQUESTBODY:
            break; // stored as the body when added
        }
    }
    if (!cookies.isEmpty())
        AppendHeader(exchange.Headers, QStringLiteral("Cookie"), cookies.join(QStringLiteral("; ")));

    exchange.Url = url.toUtf8();
    // The address may already carry a query: "/x?a=1" with "b=2" becomes "/x?a=1&b=2", while "/x"
    // becomes "/x?b=2".
    if (!query.isEmpty())
        exchange.Url += (exchange.Url.contains('?') ? '&' : '?') + query;

    if (!TrustedCertFile.isEmpty()) {
        // Checking here gives an error that names the certificate file before any connection is
        // tried.
        if (!QFileInfo(TrustedCertFile).isReadable())
            throw ERestError(Tr("REST request failed: ") +
                             Tr("the trusted certificate %1 cannot be read").arg(TrustedCertFile));
        exchange.TrustedCertFile = QFile::encodeName(TrustedCertFile);
    }
    exchange.ConnectTimeoutMs = qMax(1, ConnectTimeoutMs);
    // Above 0, the stall watch ends the transfer instead of a total limit. Otherwise the reply
    // time-out runs after the connection is made; libcurl counts the whole transfer.
    exchange.StallMs = qMax(0, StallMs);
    // With StallMs 0, a connection limit of 5000 and a reply limit of 20000 give 25000 ms in
    // total. With StallMs above 0 the total is 0, which means no limit. The lower bound of 1 keeps
    // a zero time-out from being read as unlimited.
    exchange.TotalTimeoutMs = StallMs > 0 ? 0 : qMax(1, ConnectTimeoutMs) + qMax(1, ResponseTimeoutMs);
    const TCancelToken cancel = TCancelToken::Current();
    // A request that is already cancelled stops here, before any connection is opened.
    if (cancel.IsCancelled())
        throw ERestError(Tr("Request cancelled"));
    // The lambda refers to a local variable, which is sound only because Perform returns after the
    // exchange has ended.
    exchange.Cancelled = [&cancel] { return cancel.IsCancelled(); };
    exchange.MaxReplyBytes = TRestTimeouts::MaxReplyBytes.load();

    // Without this, libcurl waits for a "100 Continue" before sending larger bodies.
    exchange.Headers.append("Expect:");

    // One source supplies the body: parts come first, then the text from AddBody, then the form
    // fields.
    const bool multipart = !exchange.Parts.isEmpty();
    bool sendBody = false;
    if (multipart) {
        // The parts are the body.
    } else if (FHasBody) {
        exchange.Body = FBody;
        sendBody = true;
        if (!FBodyContentType.isEmpty())
            AppendHeader(exchange.Headers, QStringLiteral("Content-Type"), FBodyContentType);
    } else if (!form.isEmpty()) {
        exchange.Body = form;
        sendBody = true;
        AppendHeader(exchange.Headers, QStringLiteral("Content-Type"),
                     QStringLiteral("application/x-www-form-urlencoded"));
    }
    // A POST, PUT, DELETE or PATCH with nothing to send still goes out with an empty body; a GET
    // has a body only if one was added.
    exchange.SendBody = sendBody || (!multipart && !isGet);

    switch (Method) {
    case TRESTRequestMethod::rmGET:
        // libcurl turns a request with a body into a POST, so a GET that carries one needs its
        // method named explicitly.
        exchange.ForceGet = !sendBody;
        if (sendBody)
            exchange.CustomMethod = "GET";
        break;
    // POST needs no name, as it already follows from sending a body.
    case TRESTRequestMethod::rmPOST:
        break;
    case TRESTRequestMethod::rmPUT:
        exchange.CustomMethod = "PUT";
        break;
    case TRESTRequestMethod::rmDELETE:
        exchange.CustomMethod = "DELETE";
        break;
    case TRESTRequestMethod::rmPATCH:
        exchange.CustomMethod = "PATCH";
        break;
    }

    KarvelHttp::TReply reply;
    module.Transport()->Perform(exchange, reply);
    // Content is taken before the outcome is examined, so what arrived of a broken transfer can
    // still be read after the throw, while the status stays 0.
    FContent = std::move(reply.Content);
    switch (reply.Outcome) {
    case KarvelHttp::TReply::Done:
        break;
    case KarvelHttp::TReply::Stalled:
        // The limit is shown in seconds with one decimal: 1500 ms reads as 1.5.
        throw ERestError(Tr("REST request failed: nothing came from the server for %1 s")
                             .arg(double(StallMs) / 1000, 0, 'f', 1));
    case KarvelHttp::TReply::Cancelled:
        throw ERestError(Tr("Request cancelled"));
    case KarvelHttp::TReply::TooLarge:
        throw ERestError(Tr("REST request failed: the server's reply is larger than %1 MB")
                             .arg(double(exchange.MaxReplyBytes) / (1024 * 1024), 0, 'f', 1));
    case KarvelHttp::TReply::FileUnreadable:
        // Shows the path as the caller gave it. value() returns an empty string for an index
        // outside the list, such as the default -1.
        throw ERestError(Tr("File not found: %1").arg(partValues.value(reply.FailedPart)));
    case KarvelHttp::TReply::NoMemory:
        throw ERestError(Tr("Out of memory"));
    case KarvelHttp::TReply::NoClient:
        throw ERestError(Tr("REST request failed: %1").arg(Tr("cannot create an HTTP client")));
    case KarvelHttp::TReply::Failed:
        throw ERestError(Tr("REST request failed: ") + QString::fromUtf8(reply.Error));
    }
    FStatusCode = reply.Status;
    // The status is stored before the throw, so a caller that catches the error can still read it.
    // Codes below 500 are left for the caller to judge.
    if (RaiseOnServerError && FStatusCode >= 500)
        throw ERestError(Tr("Server error (HTTP %1)").arg(FStatusCode));
}

// Without a connection, neither a key header nor a trusted certificate is set.
bool HelperRest::Request(TRecordSet& AData, const QString& AURL, const QString& ABodyJSON)
{
    return DoRequest(AData, nullptr, AURL, ABodyJSON);
}

bool HelperRest::RequestAPI(TRecordSet& AData, const TServerConnection& connection, const QString& AURL,
                            const QString& ABodyJSON, bool* answered)
{
    return DoRequest(AData, &connection, AURL, ABodyJSON, answered);
}

// The return value and `answered` say different things: `answered` turns true once Execute
// returns, before the reply is read. A reply that cannot be parsed therefore gives false with
// `answered` true, while a lost connection gives false for both.
bool HelperRest::DoRequest(TRecordSet& AData, const TServerConnection* connection, const QString& AURL,
                           const QString& ABodyJSON, bool* answered)
{
    if (answered)
        *answered = false;
    try {
        TRequestAPI request;
        request.ConnectTimeoutMs = TRestTimeouts::RequestMs.load();
        request.ResponseTimeoutMs = TRestTimeouts::RequestMs.load();
        request.URL = AURL;
        request.Method = TRESTRequestMethod::rmPOST;
        if (connection)
            request.TrustedCertFile = connection->TrustedCertFile;
        // An empty key name means no key header; passing it on would make AppendHeader throw.
        if (connection && !connection->KeyName.isEmpty())
            request.AddParameter(connection->KeyName, connection->KeyValue,
                                 TRESTRequestParameterKind::pkHTTPHEADER);
        request.AddBody(ABodyJSON, QStringLiteral("application/json"));
        request.Execute(true);
        if (answered)
            *answered = true;
        return ReplyEnvelope::Read(AData, request.StatusCode(), request.RawContent());
    } catch (const ERestError& e) {
        // Failures end up in AData as error data, so callers find the reason where they would look
        // for the answer. The first three types give their text through Message(); other standard
        // exceptions are read from what() as UTF-8.
        HelperFunctionMemoryTable::FillErrorData(AData, e.Message(), false);
    } catch (const EJSONConversionError& e) {
        HelperFunctionMemoryTable::FillErrorData(AData, e.Message(), false);
    } catch (const ERecordSetError& e) {
        HelperFunctionMemoryTable::FillErrorData(AData, e.Message(), false);
    } catch (const std::exception& e) {
        HelperFunctionMemoryTable::FillErrorData(AData, QString::fromUtf8(e.what()), false);
    }
    return false;
}

bool HelperRest::UploadFile(const TServerConnection& connection, const QString& AURL,
                            const QString& AFileName)
{
    TRequestAPI request;
    // Both limits get the upload time, and Execute adds them when StallMs is not above 0: 60000
    // would allow 120000 ms for the whole transfer.
    request.ConnectTimeoutMs = TRestTimeouts::UploadMs.load();
    request.ResponseTimeoutMs = TRestTimeouts::UploadMs.load();
    LogDebug(AURL);
    LogDebug(AFileName);
    try {
        request.URL = AURL;
        request.Method = TRESTRequestMethod::rmPOST;
        request.TrustedCertFile = connection.TrustedCertFile;
        if (!connection.KeyName.isEmpty())
            request.AddParameter(connection.KeyName, connection.KeyValue,
                                 TRESTRequestParameterKind::pkHTTPHEADER);
        // The pkFILE kind makes Execute build a multipart body, with "file" as the field name the
        // server sees. A missing file raises an error there before anything is sent.
        request.AddParameter(QStringLiteral("file"), AFileName, TRESTRequestParameterKind::pkFILE);
        request.Execute(true);
        LogDebug(request.Content());
        // Only 200 counts as success; other codes, even 201, return false.
        return request.StatusCode() == 200;
    } catch (const std::exception& e) {
        // The reason goes to the log alone, so the caller cannot tell an exception from a refused
        // upload.
        LogDebug(QString::fromUtf8(e.what()));
    }
    return false;
}

void HelperRest::DatasetToStringList(TRecordSet& ADataset, TNameValueList& AStringList)
{
    ::DatasetToStringList(ADataset, AStringList);
}

// Two dots in a row are refused anywhere, so "a..b.png" fails although it has no folder part; "a
// b.png" passes.
bool HelperRest::IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

// Only the name is encoded; base and folder are joined as given and must bring their own slashes.
// "/files/", "menu/" and "a b.png" give "/files/menu/a%20b.png".
QString HelperRest::FileURL(const QString& base, const QString& folder, const QString& name)
{
    return base + folder + QString::fromLatin1(QUrl::toPercentEncoding(name));
}
