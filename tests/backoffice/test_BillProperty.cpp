// Random bills, splits, merges and payments sent to the real karvel-backoffice program, with
// answers lost, requests sent twice, stale terminals, and the program killed with SIGKILL in the
// middle of a request and started again. After every step, read from the database itself: every
// split bill adds up to what was ordered, in money and in dishes; an order's paid and remaining
// amounts are its payments'; no payment is stored that was not sent, none twice, none acknowledged
// and lost; a table stays taken while a bill on it is open; and the till can go on.
//
// KARVEL_PROPERTY_SEED=N repeats a run; KARVEL_PROPERTY_STEPS=N makes it longer.

#include "BackofficeTestFixture.h"
#include "BillRules.h"
#include "BillSupport.h"
#include "ProgramRun.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <thread>

using namespace backoffice;
using namespace backoffice::test;

namespace
{
constexpr int Decimals = 2; // the demo restaurant's

struct Snapshot {
    struct Order {
        std::string Group, Status, TableId, Invoice, MergedInto;
        double Total = 0, Tax = 0, Discount = 0, Grand = 0, Paid = 0, Remaining = 0;
        long long Version = 0;
        std::map<long long, std::vector<long long>> Entries;  // index_order -> quantities of its lines
        std::map<std::string, long long> Quantities;          // item id -> quantity
        std::vector<std::pair<std::string, double>> Payments; // id, amount
        bool Open() const { return Status == "Pending" || Status == "Unpaid"; }
    };
    std::map<std::string, Order> Orders;
    std::map<std::string, std::pair<std::string, std::string>> Tables; // id -> status, invoice

    // What a refused request must leave as it was.
    bool operator==(const Snapshot& o) const
    {
        if (Orders.size() != o.Orders.size() || Tables != o.Tables)
            return false;
        for (const auto& [id, a] : Orders) {
            const auto it = o.Orders.find(id);
            if (it == o.Orders.end())
                return false;
            const Order& b = it->second;
            if (a.Version != b.Version || a.Status != b.Status || a.Grand != b.Grand || a.Paid != b.Paid ||
                a.Quantities != b.Quantities || a.Payments.size() != b.Payments.size())
                return false;
        }
        return true;
    }
};

// What the guests ordered, per bill as first sent: what its parts must always add up to.
struct GroupPromise {
    double Total = 0, Tax = 0, Discount = 0, Grand = 0;
    std::map<std::string, long long> Quantities;
    std::string TableId;
};

const std::vector<BillEntry> Menu = {
    {"itm-p1", "Nasi Goreng", 35000, 1}, {"itm-p2", "Es Teh", 8000, 1},  {"itm-p3", "Sate", 9999.99, 1},
    {"itm-p4", "Kopi Susu", 12500, 1},   {"itm-p5", "Soto", 27500.5, 1},
};
const std::vector<BillModifier> Toppings = {{"itm-m1", "Egg", 5000}, {"itm-m2", "Cheese", 3333.33}};

class BillPropertyTest : public BackofficeTest
{
protected:
    void SetUp() override
    {
        BackofficeTest::SetUp();
        for (const json& t : Ok("Table/GetData", {{"resto_id", Resto}}))
            if (t.at("status") == "Available")
                FreeTables.push_back(t.at("table_id"));
        StopService();
        KeyFile = Folder->Path() / "api.key";
        std::ofstream(KeyFile) << KeyValue << "\n";
        Start();
    }
    void TearDown() override
    {
        Reader.reset();
        Program.reset();
        BackofficeTest::TearDown();
    }

    void Start()
    {
        QStringList args{"--host",     "127.0.0.1",
                         "--port",     "0",
                         "--db",       QString::fromStdString(DbTarget()),
                         "--assets",   QString::fromStdString(AssetsDir.string()),
                         "--key-file", QString::fromStdString(KeyFile.string())};
        // One till needs few connections, and each takes a while to open at every restart.
        if (OnPostgres())
            args << "--db-connections"
                 << "2";
        Program = std::make_unique<ProgramRun>(args);
        ASSERT_TRUE(Program->WaitListening()) << Program->Lines.join("\n").toStdString();
        ProgramPort = Program->Port;
    }

