/*
 * Listens on a loopback port, plays the printer's side of each connection and turns the bytes into
 * tickets as text. The constructor opens the port and starts one thread; from then until the
 * destructor has joined it, only that thread touches the listening socket. Refuse and Accept just
 * flip an atomic flag, which the thread looks at between connections. Status requests are taken
 * out of the bytes, the rest is cut at each ESC @, and the tickets are shared under FMutex once
 * their connection has ended or gone quiet.
 */
#include "TicketPrinter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace drill
{

namespace
{
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += (out.empty() ? "" : " ") + l;
    return out;
}
} // namespace

// Works in two passes: the first drops the commands and splits the text where the print size
// changes, the second reads each block by size and position. The first large block with text is
// the head, each later one is a dish, and normal print is searched for the order.
PrintedTicket PrintedTicket::Read(const std::string& bytes)
{
    // The text in large print and in normal print, block by block, without the printer's commands.
    struct Block {
        bool Large;
        std::string Text;
    };
    std::vector<Block> blocks{{false, ""}};
    for (std::size_t n = 0; n < bytes.size();) {
        const char c = bytes[n];
        // The last byte gets '\0' as its successor, which matches no command, so nothing is read
        // past the end.
        const char next = n + 1 < bytes.size() ? bytes[n + 1] : '\0';
        if (c == '\x1b' && next == '@')
            n += 2;
        else if (c == '\x1d' && next == '!' && n + 2 < bytes.size()) {
            const bool large = bytes[n + 2] != '\0';
            // Only a change between large and normal starts a block, so a switch to normal and
            // back keeps two dishes apart even with no text between them.
            if (large != blocks.back().Large)
                blocks.push_back({large, ""});
            n += 3;
        } else if (c == '\x1b' && (next == 'r' || next == 'a'))
            n += 3;
        else if ((c == '\x1d' && next == 'V') || (c == '\x1b' && next == 'B'))
            n += 4;
        else if (c == '\x1b' && next == '\x1d')
            n += 6;
        else
            blocks.back().Text += bytes[n++];
    }
    PrintedTicket t;
    bool header = true;
    static const std::regex number(R"(^#(\d+)  )");
    static const std::regex dish(R"(^(CANCEL |NOTE )?(\d+) x (.*)$)");
    for (const Block& b : blocks) {
        const std::vector<std::string> lines = LinesOf(b.Text);
        if (lines.empty())
            continue;
        if (b.Large && header) {
            header = false;
            std::vector<std::string> heading;
            for (std::size_t n = 0; n < lines.size(); ++n) {
                std::smatch m;
                if (n == 0)
                    t.Station = lines[n];
                else if (std::regex_search(lines[n], m, number))
                    t.Number = std::stoll(m[1].str());
                else
                    heading.push_back(lines[n]);
            }
            t.Heading = Joined(heading);
        } else if (b.Large) {
            std::smatch m;
            const std::string title = Joined(lines);
            if (!std::regex_match(title, m, dish)) {
                t.Problem = "a dish that reads \"" + title + "\"";
                continue;
            }
            // "CANCEL 2 x Fuzz Soup" gives void, 2 and "Fuzz Soup"; without a prefix m[1] is empty
            // and the kind is add.
            const std::string kind = m[1].str() == "CANCEL " ? "void"
                                     : m[1].str() == "NOTE " ? "note"
                                                             : "add";
            t.Dishes.push_back({kind, std::stoi(m[2].str()), m[3].str()});
        } else {
            for (const std::string& l : lines)
                if (l.rfind("Order: ", 0) == 0)
                    t.Invoice = l.substr(7);
        }
    }
    // A dish that did not read keeps its own message. Number 0 counts as missing.
    if (t.Problem.empty() && (t.Station.empty() || t.Number == 0 || t.Invoice.empty()))
        t.Problem = "no station, number or order at its head";
    return t;
}

TicketPrinter::TicketPrinter()
{
    // Listening before the thread starts means that FPort is known, and Url() usable, as soon as
    // the object exists.
    if (!Listen())
        throw std::runtime_error("cannot listen on 127.0.0.1");
    FThread = std::thread([this] { Serve(); });
}

TicketPrinter::~TicketPrinter()
{
    FStop = true;
    // The thread may be waiting up to 2 s on a silent connection before it sees FStop. Closing the
    // socket has to come after the join, as the thread may still be using it.
    FThread.join();
    if (FListen >= 0)
        ::close(FListen);
}

bool TicketPrinter::Listen()
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(FPort)); // 0 the first time: any free port
    socklen_t length = sizeof address;
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FListen, 16) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (FListen >= 0)
            ::close(FListen);
        FListen = -1;
        return false;
    }
    // Kept for the next Listen, so that the printer comes back on the port Url() already gave out.
    FPort = ntohs(address.sin_port);
    return true;
}

void TicketPrinter::Refuse()
{
    FOpen = false;
}

void TicketPrinter::Accept()
{
    FOpen = true;
}

std::vector<PrintedTicket> TicketPrinter::Tickets() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FTickets;
}

void TicketPrinter::Serve()
{
    while (!FStop) {
        // The socket is opened and closed here only, never under a poll of another thread.
        if (!FOpen && FListen >= 0) {
            ::close(FListen);
            FListen = -1;
        }
        if (FOpen && FListen < 0 && !Listen()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (FListen < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        pollfd p{FListen, POLLIN, 0};
        // The short wait lets FStop and FOpen be looked at again every 20 ms while nobody
        // connects.
        if (::poll(&p, 1, 20) != 1)
            continue;
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Handle(fd);
        ::close(fd);
    }
}

void TicketPrinter::Handle(int fd)
{
    std::string raw, content;
    std::size_t scanned = 0;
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
        // DLE EOT n is answered at once, online with paper, wherever it falls in the stream.
        while (scanned + 2 < raw.size() || (!open && scanned < raw.size())) {
            // While the connection is open the last two bytes wait for more, since a request may
            // be split: 10 04 in one recv, its third byte in the next. Once the peer has closed,
            // the rest is content.
            if (scanned + 2 < raw.size() && raw[scanned] == '\x10' && raw[scanned + 1] == '\x04') {
                const unsigned char status = 0x12;
                ::send(fd, &status, 1, MSG_NOSIGNAL);
                scanned += 3;
            } else {
                content += raw[scanned++];
            }
        }
    }
    // Each ticket begins with ESC @; a connection may carry several.
    std::vector<PrintedTicket> tickets;
    for (std::size_t at = content.find("\x1b@"); at != std::string::npos;) {
        const std::size_t next = content.find("\x1b@", at + 2);
        // For the last ticket next is npos, and npos - at is more than what is left, so substr
        // takes everything to the end.
        tickets.push_back(PrintedTicket::Read(content.substr(at, next - at)));
        at = next;
    }
    // A connection that only asked for the status leaves content empty and records nothing.
    if (!content.empty() && tickets.empty())
        tickets.push_back({"", "", 0, "", {}, "bytes that are no ticket"});
    std::lock_guard<std::mutex> lock(FMutex);
    FTickets.insert(FTickets.end(), tickets.begin(), tickets.end());
}

} // namespace drill
