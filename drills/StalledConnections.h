#pragma once

// Connections that hold a back-office worker without finishing a request, as tablets on a bad
// Wi-Fi or a slow-loris peer do: some trickle a request header one byte at a time, some send a
// whole header and then the body one byte at a time, some connect and send nothing. Each byte
// comes just inside the server's read time-out. A connection the server lets go is opened again,
// so that the pressure stays.

#include "BackofficeProcess.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace drill
{

class StalledConnections
{
public:
    enum class Kind { Header, Body, Silent };

    // `only`: every connection of that kind; none: half trickle a header, a quarter a body, a
    // quarter are silent.
    StalledConnections(const ServerAddress& server, int count, std::chrono::milliseconds byteInterval,
                       std::optional<Kind> only = std::nullopt);
    ~StalledConnections();
    StalledConnections(const StalledConnections&) = delete;
    StalledConnections& operator=(const StalledConnections&) = delete;

    // Opens every connection and keeps them going on a thread of its own until Close().
    void Open();
    void Close();

    int Count(Kind kind) const;
    // Connections open at this moment.
    int Held() const { return FHeld; }
    // Connections the server closed (and that were opened again).
    int LetGo() const { return FLetGo; }
    // Connections that could not be opened at all.
    int Refused() const { return FRefused; }

private:
    struct Connection {
        Kind What;
        int Fd = -1;
        std::string Script; // the bytes still to send, one at a time
        std::chrono::steady_clock::time_point NextByte;
    };
    bool Connect(Connection& c);
    void Drop(Connection& c);
    void Loop();

    ServerAddress FServer;
    std::chrono::milliseconds FInterval;
    std::vector<Connection> FConnections;
    std::thread FThread;
    std::atomic<bool> FRunning{false};
    std::atomic<int> FHeld{0};
    std::atomic<int> FLetGo{0};
    std::atomic<int> FRefused{0};
};

} // namespace drill
