#pragma once

// HTTP exchanges with the back-office server: one blocking request object per call, the two
// request routines every screen uses, the multipart picture upload and the plain file download.
// Everything here blocks the calling thread; call it from a background task, never the UI thread.

#include "foundation/KarvelError.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <stdexcept>

class TRecordSet;

// A request that could not be completed: no connection, a time-out, a reply from 500 up, a bad
// parameter, a cancel by the user (see TCancelToken). The text is meant for the user.
class ERestError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

enum class TRESTRequestMethod { rmGET, rmPOST, rmPUT, rmDELETE, rmPATCH };

// Where a parameter goes. pkGETorPOST (the default) is a query parameter for GET and a form field
// otherwise; pkURLSEGMENT replaces "{name}" in the URL; pkFILE is a multipart part read from the path
// given as value.
enum class TRESTRequestParameterKind {
    pkCOOKIE,
    pkGETorPOST,
    pkURLSEGMENT,
    pkHTTPHEADER,
    pkREQUESTBODY,
    pkFILE,
    pkQUERY
};

// Time-outs in milliseconds. The values below are the production ones; tests shorten them (and put
// them back) so that a dead server fails quickly.
struct TRestTimeouts {
    static inline std::atomic<int> RequestMs{15000};  // connect and reply, JSON requests
    static inline std::atomic<int> UploadMs{65000};   // connect and reply, uploads
    static inline std::atomic<int> DownloadMs{60000}; // connect, plain downloads
    // A download goes on as long as bytes flow (a large picture on a slow Wi-Fi takes its time);
    // it ends when none have come for this long.
    static inline std::atomic<int> DownloadStallMs{15000};
    // The largest reply kept in memory: far above any list or picture the back-office sends, far
    // below what would exhaust a tablet. A larger one ends the request with an error.
    static inline std::atomic<qint64> MaxReplyBytes{64 * 1024 * 1024};
};

// One HTTP exchange, carried out by the HTTP module (server/HttpModule.h) that the first one loads.
class TRequestAPI
{
public:
    TRequestAPI();
    ~TRequestAPI();
    TRequestAPI(const TRequestAPI&) = delete;
    TRequestAPI& operator=(const TRequestAPI&) = delete;

    QString URL;
    TRESTRequestMethod Method = TRESTRequestMethod::rmGET;
    // A record set the caller may attach; not used or freed here.
    TRecordSet* Data = nullptr;
    int ConnectTimeoutMs;
    int ResponseTimeoutMs;
    // A plain download treats every reply status alike; the API client raises from 500 up.
    bool RaiseOnServerError = true;
    // Above 0: no limit on the whole exchange; it ends when no byte has moved for this long.
    // ResponseTimeoutMs is then not used.
    int StallMs = 0;
    // A PEM file of the certificate(s) to trust for https instead of the system's; empty: the
    // system's. Lets a restaurant's own self-signed back-office be checked, not merely accepted.
    QString TrustedCertFile;

    void AddParameter(const QString& name, const QString& value);
    void AddParameter(const QString& name, const QString& value, TRESTRequestParameterKind kind);
    void AddBody(const QString& bodyContent, const QString& contentType);
    void ClearParameters();

    // Sends the request and waits for the reply. Raises ERestError when the server cannot be reached,
    // a time-out expires or the reply status is 500 or above (StatusCode and Content are set then).
    void Execute(bool clearRootElement = true);

    int StatusCode() const { return FStatusCode; }
    QString Content() const { return QString::fromUtf8(FContent); }
    QByteArray RawContent() const { return FContent; }

private:
    struct Parameter {
        QString Name;
        QString Value;
        TRESTRequestParameterKind Kind;
    };
    QList<Parameter> FParameters;
    QByteArray FBody;
    QString FBodyContentType;
    bool FHasBody = false;
    int FStatusCode = 0;
    QByteArray FContent;
};

class HelperRest
{
public:
    // POST of a JSON body without the API-key header. AData receives the payload on success and the
    // envelope or the error layout otherwise; never raises.
    static bool Request(TRecordSet& AData, const QString& AURL, const QString& ABodyJSON);
    // The same with the connection's API-key header. Every server call goes through here.
    // `answered`, when given, says whether the server answered at all (a reply below 500, refusal
    // or not): false when it could not be reached, timed out or failed inside.
    static bool RequestAPI(TRecordSet& AData, const TServerConnection& connection, const QString& AURL,
                           const QString& ABodyJSON, bool* answered = nullptr);
    // Multipart upload of one local file as the part "file", with the connection's API-key header.
    // True exactly when the server answers 200; never raises.
    static bool UploadFile(const TServerConnection& connection, const QString& AURL,
                           const QString& AFileName);
    static void DatasetToStringList(TRecordSet& ADataset, TNameValueList& AStringList);

    // True for a name that can only mean one file in one folder: not empty, no path separator, no
    // "..", no drive or stream colon, no control characters. Names from the server are used as
    // local paths only when this holds.
    static bool IsPlainFileName(const QString& name);
    // Base + folder + the percent-encoded name, for picture and icon addresses.
    static QString FileURL(const QString& base, const QString& folder, const QString& name);

private:
    static bool DoRequest(TRecordSet& AData, const TServerConnection* connection, const QString& AURL,
                          const QString& ABodyJSON, bool* answered = nullptr);
};
