// The printer port's worker: one thread with an event loop (Qt and Bluetooth sockets need one)
// and a queue of jobs of its own. The jobs are not Qt's posted events: a transport that waits
// with events running would otherwise start the next job inside the running one, and two
// receipts would interleave. A posted event only says "look at the queue"; the queue is worked
// off by one pump at a time.

#include "printing/PrinterPort.h"

#include "printing/StatusQuery.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <future>
#include <mutex>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("PrinterPort", text);
}

QString ClosedMessage()
{
    return Tr("The printer was closed.");
}

TPortResult Failure(const QString& error, qint64 sent = 0)
{
    TPortResult result;
    result.Error = error;
    result.BytesSent = sent;
    return result;
}

} // namespace

class TPrinterPort::TWorker
{
public:
    TWorker() : FThread(this)
    {
        FThread.setObjectName(QStringLiteral("PrinterPort"));
        FContext = new QObject;
        FContext->moveToThread(&FThread);
        FThread.start();
    }

    ~TWorker()
    {
        std::deque<TJob> dropped;
        {
            std::lock_guard lock(FMutex);
            FStopping = true;
            dropped.swap(FQueue);
            // The running job, if any, gives up at its next step instead of finishing a slow print.
            FInterrupted.store(true);
            if (FTransport)
                FTransport->Interrupt();
        }
        for (TJob& job : dropped)
            if (job.Done)
                job.Done->set_value(Failure(ClosedMessage()));
        // The thread closes the transport and deletes the context itself once its loop is over.
        FThread.quit();
        FThread.wait();
    }

    // Queues `run`; the future holds its result, or "closed" when the port goes first.
    std::future<TPortResult> Post(std::function<TPortResult()> run)
    {
        auto done = std::make_shared<std::promise<TPortResult>>();
        auto future = done->get_future();
        std::lock_guard lock(FMutex);
        if (FStopping) {
            done->set_value(Failure(ClosedMessage()));
            return future;
        }
        FQueue.push_back({std::move(run), std::move(done)});
        QMetaObject::invokeMethod(
            FContext, [this] { Pump(); }, Qt::QueuedConnection);
        return future;
    }

    TPortResult Call(std::function<TPortResult()> run)
    {
        // A job's own callback (progress) waiting for a later job would wait forever.
        if (QThread::currentThread() == &FThread)
            return Failure(Tr("The printer is busy."));
        return Post(std::move(run)).get();
    }

    // The jobs, run on the port thread.
    TPortResult RunAttach(const TTransportFactory& make, bool keepOpen)
    {
        SetTransport(nullptr);
        FMake = {};
        // Another printer, or the same one set up again: whether it answers is asked anew.
        FStatus.Forget();
        std::unique_ptr<IPrinterTransport> transport = make ? make() : nullptr;
        if (!transport)
            return Failure(Tr("No connection to this printer could be made."));
        FMake = make;
        FKeepOpen = keepOpen;
        SetTransport(std::move(transport));
        return {true, {}, 0};
    }

    TPortResult RunOpen()
    {
        if (!FTransport)
            return Failure(NoPrinterMessage());
        QString error;
        if (!FTransport->IsOpen() && !FTransport->Open(error)) {
            FTransport->Close();
            return Failure(FInterrupted.load() ? ClosedMessage() : error);
        }
        qint64 asked = 0;
        if (!LearnWhetherItAnswers(asked, error)) {
            FTransport->Close();
            return Failure(FInterrupted.load() ? ClosedMessage() : error, asked);
        }
        return {true, {}, asked};
    }

    // A send that may be stopped: `id` names it for Stop.
    TPortResult RunStoppableSend(quint64 id, const QList<QByteArray>& writes, const TProgress& progress)
    {
        {
            std::lock_guard lock(FMutex);
            FRunningSend = id;
            if (FStopSend == id)
                FJobStopped.store(true);
        }
        TPortResult result = FJobStopped.load() ? Failure(StoppedMessage()) : RunSend(writes, progress);
        std::lock_guard lock(FMutex);
        FRunningSend = 0;
        if (FJobStopped.exchange(false)) {
            result = Failure(StoppedMessage(), result.BytesSent);
            // An interrupted transport refuses everything after: the next print gets a new one.
            if (FMake && !FStopping) {
                std::unique_ptr<IPrinterTransport> fresh = FMake();
                std::swap(fresh, FTransport);
                if (fresh)
                    fresh->Close();
            }
        }
        return result;
    }

    // Any thread: the send `id` gives up now if it runs, or at once when it comes to run.
    void Stop(quint64 id)
    {
        std::lock_guard lock(FMutex);
        FStopSend = id;
        if (FRunningSend == id) {
            FJobStopped.store(true);
            if (FTransport)
                FTransport->Interrupt();
        }
    }

    quint64 NextSendId() { return ++FSendIds; }
    void SetChecks(TPrinterPort::TStatusChecks checks) { FChecks.store(checks); }

