/*
 * Plays a scripted evening of orders against a real back-office with two ticket printers, then
 * checks that the printed slips add up to what was ordered. Run() writes the scripts from the seed
 * beforehand and gives each terminal a thread in Terminal(), while one more thread makes the
 * kitchen printer refuse twice and calls CheckVisible() over and over. The threads share the fault
 * list, the printers and one start time. Once they are joined, Run() waits for the unprinted list
 * to empty, nets additions against cancellations for each station, invoice and dish, and stops the
 * server before it reads the database.
 */
#include "KitchenDrill.h"

#include "BackofficeProcess.h"
#include "OrderTraffic.h"
#include "StoredOrders.h"
#include "TicketPrinter.h"
#include "Till.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <tuple>

namespace drill
{

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace
{
// One order's sends in turn: its first dishes, then dishes added, voided or noted, then paid or
// cancelled.
struct OrderScript {
    std::string Id, Invoice;
    // Each send is the whole order as it stands then, not a change to it, so the last one is what
    // the printed quantities and the stored status are checked against.
    std::vector<OrderPlan> Sends;
};

struct Station {
    std::string Id, Name;
    // Not owned: points at a printer local to Run(), which outlives the stations and the thread
    // that reads them.
    TicketPrinter* Printer = nullptr;
};

// Faults are counted in full and the first few kept for the report.
class Faults
{
public:
    // Called from the terminals' threads and the watching thread at once; the lock guards the
    // list, and the count goes on after the twelfth fault.
    void Add(const std::string& fault)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FCount++ < 12)
            FFirst.push_back(fault);
    }
    int Count() const { return FCount; }
    // Takes no lock, so it is for the end, when the threads are joined. With 15 faults it prints
    // 12 and then "... and 3 more faults".
    void Print() const
    {
        for (const std::string& f : FFirst)
            std::printf("   fault: %s\n", f.c_str());
        if (FCount > int(FFirst.size()))
            std::printf("   ... and %d more faults\n", FCount - int(FFirst.size()));
    }

private:
    std::mutex FMutex;
    std::vector<std::string> FFirst;
    std::atomic<int> FCount{0};
};

// A dish's name as a key: the ticket wraps long names in large print.
std::string NameKey(const std::string& name)
{
    // A break inside a name can add or lose a space, so spaces do not count: "Iced Tea" and
    // "IcedTea" both give IcedTea. Both sides of a comparison have to go through here.
    std::string out;
    for (char c : name)
        if (c != ' ')
            out += c;
    return out;
}

