// The open order without widgets: a new order is always a new one, what counts as unsent, the
// version kept from what was sent, a stored order loaded (or refused) from a detail reply, and its
// body on the wire and in the journal.

#include "CartTestSupport.h"
#include "QtTestPrint.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderBody.h"
#include "server/ApiBody.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace
{

// Each test gets its own fixture, so orders, versions and the Replaced count never carry over from
// one test to the next. Tests start an order with Begin, fill its cart with Add, then take a Body
// and hand it back to Sent as if the server had answered. No server takes part: the answered
// version is whatever the test passes in.
class OpenOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The identity supplies what the order cannot know itself: the restaurant and user put in
        // the body's header, and the tax rate in percent. With 10, lines worth 40000 carry 4000
        // tax.
        Order.SetIdentity([] { return TTillIdentity{QStringLiteral("R1"), QStringLiteral("U7"), 10}; });
        // Counts the signal rather than looking at the order, so a test can tell one replacement
        // from two.
        QObject::connect(&Order, &TOpenOrder::Replaced, [this] { ++Replaced; });
    }
    void Begin(const QString& customer = QStringLiteral("Rahmat"))
    {
        // The true makes it an order at a table, so t5 reaches the body; ChangeCustomer with false
        // in the same place drops the table.
        Order.BeginNew(customer, true, QStringLiteral("5"), QStringLiteral("t5"), QStringLiteral("INV.1"),
                       Now);
    }
    void Add(const QString& id, int quantity, double price = 20000)
    {
        // An ASSERT inside a helper only leaves the helper: the failure is recorded, but the
        // calling test runs on with a cart that lacks the dish. The quantity goes in as text
        // because Commit takes it that way.
        ASSERT_TRUE(Order.Cart().Commit(Dish(id, price), {}, QString::number(quantity), QString()).Ok);
    }
    // A detail reply's header row for a stored order.
    static std::unique_ptr<TRecordSet> StoredHeader(const QString& extra = QString())
    {
        // The amounts are consistent at 12 % (100 + 12 = 112), deliberately not the fixture's 10
        // %, so a test can tell stored amounts from recalculated ones. Whatever is passed as extra
        // lands directly after 112, so it must begin with a comma to keep the JSON valid.
        return Records(QStringLiteral(R"([{"transaction_id":"T-9","version":"4","status":"Unpaid",)"
                                      R"("order_type":"Dine In","order_progress":"Queue","invoice":"INV.9",)"
                                      R"("customer_name":"Sari","table_number":"2","table_id":"t2",)"
                                      R"("user_id":"U1","cdt":"2026-12-16 12:00:00","total_amount":100,)"
                                      R"("tax_amount":12,"grand_amount":112%1}])")
                           .arg(extra));
    }
    static std::unique_ptr<TRecordSet> StoredLines()
    {
        // Two at 50 give the header's total of 100. The index_order of 3 leaves a gap below it,
        // which shows whether new entries are numbered after the highest stored number or by
        // counting lines.
        return Records(
            QStringLiteral(R"([{"item_id":"d1","resto_id":"R1","item_name":"Dish d1","price":"50",)"
                           R"("item_type":"MAIN","parent_item_id":"d1","quantity":"2","index_order":"3"}])"));
    }

    // A fixed time keeps the tests independent of the clock.
    const QDateTime Now = QDateTime(QDate(2026, 12, 16), QTime(12, 30));
    TOpenOrder Order;
    int Replaced = 0;
};

