/*
 * Measures whether one ordinary terminal is still served while many peers hold connections open
 * without finishing a request. Run() starts a back-office, works ten rounds undisturbed as a
 * baseline, opens the stalled connections and repeats the same rounds until the time is up. Each
 * round puts its order into one ledger shared by both phases. Only after the peers are closed and
 * the server has stopped is the database read and set against that ledger.
 */
#include "StallDrill.h"

#include "BackofficeProcess.h"
#include "OrderLedger.h"
#include "OrderTraffic.h"
#include "StalledConnections.h"
#include "Till.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

namespace drill
{

namespace
{
using Clock = std::chrono::steady_clock;

// Inside the back-office's 5 s read time-out, so a trickling peer is never cut off for silence.
constexpr std::chrono::milliseconds ByteInterval{3000};

// Figures of one phase. Sent and Answered count requests, not orders, and must be equal for the
// drill to pass; FirstFailure keeps the earliest reason only.
struct NormalTraffic {
    int Sent = 0;
    int Answered = 0;
    std::vector<double> Times;
    std::string FirstFailure;
};

// One round of a normal terminal's work: an order taken and paid, the dashboard and the history.
void TerminalRound(Till& till, const ServerAddress& server, OrderLedger& ledger, std::mt19937& rng,
                   const std::vector<MenuItem>& menu, int n, NormalTraffic& traffic)
{
    // The till gathers times over all its rounds, so this marks where the present round begins and
    // only the tail is copied at the end.
    const std::size_t before = till.Times.size();
    OrderPlan plan = OrderTraffic::Random(rng, menu);
    plan.TransactionId = ledger.IdPrefix() + std::to_string(n);
    plan.Invoice = ledger.InvoicePrefix() + std::to_string(n);
    SentOrder order = till.TakeOrder(plan, 0);
    // A refused or unanswered new order stops there: one send; otherwise two.
    const int orderSends = order.Acknowledged == Stage::None ? 1 : 2;
    traffic.Sent += orderSends;
    if (traffic.FirstFailure.empty() && (order.InDoubt || !order.Refused.empty()))
        traffic.FirstFailure = order.Id + ": " + (order.InDoubt ? "no answer" : order.Refused);
    // At most one send of an order fails, because the till stops there. A refused new order gives
    // 1 sent and 0 answered; an acknowledged one whose payment fails gives 2 and 1; a paid one
    // gives 2 and 2.
    traffic.Answered += orderSends - ((order.InDoubt || !order.Refused.empty()) ? 1 : 0);
    ledger.Orders.push_back(std::move(order));
    // The two reads follow whatever became of the order, so a round without failures adds 4 to
    // Sent and 4 to Answered.
    for (const auto& [endpoint, body] : {std::pair<const char*, nlohmann::ordered_json>{
                                             "Transaction/GetDashboard", {{"resto_id", server.RestoId}}},
                                         {"Transaction/GetData",
                                          {{"resto_id", server.RestoId},
                                           {"keyword", ""},
                                           {"page", "0"},
                                           {"limit", "50"},
                                           {"order", "DESC"}}}}) {
        ++traffic.Sent;
        const Reply r = till.Post(endpoint, body);
        if (r.Ok())
            ++traffic.Answered;
        else if (traffic.FirstFailure.empty())
            traffic.FirstFailure =
                std::string(endpoint) + ": " + std::to_string(r.HttpStatus) + " " + r.Messages();
    }
    traffic.Times.insert(traffic.Times.end(), till.Times.begin() + long(before), till.Times.end());
}
} // namespace

bool StallDrill::Run(const DrillOptions& options)
{
    const int stalled = DrillOptions::Pick(options.Stalled, options.Short, 64, 64);
    const int seconds = DrillOptions::Pick(options.Seconds, options.Short, 30, 10);
    std::printf(
        "== stall: %d stalled connections held for %d s (a byte every %lld ms) while a normal terminal "
        "takes orders and reads; seed %u\n",
        stalled, seconds, static_cast<long long>(ByteInterval.count()), options.Seed);

    DrillFolder folder(options.Keep);
    BackofficeProcess server(options.Backoffice, folder.Path());
    server.Start();
    const ServerAddress address = server.Address();
    // The process id goes into both prefixes, by which the ledger later picks this run's rows out
    // of the database.
    const std::string tag = std::to_string(::getpid());
    OrderLedger ledger("stall-" + tag + "-", "STALL." + tag + ".");
    std::mt19937 rng(options.Seed);
    // Runs on through both phases: the baseline uses 0 to 9 and the stalled phase starts at 10.
    // Starting again at 0 would repeat ids and invoices, and the ledger would report doubled
    // orders.
    int n = 0;

    NormalTraffic before, during;
    {
        // The block ends this till before the peers connect, so the second phase cannot profit
        // from a connection made earlier.
        Till till(address);
        const std::vector<MenuItem> menu = till.ReadMenu();
        for (int i = 0; i < 10; ++i)
            TerminalRound(till, address, ledger, rng, menu, n++, before);
    }

    using Kind = StalledConnections::Kind;
    // Any other text, an empty one included, leaves the kind open and gives the mixture of all
    // three.
    const std::optional<Kind> only = options.StallKind == "header"   ? std::optional<Kind>(Kind::Header)
                                     : options.StallKind == "body"   ? std::optional<Kind>(Kind::Body)
                                     : options.StallKind == "silent" ? std::optional<Kind>(Kind::Silent)
                                                                     : std::nullopt;
    StalledConnections stall(address, stalled, ByteInterval, only);
    stall.Open();
    // Let the server take them all up before the normal terminal starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Starting values that the first sample replaces. The range is sampled once a round, so a
    // short dip between two samples does not show.
    int heldLow = INT_MAX, heldHigh = 0;
    {
        // A new connection, as a till that comes on while the others stall.
        Till till(address);
        const std::vector<MenuItem> menu = till.ReadMenu();
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        // The clock is looked at between rounds only: a round once begun is finished, and slow
        // answers make the phase run over its time.
        while (Clock::now() < end) {
            heldLow = std::min(heldLow, stall.Held());
            heldHigh = std::max(heldHigh, stall.Held());
            TerminalRound(till, address, ledger, rng, menu, n++, during);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Taken while the peers are still at work, so that nothing from shutting them down gets into
    // the figures.
    const int letGo = stall.LetGo(), refusedConnections = stall.Refused();
    // The peers go before the server does; otherwise their thread would take the shutdown for
    // dropped connections and keep trying to reconnect.
    stall.Close();
    const int exitCode = server.Stop();

    // Opened once the server has stopped, so the check sees the final state of the file.
    StoredOrders db(server.DbPath());
    const std::string integrity = db.IntegrityCheck();
    const Tally tally = ledger.Check(db);
    std::printf(
        "   stalled connections: %d (%d trickling a header, %d a body, %d silent); held open %d to %d "
        "while the terminal worked; let go by the server and opened again %d; not accepted %d\n",
        stalled, stall.Count(Kind::Header), stall.Count(Kind::Body), stall.Count(Kind::Silent), heldLow,
        heldHigh, letGo, refusedConnections);
    std::printf("   normal terminal before the stall: %d/%d requests answered; p50 %.1f ms, p99 %.1f ms\n",
                before.Answered, before.Sent, OrderTraffic::Percentile(before.Times, 0.5),
                OrderTraffic::Percentile(before.Times, 0.99));
    std::printf("   normal terminal while stalled:    %d/%d requests answered; p50 %.1f ms, p99 %.1f ms\n",
                during.Answered, during.Sent, OrderTraffic::Percentile(during.Times, 0.5),
                OrderTraffic::Percentile(during.Times, 0.99));
    std::printf("   orders: acknowledged %d, stored %d, lost %d, doubled %d; integrity %s; the back-office "
                "stopped with exit code %d\n",
                tally.Acknowledged, tally.Stored, tally.Lost, tally.Doubled, integrity.c_str(), exitCode);
    // The baseline's failure is shown first if there is one, as it happened before any connection
    // was stalled.
    if (!during.FirstFailure.empty() || !before.FirstFailure.empty())
        std::printf("   first unanswered: %s\n",
                    (before.FirstFailure.empty() ? during.FirstFailure : before.FirstFailure).c_str());
    for (const auto& f : tally.Faults)
        std::printf("   fault: %s\n", f.c_str());
    // The held, let-go and refused connections are reported but do not decide the result, and
    // neither do the times: a slow terminal passes as long as every request is answered.
    const bool pass = during.Answered == during.Sent && before.Answered == before.Sent && tally.Lost == 0 &&
                      tally.Doubled == 0 && integrity == "ok" && exitCode == 0;
    std::printf("   %s\n", pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

} // namespace drill
