#include "LoopbackPrinter.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace
{

int BindLoopback(int receiveBuffer, quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The port a printer that was switched off had is free again at once.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    // Accepted connections inherit the buffer size; it has to be set before the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

TLoopbackPrinter::TLoopbackPrinter(TOptions options) : FOptions(options)
{
    FStatus.SetStatus(options.Status);
    FPort = options.Port;
    FListen = BindLoopback(options.ReceiveBuffer, FPort);
    if (FListen >= 0 && ::listen(FListen, 8) != 0) {
        ::close(FListen);
        FListen = -1;
    }
    if (FListen < 0 || ::pipe2(FWake, O_CLOEXEC) != 0)
        return;
    FThread = std::thread([this] { Serve(); });
}

TLoopbackPrinter::~TLoopbackPrinter()
{
    if (FThread.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const auto n = ::write(FWake[1], &stop, 1);
        FThread.join();
    }
    for (int fd : {FListen, FWake[0], FWake[1]})
        if (fd >= 0)
            ::close(fd);
}

QByteArray TLoopbackPrinter::Received() const
{
    std::lock_guard lock(FMutex);
    return FReceived;
}

bool TLoopbackPrinter::WaitForBytes(qint64 bytes, int ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (Received().size() < bytes) {
        if (clock.elapsed() >= ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

quint16 TLoopbackPrinter::UnusedPort()
{
    quint16 port = 0;
    const int fd = BindLoopback(0, port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

void TLoopbackPrinter::Serve()
{
    struct TConnection {
        int Fd;
        qint64 Taken;
    };
    std::vector<TConnection> connections;
    char buffer[4096];
    for (;;) {
        std::vector<pollfd> watched{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
        const bool held = FHeld.load();
        // One connection at a time, to its end, as a printer serves them: the next one's bytes
        // wait in the kernel meanwhile.
        if (!connections.empty())
            watched.push_back({connections.front().Fd, short(held ? 0 : POLLIN), 0});
        // Short steps so that a release is noticed while nothing else happens.
        ::poll(watched.data(), watched.size(), 10);
        if (watched[0].revents != 0)
            break;
        if (watched[1].revents & POLLIN) {
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                connections.push_back({fd, 0});
                ++FConnections;
            }
        }
        if (watched.size() > 2 && !held && (watched[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            TConnection& c = connections.front();
            size_t want = sizeof(buffer);
            if (FOptions.CloseAfter >= 0)
                want = size_t(std::min<qint64>(qint64(want), FOptions.CloseAfter - c.Taken));
            const ssize_t n = want > 0 ? ::read(c.Fd, buffer, want) : 0;
            if (n > 0) {
                {
                    std::lock_guard lock(FMutex);
                    FReceived.append(buffer, n);
                    c.Taken += n;
                }
                // Answered at once, as a printer does, whatever of the job is still unread.
                const QByteArray answers = FStatus.Answer(buffer, n);
                if (!answers.isEmpty()) {
                    [[maybe_unused]] const auto written =
                        ::send(c.Fd, answers.constData(), size_t(answers.size()), MSG_NOSIGNAL);
                }
            }
            // End of the sender's stream, an error, or enough taken: closing now with bytes
            // unread makes the kernel reset the connection, as a printer that gives up does.
            if (n <= 0 || (FOptions.CloseAfter >= 0 && c.Taken >= FOptions.CloseAfter)) {
                ::close(c.Fd);
                c.Fd = -1;
                FStatus.Reset();
            }
        }
        std::erase_if(connections, [](const TConnection& c) { return c.Fd < 0; });
    }
    for (const TConnection& c : connections)
        ::close(c.Fd);
}
