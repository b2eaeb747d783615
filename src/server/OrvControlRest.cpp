#include "server/OrvControlRest.h"

#include "foundation/CancelToken.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvLog.h"
#include "foundation/RecordSet.h"
#include "server/ReplyEnvelope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QScopeGuard>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <mutex>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("HelperRest", text);
}

struct CurlEasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlMimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

void EnsureCurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the progress callback watches: the task's cancel, and (for a transfer without a total
// limit) how long no byte has moved.
struct TProgressWatch {
    const TCancelToken* Cancel;
    qint64 StallMs = 0;
    curl_off_t LastBytes = -1;
    QElapsedTimer SinceChange;
    bool Stalled = false;
};

// libcurl asks this several times a second, also while connecting and while nothing arrives: a
// cancelled task ends its request within that time instead of waiting for the time-out, and a
// transfer ends once no byte has moved for the stall time. (libcurl's own low-speed limit averages
// over several seconds, so it would let a stalled transfer hang on for that much longer.)
int WatchProgress(void* target, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto* watch = static_cast<TProgressWatch*>(target);
    if (watch->Cancel->IsCancelled())
        return 1;
    if (watch->StallMs <= 0)
        return 0;
    if (received + sent != watch->LastBytes || !watch->SinceChange.isValid()) {
        watch->LastBytes = received + sent;
        watch->SinceChange.start();
    } else if (watch->SinceChange.elapsed() > watch->StallMs) {
        watch->Stalled = true;
        return 1;
    }
    return 0;
}

struct TReplySink {
    QByteArray* Body;
    qint64 Limit;
    bool TooLarge = false;
};

size_t CollectBody(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<TReplySink*>(target);
    const qint64 bytes = static_cast<qint64>(size * count);
    if (sink->Body->size() + bytes > sink->Limit) {
        sink->TooLarge = true;
        return 0; // libcurl ends the transfer
    }
    sink->Body->append(data, static_cast<qsizetype>(bytes));
    return size * count;
}

