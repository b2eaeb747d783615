/*
 * Plays a network printer on a loopback port for tests. One background thread accepts connections
 * in turn, answers status requests according to FMode and keeps the other bytes as a job. Tests
 * read the finished jobs from their own thread, with FMutex guarding both lists.
 */
#include "PrinterListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace backoffice::test
{

PrinterListener::PrinterListener()
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so bind picks a free one and getsockname tells which.
    socklen_t length = sizeof address;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FListen, 16) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    FPort = ntohs(address.sin_port);
    // Started last, since Serve uses the listening socket at once.
    FThread = std::thread([this] { Serve(); });
}

PrinterListener::~PrinterListener()
{
    FStop = true;
    // Joined before the socket is closed, so the thread never polls a closed descriptor. This can
    // take as long as a poll or answer delay in progress.
    FThread.join();
    ::close(FListen);
}

std::vector<std::string> PrinterListener::Jobs() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FJobs;
}

std::vector<std::chrono::steady_clock::time_point> PrinterListener::JobTimes() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FJobTimes;
}

bool PrinterListener::WaitJobs(std::size_t count, std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Succeeds with at least count jobs, and looks once even with a zero timeout.
    while (Jobs().size() < count) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void PrinterListener::Serve()
{
    while (!FStop) {
        pollfd p{FListen, POLLIN, 0};
        // The short wait lets the loop notice FStop within about 50 ms when nobody connects.
        if (::poll(&p, 1, 50) != 1)
            continue;
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before the mode is looked at, so hung-up connections count too.
        ++FConnections;
        if (FMode != Mode::Hangup)
            Handle(fd);
        ::close(fd);
    }
}

void PrinterListener::Handle(int fd)
{
    std::string raw, content;
    // Index of the first byte in raw not yet sorted into request or job.
    std::size_t scanned = 0;
    auto lastByte = std::chrono::steady_clock::now();
    bool open = true;
    while (open && !FStop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        open = n > 0;
        if (open)
            raw.append(buffer, std::size_t(n));
        // DLE EOT n is answered at once, wherever it falls in the stream; the rest is the job.
        while (scanned + 2 < raw.size() || (!open && scanned < raw.size())) {
            // While the connection is open the last two bytes wait, as they may begin a request
            // split between reads. After a close they count as job content.
            if (scanned + 2 < raw.size() && raw[scanned] == '\x10' && raw[scanned + 1] == '\x04') {
                const char request = raw[scanned + 2];
                // Offline answers request 1 with 0x1A, PaperOut answers request 4 with 0x72; other
                // requests get plain 0x12.
                unsigned char status = 0x12; // the bits every answer has set
                if (request == 1 && FMode == Mode::Offline)
                    status |= 0x08;
                if (request == 4 && FMode == Mode::PaperOut)
                    status |= 0x60;
                if (FAnswerDelayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(FAnswerDelayMs));
                ::send(fd, &status, 1, MSG_NOSIGNAL);
                scanned += 3;
            } else {
                content += raw[scanned++];
                // Only job bytes move this time; status requests do not.
                lastByte = std::chrono::steady_clock::now();
            }
        }
    }
    // A connection that only asked for status leaves no job. Both lists grow under one lock, so
    // equal indexes belong together.
    if (!content.empty()) {
        std::lock_guard<std::mutex> lock(FMutex);
        FJobs.push_back(content);
        FJobTimes.push_back(lastByte);
    }
}

} // namespace backoffice::test
