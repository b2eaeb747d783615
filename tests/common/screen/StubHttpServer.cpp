/*
 * Runs a small blocking HTTP listener on its own thread, so a test can change the replies while a
 * client talks to it. The constructor starts the thread and waits until the port is known. The
 * thread then takes one connection at a time, reads and records the request, builds the reply from
 * the settings under FMutex, and does its network work after releasing the lock. A setter
 * therefore affects the next request that reaches that locked block, not one already being
 * answered. The destructor raises FStop and joins, and connections held silent stay open until
 * then.
 */
#include "StubHttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>
#include <memory>

namespace
{

// Other codes still get a phrase, so 418 gives the status line "HTTP/1.1 418 Status".
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Reads one request (headers and a Content-Length body) from the socket, or gives up after 5 s.
bool ReadRequest(QTcpSocket& socket, RecordedRequest& request)
{
    QByteArray buffer;
    qsizetype headerEnd = -1;
    // The blank line can arrive split over two reads, so the whole buffer is searched again each
    // time. The 5 s limit restarts with each wait.
    while ((headerEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        if (!socket.waitForReadyRead(5000))
            return false;
        buffer += socket.readAll();
    }
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // value() gives an empty string, not an out-of-range access, when a part is absent.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Skips lines with no colon or no name. A repeated header keeps its last value, because
        // insert() replaces.
        if (colon > 0)
            request.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // A missing or non-numeric length counts as 0. With a length of 10 and 4 body bytes already
    // buffered, the loop below waits for the other 6.
    const qsizetype length = request.Headers.value("content-length", "0").toLongLong();
    request.Body = buffer.mid(headerEnd + 4);
    while (request.Body.size() < length) {
        if (!socket.waitForReadyRead(5000))
            return false;
        request.Body += socket.readAll();
    }
    return true;
}

// Sends the request to the back-office on `port` for one exchange and returns its whole reply.
QByteArray Exchange(const RecordedRequest& request, int port)
{
    QTcpSocket upstream;
    upstream.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!upstream.waitForConnected(5000))
        return {};
    QByteArray head = request.Method + ' ' + request.Path + " HTTP/1.1\r\n";
    // These three are left out because the body goes out at once, with its own length and
    // "Connection: close". The comparison relies on ReadRequest having lowered the names.
    for (auto it = request.Headers.cbegin(); it != request.Headers.cend(); ++it)
        if (it.key() != "connection" && it.key() != "expect" && it.key() != "content-length")
            head += it.key() + ": " + it.value() + "\r\n";
    head += "Content-Length: " + QByteArray::number(request.Body.size()) + "\r\nConnection: close\r\n\r\n";
    upstream.write(head + request.Body);
    QByteArray reply;
    // The peer's close marks the end of the reply, so its length is not parsed; 10 s of silence
    // also ends it. The read after the loop collects bytes still buffered at the close.
    while (upstream.state() == QAbstractSocket::ConnectedState && upstream.waitForReadyRead(10000))
        reply += upstream.readAll();
    reply += upstream.readAll();
    return reply;
}

} // namespace

StubHttpServer::StubHttpServer()
{
    std::promise<int> ready;
    auto port = ready.get_future();
    // The server and its sockets are made and used inside this thread, as Qt requires. It runs no
    // event loop, hence the waitFor calls.
    FThread = std::thread([this, &ready] {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            // Port 0 tells the constructor that listening failed; without a value it would wait
            // forever.
            ready.set_value(0);
            return;
        }
        ready.set_value(server.serverPort());
        // Keeps silent connections open, since destroying a socket closes it. It is declared after
        // the server so that it goes first: the sockets are the server's children and would
        // otherwise be deleted twice.
        std::vector<std::unique_ptr<QTcpSocket>> held;
        while (!FStop) {
            // The short wait lets an idle loop notice FStop within about 50 ms.
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            if (!socket)
                continue;
            RecordedRequest request;
            const bool complete = ReadRequest(*socket, request);
            Mode mode;
            QByteArray reply;
            int forwardPort = 0;
            qsizetype bodySize = 0;
            {
                std::lock_guard<std::mutex> lock(FMutex);
                if (complete)
                    FRequests.push_back(request);
                mode = FMode;
                forwardPort = FForwardPort;
                bodySize = FBody.size();
                // For CutShort a 20-byte body is announced as 1020 bytes, so the client sees the
                // connection close too early.
                const qsizetype announced = FBody.size() + (mode == Mode::CutShort ? 1000 : 0);
                reply = "HTTP/1.1 " + QByteArray::number(FStatus) + ' ' + ReasonPhrase(FStatus) +
                        "\r\nContent-Type: " + FContentType +
                        "\r\nContent-Length: " + QByteArray::number(announced) +
                        "\r\nConnection: close\r\n\r\n" + FBody;
            }
            if (mode == Mode::NeverAnswer) {
                held.push_back(std::move(socket));
                continue;
            }
            // A request that was not read in full is not passed on; its connection is closed
            // without a reply.
            if (mode == Mode::Forward || mode == Mode::ForwardDropReply)
                reply = complete ? Exchange(request, forwardPort) : QByteArray();
            if (mode == Mode::ForwardDropReply)
                reply.clear();
            if (mode == Mode::StallHalfway) {
                // The reply ends with the body, so trimming its tail trims the body. Of 11 bytes,
                // 11 / 2 = 5 are withheld and 6 are sent.
                socket->write(reply.left(reply.size() - bodySize / 2));
                socket->waitForBytesWritten(5000);
                held.push_back(std::move(socket));
                continue;
            }
            if (mode == Mode::Trickle) {
                socket->write(reply.left(reply.size() - bodySize));
                // FStop is checked for each byte so that a long body does not hold up the
                // destructor.
                for (qsizetype i = reply.size() - bodySize; i < reply.size() && !FStop; ++i) {
                    socket->write(reply.mid(i, 1));
                    socket->waitForBytesWritten(1000);
                    QThread::msleep(20);
                }
                reply.clear();
            }
            socket->write(reply);
            socket->waitForBytesWritten(5000);
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(1000);
        }
    });
    // Blocks until the thread has tried to listen, so Port() and Host() can be used as soon as the
    // constructor returns.
    FPort = port.get();
}

StubHttpServer::~StubHttpServer()
{
    // Must come before the join, or the loop would never end.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

QString StubHttpServer::Host() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(FPort);
}

void StubHttpServer::SetReply(int status, const QByteArray& body, const QByteArray& contentType)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FStatus = status;
    FBody = body;
    FContentType = contentType;
}

void StubHttpServer::SetMode(Mode mode)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FMode = mode;
}

void StubHttpServer::ForwardTo(int port)
{
    std::lock_guard<std::mutex> lock(FMutex);
    // Port and mode change under one lock, so the server thread cannot see Forward with the old
    // port.
    FForwardPort = port;
    FMode = Mode::Forward;
}

std::vector<RecordedRequest> StubHttpServer::RequestsTo(const QByteArray& endpoint) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    std::vector<RecordedRequest> found;
    // Matches the end of the path, so "/api/Item/GetData" is found by "Item/GetData", but not if a
    // query string follows.
    for (const RecordedRequest& request : FRequests)
        if (request.Path.endsWith(endpoint))
            found.push_back(request);
    return found;
}

void StubHttpServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FRequests.clear();
}

std::vector<RecordedRequest> StubHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequests;
}

int StubHttpServer::ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because a server that is not listening reports port 0.
    const int port = probe.serverPort();
    probe.close();
    return port;
}
