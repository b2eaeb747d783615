// The rules an order keeps, straight on the unit and through Transaction/InsertData: its life
// (never backwards, nothing after paid or cancelled, a retry answered as stored), its sums, the
// version a send was built on, the invoice lookup, and the table that follows the order.

#include "ApiError.h"
#include "BackofficeTestFixture.h"
#include "OrderRules.h"

#include <cstdio>

using namespace backoffice;
using namespace backoffice::test;

namespace
{
class OrderRulesTest : public BackofficeTest
{
protected:
    json Stored(const std::string& id)
    {
        return Ok("Transaction/GetTransactionDetail", {{"transaction_id", id}, {"resto_id", Resto}})[0].at(
            "transaction");
    }
    int Refused(const json& body, const std::string& containing)
    {
        const Reply r = Post("Transaction/InsertData", body);
        EXPECT_NE(r.Messages().find(containing), std::string::npos) << r.Messages();
        return r.Status();
    }
};
} // namespace

TEST(OrderRules, StatusesGoForwardOnly)
{
    struct Case {
        std::optional<std::string> From;
        std::string To;
        bool Same;
        int Expect; // 0 write, 1 unchanged, 409 refused
        std::string Stored;
    };
    for (const Case& c : std::initializer_list<Case>{
             {std::nullopt, "Paid", false, 0, "Paid"},
             {"Pending", "Pending", false, 0, "Pending"},
             {"Pending", "Unpaid", false, 0, "Unpaid"},
             {"Pending", "Cancelled", false, 0, "Cancelled"},
             {"Unpaid", "Paid", false, 0, "Paid"},
             {"Unpaid", "Cancelled", false, 0, "Cancelled"},
             {"Unpaid", "Pending", false, 0, "Unpaid"}, // dishes added to a reopened bill
             {"Paid", "Paid", true, 1, "Paid"},         // a retry
             {"Paid", "Paid", false, 409, ""},
             {"Paid", "Pending", true, 409, ""},
             {"Paid", "Cancelled", true, 409, ""},
             {"Cancelled", "Cancelled", true, 1, "Cancelled"},
             {"Cancelled", "Paid", false, 409, ""},
         }) {
        SCOPED_TRACE(c.From.value_or("(new)") + " -> " + c.To);
        try {
            const OrderRules::Decision d = OrderRules::CheckStatus(c.From, c.To, c.Same);
            EXPECT_EQ(d.Write ? 0 : 1, c.Expect);
            EXPECT_EQ(d.Status, c.Stored);
        } catch (const ApiError& e) {
            EXPECT_EQ(e.Status(), c.Expect);
        }
    }
}

TEST(OrderRules, AVersionBehindTheStoredOneIsRefusedUnlessItIsTheRetriedSend)
{
    struct Case {
        std::optional<std::int64_t> Sent;
        std::int64_t Stored;
        bool Retry;
        bool Refused;
    };
    for (const Case& c : std::initializer_list<Case>{
             {std::nullopt, 4, false, false}, // an older client sends none
             {4, 4, false, false},
             {5, 4, false, false},
             {3, 4, false, true},
             {3, 4, true, false}, // the send that made version 4, again
             {2, 4, true, true},
         }) {
        SCOPED_TRACE(std::to_string(c.Sent.value_or(-1)) + " on " + std::to_string(c.Stored) +
                     (c.Retry ? " (retry)" : ""));
        bool refused = false;
        try {
            OrderRules::CheckVersion(c.Sent, c.Stored, c.Retry);
        } catch (const ApiError& e) {
            refused = e.Status() == 409;
        }
        EXPECT_EQ(refused, c.Refused);
    }
}

TEST(OrderRules, SumsMustAddUp)
{
    const std::vector<PricedLine> lines{{25000, 5}, {3000, 5}};
    const auto refused = [&](OrderAmounts a, std::vector<PricedLine> l = {}) {
        try {
            OrderRules::CheckAmounts(a, l.empty() ? lines : l);
        } catch (const ApiError& e) {
            return e.Status() == 400;
        }
        return false;
    };
    EXPECT_FALSE(refused({140000, 0, 14000, 154000}));
    EXPECT_FALSE(refused({140000, 4000, 14000, 150000}));
    EXPECT_FALSE(refused({140000, 0, 14000.004, 154000.004})) << "within a cent";
    EXPECT_TRUE(refused({1, 0, 0, 1})) << "a total of 1 for 5 x 25,000";
    EXPECT_TRUE(refused({140000, 0, 14000, 1})) << "grand not total + tax - discount";
    EXPECT_TRUE(refused({-1000000, 0, 0, -1000000}));
    EXPECT_TRUE(refused({1e308, 0, 0, 1e308}, {{1e308, 1}}));
    EXPECT_TRUE(refused({0, 0, 0, 0}, {{-25000, 1}, {25000, 1}})) << "a negative line price";
    EXPECT_TRUE(refused({140000, 200000, 14000, -46000})) << "a discount above the bill";
    EXPECT_FALSE(refused({0, 0, 0, 0}, {{0, 1}})) << "a free dish";
}

