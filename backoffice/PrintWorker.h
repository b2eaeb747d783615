#pragma once

// The back-office as the printer owner of its stations: a thread that diverts tickets whose
// printer stayed down past their station's divert time, claims the tickets due, prints each over
// TCP and marks it printed, or failed with a later try (waits doubling up to a limit).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace backoffice
{

class Storage;

struct PrintWorkerOptions {
    std::chrono::milliseconds Poll{500};
    std::chrono::milliseconds FirstRetry{1000};
    std::chrono::milliseconds MaxRetry{30000};
    // How long a claim holds: a process that dies printing lets another take the ticket after it.
    std::chrono::milliseconds Claim{30000};
    std::chrono::milliseconds PrinterTimeout{3000};
};

class PrintWorker
{
public:
    PrintWorker(Storage& store, PrintWorkerOptions options = {});
    ~PrintWorker();
    PrintWorker(const PrintWorker&) = delete;
    PrintWorker& operator=(const PrintWorker&) = delete;

    void Start();
    void Stop();
    // A ticket was written in this process: print now rather than at the next poll (which is
    // what tickets written by another process on the database wait for).
    void Wake();
    // One round: diversions, then every ticket due. Returns the tickets printed.
    int RunOnce();
    // This process's name in the claims it takes.
    const std::string& Owner() const { return FOwner; }

private:
    void Loop();

    Storage& FStore;
    PrintWorkerOptions FOptions;
    std::string FOwner;
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    bool FWoken = false;
};

} // namespace backoffice
