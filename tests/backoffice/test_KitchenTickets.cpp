// Kitchen and bar tickets: what a send tells each station, voids and their reasons, dishes moved
// between bills, the printer owner with its retries and diversions, and the kitchen screen.

#include "BackofficeTestFixture.h"

#include "ApiSupport.h"
#include "PrinterListener.h"
#include "ProgramRun.h"

#include "KitchenDelta.h"
#include "PrintWorker.h"
#include "TicketEncoder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>

using namespace backoffice;
using namespace backoffice::test;
namespace fs = std::filesystem;

namespace
{
// One dish as Body() sends it: a MAIN line, and a MODIFIER line for each of its modifiers under
// the same Index.
struct Dish {
    // Sent as index_order, the number by which the server matches a dish with the one it was sent
    // before. Another product under the same number means the old dish is taken back.
    int Index = 0;
    std::string Item;
    int Quantity = 1;
    std::vector<std::string> Modifiers = {};
    std::string Note = {};
    // The reason for taking back this one dish; Send has another that stands for the whole order.
    // Left empty, the member is not sent at all.
    std::string VoidReason = {};
};

// A send of the order as a till makes it: no tax, no discount.
struct Send {
    std::vector<Dish> Dishes;
    std::string VoidReason = {};
    // "Cancelled" takes back all that the stations were told of the order, and the server then
    // supplies the reason itself.
    std::string Status = "Pending";
};

// Gives an empty text when the needle is there, and names the needle otherwise. Compared with "",
// a failure thus says what was missing instead of dumping a whole print job with its control
// bytes.
std::string Contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) == std::string::npos ? "missing: " + needle : "";
}

// Sets up a restaurant with two stations, each with a listener standing in for its printer. Tests
// send orders over HTTP, then read the tickets from the database, ask the ticket endpoints, or let
// a worker print and look at what the listeners received.
class KitchenTest : public BackofficeTest
{
protected:
    void SetUp() override
    {
        BackofficeTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the service is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The kitchen names no category and so gets the dishes that no other station names; the
        // bar names Drinks and takes those away from it.
        KitchenId =
            Ok("Station/InsertData",
               {{"resto_id", Resto}, {"station_name", "Kitchen"}, {"printer", KitchenPrinter.Url()}})[0]
                .at("station_id");
        BarId = Ok("Station/InsertData", {{"resto_id", Resto},
                                          {"station_name", "Bar"},
                                          {"printer", BarPrinter.Url()},
                                          {"category_ids", CategoryNamed("Drinks").at("category_id")}})[0]
                    .at("station_id");
    }

    void TearDown() override
    {
        // The worker was built on the fixture's store, so it goes before the base class takes its
        // part down.
        Printing.reset();
        BackofficeTest::TearDown();
    }

    // A worker driven one round at a time, with retries due at once.
    PrintWorker& Worker()
    {
        // Made on first use and kept, so that the rounds of one test come from the same worker.
        // Tests that never print have none.
        if (!Printing) {
            PrintWorkerOptions options;
            // With the first and the longest wait equal, the wait between tries does not grow from
            // one failure to the next.
            options.FirstRetry = options.MaxRetry = std::chrono::milliseconds(1);
            options.PrinterTimeout = std::chrono::milliseconds(2000);
            Printing = std::make_unique<PrintWorker>(*Store, options);
        }
        return *Printing;
    }
    // One pass over the tickets that are due. It returns how many were printed, so 0 means either
    // that nothing was due or that the tries failed.
    int PrintRound()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // past the 1 ms retry wait
        return Worker().RunOnce();
    }

    // Builds the InsertData request for an order. Prices come from the stored menu, and the
    // amounts must fit the lines: two dishes at one price give twice that price as total and as
    // grand amount, with tax and discount at 0. Numbers travel as text. No version is set; a test
    // that needs one adds it.
    json Body(const std::string& id, const Send& send)
    {
        json lines = json::array();
        double total = 0;
        for (const Dish& d : send.Dishes) {
            const json item = ItemNamed(d.Item);
            const double price = item.at("price").get<double>();
            total += price * d.Quantity;
            json main = {{"item_id", item.at("item_id")},
                         {"resto_id", Resto},
                         {"item_name", d.Item},
                         {"price", AmountText(price)},
                         {"item_type", "MAIN"},
                         {"parent_item_id", item.at("item_id")},
                         {"special_note", d.Note},
                         {"quantity", std::to_string(d.Quantity)},
                         {"index_order", std::to_string(d.Index)}};
            // Left out rather than sent empty, so a send without a reason looks to the server like
            // one from a till that gave none.
            if (!d.VoidReason.empty())
                main["void_reason"] = d.VoidReason;
            lines.push_back(main);
            // A modifier is tied to its dish by the dish's item_id as parent and by the same
            // index_order. It carries the dish's quantity and costs nothing, so the total stays
            // that of the dishes.
            for (const std::string& m : d.Modifiers)
                lines.push_back({{"item_id", "mod-" + m},
                                 {"resto_id", Resto},
                                 {"item_name", m},
                                 {"price", "0"},
                                 {"item_type", "MODIFIER"},
                                 {"parent_item_id", item.at("item_id")},
                                 {"quantity", std::to_string(d.Quantity)},
                                 {"index_order", std::to_string(d.Index)}});
        }
        // The lines go in as JSON text within the JSON body, hence the dump() of the array.
        json body = {{"transaction_id", id},
                     {"resto_id", Resto},
                     {"user_id", "usr-test"},
                     {"invoice", "INV." + id},
                     {"total_amount", AmountText(total)},
                     {"discount_amount", "0"},
                     {"tax_amount", "0"},
                     {"grand_amount", AmountText(total)},
                     {"status", send.Status},
                     {"order_type", "Take Away"},
                     {"customer_name", "Ayu"},
                     {"data", lines.dump()}};
        if (!send.VoidReason.empty())
            body["void_reason"] = send.VoidReason;
        return body;
    }

    // The order's version as the database has it now. Splits and merges name it, and a send that
    // carries an older one is refused with 409.
    std::string Version(const std::string& id)
    {
        return ScalarText("SELECT version FROM transactions WHERE transaction_id = ?", id);
    }

    // Every ticket line written after line `after` (a rowid of kitchen_tickets), readably.
    std::vector<std::string> TicketLines(const std::string& transactionId, long long afterTicket = 0)
    {
        auto lease = Store->Connect();
        // Sorted by the ticket's rowid and then by line number, so the lines come in the order
        // they were written and can be compared as a list.
        auto st = lease.Db().Prepare(R"SQL(
            SELECT s.station_name, l.kind, l.quantity, l.item_name, l.modifiers, l.note, l.reason
            FROM kitchen_tickets t JOIN kitchen_ticket_lines l ON l.ticket_id = t.ticket_id
            JOIN stations s ON s.station_id = t.station_id
            WHERE t.transaction_id = ? AND t.rowid > ? ORDER BY t.rowid, l.line_no)SQL");
        st.Bind(1, transactionId).Bind(2, std::int64_t(afterTicket));
        std::vector<std::string> out;
        while (st.Step()) {
            // Gives lines such as "Kitchen void 2 Nasi Goreng +Extra Pedas note:no onion
            // reason:allergy". Parts that are empty are left out together with their labels.
            std::string line = st.Text(0) + " " + st.Text(1) + " " + st.Text(2) + " " + st.Text(3);
            std::string modifiers = st.Text(4);
            // Modifiers are stored one to a text line; commas bring them onto one line for the
            // comparison.
            std::replace(modifiers.begin(), modifiers.end(), '\n', ',');
            if (!modifiers.empty())
                line += " +" + modifiers;
            if (!st.Text(5).empty())
                line += " note:" + st.Text(5);
            if (!st.Text(6).empty())
                line += " reason:" + st.Text(6);
            out.push_back(line);
        }
        return out;
    }

    // The highest rowid so far, 0 without tickets. Tests take it before a step and hand it to
    // TicketLines(), which then shows what that step alone has written.
    long long LastTicket() { return Count("SELECT COALESCE(MAX(rowid), 0) FROM kitchen_tickets"); }

    json Unprinted() { return Ok("Ticket/GetUnprinted", {{"resto_id", Resto}}); }

    PrinterListener KitchenPrinter, BarPrinter;
    std::string KitchenId, BarId;
    // Empty until Worker() is first called.
    std::unique_ptr<PrintWorker> Printing;
};

