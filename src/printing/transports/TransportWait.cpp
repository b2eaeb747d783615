#include "printing/transports/TransportWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace
{
// How often a wait looks at its clock and the interrupt flag when nothing else wakes it.
constexpr int StepMs = 10;
// A kernel queue on a LAN empties in well under a millisecond; a short pause keeps a receipt's
// last step quick without spinning.
constexpr unsigned long PollPauseMs = 2;
} // namespace

TWaitEnd WaitWithEvents(const std::function<bool()>& done, int ms, const std::atomic_bool& stop)
{
    QElapsedTimer clock;
    clock.start();
    // The tick makes sure that processEvents returns even when the socket stays silent.
    QTimer tick;
    tick.start(StepMs);
    QEventLoop loop;
    while (!done()) {
        if (stop.load())
            return TWaitEnd::Interrupted;
        if (clock.elapsed() >= ms)
            return TWaitEnd::TimedOut;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return TWaitEnd::Done;
}

TWaitEnd WaitByPolling(const std::function<bool()>& step, int ms, const std::atomic_bool& stop)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (stop.load())
            return TWaitEnd::Interrupted;
        if (step())
            return TWaitEnd::Done;
        if (clock.elapsed() >= ms)
            return TWaitEnd::TimedOut;
        QThread::msleep(PollPauseMs);
    }
}

QString TransportTr(const char* text)
{
    return QCoreApplication::translate("PrinterTransport", text);
}

QString TransportStoppedMessage(const QString& describe)
{
    return QCoreApplication::translate("PrinterTransport", "Printing to %1 was stopped.").arg(describe);
}