TEST_F(OpenOrderTest, EveryNewOrderStartsEmptyUnderANewTransactionId)
{
    EXPECT_FALSE(Order.IsBegun());
    Begin();
    const QString first = Order.Header().TransactionID;
    Add("d1", 2);
    // Sent and kept open (the payment layer closed): the next new order must not reuse its id.
    const TOrderBody pending = Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1"));
    // Sent takes the body that went out together with the version the server answered, and the
    // version moves into the open order's header.
    Order.Sent(pending, QStringLiteral("1"));
    EXPECT_EQ(Order.Header().Version, "1");
    Begin(QStringLiteral("Budi"));
    EXPECT_NE(Order.Header().TransactionID, first);
    EXPECT_TRUE(Order.Header().Version.isEmpty());
    EXPECT_EQ(Order.Cart().Lines().size(), 0);
    EXPECT_EQ(Order.Header().CustomerName, "Budi");
    EXPECT_EQ(Order.Header().OrderProgress, "Queue");
    // One for each Begin. Adding a dish and recording a send do not raise the signal, or the count
    // would be higher here.
    EXPECT_EQ(Replaced, 2);
    // Changing the customer or table keeps the order and its lines.
    Add("d2", 1);
    const QString second = Order.Header().TransactionID;
    // The table is passed along as before, but with false the order becomes a take-away and must
    // not keep it.
    Order.ChangeCustomer(QStringLiteral("Budi"), false, QStringLiteral("5"), QStringLiteral("t5"),
                         QStringLiteral("INV.2"), Now);
    EXPECT_EQ(Order.Header().TransactionID, second);
    EXPECT_EQ(Order.Header().OrderType, "Take Away");
    EXPECT_TRUE(Order.Header().TableID.isEmpty());
    EXPECT_EQ(Order.Cart().Lines().size(), 1);
}

