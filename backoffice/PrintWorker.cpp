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
#include <set>
#include <vector>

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

void PrintWorker::Wake()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FWoken = true;
    }
    FWake.notify_all();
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
        FWake.wait_for(lock, FOptions.Poll, [this] { return FStop || FWoken; });
        FWoken = false;
    }
}

namespace
{
struct ClaimedJob {
    std::string JobId, Printer, Host, Bytes;
    int Port = 0;
    bool CheckStatus = true;
    std::int64_t Attempts = 0;
    // After printing: printed, or why not; skipped when not tried this round.
    PrintOutcome Outcome;
    bool Skipped = true;
};
} // namespace

int PrintWorker::RunOnce()
{
    // The database is used twice a round, before and after printing, and never while a printer
    // is slow or away: on SQLite the tills' sends share its one connection. The claims of a round
    // are one transaction, and so are its results: a commit each rather than one per ticket, which
    // under a rush of sends was most of a ticket's wait.
    std::vector<ClaimedJob> claimed;
    std::int64_t claimUntil = 0;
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
        const std::vector<std::string> due = PrintJobs::DueForBackoffice(db, now, 20);
        if (due.empty())
            return 0;
        TransactionScope tx(db, "print-claims");
        claimUntil = now + FOptions.Claim.count();
        for (const std::string& jobId : due) {
            if (!PrintJobs::Claim(db, jobId, FOwner, now, FOptions.Claim.count()))
                continue; // another process has it
            const std::optional<PrintJob> job = PrintJobs::Load(db, jobId);
            const std::optional<StationRow> station =
                job ? StationApi::Load(db, job->StationId) : std::nullopt;
            ClaimedJob c;
            if (!station || !TcpPrinter::ParseAddress(station->Printer, c.Host, c.Port)) {
                PrintJobs::Failed(db, jobId, FOwner, "the station has no network printer",
                                  now + FOptions.MaxRetry.count());
                continue;
            }
            c.JobId = jobId;
            c.Printer = station->Printer;
            c.CheckStatus = station->CheckStatus;
            c.Attempts = job->Attempts;
            c.Bytes = TicketEncoder::Encode(PrintJobs::Document(db, jobId));
            claimed.push_back(std::move(c));
        }
        tx.Commit();
    }
    // Printing ends well inside the claim, leaving the rest of it for recording the results: past
    // it another process may take a ticket, and a print still going on would be a second one.
    const auto claimEnd = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(claimUntil - PrintJobs::NowMs()) - FOptions.Claim / 3;
    // A printer that failed once this round is not tried again until the next: one switched off
    // must not hold up the tickets of every other station behind its time-outs.
    std::set<std::string> failed;
    for (ClaimedJob& c : claimed) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (FStop)
                break;
        }
        if (failed.count(c.Printer) || std::chrono::steady_clock::now() >= claimEnd)
            continue;
        c.Skipped = false;
        c.Outcome =
            TcpPrinter::Print(c.Host, c.Port, c.Bytes, c.CheckStatus, FOptions.PrinterTimeout, claimEnd);
        if (!c.Outcome.Printed)
            failed.insert(c.Printer);
    }
    int printed = 0;
    if (claimed.empty())
        return 0;
    auto lease = FStore.Connect();
    TransactionScope tx(lease.Db(), "print-claims");
    const std::int64_t now = PrintJobs::NowMs();
    for (const ClaimedJob& c : claimed) {
        if (c.Skipped)
            PrintJobs::Release(lease.Db(), c.JobId, FOwner);
        else if (c.Outcome.Printed)
            printed += PrintJobs::Printed(lease.Db(), c.JobId, FOwner, now) ? 1 : 0;
        else
            PrintJobs::Failed(lease.Db(), c.JobId, FOwner, c.Outcome.Error,
                              now + PrintJobs::Backoff(c.Attempts + 1, FOptions.FirstRetry.count(),
                                                       FOptions.MaxRetry.count()));
    }
    tx.Commit();
    return printed;
}

} // namespace backoffice
