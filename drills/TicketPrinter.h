#pragma once

// A kitchen or bar printer for the drills: a TCP listener on 127.0.0.1 that answers ESC/POS status
// requests online with paper, reads the tickets it is sent back into text (station, number,
// heading, order and each dish) and can refuse connections for a while, as a printer switched off
// does, then take them again on the same port.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace drill
{

struct PrintedDish {
    std::string Kind; // add, void (CANCEL) or note (NOTE)
    int Quantity = 0;
    std::string Name;
};

struct PrintedTicket {
    std::string Station; // as printed at the top
    std::string Heading; // "", "COPY n" or "DIVERTED FROM ..."
    long long Number = 0;
    std::string Invoice;
    std::vector<PrintedDish> Dishes;
    std::string Problem; // what could not be read; empty when the ticket read whole

    // The bytes of one ticket (from its ESC @ to its cut) as the text a cook reads.
    static PrintedTicket Read(const std::string& bytes);
};

class TicketPrinter
{
public:
    TicketPrinter();
    ~TicketPrinter();
    TicketPrinter(const TicketPrinter&) = delete;
    TicketPrinter& operator=(const TicketPrinter&) = delete;

    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(FPort); }
    // Closes the port (connections are refused) or opens it again; takes effect within 50 ms.
    void Refuse();
    void Accept();
    // Every ticket taken so far, in the order they came.
    std::vector<PrintedTicket> Tickets() const;

private:
    void Serve();
    void Handle(int fd);
    bool Listen();

    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FOpen{true};
    std::atomic<bool> FStop{false};
    mutable std::mutex FMutex;
    std::vector<PrintedTicket> FTickets;
    std::thread FThread;
};

} // namespace drill
