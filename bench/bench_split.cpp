// Splitting a table's bill and paying the parts: a bill of 30 dishes is split in three
// (Transaction/SplitOrder twice, ten dishes each) and each part paid in full (Payment/InsertData,
// in cash with change), over HTTP on 127.0.0.1 to the real karvel-backoffice, one till at a time
// and then eight tills at once. Prints the 50th / 99th percentile of one request of each kind, on
// SQLite and on PostgreSQL (a private server, when one can be started).
// Usage: bench_split [bills per till]

#include "BackofficeProcess.h"
#include "BenchPostgres.h"
#include "OrderTraffic.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace drill;
using json = nlohmann::ordered_json;

namespace
{
// Bill() moves dishes 10 to 19 and 20 to 29 away and leaves 0 to 9, so a change here needs a
// change of its ranges too.
constexpr int Dishes = 30;

struct Latencies {
    std::vector<double> Order, Split, Pay;
    int Failed = 0;
    void Add(const Latencies& o)
    {
        Order.insert(Order.end(), o.Order.begin(), o.Order.end());
        Split.insert(Split.end(), o.Split.begin(), o.Split.end());
        Pay.insert(Pay.end(), o.Pay.begin(), o.Pay.end());
        Failed += o.Failed;
    }
};

// Plays one till: Bill() sends its requests in order, and Post() times them and hands back the
// order's version, which the next request must carry. Run() gives each thread its own Till, so
// nothing here is locked.
class Till
{
public:
    Till(const ServerAddress& server, std::string name) : FServer(server), FName(std::move(name)) {}

    // One bill: sent, split in three, each part paid.
    void Bill(int n, Latencies& into)
    {
        // The name holds the run's tag and the till's number, so ids do not clash on one server:
        // the first bill of till 3 among eight is "bill-8-3-0", and its parts end in "-1" and
        // "-2".
        const std::string id = FName + "-" + std::to_string(n);
        OrderPlan plan;
        plan.TransactionId = id;
        plan.Invoice = "INV." + id;
        plan.RestoId = FServer.RestoId;
        plan.Lines.clear();
        // Dish 10, for example, costs 12500 + 1000 * 3 = 15500 and is ordered 1 + 10 % 3 = 2
        // times. The split below repeats the quantity formula, so the two must stay alike.
        for (int dish = 0; dish < Dishes; ++dish)
            plan.Lines.push_back({MenuItem{"itm-" + std::to_string(dish), "Dish " + std::to_string(dish),
                                           12500.0 + 1000 * (dish % 7)},
                                  1 + dish % 3});
        json order = OrderTraffic::Order(plan);
        std::string version;
        if (!Post("Transaction/InsertData", order, into.Order, &version, id))
            return;
        // The original order is the first part, as it keeps the dishes that are not moved.
        std::vector<std::string> parts{id};
        // Dishes are named by their index in the order as first sent, in the second split too. The
        // full quantity of each is moved, so no line is divided between two parts.
        for (int part = 1; part <= 2; ++part) {
            json moves = json::array();
            for (int dish = 10 * part; dish < 10 * part + 10; ++dish)
                moves.push_back(
                    {{"index_order", std::to_string(dish)}, {"quantity", std::to_string(1 + dish % 3)}});
            const std::string partId = id + "-" + std::to_string(part);
            // The version is the one from the reply to the request before, so the splits of one
            // bill cannot be sent side by side. The moves travel as a string holding JSON, not as
            // a nested array.
            const json split = {{"resto_id", FServer.RestoId}, {"transaction_id", id},
                                {"version", version},          {"new_transaction_id", partId},
                                {"invoice", "INV." + partId},  {"moves", moves.dump()}};
            if (!Post("Transaction/SplitOrder", split, into.Split, &version, id))
                return;
            parts.push_back(partId);
        }
        for (const std::string& part : parts) {
            // The original carries the version its last split returned. The new parts are sent
            // with "1", because Post() picked out the original's version from the split replies,
            // not theirs.
            const std::string partVersion = part == id ? version : "1";
            json detail;
            // Fetches the amount to pay. This request is not timed, so it does not show in the
            // percentiles.
            if (!Read(part, detail))
                return;
            const double remaining = detail.at("remaining_amount").get<double>();
            // The cash is the amount rounded up to the next 50000: for 282500 it is 300000, which
            // leaves 17500 in change. An amount that is already a multiple is paid exactly.
            const json pay = {
                {"resto_id", FServer.RestoId},
                {"transaction_id", part},
                {"payment_id", "pay-" + part},
                {"payment_method", "Cash"},
                {"amount", OrderTraffic::AmountText(remaining)},
                {"tendered_amount", OrderTraffic::AmountText(std::ceil(remaining / 50000) * 50000)},
                {"version", partVersion}};
            // Nothing follows a part's payment, so its version is not used. A failed payment is
            // counted by Post(), and the next part is still tried.
            std::string ignored;
            Post("Payment/InsertData", pay, into.Pay, &ignored, part);
        }
    }

private:
    bool Post(const std::string& endpoint, const json& body, std::vector<double>& latencies,
              std::string* version, const std::string& order)
    {
        // A new client for each request means that the connection is opened inside the timed call,
        // so the latency includes the TCP connect.
        httplib::Client client(FServer.Host, FServer.Port);
        const auto sent = std::chrono::steady_clock::now();
        auto res = client.Post(("/" + endpoint).c_str(), httplib::Headers{{FServer.KeyName, FServer.Key}},
                               body.dump(), "application/json");
        // Taken before the status is looked at and the reply is parsed: failed requests are in the
        // samples too, and parsing is not.
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        if (!res || res->status != 200) {
            std::fprintf(stderr, "%s: %s\n", endpoint.c_str(), res ? res->body.c_str() : "no answer");
            ++Failed;
            return false;
        }
        // A reply may list several orders; the version is taken from the row of the order asked
        // for. dump() turns the number 2 into the text "2". If no row matches, the caller's
        // version stays as it was.
        const json reply = json::parse(res->body);
        for (const json& row : reply.at("data"))
            if (row.at("transaction_id").get<std::string>() == order)
                *version = row.at("version").dump();
        return true;
    }
    bool Read(const std::string& id, json& header)
    {
        httplib::Client client(FServer.Host, FServer.Port);
        auto res = client.Post(
            "/Transaction/GetTransactionDetail", httplib::Headers{{FServer.KeyName, FServer.Key}},
            json{{"resto_id", FServer.RestoId}, {"transaction_id", id}}.dump(), "application/json");
        if (!res || res->status != 200)
            return false;
        header = json::parse(res->body).at("data")[0].at("transaction");
        return true;
    }