// A header line built from outside text must stay one line.
bool IsSafeHeaderText(const QString& text)
{
    for (QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    return true;
}

void AppendRawHeader(CurlList& list, const QByteArray& line);

void AppendHeader(CurlList& list, const QString& name, const QString& value)
{
    if (name.isEmpty() || name.contains(QLatin1Char(':')) || !IsSafeHeaderText(name) ||
        !IsSafeHeaderText(value))
        throw ERestError(Tr("Invalid HTTP header: %1").arg(name));
    // libcurl drops a header written "Name:" and sends "Name;" as one with an empty value.
    const QByteArray line = value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8();
    AppendRawHeader(list, line);
}

void AppendRawHeader(CurlList& list, const QByteArray& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        throw ERestError(Tr("Out of memory"));
    list.release();
    list.reset(grown);
}

QByteArray UrlEncoded(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

void LogDebug(const QString& message)
{
    if (Globals::Log)
        Globals::Log->Debug(message);
}

} // namespace

TRequestAPI::TRequestAPI()
    : ConnectTimeoutMs(TRestTimeouts::RequestMs.load()), ResponseTimeoutMs(TRestTimeouts::RequestMs.load())
{
    EnsureCurlGlobalInit();
}

TRequestAPI::~TRequestAPI() = default;

void TRequestAPI::AddParameter(const QString& name, const QString& value)
{
    AddParameter(name, value, TRESTRequestParameterKind::pkGETorPOST);
}

void TRequestAPI::AddParameter(const QString& name, const QString& value, TRESTRequestParameterKind kind)
{
    if (kind == TRESTRequestParameterKind::pkREQUESTBODY) {
        AddBody(value, FHasBody ? FBodyContentType : QStringLiteral("text/plain; charset=utf-8"));
        return;
    }
    FParameters.append({name, value, kind});
}

void TRequestAPI::AddBody(const QString& bodyContent, const QString& contentType)
{
    FBody = bodyContent.toUtf8();
    FBodyContentType = contentType;
    FHasBody = true;
}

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
    FStatusCode = 0;
    FContent.clear();

    // Requests run on pooled worker threads. OpenSSL (under libcurl) keeps per-thread state that
    // it frees when the thread ends, unless its own exit clean-up has already run: a worker
    // ending at program exit would leak it. Freed after every request instead (declared before
    // the handle, so it runs after the handle is gone).
    const auto releaseThreadState = qScopeGuard([] { OPENSSL_thread_stop(); });
    CurlEasy curl(curl_easy_init());
    if (!curl)
        throw ERestError(Tr("REST request failed: %1").arg(Tr("cannot create an HTTP client")));
    CURL* h = curl.get();

    QString url = URL;
    QByteArray query;
    QByteArray form;
    QStringList cookies;
    CurlList headers;
    CurlMime mime;
    const bool isGet = Method == TRESTRequestMethod::rmGET;

    bool hasFiles = false;
    for (const auto& p : FParameters)
        hasFiles = hasFiles || p.Kind == TRESTRequestParameterKind::pkFILE;
    if (hasFiles)
        mime.reset(curl_mime_init(h));

    auto addQuery = [&query](const QString& name, const QString& value) {
        if (!query.isEmpty())
            query += '&';
        query += UrlEncoded(name) + '=' + UrlEncoded(value);
    };

    for (const auto& p : FParameters) {
        switch (p.Kind) {
        case TRESTRequestParameterKind::pkHTTPHEADER:
            AppendHeader(headers, p.Name, p.Value);
            break;
        case TRESTRequestParameterKind::pkCOOKIE:
            cookies << QString::fromUtf8(UrlEncoded(p.Name)) + QLatin1Char('=') +
                           QString::fromUtf8(UrlEncoded(p.Value));
            break;
        case TRESTRequestParameterKind::pkURLSEGMENT:
            url.replace(QLatin1Char('{') + p.Name + QLatin1Char('}'), QString::fromUtf8(UrlEncoded(p.Value)));
            break;
        case TRESTRequestParameterKind::pkQUERY:
            addQuery(p.Name, p.Value);
            break;
        case TRESTRequestParameterKind::pkGETorPOST:
            if (isGet) {
                addQuery(p.Name, p.Value);
            } else if (mime) {
                curl_mimepart* part = curl_mime_addpart(mime.get());
                curl_mime_name(part, p.Name.toUtf8().constData());
                const QByteArray v = p.Value.toUtf8();
                curl_mime_data(part, v.constData(), static_cast<size_t>(v.size()));
            } else {
                if (!form.isEmpty())
                    form += '&';
                form += UrlEncoded(p.Name) + '=' + UrlEncoded(p.Value);
            }
            break;
        case TRESTRequestParameterKind::pkFILE: {
            const QFileInfo info(p.Value);
            if (!info.isFile() || !info.isReadable())
                throw ERestError(Tr("File not found: %1").arg(p.Value));
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, p.Name.toUtf8().constData());
            if (curl_mime_filedata(part, QFile::encodeName(info.absoluteFilePath()).constData()) != CURLE_OK)
                throw ERestError(Tr("File not found: %1").arg(p.Value));
            const QString type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
            curl_mime_type(part, type.toUtf8().constData());
            break;
        }
        case TRESTRequestParameterKind::pkREQUESTBODY:
            break; // stored as the body when added
        }
    }
    if (!cookies.isEmpty())
        AppendHeader(headers, QStringLiteral("Cookie"), cookies.join(QStringLiteral("; ")));

    QByteArray fullUrl = url.toUtf8();
    if (!query.isEmpty())
        fullUrl += (fullUrl.contains('?') ? '&' : '?') + query;

    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, fullUrl.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // time-outs must not use signals in worker threads
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    if (!TrustedCertFile.isEmpty()) {
        if (!QFileInfo(TrustedCertFile).isReadable())
            throw ERestError(Tr("REST request failed: ") +
                             Tr("the trusted certificate %1 cannot be read").arg(TrustedCertFile));
        curl_easy_setopt(h, CURLOPT_CAINFO, QFile::encodeName(TrustedCertFile).constData());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(qMax(1, ConnectTimeoutMs)));
    if (StallMs > 0) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 0L); // WatchProgress ends a stalled transfer
    } else {
        // The reply time-out runs after the connection is made; libcurl counts the whole transfer.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(qMax(1, ConnectTimeoutMs) + qMax(1, ResponseTimeoutMs)));
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectBody);
    const TCancelToken cancel = TCancelToken::Current();
    if (cancel.IsCancelled())
        throw ERestError(Tr("Request cancelled"));
    TProgressWatch watch{&cancel, StallMs};
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &WatchProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    TReplySink sink{&FContent, TRestTimeouts::MaxReplyBytes.load()};
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    // Without this, libcurl waits for a "100 Continue" before sending larger bodies.
    AppendRawHeader(headers, "Expect:");

    QByteArray body;
    bool sendBody = false;
    if (mime) {
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    } else if (FHasBody) {
        body = FBody;
        sendBody = true;
        if (!FBodyContentType.isEmpty())
            AppendHeader(headers, QStringLiteral("Content-Type"), FBodyContentType);
    } else if (!form.isEmpty()) {
        body = form;
        sendBody = true;
        AppendHeader(headers, QStringLiteral("Content-Type"),
                     QStringLiteral("application/x-www-form-urlencoded"));
    }
    if (sendBody || (!mime && !isGet)) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.constData());
    }

    switch (Method) {
    case TRESTRequestMethod::rmGET:
        if (!sendBody)
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        else
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
        break;
    case TRESTRequestMethod::rmPOST:
        break;
    case TRESTRequestMethod::rmPUT:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case TRESTRequestMethod::rmDELETE:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    case TRESTRequestMethod::rmPATCH:
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PATCH");
        break;
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_ABORTED_BY_CALLBACK && watch.Stalled)
        throw ERestError(Tr("REST request failed: nothing came from the server for %1 s")
                             .arg(double(StallMs) / 1000, 0, 'f', 1));
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        throw ERestError(Tr("Request cancelled"));
    if (sink.TooLarge) {
        FContent.clear();
        throw ERestError(Tr("REST request failed: the server's reply is larger than %1 MB")
                             .arg(double(sink.Limit) / (1024 * 1024), 0, 'f', 1));
    }
    if (rc != CURLE_OK) {
        const QString why =
            errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(rc));
        throw ERestError(Tr("REST request failed: ") + why);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    FStatusCode = static_cast<int>(status);
    if (RaiseOnServerError && FStatusCode >= 500)
        throw ERestError(Tr("Server error (HTTP %1)").arg(FStatusCode));
}