TEST_F(OrderRulesTest, APaidOrderNeverGoesBackAndARetryIsAnsweredAsStored)
{
    const std::string id = "ord-life-1";
    Ok("Transaction/InsertData", Order(id, "Pending", 2, "INV.LIFE.1"));
    const json paid = Order(id, "Paid", 2, "INV.LIFE.1");
    Ok("Transaction/InsertData", paid);
    const std::int64_t version = Stored(id).at("version").get<std::int64_t>();

    EXPECT_EQ(Refused(Order(id, "Pending", 2, "INV.LIFE.1"), "paid already"), 409);
    EXPECT_EQ(Refused(Order(id, "Cancelled", 2, "INV.LIFE.1"), "paid already"), 409);
    EXPECT_EQ(Refused(Order(id, "Paid", 3, "INV.LIFE.1"), "paid already"), 409);
    // The same payment sent again (its reply was lost): answered, nothing written twice.
    const json again = Ok("Transaction/InsertData", paid)[0];
    EXPECT_EQ(again.at("status"), "Paid");
    EXPECT_EQ(Stored(id).at("version"), version);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions WHERE invoice = 'INV.LIFE.1'"), 1);
}

// A till whose reply to a payment (or a cancel) was lost sends it again as it was: with the version
// it was built on, which the stored order has since passed. It is answered as stored; a send
// built on anything older, or asking for something else, is still refused.
TEST_F(OrderRulesTest, ASendRepeatedWithTheVersionItWasBuiltOnIsAnsweredAsStored)
{
    for (const std::string status : {"Paid", "Cancelled"}) {
        SCOPED_TRACE(status);
        const std::string id = "ord-again-" + status, invoice = "INV.AGAIN." + status;
        const json first = Ok("Transaction/InsertData", Order(id, "Pending", 2, invoice))[0];
        json pending = Order(id, "Pending", 2, invoice);
        pending["version"] = first.at("version").dump();
        const json second = Ok("Transaction/InsertData", pending)[0];
        json last = Order(id, status, 2, invoice);
        last["version"] = second.at("version").dump();
        Ok("Transaction/InsertData", last);
        const json stored = Stored(id);

        const json again = Ok("Transaction/InsertData", last)[0];
        EXPECT_EQ(again.at("status"), status);
        EXPECT_EQ(Stored(id), stored) << "nothing written";

        // The very same order on an even older version changes nothing either: answered as stored.
        json older = last;
        older["version"] = first.at("version").dump();
        EXPECT_EQ(Post("Transaction/InsertData", older).Status(), 200);
        EXPECT_EQ(Stored(id), stored);
        json other = Order(id, status, 3, invoice);
        other["version"] = last["version"];
        EXPECT_EQ(Post("Transaction/InsertData", other).Status(), 409);
        EXPECT_EQ(Stored(id), stored);
    }
}

TEST_F(OrderRulesTest, AnUnpaidBillTakesMoreDishesAndStaysUnpaid)
{
    const std::string id = "ord-life-2";
    Ok("Transaction/InsertData", Order(id, "Unpaid", 1, "INV.LIFE.2"));
    Ok("Transaction/InsertData", Order(id, "Pending", 3, "INV.LIFE.2"));
    const json stored = Stored(id);
    EXPECT_EQ(stored.at("status"), "Unpaid");
    EXPECT_EQ(stored.at("total_amount").get<double>(),
              3 * ItemNamed("Nasi Goreng").at("price").get<double>());
}

TEST_F(OrderRulesTest, MoneyThatDoesNotAddUpIsRefusedAndWritesNothing)
{
    const int before = Count("SELECT COUNT(*) FROM transactions");
    json one = Order("ord-sum-1", "Pending", 5, "INV.SUM.1");
    one["total_amount"] = "1";
    one["grand_amount"] = "1.1";
    one["tax_amount"] = "0.1";
    EXPECT_EQ(Refused(one, "sum of the lines"), 400);
    json negative = Order("ord-sum-2", "Pending", 1, "INV.SUM.2");
    negative["total_amount"] = negative["grand_amount"] = "-1000000";
    EXPECT_EQ(Refused(negative, "from 0"), 400);
    json huge = Order("ord-sum-3", "Pending", 1, "INV.SUM.3");
    huge["grand_amount"] = "1e308";
    EXPECT_EQ(Refused(huge, "from 0"), 400);
    json cheap = Order("ord-sum-4", "Pending", 1, "INV.SUM.4");
    json lines = json::parse(cheap.at("data").get<std::string>());
    lines[0]["price"] = "-25000";
    cheap["data"] = lines.dump();
    EXPECT_EQ(Refused(cheap, "price"), 400);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), before);
}

