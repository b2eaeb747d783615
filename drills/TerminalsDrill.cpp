/*
 * Puts many terminals to work at once, with readers alongside, and checks that nothing
 * acknowledged is lost or doubled. Every terminal and reader has a thread, a till and a result
 * slot of its own, so the threads share only the menu, the prefixes and the stop flag. The
 * terminals set the length of the run; the readers go on until they are done. Then the server is
 * stopped, the slots are merged into the ledger and the ledger is checked against the database.
 */
#include "TerminalsDrill.h"

#include "BackofficeProcess.h"
#include "OrderLedger.h"
#include "OrderTraffic.h"
#include "Till.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace drill
{

using json = nlohmann::ordered_json;

namespace
{
// Filled by one terminal's thread and read by Run() only after the join, so it needs no lock.
struct TerminalResult {
    std::vector<SentOrder> Orders;
    std::vector<double> Times;
    int Retries = 0;
};

// Answered and Failed count the reads that were really sent; a skipped detail read is in neither.
struct ReaderResult {
    std::vector<double> Times;
    int Answered = 0;
    int Failed = 0;
    std::string FirstFailure;
};

// Reads as the dashboard, the transaction history and the catalogue do, one after another.
void Read(Till& till, const ServerAddress& server, int n, ReaderResult& result, std::string& lastOrder)
{
    Reply r;
    // Four kinds of read in turn. The history read comes before the detail read because it
    // supplies the order id the latter asks for.
    switch (n % 4) {
    case 0:
        r = till.Post("Transaction/GetDashboard", {{"resto_id", server.RestoId}});
        break;
    case 1:
        r = till.Post("Transaction/GetData", {{"resto_id", server.RestoId},
                                              {"keyword", ""},
                                              {"page", "0"},
                                              {"limit", "50"},
                                              {"order", "DESC"}});
        // A failed or empty history leaves the previous id in place, so the detail read can still
        // go on with it.
        if (r.Ok() && r.Row().is_object())
            lastOrder = r.Row().value("transaction_id", "");
        break;
    case 2:
        r = till.Post("Item/GetData", {{"resto_id", server.RestoId},
                                       {"keyword", ""},
                                       {"page", "0"},
                                       {"limit", "100"},
                                       {"order", "DESC"}});
        break;
    default:
        // No order has been seen yet, as in a reader's first steps: nothing is sent and nothing
        // counted.
        if (lastOrder.empty())
            return;
        r = till.Post("Transaction/GetTransactionDetail",
                      {{"resto_id", server.RestoId}, {"transaction_id", lastOrder}});
    }
    if (r.Ok())
        ++result.Answered;
    else if (result.Failed++ == 0)
        result.FirstFailure = std::to_string(r.HttpStatus) + " " + r.Messages();
}
} // namespace

bool TerminalsDrill::Run(const DrillOptions& options)
{
    const int terminals = DrillOptions::Pick(options.Terminals, options.Short, 20, 8);
    const int perTerminal = DrillOptions::Pick(options.Orders, options.Short, 50, 20);
    const int readers = DrillOptions::Pick(options.Readers, options.Short, 4, 2);
    std::printf("== terminals: %d terminals x %d orders (new, then paid with the version sent back), "
                "%d reading meanwhile; seed %u\n",
                terminals, perTerminal, readers, options.Seed);

    DrillFolder folder(options.Keep);
    BackofficeProcess server(options.Backoffice, folder.Path());
    server.Start();
    const ServerAddress address = server.Address();
    // Read once before the threads start and not changed after, so all terminals can draw from it
    // without a lock.
    std::vector<MenuItem> menu;
    {
        Till till(address);
        menu = till.ReadMenu();
    }
    const std::string tag = std::to_string(::getpid());
    OrderLedger ledger("drl-" + tag + "-", "DRL." + tag + ".");

    // Both vectors get their full size now: each thread holds on to a slot by index, and growing
    // them later would move the slots under running threads.
    std::vector<TerminalResult> results(terminals);
    std::vector<ReaderResult> reads(readers);
    std::atomic<bool> sending{true};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < terminals; ++t)
        threads.emplace_back([&, t] {
            Till till(address);
            // Each terminal has a generator of its own, so its orders do not depend on how the
            // threads interleave. Seed 1 gives terminals 0 to 19 the values 131 to 150 and seed 2
            // starts at 262, so neighbouring seeds do not overlap up to 131 terminals.
            std::mt19937 rng(options.Seed * 131 + t);
            for (int i = 0; i < perTerminal; ++i) {
                OrderPlan plan = OrderTraffic::Random(rng, menu);
                // The dash between the numbers keeps ids apart: terminal 1, order 11 ends in
                // "1-11" and terminal 11, order 1 in "11-1". The dot does the same for invoices.
                plan.TransactionId = ledger.IdPrefix() + std::to_string(t) + "-" + std::to_string(i);
                plan.Invoice = ledger.InvoicePrefix() + "T" + std::to_string(t) + "." + std::to_string(i);
                results[t].Orders.push_back(till.TakeOrder(plan, 3));
            }
            results[t].Times = std::move(till.Times);
            results[t].Retries = till.Retries;
        });
    std::vector<std::thread> readerThreads;
    for (int r = 0; r < readers; ++r)
        readerThreads.emplace_back([&, r] {
            Till till(address);
            std::string lastOrder;
            // Starting at r sets the readers off on different requests. The flag is looked at
            // between reads, so a read under way is finished first.
            for (int n = r; sending; ++n)
                Read(till, address, n, reads[r], lastOrder);
            reads[r].Times = std::move(till.Times);
        });
    for (auto& t : threads)
        t.join();
    // Taken as soon as the last terminal is done, so the orders per second leave out the readers'
    // last requests and the server's shutdown.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Must follow the terminals' join, so that reads press on the server for as long as orders
    // come in, and precede the readers' join, which would otherwise never return.
    sending = false;
    for (auto& t : readerThreads)
        t.join();
    const int exitCode = server.Stop();

    std::vector<double> sendTimes, readTimes;
    int retries = 0, refused = 0, unanswered = 0;
    std::string firstRefusal;
    for (auto& r : results) {
        sendTimes.insert(sendTimes.end(), r.Times.begin(), r.Times.end());
        retries += r.Retries;
        for (const SentOrder& o : r.Orders) {
            // Refused and unanswered orders are counted here because the ledger's faults cover
            // only what was acknowledged.
            if (!o.Refused.empty() && refused++ == 0)
                firstRefusal = o.Id + ": " + o.Refused;
            if (o.InDoubt)
                ++unanswered;
        }
        // Moves the orders out of the slot, so it has to come after the loop that reads them.
        ledger.Add(std::move(r.Orders));
    }
    int readsAnswered = 0, readsFailed = 0;
    std::string firstReadFailure;
    for (const auto& r : reads) {
        readTimes.insert(readTimes.end(), r.Times.begin(), r.Times.end());
        // readsFailed is still the sum of the earlier readers here, so only the first reader with
        // a failure gives its text.
        if (r.Failed && readsFailed == 0)
            firstReadFailure = r.FirstFailure;
        readsFailed += r.Failed;
        readsAnswered += r.Answered;
    }

    // Opened after the server has stopped and all threads are joined, so neither the file nor the
    // ledger changes during the check.
    StoredOrders db(server.DbPath());
    const std::string integrity = db.IntegrityCheck();
    const Tally tally = ledger.Check(db);
    std::printf("   orders: %d sent, acknowledged %d (paid %d), stored %d, lost %d, doubled %d\n", tally.Sent,
                tally.Acknowledged, tally.PaidAcknowledged, tally.Stored, tally.Lost, tally.Doubled);
    std::printf("   sends: %zu answered, %d refused, %d unanswered after 3 tries, %d resent; "
                "p50 %.1f ms, p99 %.1f ms; %.0f paid orders/s over %.1f s\n",
                sendTimes.size(), refused, unanswered, retries, OrderTraffic::Percentile(sendTimes, 0.5),
                OrderTraffic::Percentile(sendTimes, 0.99), tally.PaidAcknowledged / seconds, seconds);
    std::printf("   reads: %d answered, %d failed; p50 %.1f ms, p99 %.1f ms\n", readsAnswered, readsFailed,
                OrderTraffic::Percentile(readTimes, 0.5), OrderTraffic::Percentile(readTimes, 0.99));
    std::printf("   database: integrity %s; the back-office stopped with exit code %d\n", integrity.c_str(),
                exitCode);
    for (const auto& f : tally.Faults)
        std::printf("   fault: %s\n", f.c_str());
    if (refused)
        std::printf("   first refusal: %s\n", firstRefusal.c_str());
    if (readsFailed)
        std::printf("   first failed read: %s\n", firstReadFailure.c_str());
    // No losses alone would also hold if no order had got through, so every order must be
    // acknowledged too: 20 x 50 makes 1000. An acknowledged new order is enough for that count; a
    // payment that failed shows up in refused or unanswered.
    const bool pass = tally.Lost == 0 && tally.Doubled == 0 && refused == 0 && unanswered == 0 &&
                      readsFailed == 0 && integrity == "ok" && exitCode == 0 &&
                      tally.Acknowledged == terminals * perTerminal;
    std::printf("   %s\n", pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

} // namespace drill