// The ticket number and heading each printed job carries.
std::vector<std::string> Printed(const PrinterListener& printer)
{
    std::vector<std::string> out;
    // The number on a ticket is followed by two spaces, as in "#12  Table 5". The pattern asks for
    // both, so another # in the job is not taken for the ticket number. A job without a match is
    // listed as "?".
    static const std::regex number("#(\\d+)  ");
    for (const std::string& job : printer.Jobs()) {
        std::smatch m;
        out.push_back(std::regex_search(job, m, number) ? "#" + m[1].str() : "?");
        if (job.find("DIVERTED FROM") != std::string::npos)
            out.back() += " diverted";
        // Takes six characters, "COPY " and one digit, so "COPY 2" comes out whole.
        if (const auto copy = job.find("COPY "); copy != std::string::npos)
            out.back() += " " + job.substr(copy, 6);
    }
    return out;
}
} // namespace

// Each case: sends of one order in turn, and the ticket lines the last one writes.
TEST_F(KitchenTest, EachSendTellsEveryStationWhatChangedSinceTheLast)
{
    // Two helpings with a modifier and a note, so the expected lines show all three being carried
    // along.
    const Dish nasi{0, "Nasi Goreng", 2, {"Extra Pedas"}, "no onion"};
    const Dish tea{1, "Es Teh Manis", 1};
    // What a station is told is the difference from the last send: from 2 to 3 helpings it reads
    // "add 1", from 2 to 1 "void 1". An unchanged send gives no line, a changed note gives a
    // "note" line with the full quantity, and changed modifiers give a void of the old dish before
    // the add of the new one.
    const struct {
        const char* Name;
        std::vector<Send> Sends;
        std::vector<std::string> Expected;
    } cases[] = {
        {"first send, routed by category",
         {{{nasi, tea}}},
         {"Kitchen add 2 Nasi Goreng +Extra Pedas note:no onion", "Bar add 1 Es Teh Manis"}},
        {"the same send again", {{{nasi, tea}}, {{nasi, tea}}}, {}},
        {"more of a dish and a new one",
         {{{nasi}}, {{Dish{0, "Nasi Goreng", 3, {"Extra Pedas"}, "no onion"}, Dish{2, "Sate Ayam", 1}}}},
         {"Kitchen add 1 Nasi Goreng +Extra Pedas note:no onion", "Kitchen add 1 Sate Ayam"}},
        {"a void and an addition in one send",
         {{{nasi}}, {{Dish{0, "Nasi Goreng", 1, {"Extra Pedas"}, "no onion", "customer changed mind"}, tea}}},
         {"Kitchen void 1 Nasi Goreng +Extra Pedas note:no onion reason:customer changed mind",
          "Bar add 1 Es Teh Manis"}},
        {"a dish removed, with the order's reason",
         {{{nasi, tea}}, {{tea}, "wrong table"}},
         {"Kitchen void 2 Nasi Goreng +Extra Pedas note:no onion reason:wrong table"}},
        {"a note changed",
         {{{nasi}}, {{Dish{0, "Nasi Goreng", 2, {"Extra Pedas"}, "no onion, no egg"}}}},
         {"Kitchen note 2 Nasi Goreng +Extra Pedas note:no onion, no egg"}},
        {"other modifiers: the old dish stops, the new one is cooked",
         {{{nasi}}, {{Dish{0, "Nasi Goreng", 2, {"Tidak Pedas"}, "no onion", "allergy"}}}},
         {"Kitchen void 2 Nasi Goreng +Extra Pedas note:no onion reason:allergy",
          "Kitchen add 2 Nasi Goreng +Tidak Pedas note:no onion"}},
        {"the order cancelled",
         {{{nasi, tea}}, {{nasi, tea}, "", "Cancelled"}},
         {"Kitchen void 2 Nasi Goreng +Extra Pedas note:no onion reason:Order cancelled",
          "Bar void 1 Es Teh Manis reason:Order cancelled"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has an order of its own, so nothing sent in an earlier case counts as already
        // told.
        const std::string id = "ord-kitchen-" + std::to_string(++n);
        long long before = 0;
        for (const Send& send : c.Sends) {
            // Set again before each send, so after the loop it points just before the tickets of
            // the last one.
            before = LastTicket();
            Ok("Transaction/InsertData", Body(id, send));
        }
        EXPECT_EQ(TicketLines(id, before), c.Expected);
    }
}

// What a station was told of stays its own when the routing changes or another product takes the
// dish's place.
TEST_F(KitchenTest, ADishStaysWithTheStationsThatWereToldOfIt)
{
    const std::string drinks = CategoryNamed("Drinks").at("category_id");
    // The starting point: the tea is told to the bar and the rice to the kitchen.
    Ok("Transaction/InsertData",
       Body("ord-routing", {{Dish{0, "Es Teh Manis", 1}, Dish{1, "Nasi Goreng", 1}}}));
    // The kitchen now makes drinks as well: the tea already at the bar stays there.
    Ok("Station/UpdateData", {{"resto_id", Resto}, {"station_id", KitchenId}, {"category_ids", drinks}});
    long long before = LastTicket();
    // One more tea. Both stations name drinks by now, yet the extra one goes to the bar alone,
    // because the bar was told of the first.
    Ok("Transaction/InsertData",
       Body("ord-routing", {{Dish{0, "Es Teh Manis", 2}, Dish{1, "Nasi Goreng", 1}}}));
    EXPECT_EQ(TicketLines("ord-routing", before), std::vector<std::string>{"Bar add 1 Es Teh Manis"});

    // Another product under the rice's number: the kitchen stops the rice, and the new dish goes
    // where its category goes now.
    Ok("Station/UpdateData", {{"resto_id", Resto}, {"station_id", KitchenId}, {"category_ids", ""}});
    before = LastTicket();
    // Number 1 changes from rice to juice. The void follows the old dish to the kitchen, where it
    // was told, while the add is routed afresh; the kitchen names no category again, so the juice
    // goes to the bar alone.
    Ok("Transaction/InsertData", Body("ord-routing", {{Dish{0, "Es Teh Manis", 2},
                                                       Dish{1, "Es Jeruk", 1, {}, {}, "wrong dish keyed"}}}));
    EXPECT_EQ(TicketLines("ord-routing", before),
              (std::vector<std::string>{"Kitchen void 1 Nasi Goreng reason:wrong dish keyed",
                                        "Bar add 1 Es Jeruk"}));
}

// Random sends, splits, merges and cancellations of a few bills: after every step, what the tickets
// told each station of each product, added up over a bill's split group, is what the group's open
// bills hold. No dish is cooked twice and none is forgotten.
TEST_F(KitchenTest, WhateverHappensToTheBillsEveryDishIsToldOnce)
{
    // The seed is fixed unless the environment gives another, and the trace prints it, so a
    // failing run can be repeated from its output.
    const char* const seedText = std::getenv("KARVEL_PROPERTY_SEED");
    const unsigned seed = seedText ? unsigned(std::stoul(seedText)) : 20261218u;
    SCOPED_TRACE("KARVEL_PROPERTY_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    // Picks an index from 0 to size - 1. The size must not be 0: size - 1 would wrap round to a
    // huge number.
    const auto pick = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(rng);
    };
    const std::vector<std::string> menu = {"Nasi Goreng", "Sate Ayam", "Es Teh Manis", "Lumpia", "Es Jeruk"};
    std::map<std::string, json> item;
    for (const std::string& name : menu)
        item[name] = ItemNamed(name);
    // The dishes of the menu above that belong to the bar. The tally below counts all others for
    // the kitchen, so a dish added to the menu must be put on the right side here.
    const std::set<std::string> drinks = {"Es Teh Manis", "Es Jeruk"};
    // Counts the ids handed out, to new bills and to split parts alike, so that no id is used
    // twice.
    int made = 0;

    // Gives id, split group and version of each bill that fits the condition. The condition is
    // pasted into the SQL, so it takes fixed texts only. Sorting by rowid keeps a random pick the
    // same from run to run with one seed.
    const auto orders = [&](const std::string& where) {
        auto lease = Store->Connect();
        auto st = lease.Db().Prepare("SELECT transaction_id, split_group, version FROM transactions WHERE "
                                     "transaction_id LIKE 'ord-prop-%' AND " +
                                     where + " ORDER BY rowid");
        std::vector<std::array<std::string, 3>> out;
        while (st.Step())
            out.push_back({st.Text(0), st.Text(1), st.Text(2)});
        return out;
    };
    const auto lines = [&](const std::string& id) {
        return Ok("Transaction/GetTransactionDetail", {{"resto_id", Resto}, {"transaction_id", id}})[0].at(
            "transaction_detail");
    };
    // Sends lines as the detail endpoint returned them or as newLine() made them. Their quantities
    // are numbers, so dump() gives plain digits that serve both for the total and as the text to
    // send.
    const auto send = [&](const std::string& id, json data, const std::string& status,
                          const std::string& version) {
        json body = Body(id, {});
        double total = 0;
        for (auto& line : data) {
            total += line.at("price").get<double>() * std::stod(line.at("quantity").dump());
            line["quantity"] = line.at("quantity").dump();
        }
        // A stored bill keeps its invoice. For a new one the query gives an empty text, and the
        // invoice is made from the id.
        body["invoice"] = ScalarText("SELECT invoice FROM transactions WHERE transaction_id = ?", id);
        if (body["invoice"] == "")
            body["invoice"] = "INV." + id;
        body["data"] = data.dump();
        body["total_amount"] = body["grand_amount"] = AmountText(total);
        body["status"] = status;
        // Always sent, since any random step may take something back and would be refused without
        // a reason.
        body["void_reason"] = "changed";
        // A new bill has no version yet; a stored one is sent with the version read at the start
        // of the step.
        if (!version.empty())
            body["version"] = version;
        const Reply r = Post("Transaction/InsertData", body);
        EXPECT_EQ(r.Status(), 200) << r.Messages();
    };
    const auto newLine = [&](const std::string& name, int quantity, std::int64_t index) {
        return json{{"item_id", item[name].at("item_id")},
                    {"resto_id", Resto},
                    {"item_name", name},
                    {"price", item[name].at("price")},
                    {"item_type", "MAIN"},
                    {"parent_item_id", item[name].at("item_id")},
                    {"quantity", quantity},
                    {"index_order", index}};
    };

    for (int step = 0; step < 60; ++step) {
        const auto open = orders("status = 'Pending'");
        // Without an open bill the one possible step is to make one. Otherwise, out of ten draws,
        // three make a bill, four change one, and one each splits, merges and cancels.
        const int action = open.empty() ? 0 : std::uniform_int_distribution<int>(0, 9)(rng);
        if (action <= 2) { // a new bill
            json data = json::array();
            for (int n = 0, count = 1 + int(pick(3)); n < count; ++n)
                data.push_back(newLine(menu[pick(menu.size())], 1 + int(pick(3)), n));
            send("ord-prop-" + std::to_string(++made), data, "Pending", "");
        } else if (action <= 6) { // dishes added, more, fewer or removed
            const auto& order = open[pick(open.size())];
            json data = json::array();
            // One more than the highest number seen. It is raised before a line may be dropped, so
            // a new dish never takes the number of one removed in the same send.
            std::int64_t next = 0;
            for (json line : lines(order[0])) {
                next = std::max(next, line.at("index_order").get<std::int64_t>() + 1);
                const int quantity = line.at("quantity").get<int>();
                // A line may be dropped only as long as fewer than three have been kept.
                if (chance(15) && data.size() + 1 < 4)
                    continue; // removed
                // Three in ten get one more; of the rest, three in ten get one fewer, unless that
                // would leave none. A quantity thus never falls to 0; taking a dish away entirely
                // is left to the drop above.
                line["quantity"] = chance(30)                   ? quantity + 1
                                   : chance(30) && quantity > 1 ? quantity - 1
                                                                : quantity;
                data.push_back(line);
            }
            // If all lines were dropped a new dish is put in, so the bill is never sent empty.
            if (data.empty() || chance(40))
                data.push_back(newLine(menu[pick(menu.size())], 1 + int(pick(2)), next));
            send(order[0], data, "Pending", order[2]);
        } else if (action == 7) { // a dish, or part of it, onto a new bill
            const auto& order = open[pick(open.size())];
            const json stored = lines(order[0]);
            // A bill with one line is left alone, since moving that line whole would leave nothing
            // behind. Nothing has changed at this point, so skipping the tally as well loses
            // nothing.
            if (stored.size() < 2)
                continue;
            const json& line = stored[pick(stored.size())];
            const int quantity = line.at("quantity").get<int>();
            const std::string id = "ord-prop-" + std::to_string(++made);
            // Moves from 1 up to the full quantity of one line, so both the dividing of a dish and
            // the move of a whole one occur.
            const Reply r =
                Post("Transaction/SplitOrder",
                     {{"resto_id", Resto},
                      {"transaction_id", order[0]},
                      {"version", order[2]},
                      {"new_transaction_id", id},
                      {"invoice", "INV." + id},
                      {"moves", json::array({{{"index_order", line.at("index_order").dump()},
                                              {"quantity", std::to_string(1 + pick(quantity))}}})}});
            EXPECT_EQ(r.Status(), 200) << r.Messages();
        } else if (action == 8) { // a part back into another bill of its group
            // Looks for the first bill with another open one in the same split group and merges
            // that pair. It stops there because the versions in the list are out of date after a
            // merge. With no such pair the step does nothing and the tally runs all the same.
            for (const auto& part : open) {
                const auto into = std::find_if(open.begin(), open.end(), [&](const auto& o) {
                    return o[0] != part[0] && !part[1].empty() && o[1] == part[1];
                });
                if (into == open.end())
                    continue;
                Ok("Transaction/MergeOrder", {{"resto_id", Resto},
                                              {"transaction_id", part[0]},
                                              {"version", part[2]},
                                              {"into_transaction_id", (*into)[0]},
                                              {"into_version", (*into)[2]}});
                break;
            }
        } else { // cancelled
            const auto& order = open[pick(open.size())];
            send(order[0], lines(order[0]), "Cancelled", order[2]);
        }

        // Per split group, station and product: told (added less voided) == held by open bills.
        std::map<std::string, std::string> groupOf;
        // A bill outside any split counts as a group of its own. Bills of any status are read, as
        // the tickets of a cancelled one still belong to its group's sum.
        for (const auto& o : orders("1 = 1"))
            groupOf[o[0]] = o[1].empty() ? o[0] : o[1];
        std::map<std::string, long long> told, held;
        {
            auto lease = Store->Connect();
            // An add counts up, a void counts down and a note counts nothing. Add 2, add 1, void 2
            // leaves 1 told.
            auto tickets = lease.Db().Prepare(R"SQL(
                SELECT t.transaction_id, s.station_name, l.item_name,
                       CASE l.kind WHEN 'add' THEN l.quantity WHEN 'void' THEN -l.quantity ELSE 0 END
                FROM kitchen_tickets t JOIN kitchen_ticket_lines l ON l.ticket_id = t.ticket_id
                JOIN stations s ON s.station_id = t.station_id)SQL");
            while (tickets.Step())
                told[groupOf[tickets.Text(0)] + " " + tickets.Text(1) + " " + tickets.Text(2)] +=
                    tickets.Integer(3);
            // What the bills that are not cancelled hold now, with the station worked out from the
            // set of drinks rather than read from the tickets, so wrong routing shows as a
            // difference too.
            auto dishes = lease.Db().Prepare(R"SQL(
                SELECT l.transaction_id, l.item_name, l.quantity FROM transaction_lines l
                JOIN transactions t ON t.transaction_id = l.transaction_id
                WHERE t.transaction_id LIKE 'ord-prop-%' AND t.status <> 'Cancelled')SQL");
            while (dishes.Step())
                held[groupOf[dishes.Text(0)] + (drinks.count(dishes.Text(1)) ? " Bar " : " Kitchen ") +
                     dishes.Text(1)] += dishes.Integer(2);
        }
        // A dish told and then wholly taken back sums to 0, while the bills have no entry for it
        // at all. The maps are compared entry by entry, so the zeros have to go first.
        std::erase_if(told, [](const auto& entry) { return entry.second == 0; });
        // Stops at the first step that breaks the balance; later steps would only repeat the same
        // difference.
        ASSERT_EQ(told, held) << "after step " << step << " (action " << action << ")";
    }
}

TEST_F(KitchenTest, ADoubleTapMakesOneTicket)
{
    const json body = Body("ord-double-tap", {{Dish{0, "Nasi Goreng", 1}}});
    // The second tap uses its own client and the very same body, while the fixture's client sends
    // the first. Which of the two arrives first is left open.
    std::thread other([&] {
        httplib::Client client("127.0.0.1", Port);
        client.Post("/Transaction/InsertData", httplib::Headers{{KeyName, KeyValue}}, body.dump(),
                    "application/json");
    });
    Ok("Transaction/InsertData", body);
    other.join();
    // One ticket line with quantity 1. Had both sends been taken as new, the kitchen would have
    // been told twice.
    EXPECT_EQ(TicketLines("ord-double-tap"), std::vector<std::string>{"Kitchen add 1 Nasi Goreng"});
}

TEST_F(KitchenTest, TakingBackWhatWasSentNeedsAReasonAndARefusedSendChangesNothing)
{
    const Dish nasi{0, "Nasi Goreng", 2, {"Extra Pedas"}};
    const struct {
        const char* Name;
        // What the second send holds in place of the two helpings: fewer of them, another dish
        // instead, or the same number with other modifiers. All three take back something already
        // sent.
        std::vector<Dish> Change;
    } cases[] = {
        {"fewer", {Dish{0, "Nasi Goreng", 1, {"Extra Pedas"}}}},
        {"removed", {Dish{1, "Sate Ayam", 1}}},
        {"other modifiers", {Dish{0, "Nasi Goreng", 2, {"Tidak Pedas"}}}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string id = "ord-void-" + std::to_string(++n);
        Ok("Transaction/InsertData", Body(id, {{nasi}}));
        // Version and last ticket are noted before the refused send, to show afterwards that it
        // left no trace.
        const std::string version = Version(id);
        const long long before = LastTicket();
        const Reply refused = Post("Transaction/InsertData", Body(id, {c.Change}));
        EXPECT_EQ(refused.Status(), 400);
        // The message has to name the missing member and the dish, so that the till can tell what
        // to ask for.
        EXPECT_NE(refused.Messages().find("void_reason"), std::string::npos) << refused.Messages();
        EXPECT_NE(refused.Messages().find("Nasi Goreng"), std::string::npos) << refused.Messages();
        EXPECT_EQ(LastTicket(), before);
        EXPECT_EQ(Version(id), version);
        // The stored order still has both helpings: the refusal came before any part of the change
        // was kept.
        EXPECT_EQ(ScalarText("SELECT SUM(quantity) FROM transaction_lines WHERE transaction_id = ? AND "
                             "item_type = 'MAIN'",
                             id),
                  "2");
        // A reason longer than the ticket can carry is refused like any other bad member.
        json tooLong = Body(id, {c.Change});
        tooLong["void_reason"] = std::string(201, 'x');
        EXPECT_EQ(Post("Transaction/InsertData", tooLong).Status(), 400);
        // The same change with a reason on the order, none on the dish; that is enough for it to
        // be accepted.
        Send withReason{c.Change, "guest left"};
        Ok("Transaction/InsertData", Body(id, withReason));
        EXPECT_NE(TicketLines(id, before).front().find("void"), std::string::npos);
    }
}

TEST_F(KitchenTest, DishesMovedBySplitAndMergeAreNeverSentAgain)
{
    const std::string id = "ord-split-kitchen";
    Ok("Transaction/InsertData",
       Body(id, {{Dish{0, "Nasi Goreng", 2}, Dish{1, "Sate Ayam", 1}, Dish{2, "Es Teh Manis", 1}}}));
    // Moves one of the two rice dishes and the only satay onto a new bill. The tea and the other
    // rice stay.
    const json split =
        Ok("Transaction/SplitOrder", {{"resto_id", Resto},
                                      {"transaction_id", id},
                                      {"version", Version(id)},
                                      {"new_transaction_id", "ord-split-part"},
                                      {"invoice", "INV.ord-split-part"},
                                      {"moves", json::array({{{"index_order", "0"}, {"quantity", "1"}},
                                                             {{"index_order", "1"}, {"quantity", "1"}}})}});
    // The answer holds both bills, the one that was split and the new one.
    ASSERT_EQ(split.size(), 2u);
    long long before = LastTicket();

    // Each bill sent as its till holds it, the part with one more dish: only that dish is new.
    json kept = Body(id, {{Dish{0, "Nasi Goreng", 1}, Dish{2, "Es Teh Manis", 1}}});
    kept["version"] = Version(id);
    Ok("Transaction/InsertData", kept);
    json part =
        Body("ord-split-part", {{Dish{0, "Nasi Goreng", 1}, Dish{1, "Sate Ayam", 1}, Dish{3, "Lumpia", 1}}});
    part["invoice"] = "INV.ord-split-part";
    part["version"] = Version("ord-split-part");
    Ok("Transaction/InsertData", part);
    // The first bill now holds less than was sent under its id, yet it tells nobody anything: what
    // was sent moved along with the dishes, so there is neither a void nor an add.
    EXPECT_EQ(TicketLines(id, before), std::vector<std::string>{});
    EXPECT_EQ(TicketLines("ord-split-part", before), std::vector<std::string>{"Kitchen add 1 Lumpia"});

    // Merged back, the halves of the divided dish join; a send of the whole bill is news to nobody.
    Ok("Transaction/MergeOrder", {{"resto_id", Resto},
                                  {"transaction_id", "ord-split-part"},
                                  {"version", Version("ord-split-part")},
                                  {"into_transaction_id", id},
                                  {"into_version", Version(id)}});
    before = LastTicket();
    const json detail =
        Ok("Transaction/GetTransactionDetail", {{"resto_id", Resto}, {"transaction_id", id}})[0];
    // The bill goes back just as the detail endpoint gives it, with its stored lines and total,
    // the way a till that has just loaded it would send it.
    json whole = Body(id, {});
    whole["data"] = detail.at("transaction_detail").dump();
    whole["total_amount"] = whole["grand_amount"] =
        AmountText(detail.at("transaction").at("total_amount").get<double>());
    whole["version"] = Version(id);
    whole["status"] = "Unpaid";
    Ok("Transaction/InsertData", whole);
    EXPECT_EQ(TicketLines(id, before), std::vector<std::string>{});
    // The part's record of what was sent went over to the bill it was merged into, and nothing
    // stays under the old id.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kitchen_sent WHERE transaction_id = 'ord-split-part'"), 0);
    // Two rice, one satay, one tea and the spring roll added on the part make 5. A share lost or
    // counted twice in the split or the merge would change the sum.
    EXPECT_EQ(ScalarText("SELECT SUM(quantity) FROM kitchen_sent WHERE transaction_id = ?", id), "5");
}

// The till learns from the order's lines what the kitchen holds of each dish, so that it asks for
// a reason before a void rather than have the send refused.
TEST_F(KitchenTest, TheOrderDetailSaysWhatTheKitchenWasSentOfEachDish)
{
    // Lists each line as "name quantity/sent", such as "Es Teh Manis 2/2".
    const auto sentOf = [&](const std::string& id) {
        std::vector<std::string> out;
        const json detail =
            Ok("Transaction/GetTransactionDetail", {{"resto_id", Resto}, {"transaction_id", id}});
        for (const json& line : detail[0].at("transaction_detail"))
            out.push_back(line.at("item_name").get<std::string>() + " " + line.at("quantity").dump() + "/" +
                          line.at("sent_quantity").dump());
        return out;
    };
    const std::string id = "ord-sent-detail";
    // A modifier is a line of its own in the detail and shows the sent quantity of its dish, here
    // 3/3.
    Ok("Transaction/InsertData",
       Body(id, {{Dish{0, "Nasi Goreng", 3, {"Extra Pedas"}}, Dish{1, "Es Teh Manis", 2}}}));
    EXPECT_EQ(sentOf(id),
              (std::vector<std::string>{"Nasi Goreng 3/3", "Extra Pedas 3/3", "Es Teh Manis 2/2"}));

    // Two of three are taken back. The sent quantity follows down to 1, since the void was told as
    // well.
    Send fewer{{Dish{0, "Nasi Goreng", 1, {"Extra Pedas"}, "", "wrong dish"}, Dish{1, "Es Teh Manis", 2}}};
    Ok("Transaction/InsertData", Body(id, fewer));
    EXPECT_EQ(sentOf(id),
              (std::vector<std::string>{"Nasi Goreng 1/1", "Extra Pedas 1/1", "Es Teh Manis 2/2"}));

    // A split takes its share of what was sent with the part it moves.
    Ok("Transaction/SplitOrder", {{"resto_id", Resto},
                                  {"transaction_id", id},
                                  {"version", Version(id)},
                                  {"new_transaction_id", "ord-sent-part"},
                                  {"invoice", "INV.ord-sent-part"},
                                  {"moves", json::array({{{"index_order", "1"}, {"quantity", "1"}}})}});
    EXPECT_EQ(sentOf(id),
              (std::vector<std::string>{"Nasi Goreng 1/1", "Extra Pedas 1/1", "Es Teh Manis 1/1"}));
    EXPECT_EQ(sentOf("ord-sent-part"), (std::vector<std::string>{"Es Teh Manis 1/1"}));

    // Without stations nothing was sent.
    Ok("Station/UpdateData", {{"station_id", KitchenId}, {"resto_id", Resto}, {"active", "0"}});
    Ok("Station/UpdateData", {{"station_id", BarId}, {"resto_id", Resto}, {"active", "0"}});
    Ok("Transaction/InsertData", Body("ord-sent-none", {{Dish{0, "Sate Ayam", 2}}}));
    // Both stations are off, so the order is stored but nobody is told: two ordered, none sent.
    // For such a dish the till has no reason to ask for.
    EXPECT_EQ(sentOf("ord-sent-none"), std::vector<std::string>{"Sate Ayam 2/0"});
}

// The printer answers badly a few times and then takes the ticket: it is printed exactly once.
TEST_F(KitchenTest, APrinterThatRefusesAndThenAcceptsPrintsTheTicketOnce)
{
    // Three kinds of failure: two states in which the printer reports trouble, and a connection it
    // drops.
    const PrinterListener::Mode refusals[] = {PrinterListener::Mode::Offline, PrinterListener::Mode::PaperOut,
                                              PrinterListener::Mode::Hangup};
    int n = 0;
    for (const auto mode : refusals) {
        SCOPED_TRACE(n);
        const std::string id = "ord-refused-" + std::to_string(++n);
        // The listener keeps its jobs over all three modes, so the count is compared with the one
        // before this order.
        const std::size_t printedBefore = KitchenPrinter.Jobs().size();
        KitchenPrinter.SetMode(mode);
        Ok("Transaction/InsertData", Body(id, {{Dish{0, "Nasi Goreng", 1}}}));
        // Two rounds, two failed tries. The ticket stays in the list of unprinted ones with the
        // number of tries and the last error.
        EXPECT_EQ(PrintRound(), 0);
        EXPECT_EQ(PrintRound(), 0);
        const json waiting = Unprinted();
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(waiting[0].at("attempts"), 2);
        EXPECT_NE(waiting[0].at("last_error").get<std::string>(), "");
        KitchenPrinter.SetMode(PrinterListener::Mode::Print);
        // The first round after the printer recovers prints the ticket, and the next one finds
        // nothing left to do.
        EXPECT_EQ(PrintRound(), 1);
        EXPECT_EQ(PrintRound(), 0);
        // The printer files a job when the connection closes, a moment after the worker let go.
        EXPECT_TRUE(KitchenPrinter.WaitJobs(printedBefore + 1, std::chrono::seconds(5)));
        EXPECT_EQ(KitchenPrinter.Jobs().size(), printedBefore + 1);
        // Each mode adds one kitchen ticket on the same day, so the third order prints as #3: a
        // failed try uses up no number.
        EXPECT_EQ(Printed(KitchenPrinter).back(), "#" + std::to_string(n));
        EXPECT_EQ(Unprinted().size(), 0u);
    }
}

// Each station numbers its tickets from 1 every day; yesterday's numbers stay on yesterday's tickets.
TEST_F(KitchenTest, TicketNumbersStartAgainAt1EachDay)
{
    // Gives "Kitchen #2", followed by the business day when that is not today, so that a ticket of
    // an earlier day can be told apart.
    const auto numbers = [&](const std::string& id) {
        auto lease = Store->Connect();
        auto st =
            lease.Db().Prepare("SELECT s.station_name, t.ticket_no, t.business_day FROM kitchen_tickets t "
                               "JOIN stations s ON s.station_id = t.station_id WHERE t.transaction_id = ? "
                               "ORDER BY s.station_name");
        st.Bind(1, id);
        std::vector<std::string> out;
        while (st.Step())
            out.push_back(st.Text(0) + " #" + st.Text(1) +
                          (st.Text(2) == ApiSupport::TodayText() ? "" : " " + st.Text(2)));
        return out;
    };
    const Send both{{Dish{0, "Nasi Goreng", 1}, Dish{1, "Es Teh Manis", 1}}};
    Ok("Transaction/InsertData", Body("ord-day-1", both));
    // Goes to the kitchen alone. The kitchen is at #2 while the bar stays at #1, which shows that
    // each station counts for itself.
    Ok("Transaction/InsertData", Body("ord-day-2", {{Dish{0, "Nasi Goreng", 2}}}));
    EXPECT_EQ(numbers("ord-day-1"), (std::vector<std::string>{"Bar #1", "Kitchen #1"}));
    EXPECT_EQ(numbers("ord-day-2"), (std::vector<std::string>{"Kitchen #2"}));

    // What was written so far was written yesterday.
    {
        auto lease = Store->Connect();
        // Any day other than today will do; changing the stored day stands in for waiting until
        // midnight.
        lease.Db().Prepare("UPDATE kitchen_tickets SET business_day = '2026-01-01'").Run();
    }
    Ok("Transaction/InsertData", Body("ord-day-3", {{Dish{0, "Nasi Goreng", 1}}}));
    Ok("Transaction/InsertData", Body("ord-day-4", both));
    EXPECT_EQ(numbers("ord-day-2"), (std::vector<std::string>{"Kitchen #2 2026-01-01"}));
    EXPECT_EQ(numbers("ord-day-3"), (std::vector<std::string>{"Kitchen #1"}));
    // Both stations began again: the bar had #1 yesterday and has #1 today, and the kitchen goes
    // on from today's #1.
    EXPECT_EQ(numbers("ord-day-4"), (std::vector<std::string>{"Bar #1", "Kitchen #2"}));
    // And so they print: the day's first kitchen ticket is #1 again.
    while (PrintRound() > 0) {
    }
    // Four kitchen tickets, two of each day. The loop above ran until a round printed nothing.
    ASSERT_TRUE(KitchenPrinter.WaitJobs(4, std::chrono::seconds(5)));
    EXPECT_EQ(Printed(KitchenPrinter), (std::vector<std::string>{"#1", "#2", "#1", "#2"}));
}

// A claim holds for a while; past it another process may take the ticket and print it as well.
// So a printer too slow to take the ticket within its claim is not sent it: it is tried again.
TEST_F(KitchenTest, NoTicketGoesToThePrinterAfterItsClaimRanOut)
{
    // Each answer takes 700 ms against a claim of 900 ms, while the printer's time-out of 3 s lies
    // far beyond both. It is the claim that runs short here, not the time-out.
    KitchenPrinter.SetAnswerDelay(std::chrono::milliseconds(700));
    Ok("Transaction/InsertData", Body("ord-slow", {{Dish{0, "Nasi Goreng", 1}}}));
    PrintWorkerOptions options;
    options.Claim = std::chrono::milliseconds(900);
    options.PrinterTimeout = std::chrono::milliseconds(3000);
    // A worker of its own, since the one from Worker() is set up without this short claim.
    PrintWorker slow(*Store, options);
    EXPECT_EQ(slow.RunOnce(), 0);
    const json waiting = Unprinted();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_NE(waiting[0].at("last_error").get<std::string>(), "");
    // The slow printer's answers come after the worker let go: it was sent no ticket.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_EQ(KitchenPrinter.Jobs().size(), 0u);

    KitchenPrinter.SetAnswerDelay(std::chrono::milliseconds(0));
    // This round is run by the fixture's worker, not by the slow one. The waiting ticket is kept
    // in the database, so another worker can take it up.
    EXPECT_EQ(PrintRound(), 1);
    EXPECT_TRUE(KitchenPrinter.WaitJobs(1, std::chrono::seconds(5)));
    EXPECT_EQ(Printed(KitchenPrinter), std::vector<std::string>{"#1"});
}

// A printer that fails is tried once a round: the others' tickets do not wait behind its time-outs.
TEST_F(KitchenTest, APrinterDownHoldsUpNoOtherStation)
{
    KitchenPrinter.SetMode(PrinterListener::Mode::Hangup);
    // Two tickets for the broken printer, written before the bar's, so they come first in the
    // queue.
    for (const char* id : {"ord-down-1", "ord-down-2"})
        Ok("Transaction/InsertData", Body(id, {{Dish{0, "Nasi Goreng", 1}}}));
    Ok("Transaction/InsertData", Body("ord-down-3", {{Dish{0, "Es Teh Manis", 1}}}));
    // The one ticket printed is the bar's.
    EXPECT_EQ(PrintRound(), 1);
    // One connection for two waiting tickets: after the first failure the second is not tried in
    // this round. The sum of tries below says the same, 1 over both jobs.
    EXPECT_EQ(KitchenPrinter.Connections(), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM print_jobs WHERE state = 'pending'"), 2);
    EXPECT_EQ(Count("SELECT SUM(attempts) FROM print_jobs WHERE state = 'pending'"), 1);
}

TEST_F(KitchenTest, APrinterDownPastTheDivertTimeSendsItsTicketsToTheFallback)
{
    // Diversion needs both settings: where to send the tickets and after how many seconds.
    Ok("Station/UpdateData", {{"resto_id", Resto},
                              {"station_id", KitchenId},
                              {"fallback_station_id", BarId},
                              {"divert_seconds", "60"}});
    KitchenPrinter.SetMode(PrinterListener::Mode::Hangup);
    Ok("Transaction/InsertData", Body("ord-divert", {{Dish{0, "Nasi Goreng", 1}}}));
    EXPECT_EQ(PrintRound(), 0);
    EXPECT_EQ(Unprinted().size(), 1u); // not yet: the divert time has not passed
    {
        auto lease = Store->Connect();
        // Makes the job 61 seconds older, one second past the limit, instead of waiting for a
        // minute.
        lease.Db().ExecuteScript("UPDATE print_jobs SET created_ms = created_ms - 61000");
    }
    // One round both diverts the ticket and prints it at the bar.
    EXPECT_EQ(PrintRound(), 1);
    ASSERT_TRUE(BarPrinter.WaitJobs(1, std::chrono::seconds(5)));
    ASSERT_EQ(BarPrinter.Jobs().size(), 1u);
    EXPECT_EQ(Contains(BarPrinter.Jobs()[0], "DIVERTED FROM KITCHEN"), "");
    EXPECT_EQ(Contains(BarPrinter.Jobs()[0], "1 x Nasi Goreng"), "");
    // The kitchen's job is kept and marked as diverted. It no longer counts as unprinted, so the
    // ticket will not come out in the kitchen as well.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM print_jobs WHERE state = 'diverted'"), 1);
    EXPECT_EQ(Unprinted().size(), 0u);
    EXPECT_EQ(KitchenPrinter.Jobs().size(), 0u);
}

TEST_F(KitchenTest, TheDashboardListsUnprintedTicketsAndReprintsAndDivertsThem)
{
    KitchenPrinter.SetMode(PrinterListener::Mode::Offline);
    Ok("Transaction/InsertData", Body("ord-dash", {{Dish{0, "Nasi Goreng", 1}}}));
    PrintRound();
    json waiting = Unprinted();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].at("station_name"), "Kitchen");
    EXPECT_EQ(waiting[0].at("invoice"), "INV.ord-dash");
    // The error shown to the staff names the cause, here that the printer is offline.
    EXPECT_NE(waiting[0].at("last_error").get<std::string>().find("offline"), std::string::npos);

    // Diverted by hand to the bar: printed there, with the heading.
    const json moved =
        Ok("Ticket/Divert",
           {{"resto_id", Resto}, {"job_id", waiting[0].at("job_id")}, {"station_id", BarId}})[0];
    EXPECT_EQ(moved.at("heading"), "DIVERTED FROM KITCHEN");
    // The same job cannot be diverted twice. The job exists but is no longer waiting, hence 409
    // and not the 400 given for an unknown id.
    EXPECT_EQ(Post("Ticket/Divert", {{"resto_id", Resto}, {"job_id", waiting[0].at("job_id")}}).Status(),
              409);
    EXPECT_EQ(PrintRound(), 1);

    // Copies are numbered and go where the ticket came out.
    for (int copy = 1; copy <= 2; ++copy) {
        // A reprint names the ticket, while a diversion names the print job; one ticket can have
        // several jobs.
        const json job =
            Ok("Ticket/Reprint", {{"resto_id", Resto}, {"ticket_id", waiting[0].at("ticket_id")}})[0];
        EXPECT_EQ(job.at("heading"), "COPY " + std::to_string(copy));
        // The ticket belongs to the kitchen, but it came out at the bar, so its copies go there
        // too.
        EXPECT_EQ(job.at("printer_station_id"), BarId);
        EXPECT_EQ(PrintRound(), 1);
    }
    EXPECT_TRUE(BarPrinter.WaitJobs(3, std::chrono::seconds(5)));
    // All three carry the number #1: a diversion or a copy is the same ticket again and gets no
    // new number.
    EXPECT_EQ(Printed(BarPrinter), (std::vector<std::string>{"#1 diverted", "#1 COPY 1", "#1 COPY 2"}));

    const struct {
        const char* Endpoint;
        json Body;
    } refused[] = {
        {"Ticket/Reprint", {{"resto_id", Resto}, {"ticket_id", "tkt-nope"}}},
        {"Ticket/Divert", {{"resto_id", Resto}, {"job_id", "job-nope"}}},
        {"Ticket/GetUnprinted", {{"resto_id", Resto}, {"station_id", "stn-nope"}}},
    };
    for (const auto& r : refused)
        EXPECT_EQ(Post(r.Endpoint, r.Body).Status(), 400) << r.Endpoint;
}

TEST_F(KitchenTest, ATillThatOwnsAStationClaimsAndAcknowledgesItsTickets)
{
    // A Bluetooth printer is reached by a till and not by the back-office, so the station names
    // the till that prints for it.
    Ok("Station/UpdateData", {{"resto_id", Resto},
                              {"station_id", KitchenId},
                              {"printer", "bluetooth:00:11:22:33:44:55"},
                              {"print_owner", "till-7"}});
    Ok("Transaction/InsertData", Body("ord-till", {{Dish{0, "Nasi Goreng", 1}}}));
    EXPECT_EQ(PrintRound(), 0); // not the back-office's to print
    // The claim hands the till the bytes ready to print and reserves the job, so that asking again
    // right away yields nothing.
    const json claimed = Ok("Ticket/Claim", {{"resto_id", Resto}, {"till_id", "till-7"}});
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0].at("printer"), "bluetooth:00:11:22:33:44:55");
    const std::string encoded = claimed[0].at("escpos");
    // The printed bytes travel as base64, which is longer than what it stands for, so a buffer of
    // the encoded length is large enough. EVP_DecodeBlock counts the padding as data, so up to two
    // zero bytes may follow the ticket; the search below does not mind them.
    std::string bytes(encoded.size(), '\0');
    bytes.resize(std::size_t(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                             reinterpret_cast<const unsigned char*>(encoded.data()),
                                             int(encoded.size()))));
    EXPECT_EQ(Contains(bytes, "1 x Nasi Goreng"), "");
    EXPECT_EQ(Ok("Ticket/Claim", {{"resto_id", Resto}, {"till_id", "till-7"}}).size(), 0u); // held
    EXPECT_EQ(Ok("Ticket/Claim", {{"resto_id", Resto}, {"till_id", "till-8"}}).size(), 0u); // not its station

    const std::string job = claimed[0].at("job_id");
    const json ack = {{"resto_id", Resto}, {"till_id", "till-7"}, {"job_id", job}, {"printed", "1"}};
    // Another till may not report on a job it does not hold, and the job stays with the till that
    // claimed it.
    EXPECT_EQ(
        Post("Ticket/Ack", {{"resto_id", Resto}, {"till_id", "till-8"}, {"job_id", job}, {"printed", "1"}})
            .Status(),
        409);
    EXPECT_EQ(Ok("Ticket/Ack", ack)[0].at("state"), "printed");
    // A till whose first acknowledgement got no answer can send it again and gets the same state
    // instead of an error.
    EXPECT_EQ(Ok("Ticket/Ack", ack)[0].at("state"), "printed"); // sent again: answered as stored
    EXPECT_EQ(Unprinted().size(), 0u);
}