    TPortResult RunSend(const QList<QByteArray>& writes, const TProgress& progress)
    {
        if (!FTransport)
            return Failure(NoPrinterMessage());
        QString error;
        if (!FTransport->IsOpen() && !FTransport->Open(error)) {
            FTransport->Close();
            return Failure(FInterrupted.load() ? ClosedMessage() : error);
        }
        qint64 total = 0;
        for (const QByteArray& bytes : writes)
            total += bytes.size();
        qint64 sent = 0;
        qint64 asked = 0; // status requests
        bool ok = true;
        bool linkBroke = false;
        if (total == 0) {
            // A connect check sends nothing but learns whether the printer answers.
            ok = LearnWhetherItAnswers(asked, error);
            linkBroke = !ok;
        } else if (FChecks.load() != TStatusChecks::Off && FStatus.Answers()) {
            // A printer that says it cannot print gets none of the receipt, so that the receipt
            // does not come out later, after the cashier has printed it again.
            const TStatusQuery::TOutcome before = FStatus.Ask(*FTransport, asked, error);
            ok = before == TStatusQuery::TOutcome::Ready || before == TStatusQuery::TOutcome::NoAnswer;
            linkBroke = before == TStatusQuery::TOutcome::LinkBroke;
        }
        for (const QByteArray& bytes : writes) {
            if (!ok)
                break;
            if (bytes.isEmpty())
                continue;
            if (FInterrupted.load() || FJobStopped.load() || !FTransport->Write(bytes, error)) {
                ok = false;
                linkBroke = true;
                break;
            }
            sent += bytes.size();
            if (progress)
                progress(sent, total);
        }
        if (ok && !FInterrupted.load() && !FJobStopped.load() && !FTransport->Flush(error)) {
            ok = false;
            linkBroke = true;
        }
        const TStatusChecks checks = FChecks.load();
        if (ok && total > 0 && checks != TStatusChecks::Off) {
            // Asked after the last byte: the paper may have run out during the receipt. A printer
            // not asked before learns here whether it answers, once its receipt is on its way. A
            // printer that took everything but does not answer has printed as it always did,
            // unless its answer is required: then it is asked every time.
            const bool required = checks == TStatusChecks::Required && FTransport->CanRead();
            if (required && !FStatus.Answers())
                FStatus.Forget();
            QString after;
            const TStatusQuery::TOutcome outcome = FStatus.Ask(*FTransport, asked, after);
            if (outcome == TStatusQuery::TOutcome::NotReady ||
                (required && outcome == TStatusQuery::TOutcome::LinkBroke)) {
                ok = false;
                error = after;
            } else if (required && outcome == TStatusQuery::TOutcome::NoAnswer) {
                ok = false;
                error = Tr("Printer %1 took the job but did not say that it printed it (no answer to the "
                           "status request).")
                            .arg(FTransport->Describe());
            }
        }
        // A link that failed is dropped, so that the next print connects afresh.
        if (linkBroke || !FKeepOpen)
            FTransport->Close();
        if (ok)
            return {true, {}, sent + asked};
        if (FInterrupted.load())
            error = ClosedMessage();
        if (error.isEmpty())
            error = Tr("Printer %1 did not take the receipt.").arg(FTransport->Describe());
        return Failure(error, sent + asked);
    }

    void Detach()
    {
        std::lock_guard lock(FMutex);
        if (FStopping)
            return;
        // The caller sees the printer gone at once, although jobs queued before still use it.
        ++FPendingDetaches;
        FHasTransport = false;
        FOpen = false;
        FDescribe.clear();
        FQueue.push_back({[this] {
                              SetTransport(nullptr);
                              std::lock_guard relock(FMutex);
                              --FPendingDetaches;
                              return TPortResult{true, {}, 0};
                          },
                          nullptr});
        QMetaObject::invokeMethod(
            FContext, [this] { Pump(); }, Qt::QueuedConnection);
    }

    bool HasTransport() const
    {
        std::lock_guard lock(FMutex);
        return FHasTransport;
    }
    bool IsOpen() const
    {
        std::lock_guard lock(FMutex);
        return FOpen;
    }
    QString Describe() const
    {
        std::lock_guard lock(FMutex);
        return FDescribe;
    }

private:
    struct TJob {
        std::function<TPortResult()> Run;
        std::shared_ptr<std::promise<TPortResult>> Done; // none for Detach
    };

    class TThread : public QThread
    {
    public:
        explicit TThread(TWorker* owner) : FOwner(owner) {}

    protected:
        void run() override
        {
            exec();
            // The transport's sockets belong to this thread: they are closed here, not by the
            // thread that destroys the port.
            FOwner->SetTransport(nullptr);
            delete FOwner->FContext;
        }

    private:
        TWorker* FOwner;
    };

    static QString NoPrinterMessage() { return Tr("No printer is set up."); }
    static QString StoppedMessage() { return Tr("The print was stopped."); }

