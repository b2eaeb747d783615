// A restaurant group's back-office, side by side in one run: orders per second and the 50th / 99th
// percentile of one send with 20 terminals on SQLite (one process), on PostgreSQL with one process
// and with two processes sharing the database, first all on one restaurant, then spread over four
// branches; then Transaction/GetDashboard over a day of 100,000 orders on both engines.
// Every engine keeps each acknowledged order on disk before the reply: SQLite synchronous=FULL,
// PostgreSQL's default flush of each commit (a private server started for the run).
// Usage: bench_group [orders per terminal]

#include "BackofficeProcess.h"
#include "BenchPostgres.h"
#include "Database.h"
#include "OrderTraffic.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace drill;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace
{
// Divides evenly by both server counts and both restaurant counts used below: ten terminals per
// process with two processes, five per branch with four branches.
constexpr int Terminals = 20;
constexpr int DashboardOrders = 100000;
// Measure picks from this list by terminal number modulo its restaurants argument, which must
// therefore lie between 1 and 4. The first id is also the one FillDay and DashboardMs use.
const char* const Branches[] = {"KRV0001", "KRV0002", "KRV0003", "KRV0004"};

// The result of one Measure call. The zeros matter in main, where any measured throughput beats
// them and the first round is kept.
struct Figures {
    double PerSecond = 0, P50Ms = 0, P99Ms = 0;
    int Failed = 0;
};

// Adds the branches straight through the database, for either engine. A restaurant already present
// is left as it is, thanks to the conflict clause, so the call can be repeated. In main it follows
// the start of the server that uses the target.
void AddBranches(const std::string& target)
{
    backoffice::Database db(target);
    for (const char* resto : Branches)
        db.Prepare("INSERT INTO restaurants(resto_id, resto_name, cdt) VALUES (?, ?, '2026-12-01 08:00:00') "
                   "ON CONFLICT DO NOTHING")
            .BindAll(std::string(resto), std::string("Branch ") + resto)
            .Run();
}

// Terminal t sends to server t mod servers, for restaurant t mod restaurants: new paid orders of
// two dishes, one after the other.
Figures Measure(const std::vector<ServerAddress>& servers, int restaurants, int perTerminal,
                const std::string& tag)
{
    // One list per terminal, all created before the first thread starts, so each thread appends to
    // its own without a lock. Only the failure count is shared, and that is atomic.
    std::vector<std::vector<double>> latencies(Terminals);
    std::atomic<int> failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> terminals;
    // The terminal number is captured by value because the loop goes on changing it; the rest is
    // captured by reference, which holds because every thread is joined before the function
    // returns.
    for (int t = 0; t < Terminals; ++t)
        terminals.emplace_back([&, t] {
            // With two servers and four branches, the even terminals serve branches 1 and 3
            // through the first process and the odd ones branches 2 and 4 through the second. With
            // one restaurant, both processes write for the same one.
            const ServerAddress& server = servers[size_t(t) % servers.size()];
            httplib::Client client(server.Host, server.Port);
            client.set_default_headers({{server.KeyName, server.Key}});
            client.set_read_timeout(60);
            for (int i = 0; i < perTerminal; ++i) {
                OrderPlan plan;
                // Tag, terminal and counter together keep ids apart, for example "qr1-3-0". Calls
                // on the same database need different tags, since the orders of earlier rounds
                // stay there.
                plan.TransactionId = tag + "-" + std::to_string(t) + "-" + std::to_string(i);
                plan.Invoice = "INV." + tag + "." + std::to_string(t) + "." + std::to_string(i);
                plan.Status = "Paid";
                plan.RestoId = Branches[t % restaurants];
                plan.CustomerName = "Bench";
                plan.Lines = {{MenuItem{"itm-bench", "Nasi Goreng", 35000}, 2}};
                // The clock starts before the arguments of Post are evaluated, so building and
                // serialising the order's JSON is part of the measured time.
                const auto sent = std::chrono::steady_clock::now();
                auto res = client.Post("/Transaction/InsertData", OrderTraffic::Order(plan).dump(),
                                       "application/json");
                // Recorded before the reply is looked at, so failed sends count in the percentiles
                // and the throughput too. The Failed figure is what tells them apart.
                latencies[size_t(t)].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                        .count());
                if (!res || res->status != 200)
                    ++failed;
            }
        });
    for (auto& terminal : terminals)
        terminal.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    // For example, 20 terminals with 50 orders each in 4 seconds give 1000 / 4 = 250 orders per
    // second.
    return {all.size() / seconds, OrderTraffic::Percentile(all, 0.5), OrderTraffic::Percentile(all, 0.99),
            failed.load()};
}

// A day of orders written straight into the database: one statement both engines read.
void FillDay(const std::string& target)
{
    backoffice::Database db(target);
    // Today in local time, bound twice below for cdt and udt, so that all the orders fall on the
    // current day.
    const std::string today = [] {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char buffer[16];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
        return std::string(buffer);
    }();
    // Counts from 1 to DashboardOrders inside the database, so each insert below is a single
    // statement instead of a round trip per row.
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(DashboardOrders) + ") ";
    db.ExecuteScript("BEGIN");
    // By the remainder of i, half of the orders are paid, a quarter pending and a quarter
    // cancelled: 50,000, 25,000 and 25,000.
    db.Prepare(numbers + R"SQL(
        INSERT INTO transactions(transaction_id, resto_id, invoice, total_amount, grand_amount, status,
                                 order_type, order_progress, cdt, udt)
        SELECT 'day-' || i, 'KRV0001', 'INV.DAY.' || i, 70000, 70000,
               CASE i % 4 WHEN 0 THEN 'Pending' WHEN 1 THEN 'Paid' WHEN 2 THEN 'Paid' ELSE 'Cancelled' END,
               'Take Away', 'Queue', ? || ' 10:00:00', ? || ' 10:00:00' FROM n)SQL")
        .BindAll(today, today)
        .Run();
    // One line per order, tied to it by the same 'day-' id and spread over 30 dishes. Two at 35000
    // make the 70000 of the order's totals.
    db.Prepare(numbers + R"SQL(
        INSERT INTO transaction_lines(transaction_id, line_no, item_id, resto_id, item_name, price, item_type,
                                      quantity)
        SELECT 'day-' || i, 1, 'itm-' || (i % 30), 'KRV0001', 'Dish ' || (i % 30), 35000, 'MAIN', 2 FROM n)SQL")
        .Run();
    db.ExecuteScript("COMMIT");
    // As a database that filled up over a day would have them: PostgreSQL's autovacuum gathers
    // statistics after such a burst of rows, and SQLite's planner is given the same chance.
    db.ExecuteScript("ANALYZE");
}