TEST_F(KitchenTest, TheKitchenScreenBumpsAndRecallsAndTheOrderIsReadyWhenAllIsDone)
{
    const std::string id = "ord-kds";
    Ok("Transaction/InsertData",
       Body(id, {{Dish{0, "Nasi Goreng", 1}, Dish{1, "Sate Ayam", 2}, Dish{2, "Es Teh Manis", 1}}}));
    const json kitchen = Ok("Kitchen/GetTickets", {{"resto_id", Resto}, {"station_id", KitchenId}});
    ASSERT_EQ(kitchen.size(), 1u);
    // Rice and satay share one kitchen ticket with two lines; the tea is on the bar's.
    ASSERT_EQ(kitchen[0].at("lines").size(), 2u);
    const json bar = Ok("Kitchen/GetTickets", {{"resto_id", Resto}, {"station_id", BarId}});
    ASSERT_EQ(bar.size(), 1u);
    const auto progress = [&] {
        return ScalarText("SELECT order_progress FROM transactions WHERE transaction_id = ?", id);
    };

    // The numbers are the tickets still listed at each station after the step, and the text is the
    // order's progress.
    const struct {
        const char* Endpoint;
        json Body;
        int OpenKitchen, OpenBar;
        const char* Progress;
    } steps[] = {
        {"Kitchen/Bump", {{"ticket_id", kitchen[0].at("ticket_id")}, {"line_no", "1"}}, 1, 1, "Queue"},
        {"Kitchen/Bump", {{"ticket_id", kitchen[0].at("ticket_id")}, {"line_no", "2"}}, 0, 1, "Queue"},
        {"Kitchen/Bump", {{"ticket_id", bar[0].at("ticket_id")}}, 0, 0, "Ready"},
        {"Kitchen/Recall", {{"station_id", KitchenId}}, 1, 0, "In Progress"},
        {"Kitchen/Bump", {{"ticket_id", kitchen[0].at("ticket_id")}}, 0, 0, "Ready"},
    };
    for (const auto& s : steps) {
        json body = s.Body;
        // The restaurant is added here, which keeps the table above to what differs between the
        // steps.
        body["resto_id"] = Resto;
        const json row = Ok(s.Endpoint, body);
        SCOPED_TRACE(body.dump());
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0].at("order_progress"), s.Progress);
        EXPECT_EQ(Ok("Kitchen/GetTickets", {{"resto_id", Resto}, {"station_id", KitchenId}}).size(),
                  std::size_t(s.OpenKitchen));
        EXPECT_EQ(Ok("Kitchen/GetTickets", {{"resto_id", Resto}, {"station_id", BarId}}).size(),
                  std::size_t(s.OpenBar));
        // The answer and the stored order must tell the same progress.
        EXPECT_EQ(progress(), s.Progress);
    }
    EXPECT_EQ(Post("Kitchen/Bump",
                   {{"resto_id", Resto}, {"ticket_id", kitchen[0].at("ticket_id")}, {"line_no", "9"}})
                  .Status(),
              400);
    EXPECT_EQ(Post("Kitchen/Bump", {{"resto_id", Resto}, {"ticket_id", "tkt-nope"}}).Status(), 400);
    // Both bumped tickets can be brought back; the recall of a station with none bumped is refused.
    EXPECT_EQ(
        Ok("Kitchen/GetTickets", {{"resto_id", Resto}, {"station_id", KitchenId}, {"bumped", "1"}}).size(),
        1u);
    // Brings back the bar's only bumped ticket, which leaves none for the second recall.
    Ok("Kitchen/Recall", {{"resto_id", Resto}, {"station_id", BarId}});
    EXPECT_EQ(Post("Kitchen/Recall", {{"resto_id", Resto}, {"station_id", BarId}}).Status(), 400);
}