bool HelperRest::Request(TRecordSet& AData, const QString& AURL, const QString& ABodyJSON)
{
    return DoRequest(AData, nullptr, AURL, ABodyJSON);
}

bool HelperRest::RequestAPI(TRecordSet& AData, const TServerConnection& connection, const QString& AURL,
                            const QString& ABodyJSON, bool* answered)
{
    return DoRequest(AData, &connection, AURL, ABodyJSON, answered);
}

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
        if (connection && !connection->KeyName.isEmpty())
            request.AddParameter(connection->KeyName, connection->KeyValue,
                                 TRESTRequestParameterKind::pkHTTPHEADER);
        request.AddBody(ABodyJSON, QStringLiteral("application/json"));
        request.Execute(true);
        if (answered)
            *answered = true;
        return ReplyEnvelope::Read(AData, request.StatusCode(), request.RawContent());
    } catch (const ERestError& e) {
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
        request.AddParameter(QStringLiteral("file"), AFileName, TRESTRequestParameterKind::pkFILE);
        request.Execute(true);
        LogDebug(request.Content());
        return request.StatusCode() == 200;
    } catch (const std::exception& e) {
        LogDebug(QString::fromUtf8(e.what()));
    }
    return false;
}

void HelperRest::DatasetToStringList(TRecordSet& ADataset, TNameValueList& AStringList)
{
    ::DatasetToStringList(ADataset, AStringList);
}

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

QString HelperRest::FileURL(const QString& base, const QString& folder, const QString& name)
{
    return base + folder + QString::fromLatin1(QUrl::toPercentEncoding(name));
}
