// The back-office taking orders: orders per second and the 50th / 99th percentile of one send,
// with 8 terminals sending at once over HTTP on 127.0.0.1, side by side with the database writing
// each acknowledged order to disk before the reply (synchronous=FULL, what the back-office does)
// and with the weaker setting it used before (synchronous=NORMAL, where a power cut may lose the
// last acknowledged orders).
// Usage: bench_backoffice [orders per terminal]

#include "BackofficeCrypto.h"
#include "DemoSeed.h"
#include "HttpService.h"
#include "OrderTraffic.h"
#include "Storage.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace backoffice;
using json = nlohmann::ordered_json;

namespace
{
constexpr int Terminals = 8;
const std::string Key = "bench-key";

struct TFigures {
    double PerSecond, P50Ms, P99Ms;
};

// A paid take-away order of two dishes, as the drills build theirs.
json Order(const std::string& id, int n)
{
    drill::OrderPlan plan;
    plan.TransactionId = id;
    plan.Invoice = "INV.B." + std::to_string(n);
    plan.Status = "Paid";
    plan.CustomerName = "Bench";
    plan.Lines = {{drill::MenuItem{"itm-bench", "Nasi Goreng", 35000}, 2}};
    return drill::OrderTraffic::Order(plan);
}

TFigures Run(const std::filesystem::path& folder, const char* synchronous, int perTerminal)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path db = folder / (std::string("bench-") + synchronous + ".db");
    Storage store(db.string());
    DemoSeed::Run(store, folder / "assets", std::filesystem::path(KARVEL_SOURCE_DIR) / "backoffice/seed",
                  "karvel");
    const std::string pragma = std::string("PRAGMA synchronous=") + synchronous + ";";
    store.Connect().Db().ExecuteScript(pragma);
    HttpServiceOptions options;
    options.KeySha256 = BackofficeCrypto::Sha256Hex(Key);
    options.AssetsDir = folder / "assets";
    options.LogRequests = false;
    HttpService service(store, options);
    const int port = service.StartInBackground("127.0.0.1", 0);

    std::vector<std::vector<double>> latencies(Terminals);
    std::atomic<int> failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> terminals;
    for (int t = 0; t < Terminals; ++t)
        terminals.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_default_headers({{"x-api-key", Key}});
            for (int i = 0; i < perTerminal; ++i) {
                const int n = t * perTerminal + i;
                const auto sent = std::chrono::steady_clock::now();
                auto res = client.Post("/Transaction/InsertData", Order("ord-" + std::to_string(n), n).dump(),
                                       "application/json");
                latencies[t].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                        .count());
                if (!res || res->status != 200)
                    ++failed;
            }
        });
    for (auto& terminal : terminals)
        terminal.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    service.Stop();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    if (failed)
        std::fprintf(stderr, "%d sends failed\n", failed.load());
    return {all.size() / seconds, drill::OrderTraffic::Percentile(all, 0.5),
            drill::OrderTraffic::Percentile(all, 0.99)};
}
} // namespace

int main(int argc, char** argv)
{
    const int perTerminal = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("karvel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Alternated so that neither setting always runs on a warmer machine.
    std::vector<TFigures> normal, full;
    for (int round = 0; round < 2; ++round) {
        normal.push_back(Run(folder / ("n" + std::to_string(round)), "NORMAL", perTerminal));
        full.push_back(Run(folder / ("f" + std::to_string(round)), "FULL", perTerminal));
    }
    std::filesystem::remove_all(folder);
    const auto best = [](const std::vector<TFigures>& runs) {
        return *std::max_element(runs.begin(), runs.end(), [](const TFigures& a, const TFigures& b) {
            return a.PerSecond < b.PerSecond;
        });
    };
    const TFigures n = best(normal), f = best(full);
    std::printf("%d terminals x %d paid orders over HTTP:\n", Terminals, perTerminal);
    std::printf("  synchronous=NORMAL (before): %.0f orders/s, p50 %.1f ms, p99 %.1f ms\n", n.PerSecond,
                n.P50Ms, n.P99Ms);
    std::printf("  synchronous=FULL   (now):    %.0f orders/s, p50 %.1f ms, p99 %.1f ms (%.2fx the rate)\n",
                f.PerSecond, f.P50Ms, f.P99Ms, f.PerSecond / n.PerSecond);
    return 0;
}
