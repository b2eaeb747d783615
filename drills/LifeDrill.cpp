/*
 * Starts a back-office process of its own and sends it orders over HTTP, checking how each one is
 * answered and what is stored afterwards. The cases are a table: a row names the sends that bring
 * a fresh order to its starting status, the last send with its change, and the expected outcome.
 * For each row the runner replays the earlier sends, applies the change, posts the result and
 * compares the stored state from before and after. All rows share one till and one server, and the
 * base order goes out first because one row reuses its invoice.
 */
#include "LifeDrill.h"

#include "BackofficeProcess.h"
#include "OrderTraffic.h"
#include "Till.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace drill
{

using json = nlohmann::ordered_json;

namespace
{
// Five satay at 25,000: a total of 125,000, tax 12,500, grand 137,500.
const MenuItem Satay{"itm-life-satay", "Sate Ayam", 25000};

// The last send of a row: `body` starts as the next send after `previous` (the status of the row,
// the version of the last reply) and the row changes it.
using Change = std::function<void(json& body, const json& previous)>;

struct Row {
    std::string Case;
    // Each of these sends must be accepted, otherwise the row fails before its last send is made.
    // An empty list means the last send is the order's first.
    std::vector<std::string> Before; // statuses sent first, each with the version sent back
    std::string Status;              // of the last send
    Change Alter;
    int Expect;              // HTTP status of the last send
    // Left empty, the message is not looked at.
    std::string Says;        // a part of its message, when refused
    std::string StoredAfter; // status stored afterwards; empty: no such order
    // Checked by comparing the stored version before and after the last send, so a write that
    // leaves the status as it was is noticed too.
    bool Unchanged = false;  // the stored order must not have moved (no write)
};

// Rows without a change still need a callable here: Alter is called without a check, and an empty
// std::function would throw.
void Keep(json&, const json&) {}

// Overwrites or adds top-level members and recomputes nothing, so a single changed sum contradicts
// the others: grand_amount "1" stands against 125,000 + 12,500.
Change Set(std::map<std::string, std::string> members)
{
    return [members](json& body, const json&) {
        for (const auto& [name, value] : members)
            body[name] = value;
    };
}

// The lines travel as JSON text inside the string member "data", so they are parsed, changed and
// written back as text. Only the first line changes and the sums stay those of five satay.
Change SetLine(const std::string& name, const std::string& value)
{
    return [name, value](json& body, const json&) {
        json lines = json::parse(body.at("data").get<std::string>());
        lines[0][name] = value;
        body["data"] = lines.dump();
    };
}

// A cart of `quantity` satay with its sums, keeping the send's id, invoice, status and version.
Change Quantity(int quantity)
{
    // Rebuilds the whole order so that lines and sums agree again and the status rule alone
    // decides the answer. Six satay make 150,000, with tax 15,000 and grand 165,000.
    return [quantity](json& body, const json&) {
        OrderPlan plan;
        plan.TransactionId = body.at("transaction_id");
        plan.Invoice = body.at("invoice");
        plan.Status = body.at("status");
        plan.Lines = {{Satay, quantity}};
        json rebuilt = OrderTraffic::Order(plan);
        // The rebuilt order comes from the plan, which holds no version, so the one in the body is
        // carried over by hand.
        if (body.contains("version"))
            rebuilt["version"] = body["version"];
        body = rebuilt;
    };
}

// The previous send once more, as a till whose reply was lost sends it again.
void SameAgain(json& body, const json& previous)
{
    // Status and version go back too: the body carries the version sent the last time, not the one
    // that reply returned.
    body = previous;
}

void SameAgainWithoutVersion(json& body, const json& previous)
{
    body = previous;
    body.erase("version");
}

// The version is a number held as text, so "7" becomes "6". A body without one makes at() throw,
// so a row using this needs at least one earlier send.
void StaleVersion(json& body, const json&)
{
    body["version"] = std::to_string(std::stoll(body.at("version").get<std::string>()) - 1);
}

std::vector<Row> Rows(const std::string& takenInvoice)
{
    const Change keep = Keep;
    return {
        {"new -> Pending", {}, "Pending", keep, 200, "", "Pending"},
        {"new -> Paid", {}, "Paid", keep, 200, "", "Paid"},
        {"Pending -> Paid", {"Pending"}, "Paid", keep, 200, "", "Paid"},
        {"Pending -> Unpaid", {"Pending"}, "Unpaid", keep, 200, "", "Unpaid"},
        {"Pending -> Cancelled", {"Pending"}, "Cancelled", keep, 200, "", "Cancelled"},
        {"Pending -> Pending, a dish added", {"Pending"}, "Pending", Quantity(6), 200, "", "Pending"},
        {"Unpaid -> Paid", {"Unpaid"}, "Paid", keep, 200, "", "Paid"},
        {"Unpaid -> Cancelled (bill voided)", {"Unpaid"}, "Cancelled", keep, 200, "", "Cancelled"},
        {"Unpaid -> Pending, a dish added: stays Unpaid",
         {"Unpaid"},
         "Pending",
         Quantity(6),
         200,
         "",
         "Unpaid"},
        {"Paid -> Pending", {"Pending", "Paid"}, "Pending", keep, 409, "paid already", "Paid", true},
        {"Paid -> Unpaid", {"Pending", "Paid"}, "Unpaid", keep, 409, "paid already", "Paid", true},
        {"Paid -> Cancelled", {"Pending", "Paid"}, "Cancelled", keep, 409, "paid already", "Paid", true},
        {"Paid -> Paid with other lines",
         {"Pending", "Paid"},
         "Paid",
         Quantity(6),
         409,
         "paid already",
         "Paid",
         true},
        {"Paid -> Paid, the same payment again (no version)",
         {"Pending", "Paid"},
         "Paid",
         SameAgainWithoutVersion,
         200,
         "",
         "Paid",
         true},
        {"Paid -> Paid, the same payment again (the version the till held)",
         {"Pending", "Paid"},
         "Paid",
         SameAgain,
         200,
         "",
         "Paid",
         true},
        {"Cancelled -> Paid", {"Pending", "Cancelled"}, "Paid", keep, 409, "cancelled", "Cancelled", true},
        {"Cancelled -> Pending",
         {"Pending", "Cancelled"},
         "Pending",
         keep,
         409,
         "cancelled",
         "Cancelled",
         true},
        {"Cancelled -> Cancelled, the same send again",
         {"Pending", "Cancelled"},
         "Cancelled",
         SameAgain,
         200,
         "",
         "Cancelled",
         true},
        {"Pending -> Paid on a stale version (changed on another terminal)",
         {"Pending", "Pending"},
         "Paid",
         StaleVersion,
         409,
         "another terminal",
         "Pending",
         true},
        {"Pending -> Paid with sums that do not add up",
         {"Pending"},
         "Paid",
         Set({{"total_amount", "1"}, {"tax_amount", "0"}, {"grand_amount", "1"}}),
         400,
         "sum of the lines",
         "Pending",
         true},
        {"sum: total 1 for 5 x 25,000",
         {},
         "Pending",
         Set({{"total_amount", "1"}, {"tax_amount", "0.1"}, {"grand_amount", "1.1"}}),
         400,
         "sum of the lines",
         ""},
        {"sum: grand amount not total + tax - discount",
         {},
         "Pending",
         Set({{"grand_amount", "1"}}),
         400,
         "grand_amount",
         ""},
        {"sum: negative total",
         {},
         "Pending",
         Set({{"total_amount", "-1000000"}, {"grand_amount", "-1000000"}}),
         400,
         "from 0",
         ""},
        {"sum: total 1e308", {}, "Pending", Set({{"grand_amount", "1e308"}}), 400, "from 0", ""},
        {"sum: 1e309 (not a finite number)",
         {},
         "Pending",
         Set({{"total_amount", "1e309"}}),
         400,
         "number",
         ""},
        {"sum: NaN", {}, "Pending", Set({{"tax_amount", "nan"}}), 400, "number", ""},
        {"sum: negative line price", {}, "Pending", SetLine("price", "-25000"), 400, "price", ""},
        {"sum: quantity 0", {}, "Pending", SetLine("quantity", "0"), 400, "quantity", ""},
        {"sum: discount above the bill",
         {},
         "Pending",
         Set({{"discount_amount", "150000"}, {"grand_amount", "0"}}),
         400,
         "discount",
         ""},
        {"sum: within a cent",
         {},
         "Pending",
         Set({{"tax_amount", "12500.004"}, {"grand_amount", "137500.004"}}),
         200,
         "",
         "Pending"},
        {"sum: a free dish, total 0",
         {},
         "Pending",
         [](json& body, const json& previous) {
             // Both changes work on the same body. Five times 0 is 0, so the line price and the
             // three sums must drop together; either alone would leave them disagreeing.
             SetLine("price", "0")(body, previous);
             Set({{"total_amount", "0"}, {"tax_amount", "0"}, {"grand_amount", "0"}})(body, previous);
         },
         200,
         "",
         "Pending"},
        {"new order with another order's invoice",
         {},
         "Pending",
         Set({{"invoice", takenInvoice}}),
         409,
         "Another order already has invoice",
         ""},
        {"no resto_id",
         {},
         "Pending",
         [](json& body, const json&) { body.erase("resto_id"); },
         400,
         "resto_id",
         ""},
        {"unknown resto_id", {}, "Pending", Set({{"resto_id", "XXX9999"}}), 400, "Unknown resto_id", ""},
    };
}

// Used for an order's first send, when there is no reply yet to continue from. The order is taken
// by value, so the caller's copy keeps its status.
json WithStatus(json order, const std::string& status)
{
    order["status"] = status;
    order["payment_method"] = status == "Paid" ? "Cash" : "";
    return order;
}

// Status and version of the stored order; an empty status when there is none.
std::pair<std::string, std::string> StoredState(Till& till, const ServerAddress& server,
                                                const std::string& id)
{
    const Reply r =
        till.Post("Transaction/GetTransactionDetail", {{"resto_id", server.RestoId}, {"transaction_id", id}});
    // Two empty strings match a row whose StoredAfter is empty.
    if (!r.Ok())
        return {};
    const json header = r.Row().at("transaction");
    // The version is kept as JSON text because it is only compared for equality and printed.
    return {header.value("status", ""), header.at("version").dump()};
}
} // namespace

bool LifeDrill::Run(const DrillOptions& options)
{
    std::printf("== life: an order's life and sums, row by row against the running back-office over HTTP\n");
    // Declared before the server, so it is destroyed after it.
    DrillFolder folder(options.Keep);
    BackofficeProcess server(options.Backoffice, folder.Path());
    server.Start();
    const ServerAddress address = server.Address();
    const std::string tag = std::to_string(::getpid());
    // Held by pointer so that it can be closed before the server is stopped, ahead of the end of
    // the scope.
    auto till = std::make_unique<Till>(address);

    OrderPlan base;
    base.TransactionId = "life-" + tag + "-base";
    base.Invoice = "LIFE." + tag + ".BASE";
    base.Lines = {{Satay, 5}};
    const bool baseStored = till->Post("Transaction/InsertData", OrderTraffic::Order(base)).Ok();

    int passed = 0, failed = 0;
    int k = 0;
    auto report = [&](bool pass, const std::string& text) {
        (pass ? passed : failed)++;
        std::printf("   %s  %s\n", pass ? "PASS" : "FAIL", text.c_str());
    };
    for (const Row& row : Rows(base.Invoice)) {
        OrderPlan plan;
        // The counter is raised here and only read for the invoice below, so both carry the same
        // number. With process id 4321 the first row sends life-4321-1 and LIFE.4321.1.
        plan.TransactionId = "life-" + tag + "-" + std::to_string(++k);
        plan.Invoice = "LIFE." + tag + "." + std::to_string(k);
        plan.Lines = {{Satay, 5}};
        json previous = OrderTraffic::Order(plan);
        Reply last;
        bool setUp = true;
        for (std::size_t i = 0; i < row.Before.size() && setUp; ++i) {
            // The first send has no reply behind it; later ones are built from the previous send
            // and its reply. For "Paid -> Pending", Pending goes out plain, Paid follows from the
            // first reply, and the row's own Pending follows from the second.
            previous =
                i == 0 ? WithStatus(previous, row.Before[i]) : Till::Next(previous, row.Before[i], last);
            last = till->Post("Transaction/InsertData", previous);
            setUp = last.Ok();
        }
        if (!setUp) {
            // back() is valid here because setUp turns false only after a send from Before.
            report(false, row.Case + ": the order could not be brought to " + row.Before.back() + " (" +
                              std::to_string(last.HttpStatus) + " " + last.Messages() + ")");
            continue;
        }
        json body =
            row.Before.empty() ? WithStatus(previous, row.Status) : Till::Next(previous, row.Status, last);
        // Applied after status and version are set, so a row can override either.
        row.Alter(body, previous);
        // Read after the earlier sends, so that a version difference comes from the last send and
        // not from the preparation.
        const auto before = StoredState(*till, address, plan.TransactionId);
        const Reply reply = till->Post("Transaction/InsertData", body);
        const auto after = StoredState(*till, address, plan.TransactionId);

        std::string text =
            row.Case + ": expect " + std::to_string(row.Expect) + ", got " + std::to_string(reply.HttpStatus);
        // The checks below can each clear this flag and add to the text, so a row counts once
        // however many expectations it misses.
        bool pass = reply.HttpStatus == row.Expect;
        if (reply.HttpStatus != 200)
            text += " \"" + reply.Messages() + "\"";
        if (!row.Says.empty() && reply.Messages().find(row.Says) == std::string::npos) {
            pass = false;
            text += " (expect a message naming \"" + row.Says + "\")";
        }
        text += "; stored " + (after.first.empty() ? std::string("nothing") : after.first);
        if (after.first != row.StoredAfter) {
            pass = false;
            text += " (expect " + (row.StoredAfter.empty() ? std::string("nothing") : row.StoredAfter) + ")";
        }
        if (row.Unchanged && after.second != before.second) {
            pass = false;
            text += ", version " + before.second + " -> " + after.second + " (expect no write)";
        }
        report(pass, text);
    }

    // The key and the restaurant guard every send.
    {
        // The base order again, unchanged, so that the key is what sets these two sends apart from
        // the accepted one.
        const json order = OrderTraffic::Order(base);
        const Reply none = till->Post("Transaction/InsertData", order, false);
        report(none.HttpStatus == 401, "no API key: expect 401, got " + std::to_string(none.HttpStatus));
        // One character more than the real key, so it differs whatever that key is.
        const Reply wrong = till->Post("Transaction/InsertData", order, true, address.Key + "0");
        report(wrong.HttpStatus == 401,
               "wrong API key: expect 401, got " + std::to_string(wrong.HttpStatus) + " " + wrong.Messages());
    }
    report(baseStored, "the order whose invoice the rows reuse was stored");
    till.reset(); // its open connection would hold up the stop

    const int exitCode = server.Stop();
    // The row figure includes the two key checks and the base order check, three more than the
    // table holds.
    std::printf("   rows %d, passed %d, failed %d; the back-office stopped with exit code %d\n",
                passed + failed, passed, failed, exitCode);
    // A nonzero exit code fails the drill even when every row passed.
    const bool pass = failed == 0 && exitCode == 0;
    std::printf("   %s\n", pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

} // namespace drill
