#pragma once

// What the three transports share: the checks before every call (stopped? open?), the write cut
// into short steps under one time-out, the wait until the device has taken the last bytes, the
// read of the printer's answers, and the messages these give. A transport adds only what is its
// own: how it connects, how it hands over and moves on one piece, how it sees that the device has
// everything, how it reads.

#include "printing/PrinterTransport.h"
#include "printing/transports/TransportWait.h"

#include <atomic>
#include <functional>

class TTransportBase : public IPrinterTransport
{
public:
    bool Open(QString& error) final;
    bool Write(const QByteArray& bytes, QString& error) final;
    bool Flush(QString& error) final;
    bool Read(QByteArray& into, qsizetype atLeast, int ms, QString& error) final;
    void Interrupt() final { FStop.store(true); }

protected:
    explicit TTransportBase(TTransportTimeouts timeouts) : FTimeouts(timeouts) {}

    enum class TStep { Done, Pending, Failed };

    // Connects; called with nothing open and no stop asked for. On failure `error` says why and
    // nothing is left open.
    virtual bool Connect(QString& error) = 0;
    // Hands `bytes` to the link (its buffer or the device); false with `error` when it refuses them.
    virtual bool BeginWrite(const QByteArray& bytes, QString& error) = 0;
    // Moves the write begun last on, waiting at most WriteStepMs: Done once every byte has left,
    // Failed with `error` when the link broke.
    virtual TStep WriteStep(QString& error) = 0;
    // Asked again and again, without waiting and without events running, until the device has
    // taken everything written: Done then, Failed with `error` when the link broke meanwhile.
    virtual TStep FlushStep(QString& error)
    {
        Q_UNUSED(error);
        return TStep::Done;
    }
    // Appends what has arrived to `into`, waiting up to `ms` for more when nothing has; Failed
    // with `error` when the link broke. Only called where CanRead().
    virtual TStep ReadStep(QByteArray& into, int ms, QString& error)
    {
        Q_UNUSED(into);
        Q_UNUSED(ms);
        Q_UNUSED(error);
        return TStep::Done;
    }
    // The transport's words for a call made while it is not open.
    virtual QString NotOpenError() const = 0;

    // For Connect: runs this thread's events until `settled()` (connected, or given up), at most
    // the connect time-out. True when the transport is open then; otherwise `error` says why:
    // stopped, `noAnswer` after the time-out, or what `refused()` says.
    bool AwaitConnection(const std::function<bool()>& settled, const QString& noAnswer,
                         const std::function<QString()>& refused, QString& error);

    // Set by Interrupt: a transport's own waits end early on it.
    const std::atomic_bool& StopRequested() const { return FStop; }
    QString StoppedError() const { return TransportStoppedMessage(Describe()); }
    QString StalledError() const;

    const TTransportTimeouts FTimeouts;

private:
    bool CheckUsable(QString& error) const;

    std::atomic_bool FStop{false};
};