    ServerAddress FServer;
    std::string FName;

public:
    int Failed = 0;
};

Latencies Run(const ServerAddress& server, int tills, int billsPerTill, const std::string& tag)
{
    // Sized before the threads start and not resized after, so each thread can write to its own
    // element without a lock.
    std::vector<Latencies> each(tills);
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < tills; ++t)
        threads.emplace_back([&, t] {
            Till till(server, "bill-" + tag + "-" + std::to_string(t));
            for (int n = 0; n < billsPerTill; ++n)
                till.Bill(n, each[t]);
            // Each thread adds its till's count once, when its bills are done; the counter is
            // atomic because several threads may finish together.
            failed += till.Failed;
        });
    // The results may be read only after all threads have ended. The joins also keep the variables
    // that the threads hold by reference alive long enough.
    for (auto& thread : threads)
        thread.join();
    Latencies all;
    for (const Latencies& l : each)
        all.Add(l);
    // Bill() adds samples but does not touch the Failed of its Latencies, so the sum from Add() is
    // 0 and the tills' own count is put in here.
    all.Failed = failed;
    return all;
}

void Print(const char* store, int tills, const Latencies& l)
{
    const auto line = [](const char* what, const std::vector<double>& ms) {
        std::printf("    %-28s %5zu requests  p50 %6.2f ms  p99 %6.2f ms\n", what, ms.size(),
                    OrderTraffic::Percentile(ms, 0.5), OrderTraffic::Percentile(ms, 0.99));
    };
    // The two kinds are merged sample by sample, because a percentile of both cannot be worked out
    // from the percentiles of each.
    std::vector<double> both = l.Split;
    both.insert(both.end(), l.Pay.begin(), l.Pay.end());
    std::printf("  %s, %d till%s:%s\n", store, tills, tills == 1 ? "" : "s",
                l.Failed ? (" " + std::to_string(l.Failed) + " FAILED").c_str() : "");
    line("the 30-dish order", l.Order);
    line("Transaction/SplitOrder", l.Split);
    line("Payment/InsertData", l.Pay);
    line("split or payment", both);
}

void Measure(const char* store, const ServerAddress& server, int billsPerTill)
{
    // A warm-up of three bills whose result is dropped, so that first-time costs do not show up in
    // the measured runs.
    Run(server, 1, 3, "warm");
    // One till sends all the bills, eight send a quarter each but at least 5. With 60 that is 60
    // bills, then 8 * 15 = 120. The number of tills is also the tag that keeps the ids of the two
    // runs apart.
    for (int tills : {1, 8})
        Print(store, tills,
              Run(server, tills, tills == 1 ? billsPerTill : std::max(5, billsPerTill / 4),
                  std::to_string(tills)));
}
} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 5 like any smaller number.
    const int billsPerTill = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const std::filesystem::path program = KARVEL_BACKOFFICE_PATH;
    std::printf("A bill of %d dishes split in three and each part paid, over HTTP on 127.0.0.1:\n", Dishes);
    try {
        // Declared before the process, so the folder is destroyed after the program that works in
        // it, also when an exception leaves the block.
        DrillFolder folder(false);
        BackofficeProcess sqlite(program, folder.Path());
        sqlite.Start();
        Measure("SQLite (synchronous=FULL)", sqlite.Address(), billsPerTill);
        sqlite.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_split: %s\n", e.what());
        return 1;
    }
    try {
        // The database server and the program get a folder each. The server is declared before the
        // program, so it is destroyed after it.
        DrillFolder top(false), folder(false);
        BenchPostgres postgres(top.Path() / "postgres");
        BackofficeProcess pg(program, folder.Path());
        // The database must be set before Start().
        pg.UseDatabase(postgres.NewDatabase("bench_split"));
        pg.Start();
        Measure("PostgreSQL", pg.Address(), billsPerTill);
        pg.Stop();
    } catch (const std::exception& e) {
        // Unlike a failure on SQLite, this one does not fail the bench: the reason is printed and
        // the exit code stays 0, as a PostgreSQL server may not be there to start.
        std::printf("  PostgreSQL: not measured (%s)\n", e.what());
    }
    return 0;
}