    // Port thread: a connect learns whether the printer answers status requests, so that its
    // first print does not wait for one that never does. False only when the link broke.
    bool LearnWhetherItAnswers(qint64& asked, QString& error)
    {
        if (!FStatus.Unknown())
            return true;
        return FStatus.Ask(*FTransport, asked, error) != TStatusQuery::TOutcome::LinkBroke;
    }

    // Port thread. Replaces the transport under the lock, so that the destructor's interrupt
    // reaches whichever one is in place.
    void SetTransport(std::unique_ptr<IPrinterTransport> next)
    {
        std::unique_ptr<IPrinterTransport> old;
        {
            std::lock_guard lock(FMutex);
            old = std::move(FTransport);
            FTransport = std::move(next);
            if (FTransport && FInterrupted.load())
                FTransport->Interrupt();
        }
        if (old)
            old->Close();
    }

    // Port thread: runs the queued jobs in order. Called again from inside a job (a transport
    // waiting with events running), it leaves the queue to the pump already at work.
    void Pump()
    {
        if (FPumping)
            return;
        FPumping = true;
        for (;;) {
            TJob job;
            {
                std::lock_guard lock(FMutex);
                if (FQueue.empty())
                    break;
                job = std::move(FQueue.front());
                FQueue.pop_front();
            }
            TPortResult result;
            try {
                result = job.Run();
            } catch (const std::exception& e) {
                result = Failure(QString::fromUtf8(e.what()));
            } catch (...) {
                result = Failure(Tr("Printing failed."));
            }
            Publish();
            if (job.Done)
                job.Done->set_value(result);
        }
        FPumping = false;
    }

    // Port thread: what the cheap getters answer, unless a Detach further down the queue has
    // already taken the printer away for the callers.
    void Publish()
    {
        std::lock_guard lock(FMutex);
        if (FPendingDetaches > 0)
            return;
        FHasTransport = FTransport != nullptr;
        FOpen = FTransport && FTransport->IsOpen();
        FDescribe = FTransport ? FTransport->Describe() : QString();
    }

    TThread FThread;
    QObject* FContext = nullptr; // lives on FThread; posted "pump" calls run there

    mutable std::mutex FMutex;
    std::deque<TJob> FQueue;
    bool FStopping = false;
    int FPendingDetaches = 0;
    bool FHasTransport = false;
    bool FOpen = false;
    QString FDescribe;
    std::atomic_bool FInterrupted{false};
    std::atomic<TStatusChecks> FChecks{TStatusChecks::WhereAnswered};
    // Stopping one send (a print the cashier cancelled, the program closing).
    std::atomic_bool FJobStopped{false};
    quint64 FRunningSend = 0;
    quint64 FStopSend = 0;
    std::atomic<quint64> FSendIds{0};
    TTransportFactory FMake; // port thread; makes a transport anew after a stop

    // Port thread only, apart from the destructor's interrupt under FMutex.
    std::unique_ptr<IPrinterTransport> FTransport;
    bool FKeepOpen = false;
    TStatusQuery FStatus; // and whether this printer answers status requests
    bool FPumping = false;
};

TPrinterPort::TPrinterPort() : FWorker(std::make_unique<TWorker>()) {}

TPrinterPort::~TPrinterPort() = default;

TPortResult TPrinterPort::Attach(TTransportFactory make, bool keepOpen)
{
    return FWorker->Call([worker = FWorker.get(), make = std::move(make), keepOpen] {
        return worker->RunAttach(make, keepOpen);
    });
}

TPortResult TPrinterPort::Open()
{
    return FWorker->Call([worker = FWorker.get()] { return worker->RunOpen(); });
}

TPortResult TPrinterPort::Send(const QList<QByteArray>& writes, TProgress progress)
{
    return FWorker->Call([worker = FWorker.get(), writes, progress = std::move(progress)] {
        return worker->RunSend(writes, progress);
    });
}

TPortResult TPrinterPort::Send(const QList<QByteArray>& writes, TProgress progress,
                               const std::function<bool()>& stopRequested)
{
    if (!stopRequested)
        return Send(writes, std::move(progress));
    TWorker* worker = FWorker.get();
    const quint64 id = worker->NextSendId();
    std::future<TPortResult> done = worker->Post([worker, id, writes, progress = std::move(progress)] {
        return worker->RunStoppableSend(id, writes, progress);
    });
    bool stopped = false;
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        if (!stopped && stopRequested()) {
            worker->Stop(id);
            stopped = true;
        }
    return done.get();
}

void TPrinterPort::SetStatusChecks(TStatusChecks checks)
{
    FWorker->SetChecks(checks);
}

void TPrinterPort::Detach()
{
    FWorker->Detach();
}

bool TPrinterPort::HasTransport() const
{
    return FWorker->HasTransport();
}

bool TPrinterPort::IsOpen() const
{
    return FWorker->IsOpen();
}

QString TPrinterPort::Describe() const
{
    return FWorker->Describe();
}