    // One post; nothing when no answer came back.
    std::optional<Reply> Post(int port, const std::string& endpoint, const json& body)
    {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(5);
        client.set_read_timeout(15);
        auto res = client.Post(("/" + endpoint).c_str(), httplib::Headers{{KeyName, KeyValue}}, body.dump(),
                               "application/json");
        if (!res)
            return std::nullopt;
        Reply reply;
        reply.HttpStatus = res->status;
        reply.Envelope = json::parse(res->body, nullptr, false);
        return reply;
    }

    // Sends as a till on a shaky network does: sometimes the answer is lost and the very request
    // goes again; sometimes the program is killed while it works on it, started again, and the till
    // sends the request once more. Returns the answer the till finally got.
    Reply Send(const std::string& endpoint, const json& body)
    {
        const int fault = std::uniform_int_distribution<int>(0, 99)(Rng);
        if (fault < 3) {
            ++Kills;
            std::optional<Reply> during;
            const int port = ProgramPort;
            std::thread request([&] { during = Post(port, endpoint, body); });
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(Rng)));
            Program->FProcess.kill();
            Program->FProcess.waitForFinished(10000);
            request.join();
            Start();
            CheckInvariants("after SIGKILL during " + endpoint);
        } else if (fault < 13) {
            ++LostAnswers;
            Post(ProgramPort, endpoint, body); // the answer never reaches the till
        }
        for (int attempt = 0; attempt < 3; ++attempt)
            if (auto reply = Post(ProgramPort, endpoint, body))
                return *reply;
        ADD_FAILURE() << endpoint << " got no answer";
        return {};
    }

    Snapshot Read()
    {
        Snapshot s;
        // One connection for the whole run: a new one per look costs more than the look.
        if (!Reader)
            Reader = std::make_unique<Database>(DbTarget());
        Database& db = *Reader;
        auto orders = db.Prepare(
            "SELECT transaction_id, split_group, status, table_id, invoice, merged_into, total_amount, "
            "tax_amount, "
            "discount_amount, grand_amount, paid_amount, remaining_amount, version FROM transactions "
            "WHERE transaction_id LIKE 'prop-%'");
        while (orders.Step()) {
            Snapshot::Order& o = s.Orders[orders.Text(0)];
            o.Group = orders.Text(1).empty() ? orders.Text(0) : orders.Text(1);
            o.Status = orders.Text(2);
            o.TableId = orders.Text(3);
            o.Invoice = orders.Text(4);
            o.MergedInto = orders.Text(5);
            o.Total = orders.Real(6);
            o.Tax = orders.Real(7);
            o.Discount = orders.Real(8);
            o.Grand = orders.Real(9);
            o.Paid = orders.Real(10);
            o.Remaining = orders.Real(11);
            o.Version = orders.Integer(12);
        }
        auto lines =
            db.Prepare("SELECT transaction_id, item_id, quantity, index_order FROM transaction_lines "
                       "WHERE transaction_id LIKE 'prop-%' ORDER BY transaction_id, line_no");
        while (lines.Step()) {
            Snapshot::Order& o = s.Orders[lines.Text(0)];
            o.Quantities[lines.Text(1)] += lines.Integer(2);
            o.Entries[lines.Integer(3)].push_back(lines.Integer(2));
        }
        auto payments = db.Prepare("SELECT payment_id, transaction_id, amount FROM payments "
                                   "WHERE transaction_id LIKE 'prop-%' ORDER BY rowid");
        while (payments.Step())
            s.Orders[payments.Text(1)].Payments.push_back({payments.Text(0), payments.Real(2)});
        auto tables = db.Prepare("SELECT table_id, status, invoice FROM dining_tables");
        while (tables.Step())
            s.Tables[tables.Text(0)] = {tables.Text(1), tables.Text(2)};
        return s;
    }

    void CheckInvariants(const std::string& when)
    {
        SCOPED_TRACE(when);
        const Snapshot s = Read();
        std::map<std::string, GroupPromise> sums;
        std::set<std::string> stored;
        for (const auto& [id, o] : s.Orders) {
            SCOPED_TRACE(id);
            GroupPromise& g = sums[o.Group];
            g.Total += o.Total;
            g.Tax += o.Tax;
            g.Discount += o.Discount;
            g.Grand += o.Grand;
            for (const auto& [item, q] : o.Quantities)
                g.Quantities[item] += q;
            // An entry divided by a split keeps one quantity on every one of its lines.
            for (const auto& [entry, quantities] : o.Entries)
                EXPECT_EQ(std::set<long long>(quantities.begin(), quantities.end()).size(), 1u)
                    << "entry " << entry;
            // Paid and remaining are the payments', to the unit.
            double paid = 0;
            int bySend = 0;
            for (const auto& [paymentId, amount] : o.Payments) {
                paid += amount;
                EXPECT_TRUE(stored.insert(paymentId).second) << paymentId;
                if (SentPayments.count(paymentId))
                    EXPECT_EQ(amount, SentPayments.at(paymentId)) << paymentId;
                else
                    ++bySend; // what a Paid send of the order took
            }
            EXPECT_LE(bySend, PaidBySend.count(id) ? 1 : 0) << "payments nobody sent";
            EXPECT_EQ(o.Paid, BillRules::Round(paid, Decimals));
            EXPECT_FALSE(BillRules::Overpaid(o.Grand, o.Paid, Decimals)) << o.Paid << " paid on " << o.Grand;
            EXPECT_EQ(o.Remaining,
                      o.Status == "Cancelled" ? 0.0 : BillRules::Remaining(o.Grand, o.Paid, Decimals));
            if (!o.Payments.empty() && o.Status != "Cancelled")
                EXPECT_EQ(o.Status == "Paid", o.Remaining == 0)
                    << o.Status << ", " << o.Remaining << " to pay";
            if (!o.MergedInto.empty()) {
                EXPECT_EQ(o.Status, "Cancelled");
                EXPECT_TRUE(o.Quantities.empty());
                EXPECT_EQ(o.Grand, 0.0);
                EXPECT_TRUE(o.Payments.empty());
            }
        }
        for (const std::string& id : AcknowledgedPayments)
            EXPECT_TRUE(stored.count(id)) << "an acknowledged payment was lost: " << id;
        for (const auto& [group, promise] : Promises) {
            SCOPED_TRACE("bill " + group);
            const GroupPromise& got = sums[group];
            const auto near = [](double a, double b) {
                return std::fabs(a - b) <= 1e-6 + 1e-12 * std::fabs(b);
            };
            EXPECT_PRED2(near, got.Total, promise.Total);
            EXPECT_PRED2(near, got.Tax, promise.Tax);
            EXPECT_PRED2(near, got.Discount, promise.Discount);
            EXPECT_PRED2(near, got.Grand, promise.Grand);
            EXPECT_EQ(got.Quantities, promise.Quantities);
            // While a bill on the table is open, the table is taken, by a bill of it (a paid one
            // keeps it until the kitchen is done and hands it on then).
            if (promise.TableId.empty())
                continue;
            bool open = false;
            std::set<std::string> invoices;
            for (const auto& [id, o] : s.Orders)
                if (o.Group == group && o.TableId == promise.TableId && o.Status != "Cancelled") {
                    open = open || o.Open();
                    invoices.insert(o.Invoice);
                }
            const auto& table = s.Tables.at(promise.TableId);
            if (open) {
                EXPECT_EQ(table.first, "Occupied");
                EXPECT_TRUE(invoices.count(table.second)) << "the table names " << table.second;
            }
        }
    }

    // --- the till ---

    std::string NextId(const char* prefix) { return prefix + std::to_string(++Counter); }
    template <class T> const T& Pick(const std::vector<T>& from)
    {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(Rng)];
    }
    bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(Rng) < percent; }

    // The versions the till learns from every answer.
    void Learn(const Reply& r)
    {
        if (r.Status() != 200)
            return;
        for (const json& row : r.Data())
            if (row.contains("transaction_id") && row.contains("version"))
                Versions[row.at("transaction_id")] = row.at("version").dump();
    }
    // A refused request changes nothing; one refused as stale makes the till read the order again.
    void Refused(const Reply& r, const Snapshot& before, const std::vector<std::string>& orders)
    {
        EXPECT_TRUE(Read() == before) << "a refused request changed something: " << r.Messages();
        if (r.Messages().find("another terminal") != std::string::npos) {
            const Snapshot now = Read();
            for (const std::string& id : orders)
                if (now.Orders.count(id))
                    Versions[id] = std::to_string(now.Orders.at(id).Version);
        }
    }

    void NewBill()
    {
        TestBill bill;
        bill.TransactionId = NextId("prop-");
        bill.Invoice = "INV." + bill.TransactionId;
        const Snapshot s = Read();
        std::vector<std::string> free;
        for (const std::string& t : FreeTables)
            if (s.Tables.at(t).first == "Available")
                free.push_back(t);
        if (!free.empty() && Chance(70))
            bill.TableId = Pick(free);
        const int entries = std::uniform_int_distribution<int>(1, 6)(Rng);
        for (int n = 0; n < entries; ++n) {
            BillEntry e = Pick(Menu);
            e.Quantity = std::uniform_int_distribution<int>(1, 5)(Rng);
            if (Chance(40))
                e.Modifiers.push_back(Pick(Toppings));
            if (Chance(20))
                e.Note = "no chili";
            bill.Entries.push_back(e);
        }
        bill.TaxRate = Chance(50) ? 0.1 : 0.11;
        if (Chance(30))
            bill.Discount = BillRules::Round(bill.Total() * 0.05, Decimals);
        const json body = bill.Body(Resto);
        const Reply r = Send("Transaction/InsertData", body);
        ASSERT_EQ(r.Status(), 200) << r.Messages();
        Learn(r);
        Promises[bill.TransactionId] = {bill.Total(),
                                        bill.Tax(),
                                        bill.Discount,
                                        bill.Grand(),
                                        QuantitiesOf(json::parse(body.at("data").get<std::string>())),
                                        bill.TableId};
    }

    std::vector<std::string> OpenOrders(const Snapshot& s)
    {
        std::vector<std::string> open;
        for (const auto& [id, o] : s.Orders)
            if (o.Open())
                open.push_back(id);
        return open;
    }

    void SplitBill(const Snapshot& s)
    {
        std::vector<std::string> candidates;
        for (const std::string& id : OpenOrders(s)) {
            long long units = 0;
            for (const auto& [entry, quantities] : s.Orders.at(id).Entries)
                units += quantities.front();
            if (units >= 2 && s.Orders.at(id).Payments.empty())
                candidates.push_back(id);
        }
        if (candidates.empty())
            return NewBill();
        const std::string from = Pick(candidates);
        // Some entries move, whole or in part; something always stays.
        json moves = json::array();
        const std::vector<std::pair<long long, std::vector<long long>>> entries(
            s.Orders.at(from).Entries.begin(), s.Orders.at(from).Entries.end());
        bool keepsSome = false;
        for (std::size_t n = 0; n < entries.size(); ++n) {
            const long long has = entries[n].second.front();
            if (!Chance(50) || (!keepsSome && n + 1 == entries.size())) {
                keepsSome = true;
                continue;
            }
            const long long moved = std::uniform_int_distribution<long long>(1, has)(Rng);
            keepsSome = keepsSome || moved < has;
            moves.push_back(
                {{"index_order", std::to_string(entries[n].first)}, {"quantity", std::to_string(moved)}});
        }
        if (moves.empty())
            return;
        const std::string to = NextId("prop-");
        const json body = {{"resto_id", Resto},      {"transaction_id", from}, {"new_transaction_id", to},
                           {"invoice", "INV." + to}, {"moves", moves.dump()},  {"version", Versions[from]}};
        const Reply r = Send("Transaction/SplitOrder", body);
        if (r.Status() != 200)
            return Refused(r, s, {from});
        Learn(r);
        LastVersioned = {"Transaction/SplitOrder", body};
    }

    void MergeBack(const Snapshot& s)
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const std::string& part : OpenOrders(s))
            for (const std::string& into : OpenOrders(s))
                if (part != into && s.Orders.at(part).Group == s.Orders.at(into).Group &&
                    s.Orders.at(part).Payments.empty() && s.Orders.at(part).Group != part)
                    pairs.push_back({part, into});
        if (pairs.empty())
            return SplitBill(s);
        const auto& [part, into] = Pick(pairs);
        const json body = {{"resto_id", Resto},
                           {"transaction_id", part},
                           {"version", Versions[part]},
                           {"into_transaction_id", into},
                           {"into_version", Versions[into]}};
        const Reply r = Send("Transaction/MergeOrder", body);
        if (r.Status() != 200)
            return Refused(r, s, {part, into});
        Learn(r);
        LastVersioned = {"Transaction/MergeOrder", body};
    }

    void Pay(const Snapshot& s, bool stale)
    {
        const std::vector<std::string> open = OpenOrders(s);
        if (open.empty())
            return NewBill();
        const std::string id = Pick(open);
        const double remaining = s.Orders.at(id).Remaining;
        if (remaining <= 0)
            return;
        double amount = remaining;
        if (Chance(50))
            amount = std::max(
                0.01, BillRules::Round(remaining * std::uniform_real_distribution<double>(0.05, 0.95)(Rng),
                                       Decimals));
        const std::string method = Pick(std::vector<std::string>{"Cash", "QRIS", "MasterCard"});
        const std::string paymentId = NextId("pay-prop-");
        json body = {{"resto_id", Resto},        {"transaction_id", id},         {"payment_id", paymentId},
                     {"payment_method", method}, {"amount", AmountText(amount)}, {"till_id", "till-prop"},
                     {"version", Versions[id]}};
        if (method == "Cash")
            body["tendered_amount"] = AmountText(std::ceil(amount / 50000) * 50000);
        else if (Chance(20))
            body["tip_amount"] = "2000";
        if (stale) {
            const long long version = Versions[id].empty() ? 0 : std::stoll(Versions[id]);
            if (version < 2)
                return;
            body["version"] = std::to_string(version - 1);
        }
        SentPayments[paymentId] = amount;
        const Reply r = Send("Payment/InsertData", body);
        if (stale)
            EXPECT_EQ(r.Status(), 409) << r.Messages();
        if (r.Status() != 200)
            return Refused(r, s, {id});
        AcknowledgedPayments.insert(paymentId);
        Learn(r);
        LastVersioned = {"Payment/InsertData", body};
    }

    // The whole order sent as Paid with one method, as the tills have always paid.
    void PaidSend(const Snapshot& s)
    {
        const std::vector<std::string> open = OpenOrders(s);
        if (open.empty())
            return NewBill();
        const std::string id = Pick(open);
        const auto detail = Post(ProgramPort, "Transaction/GetTransactionDetail",
                                 {{"resto_id", Resto}, {"transaction_id", id}});
        ASSERT_TRUE(detail && detail->Status() == 200);
        json body = detail->Data()[0].at("transaction");
        for (auto it = body.begin(); it != body.end(); ++it)
            if (!it->is_string())
                *it = it->dump();
        body["data"] = detail->Data()[0].at("transaction_detail").dump();
        body["status"] = "Paid";
        body["payment_method"] = "Cash";
        body["version"] = Versions[id];
        PaidBySend.insert(id);
        const Reply r = Send("Transaction/InsertData", body);
        if (r.Status() != 200)
            return Refused(r, s, {id});
        Learn(r);
        LastVersioned = {"Transaction/InsertData", body};
    }

    // The kitchen is done with a paid bill at a table and the cashier frees the table.
    void Complete(const Snapshot& s)
    {
        std::vector<std::string> done;
        for (const auto& [id, o] : s.Orders)
            if (o.Status == "Paid" && !o.TableId.empty())
                done.push_back(id);
        if (done.empty())
            return;
        const Reply r = Send("Transaction/UpdateOrderProgress", {{"resto_id", Resto},
                                                                 {"transaction_id", Pick(done)},
                                                                 {"order_progress", "Complete"},
                                                                 {"update_table", "1"}});
        EXPECT_EQ(r.Status(), 200) << r.Messages();
    }

    // The last change sent once more, long after its answer came: answered as stored, nothing new.
    void RepeatLast()
    {
        if (LastVersioned.first.empty())
            return;
        const Snapshot before = Read();
        const Reply r = Send(LastVersioned.first, LastVersioned.second);
        EXPECT_EQ(r.Status(), 200) << LastVersioned.first << ": " << r.Messages();
        EXPECT_TRUE(Read() == before) << "a repeated " << LastVersioned.first << " changed something";
    }

    void Step()
    {
        const Snapshot s = Read();
        const int kind = std::uniform_int_distribution<int>(0, 99)(Rng);
        if (kind < 12 || s.Orders.empty())
            NewBill();
        else if (kind < 37)
            SplitBill(s);
        else if (kind < 47)
            MergeBack(s);
        else if (kind < 77)
            Pay(s, false);
        else if (kind < 82)
            Pay(s, true);
        else if (kind < 87)
            PaidSend(s);
        else if (kind < 92)
            Complete(s);
        else
            RepeatLast();
    }

    std::mt19937 Rng;
    std::unique_ptr<ProgramRun> Program;
    std::unique_ptr<Database> Reader;
    int ProgramPort = 0;
    std::filesystem::path KeyFile;
    std::vector<std::string> FreeTables;
    std::map<std::string, std::string> Versions;
    std::map<std::string, GroupPromise> Promises;
    std::map<std::string, double> SentPayments;
    std::set<std::string> AcknowledgedPayments;
    std::set<std::string> PaidBySend; // orders sent as Paid with one method
    std::pair<std::string, json> LastVersioned;
    int Counter = 0, Kills = 0, LostAnswers = 0;
};
} // namespace

