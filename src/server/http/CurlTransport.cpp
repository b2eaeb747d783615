// The HTTP module: TRequestAPI's exchanges carried out with libcurl. Built as a library of its own
// and loaded on the first request (see HttpModule.h), so that libcurl, libcrypto and the libraries
// under them are not loaded while the program starts.

#include "server/HttpTransport.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <memory>
#include <mutex>

namespace
{

using KarvelHttp::TExchange;
using KarvelHttp::TReply;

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

// What the progress callback watches: the task's cancel, and (for a transfer without a total
// limit) how long no byte has moved.
struct TProgressWatch {
    const TExchange* Exchange;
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
    if (watch->Exchange->Cancelled && watch->Exchange->Cancelled())
        return 1;
    if (watch->Exchange->StallMs <= 0)
        return 0;
    if (received + sent != watch->LastBytes || !watch->SinceChange.isValid()) {
        watch->LastBytes = received + sent;
        watch->SinceChange.start();
    } else if (watch->SinceChange.elapsed() > watch->Exchange->StallMs) {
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

class TCurlTransport final : public KarvelHttp::TTransport
{
public:
    void Perform(const TExchange& exchange, TReply& reply) const override
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

        // Requests run on pooled worker threads. OpenSSL (under libcurl) keeps per-thread state
        // that it frees when the thread ends, unless its own exit clean-up has already run: a
        // worker ending at program exit would leak it. Freed after every request instead
        // (declared before the handle, so it runs after the handle is gone).
        const auto releaseThreadState = qScopeGuard([] { OPENSSL_thread_stop(); });
        reply = TReply();
        CurlEasy curl(curl_easy_init());
        if (!curl) {
            reply.Outcome = TReply::NoClient;
            return;
        }
        CURL* h = curl.get();

        CurlList headers;
        for (const QByteArray& line : exchange.Headers) {
            curl_slist* grown = curl_slist_append(headers.get(), line.constData());
            if (!grown) {
                reply.Outcome = TReply::NoMemory;
                return;
            }
            headers.release();
            headers.reset(grown);
        }

        CurlMime mime;
        if (!exchange.Parts.isEmpty()) {
            mime.reset(curl_mime_init(h));
            for (qsizetype i = 0; i < exchange.Parts.size(); ++i) {
                const KarvelHttp::TPart& p = exchange.Parts[i];
                curl_mimepart* part = curl_mime_addpart(mime.get());
                curl_mime_name(part, p.Name.constData());
                if (p.FilePath.isEmpty()) {
                    curl_mime_data(part, p.Data.constData(), static_cast<size_t>(p.Data.size()));
                    continue;
                }
                if (curl_mime_filedata(part, p.FilePath.constData()) != CURLE_OK) {
                    reply.Outcome = TReply::FileUnreadable;
                    reply.FailedPart = i;
                    return;
                }
                curl_mime_type(part, p.MimeType.constData());
            }
        }

        char errorText[CURL_ERROR_SIZE] = {0};
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(h, CURLOPT_URL, exchange.Url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(h, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // time-outs must not use signals in worker threads
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        if (!exchange.TrustedCertFile.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_CAINFO, exchange.TrustedCertFile.constData());
            curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        }
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, exchange.ConnectTimeoutMs);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, exchange.TotalTimeoutMs);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectBody);
        TProgressWatch watch{&exchange};
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &WatchProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        TReplySink sink{&reply.Content, exchange.MaxReplyBytes};
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

        if (mime)
            curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
        if (exchange.SendBody) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.Body.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, exchange.Body.constData());
        }
        if (exchange.ForceGet)
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        if (!exchange.CustomMethod.isEmpty())
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, exchange.CustomMethod.constData());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

        const CURLcode rc = curl_easy_perform(h);
        if (rc == CURLE_ABORTED_BY_CALLBACK) {
            reply.Outcome = watch.Stalled ? TReply::Stalled : TReply::Cancelled;
        } else if (sink.TooLarge) {
            reply.Outcome = TReply::TooLarge;
            reply.Content.clear();
        } else if (rc != CURLE_OK) {
            reply.Outcome = TReply::Failed;
            reply.Error = errorText[0] ? QByteArray(errorText) : QByteArray(curl_easy_strerror(rc));
        } else {
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            reply.Outcome = TReply::Done;
            reply.Status = static_cast<int>(status);
        }
    }
};

} // namespace

extern "C" Q_DECL_EXPORT const KarvelHttp::TTransport* karvel_http_transport(int interfaceVersion)
{
    static const TCurlTransport transport;
    return interfaceVersion == KarvelHttp::InterfaceVersion ? &transport : nullptr;
}
