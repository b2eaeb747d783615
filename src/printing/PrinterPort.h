#pragma once

// One printer's queue. The port owns the printer's transport on a thread of its own, so a slow
// link never holds the UI thread and two prints never interleave their bytes: jobs run one at a
// time in the order they arrive. Every call may be made from any thread except that the blocking
// ones (Attach, Open, Send) must not be made on the UI thread.
//
// Where the link is two-way, the port asks the printer for its status (DLE EOT, PrinterStatus.h)
// after a job's last byte, and also before the job once the printer is known to answer: a printer
// that is out of paper, has its cover open or is otherwise off-line fails the job with that
// reason (before it gets any of it, when it already says so). A printer that does not answer the
// first time prints as it always did and is not asked again while the port keeps it (until the
// next Attach).

#include "printing/PrinterTransport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct TPortResult {
    bool Ok = false;
    QString Error;        // why it failed, for the user
    qint64 BytesSent = 0; // bytes that left, status requests included
};

class TPrinterPort
{
public:
    using TTransportFactory = std::function<std::unique_ptr<IPrinterTransport>()>;
    // Bytes sent so far and in all; called on the port's thread.
    using TProgress = std::function<void(qint64 sent, qint64 total)>;

    TPrinterPort();
    // Waits for the job running now, drops the queued ones, closes the transport.
    ~TPrinterPort();

    // Replaces the transport (the old one is closed and destroyed) with the one `make` builds on
    // the port's thread. `keepOpen`: stays connected between prints (Bluetooth); otherwise every
    // print opens the transport and closes it afterwards (network, serial). Fails when `make`
    // returns none.
    TPortResult Attach(TTransportFactory make, bool keepOpen);
    // Opens the attached transport now (connect) and learns whether the printer answers status
    // requests. Fails without a transport.
    TPortResult Open();
    // Sends the writes in order, opening the transport first when it is not open (a printer that
    // was switched off and on again is reconnected). Stops at the first failed write. No writes:
    // only connects (and learns whether the printer answers), the printer's state aside.
    TPortResult Send(const QList<QByteArray>& writes, TProgress progress = {});
    // The same, given up as soon as `stopRequested` says so (polled while the send waits; not
    // called on the port's thread): the job stops at once, even inside a stalled write, and fails
    // with "The print was stopped."; the next print connects afresh.
    TPortResult Send(const QList<QByteArray>& writes, TProgress progress,
                     const std::function<bool()>& stopRequested);
    // Closes and destroys the transport.
    void Detach();
    // How jobs ask the printer's status on a two-way link.
    enum class TStatusChecks {
        Off,           // not at all: a job prints once the printer took every byte
        WhereAnswered, // as above (the default): a printer that never answers prints as it always did
        Required       // after every job; no answer fails the job (a kitchen ticket then tries again)
    };
    void SetStatusChecks(TStatusChecks checks);

    bool HasTransport() const;
    bool IsOpen() const;
    QString Describe() const;

private:
    class TWorker;
    std::unique_ptr<TWorker> FWorker;
};