TEST_F(BillPropertyTest, RandomBillsSplitAndPaidThroughLostAnswersAndKillsStayWhole)
{
    const char* seedText = std::getenv("KARVEL_PROPERTY_SEED");
    const char* stepsText = std::getenv("KARVEL_PROPERTY_STEPS");
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 20250605u;
    const int steps = stepsText ? std::atoi(stepsText) : 300;
    Rng.seed(seed);
    SCOPED_TRACE("KARVEL_PROPERTY_SEED=" + std::to_string(seed));
    for (int n = 0; n < steps && !HasFatalFailure(); ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        Step();
        CheckInvariants("after the step");
        if (HasFailure())
            break;
    }
    // The run went through what it is about.
    const Snapshot end = Read();
    int split = 0, paid = 0, partly = 0;
    for (const auto& [id, o] : end.Orders) {
        split += o.Group != id;
        paid += o.Status == "Paid";
        partly += o.Open() && o.Paid > 0;
    }
    RecordProperty("kills", Kills);
    RecordProperty("lost_answers", LostAnswers);
    std::printf(
        "%d steps, seed %u: %zu orders (%d split off, %d paid, %d partly paid), %d kills, %d lost answers\n",
        steps, seed, end.Orders.size(), split, paid, partly, Kills, LostAnswers);
    EXPECT_GT(split, 0);
    EXPECT_GT(paid, 0);
    EXPECT_GT(Kills, 0);
}