// Ready (and back to In Progress) is a change of the order: a till that still holds the order as
// it was before must not send its older progress over it.
TEST_F(KitchenTest, ATillHoldingTheOrderFromBeforeItWasReadyIsRefused)
{
    const std::string id = "ord-ready";
    Ok("Transaction/InsertData", Body(id, {{Dish{0, "Nasi Goreng", 1}}}));
    // The version a till would hold if it loaded the order before the kitchen was done.
    const std::string held = Version(id);
    const json kitchen = Ok("Kitchen/GetTickets", {{"resto_id", Resto}, {"station_id", KitchenId}});
    ASSERT_EQ(kitchen.size(), 1u);
    Ok("Kitchen/Bump", {{"resto_id", Resto}, {"ticket_id", kitchen[0].at("ticket_id")}});
    // The order has a single dish, so this bump makes it ready, and that raises the version by
    // one. Versions are read as text and turned into numbers for the sum.
    EXPECT_EQ(std::stoll(Version(id)), std::stoll(held) + 1);

    const long long before = LastTicket();
    // The stale send also adds a dish, so the checks can show that a refusal stores nothing of it
    // and tells the kitchen nothing.
    json stale = Body(id, {{Dish{0, "Nasi Goreng", 1}, Dish{1, "Sate Ayam", 1}}});
    stale["version"] = held;
    stale["order_progress"] = "Queue";
    EXPECT_EQ(Post("Transaction/InsertData", stale).Status(), 409);
    EXPECT_EQ(ScalarText("SELECT order_progress FROM transactions WHERE transaction_id = ?", id), "Ready");
    EXPECT_TRUE(TicketLines(id, before).empty());

    const std::string ready = Version(id);
    Ok("Kitchen/Recall", {{"resto_id", Resto}, {"station_id", KitchenId}});
    EXPECT_EQ(std::stoll(Version(id)), std::stoll(ready) + 1);
    // Good until the recall, out of date after it: going back to "In Progress" raised the version
    // once more.
    stale["version"] = ready;
    EXPECT_EQ(Post("Transaction/InsertData", stale).Status(), 409);

    json fresh = stale;
    fresh["version"] = Version(id);
    // Without the member the send makes no claim about the progress and just adds the dish.
    fresh.erase("order_progress");
    Ok("Transaction/InsertData", fresh);
    // The rice was told before the refused sends, so only the satay is new, and it is told once in
    // spite of the three tries.
    EXPECT_EQ(TicketLines(id, before), std::vector<std::string>{"Kitchen add 1 Sate Ayam"});
}

