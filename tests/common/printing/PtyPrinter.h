#pragma once

// A serial printer for tests, played by a pseudo-terminal.

#include "StatusResponder.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// A serial printer played by a pseudo-terminal: the transport writes to the terminal side, a
// thread of the test reads the other side. Both sides are raw, so that no byte is translated
// (a line feed would otherwise arrive as CR LF). While it reads, it can answer status requests.
class TPtyPrinter
{
public:
    TPtyPrinter()
    {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            return;
        FPath = QString::fromLocal8Bit(::ptsname(FMaster));
        MakeRaw(FMaster);
        // Held open for the test's length, so that the reading side sees no hang-up between
        // the transport's opens.
        FTerminal = ::open(::ptsname(FMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
        MakeRaw(FTerminal);
    }
    ~TPtyPrinter()
    {
        StopReading();
        for (int fd : {FTerminal, FMaster})
            if (fd >= 0)
                ::close(fd);
    }

    bool Ready() const { return FTerminal >= 0; }
    QString Path() const { return FPath; }

    void StartReading()
    {
        FReader = std::thread([this] {
            char buffer[4096];
            while (!FStop.load()) {
                pollfd p{FMaster, POLLIN, 0};
                if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN))
                    continue;
                const ssize_t n = ::read(FMaster, buffer, sizeof(buffer));
                if (n > 0) {
                    {
                        std::lock_guard lock(FMutex);
                        FReceived.append(buffer, n);
                    }
                    const QByteArray answers = FStatus.Answer(buffer, n);
                    if (!answers.isEmpty()) {
                        [[maybe_unused]] const auto written =
                            ::write(FMaster, answers.constData(), size_t(answers.size()));
                    }
                }
            }
        });
    }
    void StopReading()
    {
        FStop = true;
        if (FReader.joinable())
            FReader.join();
    }
    // Answers status requests with `answers` (StatusResponder.h); empty: no more.
    void SetStatus(const QByteArray& answers) { FStatus.SetStatus(answers); }
    QByteArray Received() const
    {
        std::lock_guard lock(FMutex);
        return FReceived;
    }
    bool WaitForBytes(qint64 bytes, int ms) const
    {
        for (int waited = 0; Received().size() < bytes; waited += 5) {
            if (waited >= ms)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

private:
    static void MakeRaw(int fd)
    {
        termios settings{};
        if (fd >= 0 && ::tcgetattr(fd, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(fd, TCSANOW, &settings);
        }
    }

    int FMaster = -1;
    int FTerminal = -1;
    QString FPath;
    std::thread FReader;
    std::atomic_bool FStop{false};
    mutable std::mutex FMutex;
    QByteArray FReceived;
    TStatusResponder FStatus;
};
