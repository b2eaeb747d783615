// From a till's send to the last byte of the kitchen ticket at the printer: orders sent over HTTP
// on 127.0.0.1 to the real karvel-backoffice (SQLite), whose printing thread prints each ticket
// to a network printer stood in for by a TCP listener that answers its status requests. One till
// at a time, then eight at once; prints the 50th and 99th percentile (the aim: p99 at most
// 200 ms).
// Usage: bench_kitchen [orders per till] [karvel-backoffice program, to compare another build]

#include "BackofficeProcess.h"
#include "OrderTraffic.h"
#include "PrinterListener.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace drill;
using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace
{
bool Post(const ServerAddress& server, const std::string& endpoint, const json& body)
{
    httplib::Client client(server.Host, server.Port);
    auto res = client.Post(("/" + endpoint).c_str(), httplib::Headers{{server.KeyName, server.Key}},
                           body.dump(), "application/json");
    if (res && res->status == 200)
        return true;
    std::fprintf(stderr, "%s: %s\n", endpoint.c_str(), res ? res->body.c_str() : "no answer");
    return false;
}

void Measure(const ServerAddress& server, backoffice::test::PrinterListener& printer, int tills, int orders,
             const std::string& tag)
{
    std::mutex mutex;
    std::map<std::string, Clock::time_point> sent; // invoice -> when its send left
    const std::size_t printedBefore = printer.Jobs().size();
    std::vector<std::thread> threads;
    for (int t = 0; t < tills; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < orders; ++n) {
                OrderPlan plan;
                plan.TransactionId = "kit-" + tag + "-" + std::to_string(t) + "-" + std::to_string(n);
                plan.Invoice = "INV." + plan.TransactionId;
                plan.RestoId = server.RestoId;
                const auto at = Clock::now();
                if (Post(server, "Transaction/InsertData", OrderTraffic::Order(plan))) {
                    std::lock_guard<std::mutex> lock(mutex);
                    sent[plan.Invoice] = at;
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (printer.Jobs().size() < printedBefore + sent.size() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto jobs = printer.Jobs();
    const auto times = printer.JobTimes();
    std::vector<double> ms;
    for (std::size_t n = printedBefore; n < jobs.size(); ++n) {
        const std::size_t at = jobs[n].find("Order: ");
        const std::string invoice =
            at == std::string::npos ? "" : jobs[n].substr(at + 7, jobs[n].find('\n', at) - at - 7);
        if (const auto s = sent.find(invoice); s != sent.end())
            ms.push_back(std::chrono::duration<double, std::milli>(times[n] - s->second).count());
    }
    std::printf("  %d till%s, %zu orders: %zu tickets printed  p50 %7.2f ms  p99 %7.2f ms%s\n", tills,
                tills == 1 ? "" : "s", sent.size(), ms.size(), OrderTraffic::Percentile(ms, 0.5),
                OrderTraffic::Percentile(ms, 0.99), ms.size() < sent.size() ? "  MISSING TICKETS" : "");
}
} // namespace

int main(int argc, char** argv)
{
    const int orders = argc > 1 ? std::max(5, std::atoi(argv[1])) : 100;
    std::printf("From the send to the ticket's last byte at the kitchen printer, over 127.0.0.1:\n");
    try {
        DrillFolder folder(false);
        BackofficeProcess program(argc > 2 ? argv[2] : KARVEL_BACKOFFICE_PATH, folder.Path());
        program.Start();
        backoffice::test::PrinterListener printer;
        if (!Post(program.Address(), "Station/InsertData",
                  {{"resto_id", program.Address().RestoId},
                   {"station_name", "Kitchen"},
                   {"printer", printer.Url()}}))
            return 1;
        Measure(program.Address(), printer, 1, 5, "warm");
        Measure(program.Address(), printer, 1, orders, "one");
        Measure(program.Address(), printer, 8, std::max(5, orders / 4), "eight");
        program.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_kitchen: %s\n", e.what());
        return 1;
    }
    return 0;
}