int Pick(std::mt19937& rng, int low, int high)
{
    // Both ends are included and low must not exceed high, which is why an empty menu is turned
    // away before the first script is written.
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// Builds one order's 2 to 5 sends: the first dishes, up to three changes, then the end. The plan
// is altered in place and copied after each step, so notes, quantities and indexes carry over from
// send to send.
OrderScript Evening(std::mt19937& rng, const std::vector<MenuItem>& menu, std::string id, std::string invoice)
{
    static const char* const notes[] = {"less spicy", "no ice", "extra sauce", "well done"};
    OrderScript s{std::move(id), std::move(invoice), {}};
    OrderPlan plan;
    plan.TransactionId = s.Id;
    plan.Invoice = s.Invoice;
    plan.Lines.clear();
    int nextIndex = 0;
    auto addDish = [&] {
        plan.Lines.push_back(
            {menu[std::size_t(Pick(rng, 0, int(menu.size()) - 1))], Pick(rng, 1, 3), nextIndex++});
    };
    for (int n = Pick(rng, 1, 3); n > 0; --n)
        addDish();
    s.Sends.push_back(plan);
    for (int change = Pick(rng, 0, 3); change > 0; --change) {
        // A void reason belongs to the send that made the change; left in place it would go out
        // again with the next one.
        for (OrderLine& l : plan.Lines)
            l.VoidReason.clear();
        plan.VoidReason.clear();
        // A reference into plan.Lines, which addDish() may move to new memory, so a branch either
        // uses it or adds a dish, not both.
        OrderLine& some = plan.Lines[std::size_t(Pick(rng, 0, int(plan.Lines.size()) - 1))];
        switch (Pick(rng, 0, 4)) {
        case 0:
            addDish();
            break;
        case 1:
            some.Quantity += Pick(rng, 1, 2);
            break;
        case 2:
            // A single portion is not taken to zero, and in the next case a sole line is not
            // removed: a dish is added instead, so the order keeps at least one line for the next
            // random choice.
            if (some.Quantity > 1) {
                some.Quantity -= 1;
                some.VoidReason = "Guest changed mind";
            } else
                addDish();
            break;
        case 3:
            if (plan.Lines.size() > 1) {
                plan.Lines.erase(plan.Lines.begin() + (&some - plan.Lines.data()));
                plan.VoidReason = "Taken off the order";
            } else
                addDish();
            break;
        default:
            some.Note = notes[Pick(rng, 0, 3)];
        }
        s.Sends.push_back(plan);
    }
    for (OrderLine& l : plan.Lines)
        l.VoidReason.clear();
    plan.VoidReason.clear();
    // One order in ten on average is cancelled. Its lines keep their quantities, so Run() has to
    // count them as zero when it works out what should have been printed.
    if (Pick(rng, 0, 9) == 0) {
        plan.Status = "Cancelled";
        plan.VoidReason = "Guest left";
    } else
        plan.Status = "Paid";
    s.Sends.push_back(plan);
    return s;
}

std::string VersionOf(const Reply& reply)
{
    // The version may come as text or as a whole number and is handled as text from here on; no
    // version gives an empty string, on which deliver() keeps the one it had.
    const json row = reply.Row();
    if (!row.is_object() || !row.contains("version"))
        return {};
    return row["version"].is_string() ? row["version"].get<std::string>()
                                      : std::to_string(row["version"].get<std::int64_t>());
}

struct TerminalFigures {
    int Sends = 0, Repeated = 0, Kept = 0, KeptArrived = 0, Replayed = 0;
};

// One terminal's part of the evening: its orders interleaved (up to four open at once), each send
// at its moment; offline between `offlineFrom` and `offlineUntil`, when it keeps its sends (some
// arrive, their answers lost) and sends them all again once back, in order, each on the version
// the one before it got, as the till's journal does.
void Terminal(const ServerAddress& address, const std::vector<OrderScript>& orders, unsigned seed,
              Clock::time_point start, std::chrono::milliseconds span,
              std::optional<Clock::time_point> offlineFrom, Clock::time_point offlineUntil,
              const std::set<int>& repeats, int firstAction, Faults& faults, TerminalFigures& figures)
{
    std::mt19937 rng(seed);
    std::vector<std::pair<std::size_t, std::size_t>> actions; // order, send
    {
        // Shuffles the orders together beforehand: at most four are open, a random one gives its
        // next send, and one that is done makes room for the next. The sends of one order stay in
        // sequence, since progress moves through them by one.
        std::vector<std::size_t> open, progress(orders.size(), 0);
        std::size_t next = 0;
        while (next < orders.size() || !open.empty()) {
            while (open.size() < 4 && next < orders.size())
                open.push_back(next++);
            const std::size_t slot = std::size_t(Pick(rng, 0, int(open.size()) - 1));
            const std::size_t o = open[slot];
            actions.push_back({o, progress[o]++});
            if (progress[o] == orders[o].Sends.size())
                open.erase(open.begin() + long(slot));
        }
    }
    Till till(address);
    std::map<std::string, std::string> versions;
    std::vector<json> kept;
    // Sends one body and remembers the version in the answer for the order's next send. A refusal
    // is recorded as a fault and leaves the known version as it was.
    auto deliver = [&](const json& body) {
        const Reply reply = till.SendOrder(body, 3);
        const std::string id = body.at("transaction_id");
        if (!reply.Ok())
            faults.Add("send of " + id + " " + body.at("status").get<std::string>() + ": " +
                       std::to_string(reply.HttpStatus) + " " + reply.Messages());
        else if (const std::string v = VersionOf(reply); !v.empty())
            versions[id] = v;
    };
    // Kept sends were built with the last version known before the answers stopped. If that was 4
    // for two sends of one order, the first goes out with 4; should its answer say 5, the second
    // is changed to 5 before it goes.
    auto replay = [&] {
        std::map<std::string, std::string> sentVersion;
        for (json& body : kept) {
            const std::string id = body.at("transaction_id");
            if (sentVersion.count(id))
                body["version"] = sentVersion[id];
            deliver(body);
            sentVersion[id] = versions[id];
            ++figures.Replayed;
        }
        kept.clear();
    };
    // Moments are counted from the shared start, so one slow send does not shift the timetable of
    // the later ones: 240 s and 200 sends give one every 1.2 s, the tenth 10.8 s after the start.
    const std::chrono::milliseconds step = actions.empty() ? span : span / long(actions.size());
    for (std::size_t k = 0; k < actions.size(); ++k) {
        std::this_thread::sleep_until(start + step * k);
        const auto now = Clock::now();
        const bool offline = offlineFrom && now >= *offlineFrom && now < offlineUntil;
        // Must come before the new body is built, so that the body takes the versions just learnt
        // and goes out after the older sends.
        if (!offline && !kept.empty())
            replay();
        const auto [o, n] = actions[k];
        json body = OrderTraffic::Order(orders[o].Sends[n]);
        if (const auto v = versions.find(orders[o].Id); v != versions.end())
            body["version"] = v->second;
        // Repeats are numbered across the terminals: with firstAction 80, this terminal's sixth
        // send, k = 5, is number 85.
        const bool repeat = repeats.count(firstAction + int(k)) > 0;
        ++figures.Sends;
        figures.Repeated += repeat ? 1 : 0;
        if (offline) {
            // The cable goes at the wrong moment: the first send arrives and its answer is lost.
            // The rest wait here, oldest first, as the journal keeps them.
            if (kept.empty() && Pick(rng, 0, 1) == 0) {
                // Posted past deliver(), with the answer dropped, so versions stays as if nothing
                // had come back, and the same body is sent again in the replay.
                till.Post("Transaction/InsertData", body);
                ++figures.KeptArrived;
            }
            kept.push_back(body);
            if (repeat)
                kept.push_back(body);
            figures.Kept += repeat ? 2 : 1;
            continue;
        }
        deliver(body);
        if (repeat)
            deliver(body); // a double tap, or a retry whose first answer was lost: the same body
    }
    // The script may end while the terminal is still offline; what it kept is then sent once the
    // time is up.
    if (!kept.empty()) {
        std::this_thread::sleep_until(offlineUntil);
        replay();
    }
}

// Every ticket of a station is printed or listed as unprinted: read in that order, so that a
// ticket printed meanwhile is among the printed.
int CheckVisible(Till& reader, const ServerAddress& address, const std::vector<Station>& stations,
                 Faults& faults, int& listed)
{
    std::map<std::string, std::vector<long long>> written;
    for (const Station& s : stations) {
        const Reply r =
            reader.Post("Kitchen/GetTickets", {{"resto_id", address.RestoId}, {"station_id", s.Id}});
        if (!r.Ok()) {
            faults.Add("Kitchen/GetTickets: " + std::to_string(r.HttpStatus) + " " + r.Messages());
            return 0;
        }
        for (const json& t : r.Envelope.at("data"))
            written[s.Id].push_back(t.at("ticket_no").get<long long>());
    }
    const Reply u = reader.Post("Ticket/GetUnprinted", {{"resto_id", address.RestoId}});
    if (!u.Ok()) {
        faults.Add("Ticket/GetUnprinted: " + std::to_string(u.HttpStatus) + " " + u.Messages());
        return 0;
    }
    std::set<std::pair<std::string, long long>> unprinted;
    for (const json& j : u.Envelope.at("data"))
        unprinted.insert({j.at("station_name").get<std::string>(), j.at("ticket_no").get<long long>()});
    // Not reached by the early returns above, so the caller sets it to 0 first.
    listed = int(unprinted.size());
    int checked = 0;
    for (const Station& s : stations) {
        std::set<long long> printed;
        for (const PrintedTicket& t : s.Printer->Tickets())
            printed.insert(t.Number);
        for (long long n : written[s.Id]) {
            ++checked;
            if (!printed.count(n) && !unprinted.count({s.Name, n}))
                faults.Add(s.Name + " ticket #" + std::to_string(n) +
                           " is neither printed nor listed by Ticket/GetUnprinted");
        }
    }
    return checked;
}
} // namespace