// The order is compared with what was last sent instead of remembering that something was touched,
// which is why undoing a change makes it count as sent again.
TEST_F(OpenOrderTest, UnsentChangesAreLinesNotYetSentWhateverTheirWay)
{
    Begin();
    EXPECT_FALSE(Order.HasUnsentChanges()); // begun, nothing to lose
    Add("d1", 1);
    EXPECT_TRUE(Order.HasUnsentChanges());
    Order.Sent(Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_FALSE(Order.HasUnsentChanges());
    // Entry 0 goes from 1 to 2 and, two lines further down, back to the 1 that was sent.
    Order.Cart().ChangeQuantity(0, 1);
    EXPECT_TRUE(Order.HasUnsentChanges());
    Order.Cart().ChangeQuantity(0, -1);
    EXPECT_FALSE(Order.HasUnsentChanges()); // back to what the server has
    // The cart is now as empty as it was right after Begin, yet the answer differs: here one line
    // has been sent, there none had.
    Order.Cart().RemoveEntry(0);
    EXPECT_TRUE(Order.HasUnsentChanges()); // a removed dish is a change too
    // Clearing ends the order, so the dish removed above must stop counting as a change; otherwise
    // an order that no longer exists would still be reported as unsent.
    Order.Clear();
    EXPECT_FALSE(Order.HasUnsentChanges());
    EXPECT_FALSE(Order.IsBegun());
}

TEST_F(OpenOrderTest, ASendOfAnotherOrderChangesNothing)
{
    Begin();
    Add("d1", 1);
    // This body keeps the first order's transaction id, the mark by which a late answer can be
    // told apart from one for the order now open.
    const TOrderBody old = Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1"));
    Begin(QStringLiteral("Budi"));
    // Taking over version 7 would make the next send of Budi's order claim a version the server
    // never gave it, and would make it look stored.
    Order.Sent(old, QStringLiteral("7")); // its answer arrived after the next order began
    EXPECT_TRUE(Order.Header().Version.isEmpty());
    EXPECT_FALSE(Order.IsStored());
}

TEST_F(OpenOrderTest, TheBodyCarriesTheHeaderTotalsAndVersionOfTheOrder)
{
    Begin();
    Add("d1", 2, 20000);
    // The answered version is 3 although this was the first send: the order takes the server's
    // number and does not count its own sends.
    Order.Sent(Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1")), QStringLiteral("3"));
    const TOrderBody paid = Order.Body(QStringLiteral("Paid"), QStringLiteral("Cash"), QStringLiteral("1"));
    EXPECT_EQ(paid.Header.RestoID, "R1");
    EXPECT_EQ(paid.Header.UserID, "U7");
    EXPECT_EQ(paid.Header.Version, "3");
    EXPECT_EQ(paid.Header.TableID, "t5");
    EXPECT_EQ(paid.Header.OrderProgress, "Queue");
    // Two at 20000 make 40000, 10 % tax adds 4000, and the grand amount is 44000.
    EXPECT_DOUBLE_EQ(paid.Header.TotalAmount, 40000);
    EXPECT_DOUBLE_EQ(paid.Header.TaxAmount, 4000);
    EXPECT_DOUBLE_EQ(paid.Header.GrandAmount, 44000);
    ASSERT_EQ(paid.Lines.size(), 1);
    EXPECT_EQ(paid.Lines.front().RestoID, "R1");
    // Sending a paid body records a payment of its grand amount under its method. The pending body
    // sent earlier recorded none, so exactly one is expected.
    Order.Sent(paid, QStringLiteral("4"));
    ASSERT_EQ(Order.Payments().size(), 1);
    EXPECT_EQ(Order.Payments().front().Method, "Cash");
    EXPECT_DOUBLE_EQ(Order.Payments().front().Amount, 44000);
}

TEST_F(OpenOrderTest, AStoredOrderKeepsItsOwnAmountsUntilItsLinesChange)
{
    Begin();
    // An unsent dish that loading has to replace: if it stayed in the cart, HasUnsentChanges below
    // would be true.
    Add("d9", 1);
    auto header = StoredHeader();
    auto lines = StoredLines();
    QString error;
    ASSERT_TRUE(Order.LoadStored(*header, *lines, error)) << error.toStdString();
    EXPECT_EQ(Order.Header().TransactionID, "T-9");
    EXPECT_EQ(Order.Header().Version, "4");
    EXPECT_EQ(Order.Header().UserID, "U1");
    EXPECT_TRUE(Order.IsStored());
    EXPECT_FALSE(Order.HasUnsentChanges());
    // Stored with 12 % tax; the till's rate is 10 % now.
    EXPECT_DOUBLE_EQ(Order.Totals().Total, 112);
    // The body names the user who took the stored order, not U7, who is signed in at the till now.
    EXPECT_EQ(Order.Body(QStringLiteral("Paid"), QStringLiteral("Cash"), QStringLiteral("0")).Header.UserID,
              "U1");
    // New entries continue after the highest stored number.
    Add("d2", 1, 10);
    // The stored line has number 3, so the new one gets 4. Counting lines would give a lower
    // number that could collide with a stored one.
    EXPECT_EQ(Order.Cart().Entries().back().IndexOrder, 4);
    // With a changed cart the stored amounts no longer hold and the till's own rate applies to
    // everything: 2 x 50 + 10 = 110, plus 10 % is 121. Keeping 12 % would give 123.20.
    EXPECT_DOUBLE_EQ(Order.Totals().SubTotal, 110);
    EXPECT_DOUBLE_EQ(Order.Totals().Total, 121);
}

// Loading is all or nothing: a refused reply must leave the open order with its id and lines,
// because the cashier may still be working on it.
TEST_F(OpenOrderTest, AReplyWithoutAnOrderOrWithABrokenLineChangesNothing)
{
    Begin();
    Add("d1", 3);
    const QString id = Order.Header().TransactionID;
    struct Case {
        const char* Name;
        std::unique_ptr<TRecordSet> Header, Lines;
    };
    // Filled by push_back because a Case owns its record sets through unique_ptr and can only be
    // moved; an initializer list would need copies.
    std::vector<Case> cases;
    cases.push_back({"no header row", std::make_unique<TRecordSet>(), StoredLines()});
    cases.push_back({"no transaction id", Records(QStringLiteral(R"([{"status":"Paid"}])")), StoredLines()});
    // The header is good here and only the line is broken, so the lines have to be checked before
    // anything of the header is taken over.
    cases.push_back({"line not a number", StoredHeader(),
                     Records(QStringLiteral(R"([{"item_id":"d1","item_type":"MAIN","quantity":"two"}])"))});
    TRecordSet none;
    for (Case& c : cases) {
        // A fresh string for each case, so a message left by the previous one cannot pass for this
        // one's.
        QString error;
        // Both pointers are dereferenced in the next check, so a null one has to end the test
        // here.
        ASSERT_TRUE(c.Header && c.Lines) << c.Name;
        EXPECT_FALSE(Order.LoadStored(*c.Header, *c.Lines, error)) << c.Name;
        EXPECT_FALSE(error.isEmpty()) << c.Name;
        EXPECT_EQ(Order.Header().TransactionID, id) << c.Name;
        EXPECT_EQ(Order.Cart().Lines().size(), 1) << c.Name;
    }
    QString error;
    // The temporary record set lives until the end of this full expression, long enough for the
    // call.
    EXPECT_FALSE(Order.LoadStored(none, *StoredLines(), error));
    EXPECT_NE(error.indexOf("could not be found"), -1) << error.toStdString();
}

TEST_F(OpenOrderTest, QuantitiesKeepOneRuleEverywhere)
{
    Begin();
    // One below the cap, so the first step up reaches it and the second has to stay there.
    Add("d1", TCartModel::MaxQuantity - 1);
    // The result is the quantity after the change, not whether it was changed: a step that hits
    // the cap returns the cap.
    EXPECT_EQ(Order.Cart().ChangeQuantity(0, 1), TCartModel::MaxQuantity);
    EXPECT_EQ(Order.Cart().ChangeQuantity(0, 1), TCartModel::MaxQuantity); // "+" stops at the cap
    // Joining an equal entry may not go past the cap either; the cart stays as it was.
    const TCartAddResult joined = Order.Cart().Commit(Dish("d1", 20000), {}, QStringLiteral("1"), QString());
    // A step by "+" is held at the cap, but a typed quantity that would pass it is refused with a
    // message, so the cashier never gets fewer than was typed without being told.
    EXPECT_FALSE(joined.Ok);
    EXPECT_FALSE(joined.Error.isEmpty());
    EXPECT_EQ(Order.Cart().Entries().front().Quantity, TCartModel::MaxQuantity);
    // The check returns the error text, and an empty result means the quantity is accepted. Both
    // edges are tried on both sides: 0 and 1, 9999 and 10000.
    for (const auto& [text, ok] : std::vector<std::pair<QString, bool>>{
             {"0", false}, {"1", true}, {"9999", true}, {"10000", false}, {"-1", false}, {"x", false}})
        EXPECT_EQ(TCartModel::CheckQuantityText(text).isEmpty(), ok) << text.toStdString();
    // Large quantities are allowed but asked about first: 99 passes without a question, 100 is the
    // first that needs one.
    EXPECT_FALSE(TCartModel::NeedsQuantityConfirmation(99));
    EXPECT_TRUE(TCartModel::NeedsQuantityConfirmation(100));
    EXPECT_TRUE(TCartModel::NeedsQuantityConfirmation(9999));
}

// Random sequences of what a cashier does, checked against a plain reckoning: the totals are the
// lines' sum, quantities stay within the rule, "unsent" means "differs from what was last sent",
// and a new order never carries the previous one's id or version.
TEST_F(OpenOrderTest, RandomCashierSequencesKeepTheOrdersRules)
{
    // A fixed seed repeats the same sequence every run, so a reported round and step can be
    // reached again.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 40; ++round) {
        Begin();
        // The test's own record of what the server has. It starts as the empty cart and is
        // replaced only on a send or a new order.
        QString sentLines = Order.Cart().LinesJSON();
        QStringList ids = {Order.Header().TransactionID};
        for (int step = 0; step < 60; ++step) {
            const QList<TCartEntryView> entries = Order.Cart().Entries();
            // Takes the entry's IndexOrder, because ChangeQuantity and RemoveEntry expect that
            // number, not a position in the list. With an empty cart it is -1 and those steps do
            // nothing.
            const int entry =
                entries.isEmpty() ? -1 : entries[int(random.bounded(entries.size()))].IndexOrder;
            // Adding has two of the six cases, so carts tend to grow faster than removals empty
            // them.
            switch (random.bounded(6)) {
            case 0:
            case 1:
                // The result is ignored on purpose: joining an equal entry may pass the cap and be
                // refused, and the checks after the switch must hold then too.
                Order.Cart().Commit(
                    Dish(QString::number(random.bounded(5)), 1000.0 * (1 + random.bounded(50))), {},
                    QString::number(1 + random.bounded(TCartModel::MaxQuantity)), QString());
                break;
            case 2:
                if (entry >= 0)
                    Order.Cart().ChangeQuantity(entry, random.bounded(2) ? 1 : -1);
                break;
            case 3:
                if (entry >= 0)
                    Order.Cart().RemoveEntry(entry);
                break;
            case 4:
                Order.Sent(Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1")),
                           QString::number(step + 1));
                sentLines = Order.Cart().LinesJSON();
                break;
            case 5:
                // One time in eight, so about one step in 48 begins a new order and most orders
                // live long enough to collect changes.
                if (random.bounded(8) == 0) {
                    Begin(QStringLiteral("Next"));
                    EXPECT_FALSE(ids.contains(Order.Header().TransactionID));
                    EXPECT_TRUE(Order.Header().Version.isEmpty());
                    ids << Order.Header().TransactionID;
                    sentLines = Order.Cart().LinesJSON();
                }
                break;
            }
            double subTotal = 0;
            for (const TCartLine& line : Order.Cart().Lines()) {
                // A step down at quantity 1 must not leave a line with 0.
                ASSERT_GE(line.Quantity, 1);
                ASSERT_LE(line.Quantity, TCartModel::MaxQuantity);
                subTotal += line.Quantity * line.Price;
            }
            const TCartTotals totals = Order.Totals();
            ASSERT_DOUBLE_EQ(totals.SubTotal, subTotal) << "round " << round << " step " << step;
            ASSERT_DOUBLE_EQ(totals.Total, totals.SubTotal + totals.Tax);
            // Compared in both directions: a missed change fails, and so does a change reported
            // when the cart is back to what was sent.
            ASSERT_EQ(Order.HasUnsentChanges(), Order.Cart().LinesJSON() != sentLines);
        }
    }
}

TEST(OrderBody, TheWireTextIsTheHeaderInItsOrderThenTheLinesAsOneString)
{
    TOrderBody body;
    body.Header.TransactionID = QStringLiteral("t-1");
    body.Header.RestoID = QStringLiteral("R1");
    body.Header.Status = QStringLiteral("Pending");
    body.Header.TotalAmount = 35.5;
    // Quotes and a letter outside ASCII show that escaping and UTF-8 come out the same on both
    // paths.
    body.Header.CustomerName = QStringLiteral("Sari \"Ibu\" \u00e9");
    body.Header.Version = QStringLiteral("2");
    TCartLine line;
    line.ItemID = QStringLiteral("d1");
    line.ItemName = QStringLiteral("Es Teh");
    line.ItemType = QStringLiteral("MAIN");
    line.Price = 8000;
    line.Quantity = 3;
    body.Lines = {line};
    // What the till has always sent: the header's pairs and the cart's rows, made the long way.
    TCartModel model;
    model.AppendCartLine(line);
    // The expected text is built through the cart model and the request helper, then compared as
    // text, so the order of the keys and the way numbers are written count as well.
    const QString expected =
        HelperJSONRequest::toJSON(ApiBody::TransactionInsert(body.Header.CreateList(), model.QTransaction()));
    EXPECT_EQ(QString::fromUtf8(body.ToJSON()), expected);

    const std::optional<TOrderBody> back = TOrderBody::FromJSON(body.ToJSON());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToJSON(), body.ToJSON());
    TOrderBody empty;
    // An order without lines still sends data, as the string "[]" and not as a JSON array.
    EXPECT_NE(QString::fromUtf8(empty.ToJSON()).indexOf("\"data\":\"[]\""), -1);

    QString error;
    // Valid JSON, but an array where an order has to be an object.
    EXPECT_FALSE(TOrderBody::FromJSON("[1,2]", &error));
    EXPECT_FALSE(error.isEmpty());
    // One unreadable quantity refuses the whole body, even though the header can be read;
    // otherwise an order could come back with a line missing or wrong.
    EXPECT_FALSE(
        TOrderBody::FromJSON(R"({"transaction_id":"x","data":"[{\"quantity\":\"many\"}]"})", &error));
}

TEST(OrderBody, JournalsOfEarlierVersionsAreReadFromTheirNameValueLines)
{
    // Each entry is split at its first equals sign only, so customer_name=a=b keeps "a=b" as its
    // value. The lines are JSON text inside the data entry, with numbers written as strings.
    const QStringList pairs = {QStringLiteral("transaction_id=t-2"),
                               QStringLiteral("grand_amount=1.5"),
                               QStringLiteral("status=Paid"),
                               QStringLiteral("version=5"),
                               QStringLiteral("customer_name=a=b"),
                               QStringLiteral(R"(data=[{"item_id":"d1","quantity":"2","price":"0.75"}])")};
    const std::optional<TOrderBody> body = TOrderBody::FromNameValues(pairs);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->Header.TransactionID, "t-2");
    EXPECT_EQ(body->Header.CustomerName, "a=b");
    EXPECT_EQ(body->Header.Version, "5");
    EXPECT_DOUBLE_EQ(body->Header.GrandAmount, 1.5);
    ASSERT_EQ(body->Lines.size(), 1);
    EXPECT_EQ(body->Lines.front().Quantity, 2);
}

} // namespace