TEST_F(KitchenTest, StationsAreCheckedBeforeTheyAreStored)
{
    // Each body has one fault, and the message must contain the given words, so that the refusal
    // is for that fault and not for another. A Bluetooth printer is refused only for want of a
    // print_owner; port 99999 is beyond the highest, 65535.
    const struct {
        json Body;
        const char* Message;
    } cases[] = {
        {{{"station_name", ""}}, "station_name"},
        {{{"station_name", "Kitchen"}}, "already exists"},
        {{{"station_name", "Pastry"}, {"printer", "lpt1"}}, "printer must be"},
        {{{"station_name", "Pastry"}, {"printer", "tcp://host:99999"}}, "printer must be"},
        {{{"station_name", "Pastry"}, {"printer", "bluetooth:00:11:22:33:44:55"}}, "print_owner"},
        {{{"station_name", "Pastry"}, {"category_ids", "cat-nope"}}, "unknown category"},
        {{{"station_name", "Pastry"}, {"category_ids", "[1]"}}, "category_ids"},
        {{{"station_name", "Pastry"}, {"fallback_station_id", "stn-nope"}}, "fallback_station_id"},
        {{{"station_name", "Pastry"}, {"buzzer", "siren"}}, "buzzer"},
        {{{"station_name", "Pastry"}, {"divert_seconds", "0"}}, "divert_seconds"},
    };
    for (const auto& c : cases) {
        json body = c.Body;
        body["resto_id"] = Resto;
        const Reply r = Post("Station/InsertData", body);
        EXPECT_EQ(r.Status(), 400) << body.dump();
        EXPECT_NE(r.Messages().find(c.Message), std::string::npos) << r.Messages();
    }
    // A station cannot be its own fallback, which would send its tickets back to the printer that
    // failed.
    EXPECT_EQ(Post("Station/UpdateData",
                   {{"resto_id", Resto}, {"station_id", KitchenId}, {"fallback_station_id", KitchenId}})
                  .Status(),
              400);
    // Still the two stations from SetUp: none of the refused ones was stored.
    EXPECT_EQ(Ok("Station/GetData", {{"resto_id", Resto}}).size(), 2u);
}