TEST_F(OrderRulesTest, ASendBuiltOnAnOlderVersionIsRefused)
{
    const std::string id = "ord-version";
    const json first = Ok("Transaction/InsertData", Order(id, "Pending", 3, "INV.VER.1"))[0];
    const std::int64_t seen = first.at("version").get<std::int64_t>();
    // Terminal A adds a dish on the version both saw.
    json a = Order(id, "Pending", 4, "INV.VER.1");
    a["version"] = std::to_string(seen);
    Ok("Transaction/InsertData", a);
    // Terminal B still holds the old version: its shorter cart must not replace A's.
    json b = Order(id, "Pending", 2, "INV.VER.1");
    b["version"] = std::to_string(seen);
    EXPECT_EQ(Refused(b, "changed on another terminal"), 409);
    EXPECT_EQ(Stored(id).at("total_amount").get<double>(),
              4 * ItemNamed("Nasi Goreng").at("price").get<double>());
    // A send without a version (an older client) behaves as before.
    Ok("Transaction/InsertData", Order(id, "Pending", 2, "INV.VER.1"));
}

TEST_F(OrderRulesTest, AResendWhoseFirstTryArrivedIsAnsweredAsStored)
{
    // The till sent dishes on version v; the order was stored (now v + 1) but the answer was lost,
    // so the till sends the same body, still on v, again.
    const std::string id = "ord-lost-reply";
    const std::int64_t seen = Ok("Transaction/InsertData", Order(id, "Pending", 1, "INV.LOST.1"))[0]
                                  .at("version")
                                  .get<std::int64_t>();
    json more = Order(id, "Pending", 3, "INV.LOST.1");
    more["version"] = std::to_string(seen);
    Ok("Transaction/InsertData", more);
    const std::int64_t stored = Stored(id).at("version").get<std::int64_t>();
    const json again = Ok("Transaction/InsertData", more)[0];
    EXPECT_EQ(again.at("version"), stored) << "answered as stored, nothing written";
    EXPECT_EQ(Stored(id).at("version"), stored);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transaction_lines WHERE transaction_id = 'ord-lost-reply'"), 1);
    // Only the very same order is a retry: other content on the old version is still refused.
    json other = Order(id, "Pending", 2, "INV.LOST.1");
    other["version"] = std::to_string(seen);
    EXPECT_EQ(Refused(other, "changed on another terminal"), 409);
}

TEST_F(OrderRulesTest, AnInvoiceThatNamesTwoOrdersPaysNeither)
{
    Ok("Transaction/InsertData", Order("ord-twin-a", "Unpaid", 1, "INV.TWIN"));
    // A new order never takes a number another order has...
    EXPECT_EQ(Refused(Order("ord-twin-b", "Unpaid", 2, "INV.TWIN"), "Another order already has invoice"),
              409);
    // ...but a database from before may hold two.
    Ok("Transaction/InsertData", Order("ord-twin-b", "Unpaid", 2, "INV.TWIN.B"));
    Store->Connect()
        .Db()
        .Prepare("UPDATE transactions SET invoice = 'INV.TWIN' WHERE transaction_id = 'ord-twin-b'")
        .Run();
    EXPECT_EQ(Refused(Order("", "Paid", 1, "INV.TWIN"), "transaction_id"), 409);
    EXPECT_EQ(Stored("ord-twin-a").at("status"), "Unpaid");
    EXPECT_EQ(Stored("ord-twin-b").at("status"), "Unpaid");
}

TEST_F(OrderRulesTest, TheTableFollowsItsOrderThroughANewInvoice)
{
    const json table = TableNumbered("A5");
    const std::string id = "ord-table";
    Ok("Transaction/InsertData", Order(id, "Pending", 1, "INV.TBL.1", table));
    EXPECT_EQ(TableNumbered("A5").at("status"), "Occupied");
    // "Process" again gives the order a new invoice.
    Ok("Transaction/InsertData", Order(id, "Pending", 2, "INV.TBL.2", table));
    EXPECT_EQ(TableNumbered("A5").at("invoice"), "INV.TBL.2");
    json paid = Order(id, "Paid", 2, "INV.TBL.2", table);
    paid["order_progress"] = "Complete";
    Ok("Transaction/InsertData", paid);
    EXPECT_EQ(TableNumbered("A5").at("status"), "Available");
}
