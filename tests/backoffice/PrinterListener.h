#pragma once

// A network printer on 127.0.0.1 for the tests: it answers ESC/POS status requests (DLE EOT) as
// its mode says and keeps the bytes of every job it took.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace backoffice::test
{

class PrinterListener
{
public:
    enum class Mode {
        Print,    // online with paper: takes the job
        Offline,  // answers that it is offline
        PaperOut, // answers that the roll is out
        Hangup,   // closes every connection at once, as a printer switched off behind a switch port
    };

    PrinterListener();
    ~PrinterListener();
    PrinterListener(const PrinterListener&) = delete;
    PrinterListener& operator=(const PrinterListener&) = delete;

    std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(FPort); }
    void SetMode(Mode mode) { FMode = mode; }
    // How long each status request waits for its answer, as a busy or slow printer's does.
    void SetAnswerDelay(std::chrono::milliseconds delay) { FAnswerDelayMs = int(delay.count()); }
    // The bytes of each connection that carried more than status requests, in arrival order.
    std::vector<std::string> Jobs() const;
    // When the last byte of each job arrived, in the order of Jobs().
    std::vector<std::chrono::steady_clock::time_point> JobTimes() const;
    // Connections taken so far, whatever came of them.
    int Connections() const { return FConnections; }
    // Waits until at least `count` jobs arrived; false when `timeout` passed first.
    bool WaitJobs(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    void Serve();
    void Handle(int fd);

    int FListen = -1;
    int FPort = 0;
    std::atomic<Mode> FMode{Mode::Print};
    std::atomic<bool> FStop{false};
    std::atomic<int> FConnections{0};
    std::atomic<int> FAnswerDelayMs{0};
    mutable std::mutex FMutex;
    std::vector<std::string> FJobs;
    std::vector<std::chrono::steady_clock::time_point> FJobTimes;
    std::thread FThread;
};

} // namespace backoffice::test
