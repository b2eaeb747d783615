#include "PrintWorker.h"

#include "ApiError.h"
#include "BackofficeCrypto.h"
#include "PrintJobs.h"
#include "StationApi.h"
#include "Storage.h"
#include "TcpPrinter.h"
#include "TicketEncoder.h"

#include <cstdio>
#include <optional>

namespace backoffice
{

PrintWorker::PrintWorker(Storage& store, PrintWorkerOptions options)
    : FStore(store), FOptions(options), FOwner("backoffice-" + BackofficeCrypto::RandomHex(8))
{
}

PrintWorker::~PrintWorker()
{
    Stop();
}

void PrintWorker::Start()
{
    if (FThread.joinable())
        return;
    FStop = false;
    FThread = std::thread([this] { Loop(); });
}

void PrintWorker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void PrintWorker::Loop()
{
    std::unique_lock<std::mutex> lock(FMutex);
    while (!FStop) {
        lock.unlock();
        try {
            RunOnce();
        } catch (const std::exception& e) {
            // A database that went away for a moment: the next round tries again.
            std::fprintf(stderr, "printing: %s\n", e.what());
        }
        lock.lock();
        FWake.wait_for(lock, FOptions.Poll, [this] { return FStop; });
    }
}

int PrintWorker::RunOnce()
{
    std::vector<std::string> due;
    {
        auto lease = FStore.Connect();
        Database& db = lease.Db();
        const std::int64_t now = PrintJobs::NowMs();
        for (const PrintJob& job : PrintJobs::DueForDivert(db, now)) {
            try {
                TransactionScope tx(db, job.RestoId);
                PrintJobs::Divert(db, job, {}, now);
                tx.Commit();
            } catch (const ApiError&) {
                // Printed or claimed meanwhile, or the fallback has no printer: it stays listed.
            }
        }
        due = PrintJobs::DueForBackoffice(db, now, 20);
    }
    int printed = 0;
    // A printer that failed once this round is not tried again until the next: one switched off
    // must not hold up the tickets of every other station behind its time-outs.
    std::set<std::string> failed;
    for (const std::string& jobId : due) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (FStop)
                break;
        }
        printed += PrintOne(jobId, failed) ? 1 : 0;
    }
    return printed;
}

bool PrintWorker::PrintOne(const std::string& jobId, std::set<std::string>& failedPrinters)
{
    std::string bytes, host, printer;
    int port = 0;
    bool checkStatus = true;
    std::int64_t attempts = 0;
    {
        auto lease = FStore.Connect();
        Database& db = lease.Db();
        const std::optional<PrintJob> job = PrintJobs::Load(db, jobId);
        const std::optional<StationRow> station = job ? StationApi::Load(db, job->StationId) : std::nullopt;
        if (station && failedPrinters.count(station->Printer))
            return false;
        if (!PrintJobs::Claim(db, jobId, FOwner, PrintJobs::NowMs(), FOptions.Claim.count()))
            return false; // another process has it
        if (!station || !TcpPrinter::ParseAddress(station->Printer, host, port)) {
            PrintJobs::Failed(db, jobId, FOwner, "the station has no network printer",
                              PrintJobs::NowMs() + FOptions.MaxRetry.count());
            return false;
        }
        printer = station->Printer;
        attempts = job->Attempts;
        checkStatus = station->CheckStatus;
        bytes = TicketEncoder::Encode(PrintJobs::Document(db, jobId));
    }
    // No connection is held while the printer is slow or away.
    const PrintOutcome outcome = TcpPrinter::Print(host, port, bytes, checkStatus, FOptions.PrinterTimeout);
    auto lease = FStore.Connect();
    const std::int64_t now = PrintJobs::NowMs();
    if (outcome.Printed)
        return PrintJobs::Printed(lease.Db(), jobId, FOwner, now);
    failedPrinters.insert(printer);
    PrintJobs::Failed(
        lease.Db(), jobId, FOwner, outcome.Error,
        now + PrintJobs::Backoff(attempts + 1, FOptions.FirstRetry.count(), FOptions.MaxRetry.count()));
    return false;
}

} // namespace backoffice