// Returns the median of nine requests sent one after the other, so a slow first one hardly moves
// the result. A failed request is reported, but its time still counts.
double DashboardMs(const ServerAddress& server)
{
    httplib::Client client(server.Host, server.Port);
    client.set_default_headers({{server.KeyName, server.Key}});
    client.set_read_timeout(120);
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        auto res = client.Post("/Transaction/GetDashboard", R"({"resto_id":"KRV0001"})", "application/json");
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        if (!res || res->status != 200)
            std::fprintf(stderr, "a dashboard request failed\n");
    }
    return OrderTraffic::Percentile(times, 0.5);
}

// The last figure is throughput relative to the baseline, so above 1 is faster: 90 orders/s
// against a baseline of 120 prints 0.75x. SQLite is passed as its own baseline and shows 1.00x.
void Print(const char* what, const Figures& f, double baseline)
{
    std::printf("  %-34s %6.0f orders/s  p50 %6.1f ms  p99 %6.1f ms  %.2fx SQLite%s\n", what, f.PerSecond,
                f.P50Ms, f.P99Ms, f.PerSecond / baseline, f.Failed ? "  (some sends failed)" : "");
}
} // namespace

int main(int argc, char** argv)
{
    const int perTerminal = argc > 1 ? std::max(5, std::atoi(argv[1])) : 50;
    const fs::path program = KARVEL_BACKOFFICE_PATH;
    DrillFolder top(false);
    try {
        // Declared ahead of every back-office in this block, so it is destroyed after them and the
        // databases outlast the processes using them.
        BenchPostgres postgres(top.Path() / "postgres");
        for (int restaurants : {1, 4}) {
            // One folder per process, declared first so that each outlives its process. Every pass
            // of the loop starts with new folders, servers and databases.
            DrillFolder a(false), b(false), c(false), d(false);
            BackofficeProcess sqlite(program, a.Path());
            sqlite.Start();
            AddBranches(sqlite.DbPath().string());
            const std::string pgOne = postgres.NewDatabase("bench_one_" + std::to_string(restaurants));
            BackofficeProcess single(program, b.Path());
            single.UseDatabase(pgOne);
            single.Start();
            AddBranches(pgOne);
            const std::string pgTwo = postgres.NewDatabase("bench_two_" + std::to_string(restaurants));
            BackofficeProcess first(program, c.Path()), second(program, d.Path());
            // Both processes get the same database before they start, so adding the branches once
            // is enough for the pair.
            first.UseDatabase(pgTwo);
            second.UseDatabase(pgTwo);
            first.Start();
            second.Start();
            AddBranches(pgTwo);

            // Two rounds, alternated, the better of each kept: these machines are noisy.
            Figures s, p1, p2;
            for (int round = 0; round < 2; ++round) {
                const std::string r = "r" + std::to_string(round);
                // Compares throughput alone but keeps the whole set, so the percentiles and
                // failures printed belong to the same round as the orders per second.
                const auto better = [](Figures& kept, const Figures& now) {
                    if (now.PerSecond > kept.PerSecond)
                        kept = now;
                };
                better(s, Measure({sqlite.Address()}, restaurants, perTerminal, "s" + r));
                better(p1, Measure({single.Address()}, restaurants, perTerminal, "p" + r));
                better(p2, Measure({first.Address(), second.Address()}, restaurants, perTerminal, "q" + r));
            }
            std::printf("%d terminals x %d paid orders over HTTP, %s:\n", Terminals, perTerminal,
                        restaurants == 1 ? "one restaurant" : "four branches");
            Print("SQLite, one process", s, s.PerSecond);
            Print("PostgreSQL, one process", p1, s.PerSecond);
            Print("PostgreSQL, two processes", p2, s.PerSecond);
        }

        // The servers of the loop above have gone out of scope by now, and these two begin on
        // databases of their own without the orders measured there.
        DrillFolder a(false), b(false);
        BackofficeProcess sqlite(program, a.Path());
        sqlite.Start();
        FillDay(sqlite.DbPath().string());
        const std::string pgDay = postgres.NewDatabase("bench_day");
        BackofficeProcess pg(program, b.Path());
        pg.UseDatabase(pgDay);
        pg.Start();
        FillDay(pgDay);
        const double sqliteMs = DashboardMs(sqlite.Address());
        const double pgMs = DashboardMs(pg.Address());
        std::printf("Transaction/GetDashboard over a day of %d orders (median of 9):\n", DashboardOrders);
        // This ratio compares times, so unlike the one in Print a value above 1 means PostgreSQL
        // was slower.
        std::printf("  SQLite      %7.1f ms\n  PostgreSQL  %7.1f ms  %.2fx SQLite's time\n", sqliteMs, pgMs,
                    pgMs / sqliteMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_group: %s\n", e.what());
        return 1;
    }
    return 0;
}
