#pragma once

// What the request code (TRequestAPI) hands to the HTTP module and what it gets back. The module,
// libkarvel_http.so, is the only part of the program that links libcurl (and through it the TLS,
// Kerberos, LDAP... libraries): it is loaded on the first exchange, so starting the program does
// not pay for them. Both sides are built from this header; the module refuses a caller built with
// another InterfaceVersion.

#include <QByteArray>
#include <QList>

#include <functional>

namespace KarvelHttp
{

// Raised whenever anything below changes.
inline constexpr int InterfaceVersion = 1;

// The module's one exported function, extern "C":
//   const KarvelHttp::TTransport* karvel_http_transport(int interfaceVersion);
// It returns null when interfaceVersion is not its own.
inline constexpr char EntryPoint[] = "karvel_http_transport";

// One part of a multipart body: a form field (Data) or a file read while sending (FilePath).
struct TPart {
    QByteArray Name;
    QByteArray Data;
    QByteArray FilePath; // local 8-bit encoding; empty for a form field
    QByteArray MimeType; // file parts only
};

// Everything about the request, already checked and encoded by the caller.
struct TExchange {
    QByteArray Url;            // with its query
    QList<QByteArray> Headers; // whole header lines, as libcurl takes them
    QList<TPart> Parts;        // not empty: the body is multipart
    bool SendBody = false;     // Body is the request's body, even when empty
    QByteArray Body;
    QByteArray CustomMethod;    // empty: the method follows from what is sent
    bool ForceGet = false;      // a GET without a body
    QByteArray TrustedCertFile; // empty: the system's certificates
    long ConnectTimeoutMs = 0;
    long TotalTimeoutMs = 0; // 0: no limit on the whole exchange
    long StallMs = 0;        // above 0: ends when no byte has moved for this long
    qint64 MaxReplyBytes = 0;
    std::function<bool()> Cancelled; // asked several times a second while the exchange runs
};

struct TReply {
    enum TOutcome {
        Done,           // Status and Content hold the reply
        Failed,         // Error says why (libcurl's text)
        Cancelled,      // Cancelled() turned true
        Stalled,        // nothing moved for StallMs
        TooLarge,       // the reply grew past MaxReplyBytes
        FileUnreadable, // the file of Parts[FailedPart] could not be opened
        NoMemory,
        NoClient // no libcurl handle could be made
    };
    TOutcome Outcome = Failed;
    QByteArray Error;
    qsizetype FailedPart = -1;
    int Status = 0;
    QByteArray Content; // what came, also of an exchange cut short; emptied when TooLarge
};

class TTransport
{
public:
    // Runs the exchange on the calling thread and waits for it; any thread, any number at once.
    virtual void Perform(const TExchange& exchange, TReply& reply) const = 0;

protected:
    ~TTransport() = default;
};

} // namespace KarvelHttp
