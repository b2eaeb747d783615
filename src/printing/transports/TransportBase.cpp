/*
 * Drives a print job through the steps a transport supplies: Open connects, Write hands over one
 * piece and moves it on, Flush waits for the device to take the rest, Read collects answers. Open
 * must succeed first, as CheckUsable turns away writes and flushes on a closed link. The waits
 * look at FStop between steps, and nothing clears that flag, so an interrupted transport cannot be
 * reopened once closed.
 */
#include "printing/transports/TransportBase.h"

#include <QElapsedTimer>

bool TTransportBase::Open(QString& error)
{
    if (IsOpen())
        return true;
    // A lost link can leave its socket or descriptor behind; Connect expects nothing open.
    Close();
    if (FStop.load()) {
        error = StoppedError();
        return false;
    }
    return Connect(error);
}

bool TTransportBase::Write(const QByteArray& bytes, QString& error)
{
    if (!CheckUsable(error) || !BeginWrite(bytes, error))
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        switch (WriteStep(error)) {
        case TStep::Done:
            return true;
        case TStep::Failed:
            return false;
        case TStep::Pending:
            break;
        }
        if (FStop.load()) {
            error = StoppedError();
            return false;
        }
        // The time-out is for one write: a slow link gets this much per piece, not per receipt.
        if (clock.elapsed() >= FTimeouts.WriteMs) {
            error = StalledError();
            return false;
        }
    }
}

bool TTransportBase::Flush(QString& error)
{
    if (!CheckUsable(error))
        return false;
    TStep step = TStep::Pending;
    const TWaitEnd end = WaitByPolling(
        [&] {
            // Kept outside the lambda because Failed ends the wait as well as Done; the last line
            // tells them apart.
            step = FlushStep(error);
            return step != TStep::Pending;
        },
        FTimeouts.WriteMs, FStop);
    if (end == TWaitEnd::Interrupted) {
        error = StoppedError();
        return false;
    }
    if (end == TWaitEnd::TimedOut) {
        error = StalledError();
        return false;
    }
    return step == TStep::Done;
}

bool TTransportBase::Read(QByteArray& into, qsizetype atLeast, int ms, QString& error)
{
    if (!CanRead())
        return true;
    if (!CheckUsable(error))
        return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // With ms 50 and 35 gone, the step waits 15, not WriteStepMs. Clamped at 0, since Qt takes
        // -1 as no time-out.
        const int left = int(std::max<qint64>(0, ms - clock.elapsed()));
        if (ReadStep(into, std::min(left, WriteStepMs), error) == TStep::Failed)
            return false;
        // Running out of time is no error: the caller must check the size of `into`, which
        // includes bytes it held before.
        if (into.size() >= atLeast || clock.elapsed() >= ms)
            return true;
        if (FStop.load()) {
            error = StoppedError();
            return false;
        }
    }
}

bool TTransportBase::AwaitConnection(const std::function<bool()>& settled, const QString& noAnswer,
                                     const std::function<QString()>& refused, QString& error)
{
    const TWaitEnd end = WaitWithEvents(settled, FTimeouts.ConnectMs, FStop);
    // Settled also covers a connect that was given up, so IsOpen decides.
    if (end == TWaitEnd::Done && IsOpen())
        return true;
    if (end == TWaitEnd::Interrupted)
        error = StoppedError();
    else if (end == TWaitEnd::TimedOut)
        error = noAnswer;
    else
        error = refused();
    return false;
}

QString TTransportBase::StalledError() const
{
    return TransportTr("Printer %1 stopped taking data.").arg(Describe());
}

bool TTransportBase::CheckUsable(QString& error) const
{
    if (FStop.load()) {
        error = StoppedError();
        return false;
    }
    if (!IsOpen()) {
        error = NotOpenError();
        return false;
    }
    return true;
}
