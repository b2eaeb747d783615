#pragma once

// A one-connection-at-a-time HTTP listener on 127.0.0.1 for the replies the real back-office never
// gives: bodies that are not JSON, odd envelopes, server errors, a reply cut short, silence. It can
// also pass each request on to a real back-office, to see what a screen sends. It records every
// request it reads.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct RecordedRequest {
    QByteArray Method;
    QByteArray Path;
    QMap<QByteArray, QByteArray> Headers; // names in lower case
    QByteArray Body;
};

class StubHttpServer
{
public:
    enum class Mode {
        Answer,           // send the canned reply and close
        NeverAnswer,      // read the request, keep the connection open, send nothing
        CutShort,         // announce the canned body's length plus 1000 bytes, send the body, close
        Forward,          // pass the request to the forward port and its reply back, then close
        ForwardDropReply, // pass the request on, throw the reply away, close: an answer lost on the way
        Trickle,          // send the headers, then the canned body a byte every 20 ms, then close
        StallHalfway      // send the headers and half the body, then hold the connection silent
    };

    StubHttpServer();
    ~StubHttpServer();
    StubHttpServer(const StubHttpServer&) = delete;
    StubHttpServer& operator=(const StubHttpServer&) = delete;

    int Port() const { return FPort; }
    QString Host() const; // "http://127.0.0.1:PORT/"

    void SetReply(int status, const QByteArray& body,
                  const QByteArray& contentType = QByteArrayLiteral("application/json"));
    void SetMode(Mode mode);
    // Forward mode, with the loopback port the requests go on to (ForwardDropReply may follow).
    void ForwardTo(int port);
    // The recorded requests whose path ends with `endpoint` (for example "Item/GetData").
    std::vector<RecordedRequest> RequestsTo(const QByteArray& endpoint) const;
    void ClearRequests();
    std::vector<RecordedRequest> Requests() const;

    // A loopback port on which nothing listens: connecting is refused at once.
    static int ClosedPort();

private:
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    mutable std::mutex FMutex;
    int FStatus = 200;
    QByteArray FBody;
    QByteArray FContentType;
    Mode FMode = Mode::Answer;
    int FForwardPort = 0;
    std::vector<RecordedRequest> FRequests;
};
