/*
 * Kills a busy back-office again and again on one database and checks after each kill that no
 * answered order is missing or doubled. In each round Run() starts the server, has a till send
 * again what was left in doubt, lets one thread per terminal send orders, kills the server and
 * compares the ledger with the database while nothing is running. The ledger, the menu and the
 * tally outlive the rounds; the server's address does not, since each start asks for a free port
 * anew.
 */
#include "KillDrill.h"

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

bool KillDrill::Run(const DrillOptions& options)
{
    const int rounds = DrillOptions::Pick(options.Rounds, options.Short, 6, 2);
    const int terminals = DrillOptions::Pick(options.Terminals, options.Short, 8, 4);
    const double latestKill = options.Short ? 1.0 : 3.0;
    std::printf("== kill: %d rounds of %d terminals sending until kill -9 at a random moment (0.1 to %.1f "
                "s); seed %u\n",
                rounds, terminals, latestKill, options.Seed);

    DrillFolder folder(options.Keep);
    BackofficeProcess server(options.Backoffice, folder.Path());
    const std::string tag = std::to_string(::getpid());
    OrderLedger ledger("kill-" + tag + "-", "KILL." + tag + ".");
    std::mt19937 rng(options.Seed);
    std::vector<MenuItem> menu;
    bool intact = true;
    int resent = 0, inDoubtStored = 0;
    Tally tally;

    // One pass more than there are rounds: with 6 rounds the server starts 7 times and is killed 6
    // times, and the last pass only sends again, stops cleanly and checks.
    for (int round = 1; round <= rounds + 1; ++round) {
        server.Start();
        const ServerAddress address = server.Address();
        {
            Till till(address);
            if (menu.empty())
                menu = till.ReadMenu();
            // Back up: each till sends again what got no answer before the kill.
            for (SentOrder& o : ledger.Orders)
                if (o.InDoubt) {
                    ++resent;
                    till.Resume(o, 3);
                }
        }
        if (round > rounds) {
            const int exitCode = server.Stop();
            StoredOrders db(server.DbPath());
            const std::string integrity = db.IntegrityCheck();
            tally = ledger.Check(db);
            intact = intact && integrity == "ok" && exitCode == 0;
            std::printf(
                "   restarted, sent again what got no answer, stopped with exit code %d: integrity %s, "
                "acknowledged %d, present %d, missing %d, doubled %d\n",
                exitCode, integrity.c_str(), tally.Acknowledged, tally.Stored, tally.Lost, tally.Doubled);
            break;
        }

        std::atomic<bool> stop{false};
        // Sized before the threads start and not resized while they run: each thread appends to
        // its own sent[t], so no lock is needed.
        std::vector<std::vector<SentOrder>> sent(terminals);
        std::vector<std::thread> threads;
        for (int t = 0; t < terminals; ++t)
            threads.emplace_back([&, t] {
                Till till(address, 10);
                // Seed, round and terminal fix which orders a till makes from a given menu: seed
                // 1, round 2, terminal 3 gives 131 + 2018 + 3 = 2152. How many it gets through
                // still depends on timing.
                std::mt19937 orderRng(options.Seed * 131 + round * 1009 + t);
                for (int i = 0; !stop; ++i) {
                    OrderPlan plan = OrderTraffic::Random(orderRng, menu);
                    const std::string n =
                        std::to_string(round) + "-" + std::to_string(t) + "-" + std::to_string(i);
                    plan.TransactionId = ledger.IdPrefix() + n;
                    plan.Invoice = ledger.InvoicePrefix() + n;
                    sent[t].push_back(till.TakeOrder(plan, 0));
                    // So a till leaves at most one order in doubt per round.
                    if (sent[t].back().InDoubt)
                        break; // the server is gone
                }
            });
        const double moment = std::uniform_real_distribution<double>(0.1, latestKill)(rng);
        std::this_thread::sleep_for(std::chrono::duration<double>(moment));
        // Killed before stop is set, so that the tills are still sending when the server dies; the
        // other way round they could finish their orders and leave nothing unanswered.
        server.Kill();
        stop = true;
        for (auto& t : threads)
            t.join();
        int inDoubt = 0, acknowledgedNow = 0;
        for (auto& orders : sent) {
            for (const SentOrder& o : orders) {
                inDoubt += o.InDoubt ? 1 : 0;
                acknowledgedNow += o.Acknowledged != Stage::None ? 1 : 0;
            }
            ledger.Add(std::move(orders));
        }

        StoredOrders db(server.DbPath());
        const std::string integrity = db.IntegrityCheck();
        // The ledger holds the orders of the rounds so far, so this tally replaces the last one;
        // the stored orders in doubt are summed separately, round by round.
        tally = ledger.Check(db);
        inDoubtStored += tally.InDoubtStored;
        intact = intact && integrity == "ok";
        std::printf(
            "   round %d: killed after %.2f s; %d acknowledged in this round, %d in doubt (%d of them "
            "stored); integrity %s; acknowledged so far %d, present %d, missing %d, doubled %d\n",
            round, moment, acknowledgedNow, inDoubt, tally.InDoubtStored, integrity.c_str(),
            tally.Acknowledged, tally.Stored, tally.Lost, tally.Doubled);
        std::fflush(stdout);
    }

    // Counts each refused order but prints only the first five.
    int refused = 0;
    for (const SentOrder& o : ledger.Orders)
        if (!o.Refused.empty() && refused++ < 5)
            std::printf("   refused: %s: %s\n", o.Id.c_str(), o.Refused.c_str());
    for (const auto& f : tally.Faults)
        std::printf("   fault: %s\n", f.c_str());
    std::printf(
        "   rounds %d, acknowledged %d (paid %d), present %d, missing %d, doubled %d; sent again after "
        "a restart %d (%d of them stored before the kill, unanswered), refused %d; integrity %s\n",
        rounds, tally.Acknowledged, tally.PaidAcknowledged, tally.Stored, tally.Lost, tally.Doubled, resent,
        inDoubtStored, refused, intact ? "ok every round" : "NOT ok");
    const bool pass = intact && tally.Lost == 0 && tally.Doubled == 0 && refused == 0;
    std::printf("   %s\n", pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

} // namespace drill
