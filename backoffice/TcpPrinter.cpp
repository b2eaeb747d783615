#include "TcpPrinter.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace backoffice
{

namespace
{
class Socket
{
public:
    explicit Socket(int fd) : FFd(fd) {}
    ~Socket()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

using Clock = std::chrono::steady_clock;

// Each wait is bounded by the step's time-out and by the whole print's deadline: the print must end
// while its claim holds, or another process may take the ticket and print it as well.
struct Limits {
    std::chrono::milliseconds Step;
    Clock::time_point Deadline;
    std::chrono::milliseconds Wait() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
        return std::max(std::chrono::milliseconds(0), std::min(Step, left));
    }
};

bool WaitFor(int fd, short events, std::chrono::milliseconds timeout)
{
    pollfd p{fd, events, 0};
    int ready;
    do
        ready = ::poll(&p, 1, int(timeout.count()));
    while (ready < 0 && errno == EINTR);
    return ready == 1 && (p.revents & (events | POLLHUP | POLLERR));
}

int Connect(const std::string& host, int port, const Limits& limits, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        error = "cannot find the printer's address " + host;
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            int soError = errno;
            if (soError == EINPROGRESS && WaitFor(fd, POLLOUT, limits.Wait())) {
                socklen_t length = sizeof soError;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            } else if (soError == EINPROGRESS) {
                soError = ETIMEDOUT;
            }
            if (soError != 0) {
                error = "the printer does not answer (" + std::string(std::strerror(soError)) + ")";
                ::close(fd);
                fd = -1;
            }
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // The status requests are three bytes each, sent right after the job: without this each
        // would wait for the printer's delayed acknowledgement of the one before.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes, const Limits& limits)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (Clock::now() >= limits.Deadline || !WaitFor(fd, POLLOUT, limits.Wait()))
            return false;
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

// DLE EOT 1 (printer status: bit 3 offline) and DLE EOT 4 (roll sensor: bits 5 and 6 paper out).
std::string Status(int fd, const Limits& limits)
{
    const struct {
        char Request;
        unsigned char Bad;
        const char* Meaning;
    } checks[] = {{1, 0x08, "the printer is offline (cover open or paper out)"},
                  {4, 0x60, "the printer is out of paper"}};
    for (const auto& check : checks) {
        if (!SendAll(fd, std::string{'\x10', '\x04', check.Request}, limits))
            return "the printer stopped taking data";
        unsigned char answer = 0;
        ssize_t n = -1;
        if (WaitFor(fd, POLLIN, limits.Wait()))
            n = ::recv(fd, &answer, 1, 0);
        if (n != 1)
            return "the printer does not report its status";
        if (answer & check.Bad)
            return check.Meaning;
    }
    return {};
}
} // namespace

bool TcpPrinter::ParseAddress(const std::string& printer, std::string& host, int& port)
{
    const std::string scheme = "tcp://";
    if (printer.rfind(scheme, 0) != 0)
        return false;
    const std::string rest = printer.substr(scheme.size());
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    host = rest.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string digits = rest.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return ec == std::errc() && end == digits.data() + digits.size() && port > 0 && port < 65536 &&
           host.find_first_of("/ \t") == std::string::npos;
}

PrintOutcome TcpPrinter::Print(const std::string& host, int port, const std::string& bytes, bool checkStatus,
                               std::chrono::milliseconds timeout,
                               std::chrono::steady_clock::time_point deadline)
{
    const Limits limits{timeout, deadline};
    PrintOutcome outcome;
    Socket socket(Connect(host, port, limits, outcome.Error));
    if (socket.Fd() < 0)
        return outcome;
    // Asked before the job as well, so that a printer out of paper is not sent half a ticket.
    if (checkStatus && !(outcome.Error = Status(socket.Fd(), limits)).empty())
        return outcome;
    // Not begun once the time is up: the ticket is another owner's to print from then on.
    if (Clock::now() >= deadline) {
        outcome.Error = "the printer was too slow to answer";
        return outcome;
    }
    if (!SendAll(socket.Fd(), bytes, limits)) {
        outcome.Error = "the printer did not take the whole ticket";
        return outcome;
    }
    if (checkStatus && !(outcome.Error = Status(socket.Fd(), limits)).empty())
        return outcome;
    outcome.Printed = true;
    return outcome;
}

} // namespace backoffice