// Calls the routing rule directly, without service, database or printers.
TEST(KitchenRouting, ADishGoesToTheStationsNamingItsCategoryElseToThoseNamingNone)
{
    // The kitchen names no category, and two stations share "drink".
    const std::vector<StationRoute> stations = {
        {"kitchen", {}}, {"bar", {"drink"}}, {"pastry", {"dessert", "drink"}}};
    // A drink goes to both stations that name it and not to the kitchen. Rice, which nobody names,
    // goes to the kitchen, and so does a dish without a category.
    const struct {
        std::string Category;
        std::vector<std::string> Expected;
    } cases[] = {
        {"drink", {"bar", "pastry"}},
        {"dessert", {"pastry"}},
        {"rice", {"kitchen"}},
        {"", {"kitchen"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KitchenDelta::StationsFor(c.Category, stations), c.Expected) << c.Category;
    // With no station that takes the rest, a dish of an unnamed category goes nowhere: the result
    // is empty, not an error.
    EXPECT_EQ(KitchenDelta::StationsFor("rice", {{"bar", {"drink"}}}), std::vector<std::string>{});
}

// Compares the whole ticket byte for byte, so any change of wording, order or control codes shows
// here.
TEST(TicketEncoder, ATicketIsTheseBytes)
{
    TicketDocument t;
    t.StationName = "KITCHEN";
    t.Heading = "COPY 2";
    t.TicketNo = 12;
    t.TableNumber = "5";
    t.OrderType = "Dine In";
    t.CustomerName = "Ayu";
    t.Waiter = "cashier";
    t.Time = "2026-12-18 08:00:00";
    t.Invoice = "INV.1";
    t.Buzzer = "escb";
    // A cancelled dish with all its extras and a plain one without any, so the ticket shows the
    // extra lines both present and left out.
    t.Lines = {{"void", 0, "Nasi Goreng", 1, "Extra Pedas", "no onion", "allergy"},
               {"add", 1, "Sate Ayam", 2, "", "", ""}};
    // Texts with a zero byte are given their length, or they would end at the zero. "\x1b" stands
    // apart from "a" because the compiler would read the letter as one more hex digit. "CANCEL 1 x
    // Nasi Goreng" has 22 characters, one more than half of the 42 dashes, and breaks at a space;
    // "2 x Sate Ayam" with 13 stays whole. With a table number given, the order type is not
    // printed.
    const std::string expected =
        std::string("\x1b@") + std::string("\x1b\x42\x03\x02", 4) +
        std::string("\x1b"
                    "a\x01",
                    3) +
        std::string("\x1d!\x11", 3) + "KITCHEN\n" + "COPY 2\n" + "#12  Table 5\n" +
        std::string("\x1d!\x00", 3) +
        std::string("\x1b"
                    "a\x00",
                    3) +
        "Customer: Ayu\n" + "Waiter: cashier\n" + "Time: 2026-12-18 08:00:00\n" + "Order: INV.1\n" +
        std::string(42, '-') + "\n" + std::string("\x1br\x01", 3) + std::string("\x1d!\x11", 3) +
        "CANCEL 1 x Nasi\nGoreng\n" + std::string("\x1d!\x00", 3) + "   + Extra Pedas\n" +
        "   NOTE: no onion\n" + "   REASON: allergy\n" + std::string("\x1br\x00", 3) +
        std::string("\x1d!\x11", 3) + "2 x Sate Ayam\n" + std::string("\x1d!\x00", 3) + std::string(42, '-') +
        "\n\n\n" + std::string("\x1dV\x42\x00", 4);
    EXPECT_EQ(TicketEncoder::Encode(t), expected);

    // A character outside ASCII becomes one question mark however many bytes it has: two for the
    // accented letter, three for the tick. Tabs and line breaks become spaces, and other control
    // characters vanish, so a name or note cannot carry commands to the printer.
    const struct {
        std::string Text, Printed;
    } texts[] = {{"Nasi Goreng", "Nasi Goreng"},
                 {"Caf\xc3\xa9 Latte", "Caf? Latte"},
                 {"a\x01\x1b"
                  "b",
                  "ab"},
                 {"one\ttwo\nthree", "one two three"},
                 {"\xe2\x9c\x93 ok", "? ok"}};
    for (const auto& c : texts)
        EXPECT_EQ(TicketEncoder::Printable(c.Text), c.Printed) << c.Text;
}

// The installer names the kitchen's printer on the command line; the program prints to it itself.
TEST_F(KitchenTest, TheProgramPrintsToTheStationNamedOnItsCommandLine)
{
    // The program takes over the fixture's database, so the service inside the test stops first.
    StopService();
    const QStringList args = ServingArgs(DbTarget(), AssetsDir, Folder->Path() / "api.key", KeyValue);
    {
        // A printer address it cannot read ends the program at the start, with code 2, instead of
        // leaving a station that never prints.
        ProgramRun bad(args + QStringList{"--station", "Kitchen=lpt1"});
        EXPECT_EQ(bad.WaitExit(), 2);
    }
    PrinterListener pass;
    ProgramRun program(args + QStringList{"--station", QString::fromStdString("Pass=" + pass.Url())});
    ASSERT_TRUE(program.WaitListening()) << program.FProcess.readAllStandardError().toStdString();
    // Ok() and Post() go through Client, so from here on they talk to the program instead of the
    // stopped service.
    Client = std::make_unique<httplib::Client>("127.0.0.1", program.Port);
    const json stations = Ok("Station/GetData", {{"resto_id", Resto}});
    // Kitchen and bar from SetUp plus the new one, which comes last. It names no category, just
    // like the kitchen.
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[2].at("station_name"), "Pass");
    EXPECT_EQ(stations[2].at("category_ids"), "");
    Ok("Transaction/InsertData", Body("ord-program", {{Dish{0, "Es Teh Manis", 1}}}));
    // The pass takes nothing named by category elsewhere: the drink is the bar's alone.
    ASSERT_TRUE(BarPrinter.WaitJobs(1, std::chrono::seconds(20)));
    // Neither the kitchen nor the pass names a category, so both print the rice.
    Ok("Transaction/InsertData", Body("ord-program-2", {{Dish{0, "Nasi Goreng", 1}}}));
    ASSERT_TRUE(pass.WaitJobs(1, std::chrono::seconds(20)));
    ASSERT_TRUE(KitchenPrinter.WaitJobs(1, std::chrono::seconds(20)));
    // A single job at the pass, numbered from 1: the tea sent before did not come out here.
    EXPECT_EQ(Printed(pass), std::vector<std::string>{"#1"});
    // The client lets go of its connection before the program is told to end, and the program must
    // then end with code 0.
    Client.reset();
    EXPECT_EQ(program.Terminate(), 0);
}

// Two back-office processes on one PostgreSQL database both print: each ticket comes out once.
TEST_F(KitchenTest, TwoProcessesOnOneDatabasePrintEachTicketOnce)
{
    if (!OnPostgres())
        GTEST_SKIP() << "several processes share a PostgreSQL database; a SQLite file has one";
    const QStringList args = ServingArgs(DbTarget(), AssetsDir, Folder->Path() / "api.key", KeyValue);
    // Both programs get the same database and the same arguments, so both look for tickets to
    // print.
    ProgramRun first(args), second(args);
    ASSERT_TRUE(first.WaitListening());
    ASSERT_TRUE(second.WaitListening());
    constexpr int Orders = 30;
    std::vector<std::thread> tills;
    // One till for each process. Till 0 sends the even orders to the first and till 1 the odd ones
    // to the second, 15 each, so tickets are written from both sides at once.
    for (int till = 0; till < 2; ++till)
        tills.emplace_back([&, till] {
            httplib::Client client("127.0.0.1", till ? second.Port : first.Port);
            for (int n = till; n < Orders; n += 2) {
                const json body = Body("ord-two-" + std::to_string(n), {{Dish{0, "Nasi Goreng", 1}}});
                client.Post("/Transaction/InsertData", httplib::Headers{{KeyName, KeyValue}}, body.dump(),
                            "application/json");
            }
        });
    for (auto& t : tills)
        t.join();
    ASSERT_TRUE(KitchenPrinter.WaitJobs(Orders, std::chrono::seconds(60)));
    std::this_thread::sleep_for(std::chrono::seconds(2)); // a second print would have come by now
    std::vector<std::string> printed = Printed(KitchenPrinter);
    // The order of arrival is a matter of chance between two processes, so both lists are sorted.
    // They are sorted as text, "#10" before "#2", which does no harm as it holds for both.
    std::sort(printed.begin(), printed.end());
    std::vector<std::string> expected;
    for (int n = 1; n <= Orders; ++n)
        expected.push_back("#" + std::to_string(n));
    std::sort(expected.begin(), expected.end());
    // The list must be #1 to #30 with each number once. A ticket printed twice, one left out, or a
    // number given by both processes would all make it differ.
    EXPECT_EQ(printed, expected);
    // No job may be left waiting or claimed once the paper is out.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM print_jobs WHERE state <> 'printed'"), 0);
}