bool KitchenDrill::Run(const DrillOptions& options)
{
    const int terminals = DrillOptions::Pick(options.Terminals, options.Short, 3, 3);
    const int orderCount = DrillOptions::Pick(options.Orders, options.Short, 200, 40);
    const int seconds = DrillOptions::Pick(options.Seconds, options.Short, 240, 16);
    const int offlineSeconds = DrillOptions::Pick(options.Offline, options.Short, 120, 4);
    const int outageSeconds = DrillOptions::Pick(options.Outage, options.Short, 30, 3);
    const int repeatCount = DrillOptions::Pick(options.Repeats, options.Short, 50, 10);
    // The offline time starts 15% into the evening and has to end within it. With --offline 300
    // the evening becomes 300 * 5 / 4 + 2 = 377 s, the terminal goes offline at 56 s and is back
    // at 356 s; the defaults give 152 against 240 and stay at 240.
    const int evening = std::max(seconds, offlineSeconds * 5 / 4 + 2);
    std::printf("== kitchen: %d terminals, %d orders over %d s (dishes added, voided, noted; paid or "
                "cancelled); terminal %d offline %d s; the kitchen printer refusing %d s twice; %d sends "
                "repeated; seed %u\n",
                terminals, orderCount, evening, terminals, offlineSeconds, outageSeconds, repeatCount,
                options.Seed);
    std::fflush(stdout);

    DrillFolder folder(options.Keep);
    BackofficeProcess server(options.Backoffice, folder.Path());
    server.Start();
    const ServerAddress address = server.Address();
    Faults faults;

    // The kitchen cooks every dish but the drinks; the bar pours those.
    TicketPrinter kitchenPrinter, barPrinter;
    std::vector<MenuItem> menu;
    std::map<std::string, bool> isDrink; // item id -> a drink
    std::vector<Station> stations;
    {
        Till till(address);
        std::string drinks;
        const Reply categories = till.Post("Category/GetData", {{"resto_id", address.RestoId}});
        // A failed request yields an empty list, so drinks stays empty and the check below ends
        // the drill.
        for (const json& c : categories.Ok() ? categories.Envelope.at("data") : json::array())
            if (c.value("category_name", "") == "Drinks")
                drinks = c.value("category_id", "");
        const Reply items = till.Post("Item/GetData", {{"resto_id", address.RestoId},
                                                       {"keyword", ""},
                                                       {"page", "0"},
                                                       {"limit", "1000"},
                                                       {"order", "DESC"}});
        for (const json& row : items.Ok() ? items.Envelope.at("data") : json::array()) {
            const std::string name = row.value("item_name", "");
            // The ticket prints ASCII only; a name that would print otherwise is left out.
            const bool ascii =
                std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
            if (row.value("price", 0.0) > 0 && row.value("available", 0) == 1 && ascii && !name.empty()) {
                menu.push_back({row.value("item_id", ""), name, row.value("price", 0.0)});
                isDrink[menu.back().ItemId] = row.value("category_id", "") == drinks;
            }
        }
        if (drinks.empty() || menu.empty())
            throw std::runtime_error("the demo restaurant has no Drinks category or no dishes");
        // The names must stay "Kitchen" and "Bar": the expected quantities further down are keyed
        // with these same words, while the printed ones use the station's name.
        for (const auto& [name, printer, categoryIds] :
             {std::tuple<std::string, TicketPrinter*, std::string>{"Kitchen", &kitchenPrinter, ""},
              {"Bar", &barPrinter, drinks}}) {
            const Reply r = till.Post("Station/InsertData", {{"resto_id", address.RestoId},
                                                             {"station_name", name},
                                                             {"printer", printer->Url()},
                                                             {"category_ids", categoryIds}});
            if (!r.Ok())
                throw std::runtime_error("Station/InsertData " + name + ": " + r.Messages());
            stations.push_back({r.Row().at("station_id").get<std::string>(), name, printer});
        }
    }

    // The evening, written before it starts: each terminal's orders and which sends are repeated.
    std::mt19937 rng(options.Seed);
    const std::string tag = std::to_string(::getpid());
    std::vector<std::vector<OrderScript>> scripts(terminals);
    std::vector<int> firstAction(terminals, 0);
    int actions = 0;
    for (int o = 0; o < orderCount; ++o) {
        const int t = o % terminals;
        scripts[t].push_back(
            Evening(rng, menu, "kit-" + tag + "-" + std::to_string(o), "K" + tag + "." + std::to_string(o)));
    }
    for (int t = 0; t < terminals; ++t) {
        // Gives each terminal a run of send numbers: if the first has 80 sends, the second starts
        // at 80.
        firstAction[t] = actions;
        for (const OrderScript& s : scripts[t])
            actions += int(s.Sends.size());
    }
    // A set drops a number drawn twice, so the loop goes on until enough different ones are in;
    // the minimum keeps it from running for ever when more repeats are asked for than there are
    // sends.
    std::set<int> repeats;
    while (int(repeats.size()) < std::min(repeatCount, actions))
        repeats.insert(Pick(rng, 0, actions - 1));

    const auto start = Clock::now() + std::chrono::milliseconds(200);
    const auto span = std::chrono::seconds(evening);
    const auto offlineFrom = start + span * 15 / 100;
    const auto offlineUntil = offlineFrom + std::chrono::seconds(offlineSeconds);
    std::vector<TerminalFigures> figures(terminals);
    std::vector<std::thread> threads;
    for (int t = 0; t < terminals; ++t)
        threads.emplace_back([&, t] {
            // An exception that left a thread's function would end the whole program, so it
            // becomes a fault.
            try {
                Terminal(address, scripts[t], options.Seed * 131 + unsigned(t), start, span,
                         t == terminals - 1 ? std::optional<Clock::time_point>(offlineFrom) : std::nullopt,
                         offlineUntil, repeats, firstAction[t], faults, figures[t]);
            } catch (const std::exception& e) {
                faults.Add("terminal " + std::to_string(t + 1) + ": " + e.what());
            }
        });

    // The kitchen printer refuses twice; meanwhile, and all evening, every ticket is printed or
    // listed as unprinted.
    std::atomic<bool> evening_over{false};
    int checks = 0, checkedTickets = 0, listedMost = 0;
    std::thread watch([&] {
        Till reader(address);
        // Shares of the evening: in 240 s the printer refuses from about 60 s and from about 168
        // s. The second outage does not start while the first still lasts, so a long one puts it
        // off.
        const double outagesAt[] = {0.25, 0.7};
        int outage = 0;
        bool refusing = false;
        Clock::time_point refusedUntil;
        while (!evening_over) {
            const auto now = Clock::now();
            if (!refusing && outage < 2 && now >= start + span * int(outagesAt[outage] * 100) / 100) {
                kitchenPrinter.Refuse();
                refusing = true;
                refusedUntil = now + std::chrono::seconds(outageSeconds);
                ++outage;
            } else if (refusing && now >= refusedUntil) {
                kitchenPrinter.Accept();
                refusing = false;
            }
            int listed = 0;
            checkedTickets += CheckVisible(reader, address, stations, faults, listed);
            ++checks;
            // Counted during an outage alone: a result of 0 means that no ticket was seen waiting,
            // and the drill then fails.
            if (refusing)
                listedMost = std::max(listedMost, listed);
            std::this_thread::sleep_for(std::chrono::milliseconds(refusing ? 300 : 1000));
        }
        // The evening may end during an outage; left refusing, the printer would make the wait for
        // the last tickets below run out.
        if (refusing)
            kitchenPrinter.Accept();
    });
    for (auto& t : threads)
        t.join();
    // Set after the terminals are joined, so the watch goes on through their last sends, a late
    // replay included.
    evening_over = true;
    watch.join();

    // Every ticket printed once the printer is back: the longest wait between tries is 30 s.
    const auto sendsDone = Clock::now();
    Till reader(address);
    bool drained = false;
    while (!drained && Clock::now() < sendsDone + std::chrono::seconds(90)) {
        const Reply u = reader.Post("Ticket/GetUnprinted", {{"resto_id", address.RestoId}});
        drained = u.Ok() && u.Envelope.at("data").empty();
        if (!drained)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const double drainSeconds = std::chrono::duration<double>(Clock::now() - sendsDone).count();
    if (!drained)
        faults.Add("tickets still unprinted 90 s after the last send");
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the last bytes in flight

    // What each station should have been told in all: the order's dishes as they stand at the end.
    std::map<std::string, int> expected, counted; // station|invoice|dish -> quantity
    for (const auto& list : scripts)
        for (const OrderScript& s : list) {
            const OrderPlan& last = s.Sends.back();
            for (const OrderLine& l : last.Lines) {
                const std::string key = (isDrink[l.Item.ItemId] ? "Bar" : "Kitchen") + std::string("|") +
                                        s.Invoice + "|" + NameKey(l.Item.Name);
                // Added up, since a dish can stand on two lines: 2 and 1 give 3. A cancelled order
                // adds 0 but still makes its key, so what was printed for it must cancel out as
                // well.
                expected[key] += last.Status == "Cancelled" ? 0 : l.Quantity;
            }
        }
    int printedTickets = 0, printedLines = 0;
    for (const Station& s : stations) {
        std::set<long long> written;
        const Reply r =
            reader.Post("Kitchen/GetTickets", {{"resto_id", address.RestoId}, {"station_id", s.Id}});
        for (const json& t : r.Ok() ? r.Envelope.at("data") : json::array())
            written.insert(t.at("ticket_no").get<long long>());
        std::map<long long, int> times;
        std::string upper = s.Name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        for (const PrintedTicket& t : s.Printer->Tickets()) {
            ++printedTickets;
            // An unreadable ticket counts toward the total and as a fault, and is then left out of
            // the checks that need its contents.
            if (!t.Problem.empty()) {
                faults.Add(s.Name + " printer: a ticket that does not read: " + t.Problem);
                continue;
            }
            if (t.Station != upper)
                faults.Add(s.Name + " printer got a ticket of " + t.Station);
            if (!t.Heading.empty())
                faults.Add(s.Name + " ticket #" + std::to_string(t.Number) + " printed headed " + t.Heading +
                           " though nobody asked");
            // Reported when the count reaches two, so a ticket printed three times gives one
            // fault.
            if (++times[t.Number] == 2)
                faults.Add(s.Name + " ticket #" + std::to_string(t.Number) + " printed twice");
            if (!written.count(t.Number))
                faults.Add(s.Name + " printed ticket #" + std::to_string(t.Number) +
                           ", which was never written");
            for (const PrintedDish& d : t.Dishes) {
                ++printedLines;
                const std::string key = s.Name + "|" + t.Invoice + "|" + NameKey(d.Name);
                // An addition of 3 and a void of 1 leave 2, to be held against the order's final
                // quantity. Other kinds count as a printed line but change no quantity.
                if (d.Kind == "add")
                    counted[key] += d.Quantity;
                else if (d.Kind == "void")
                    counted[key] -= d.Quantity;
            }
        }
        for (long long n : written)
            if (!times.count(n))
                faults.Add(s.Name + " ticket #" + std::to_string(n) + " was written and never printed");
    }
    int dishesRight = 0;
    // The keys of both sides, so a dish printed but not on the order is held against 0, and one
    // ordered but not printed shows up too.
    std::set<std::string> keys;
    for (const auto& [k, v] : expected)
        keys.insert(k);
    for (const auto& [k, v] : counted)
        keys.insert(k);
    for (const std::string& k : keys) {
        const int want = expected.count(k) ? expected[k] : 0;
        const int got = counted.count(k) ? counted[k] : 0;
        if (want == got)
            ++dishesRight;
        else
            faults.Add(k + ": the order holds " + std::to_string(want) + ", the printed tickets say " +
                       std::to_string(got) + " (added minus cancelled)");
    }

    // Stopped first, so the database is read after the server has ended and its exit code can
    // count toward the result.
    const int exitCode = server.Stop();
    StoredOrders db(server.DbPath());
    const std::string integrity = db.IntegrityCheck();
    const auto stored = db.WithPrefix("kit-" + tag + "-");
    int lost = 0;
    for (const auto& list : scripts)
        for (const OrderScript& s : list) {
            const auto found = stored.find(s.Id);
            if (found == stored.end() || found->second.Status != s.Sends.back().Status) {
                ++lost;
                faults.Add("order " + s.Id + " is " +
                           (found == stored.end() ? std::string("missing") : found->second.Status) +
                           ", not " + s.Sends.back().Status);
            }
        }

    TerminalFigures all;
    for (const TerminalFigures& f : figures) {
        all.Sends += f.Sends;
        all.Repeated += f.Repeated;
        all.Kept += f.Kept;
        all.KeptArrived += f.KeptArrived;
        all.Replayed += f.Replayed;
    }
    std::printf("   sends: %d (%d repeated at once); offline: %d kept (%d of them arrived, answers lost), %d "
                "sent again when back\n",
                all.Sends, all.Repeated, all.Kept, all.KeptArrived, all.Replayed);
    std::printf("   printed: %d tickets, %d dish lines (kitchen %zu, bar %zu tickets); %zu dishes of orders "
                "checked, %d right\n",
                printedTickets, printedLines, kitchenPrinter.Tickets().size(), barPrinter.Tickets().size(),
                keys.size(), dishesRight);
    std::printf("   unprinted shown: %d checks (%d tickets looked up), up to %d listed while the kitchen "
                "printer refused; all printed %.1f s after the last send\n",
                checks, checkedTickets, listedMost, drainSeconds);
    std::printf("   orders: %zu stored of %d, %d lost or not as last sent; database integrity %s; the "
                "back-office stopped with exit code %d\n",
                stored.size(), orderCount, lost, integrity.c_str(), exitCode);
    faults.Print();
    const bool pass = faults.Count() == 0 && integrity == "ok" && exitCode == 0 && listedMost > 0;
    if (listedMost == 0)
        std::printf("   fault: no ticket was waiting while the kitchen printer refused: the outage tested "
                    "nothing\n");
    std::printf("   %s\n", pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

} // namespace drill
