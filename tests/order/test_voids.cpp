// Taking back a dish the kitchen was sent: which changes of the open order are voids that need a
// reason, where the reason travels in the send, and what the kitchen holds after a send.

#include "CartTestSupport.h"

#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderBody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A stored order's lines as the back-office lists them: Nasi (entry 0, 3 with one modifier, all
// sent), Teh (entry 1, 2, never sent: its category goes to no station).
const char* const StoredHeader = R"([{"transaction_id":"T-1","version":"2","status":"Pending",)"
                                 R"("invoice":"INV.1","order_type":"Take Away","total_amount":100,)"
                                 R"("tax_amount":0,"grand_amount":100}])";
const char* const StoredLines =
    R"([{"item_id":"nasi","item_name":"Nasi","price":"20","item_type":"MAIN",)"
    R"("quantity":"3","identifier":"pedas","index_order":"0","sent_quantity":3},)"
    R"({"item_id":"pedas","item_name":"Pedas","price":"0","item_type":"MODIFIER",)"
    R"("quantity":"3","identifier":"pedas","index_order":"0","sent_quantity":3},)"
    R"({"item_id":"teh","item_name":"Teh","price":"5","item_type":"MAIN",)"
    R"("quantity":"2","identifier":"","index_order":"1","sent_quantity":0}])";

TModifierItem Modifier(const QString& id)
{
    TModifierItem item;
    item.ItemID = id;
    item.ItemName = id;
    item.ClassName = QStringLiteral("Level");
    return item;
}

class VoidTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Order.SetIdentity([this] {
            TTillIdentity identity{QStringLiteral("R1"), QStringLiteral("U1"), 0};
            identity.KitchenStations = Stations;
            return identity;
        });
        Load(QString::fromLatin1(StoredLines));
    }
    void Load(const QString& linesJson)
    {
        auto header = Records(QString::fromLatin1(StoredHeader));
        auto lines = Records(linesJson);
        ASSERT_TRUE(header && lines);
        header->First();
        QString error;
        ASSERT_TRUE(Order.LoadStored(*header, *lines, error)) << error.toStdString();
    }
    TCartModel& Cart() { return Order.Cart(); }
    int Quantity(int entry)
    {
        const auto view = Cart().Entry(entry);
        return view ? view->Quantity : 0;
    }
    // The void reasons a send of the order now carries: each line's, then the body's.
    QStringList SentReasons()
    {
        const TOrderBody body = Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1"));
        const QJsonObject wire = QJsonDocument::fromJson(body.ToJSON()).object();
        QStringList out;
        for (const QJsonValue line :
             QJsonDocument::fromJson(wire.value(QLatin1String("data")).toString().toUtf8()).array())
            if (const QString reason = line.toObject().value(QLatin1String("void_reason")).toString();
                !reason.isEmpty())
                out << line.toObject().value(QLatin1String("item_name")).toString() + QLatin1Char(':') +
                           reason;
        if (wire.contains(QLatin1String("void_reason")))
            out << QStringLiteral("removed:") + wire.value(QLatin1String("void_reason")).toString();
        return out;
    }

    bool Stations = true;
    TOpenOrder Order;
};

// One change of the cart: a step on an entry's quantity, its removal, or an edit to other
// modifiers and quantity; with or without a reason.
struct Change {
    enum { Step, Remove, Edit } Kind;
    int Entry;
    int Amount = 0;             // Step: the step; Edit: the quantity
    QStringList Modifiers = {}; // Edit
    QString Reason = {};
    bool Asks = false; // a void with no reason held yet: refused without one
};

TEST_F(VoidTest, GoingBelowWhatTheKitchenWasSentAsksForAReasonOnce)
{
    const struct {
        const char* Name;
        std::vector<Change> Changes;
        QList<int> Quantities; // of entries 0 and 1 afterwards (0: removed)
        QStringList Reasons;   // as the send carries them
    } cases[] = {
        {"lower a sent dish",
         {{Change::Step, 0, -1, {}, {}, true}, {Change::Step, 0, -1, {}, "Guest left", true}},
         {2, 2},
         {"Nasi:Guest left"}},
        {"lower it again: the reason held covers it",
         {{Change::Step, 0, -1, {}, "Out of stock", true}, {Change::Step, 0, -1}},
         {1, 2},
         {"Nasi:Out of stock"}},
        {"lower a dish never sent", {{Change::Step, 1, -1}}, {3, 1}, {}},
        {"raise a sent dish", {{Change::Step, 0, 1}}, {4, 2}, {}},
        {"raise it back to what was sent: no void, the next lowering asks again",
         {{Change::Step, 0, -1, {}, "Guest changed mind", true},
          {Change::Step, 0, 1},
          {Change::Step, 0, -1, {}, {}, true}},
         {3, 2},
         {}},
        {"remove a sent dish: the send's own reason",
         {{Change::Remove, 0, 0, {}, {}, true}, {Change::Remove, 0, 0, {}, "Wrong dish entered", true}},
         {0, 2},
         {"removed:Wrong dish entered"}},
        {"remove a dish lowered before: its reason goes with it",
         {{Change::Step, 0, -1, {}, "Guest left", true}, {Change::Remove, 0}},
         {0, 2},
         {"removed:Guest left"}},
        {"remove a dish never sent", {{Change::Remove, 1}}, {3, 0}, {}},
        {"edit to other modifiers: the kitchen's dish is taken back",
         {{Change::Edit, 0, 3, {"tidak"}, {}, true},
          {Change::Edit, 0, 3, {"tidak"}, "Guest changed mind", true}},
         {3, 2},
         {"Nasi:Guest changed mind"}},
        {"edit to fewer", {{Change::Edit, 0, 1, {"pedas"}, {}, true}}, {3, 2}, {}},
        {"edit to more of the same", {{Change::Edit, 0, 5, {"pedas"}}}, {5, 2}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        for (const Change& change : c.Changes) {
            const int before = Quantity(change.Entry);
            bool applied = false;
            switch (change.Kind) {
            case Change::Step:
                EXPECT_EQ(Cart().NeedsVoidReason(change.Entry, before + change.Amount), change.Asks);
                applied = Cart().ChangeQuantity(change.Entry, change.Amount, change.Reason) > 0;
                break;
            case Change::Remove:
                EXPECT_EQ(Cart().NeedsVoidReason(change.Entry, 0), change.Asks);
                applied = Cart().RemoveEntry(change.Entry, change.Reason) > 0;
                break;
            case Change::Edit: {
                ASSERT_TRUE(Cart().StartEdit(change.Entry));
                QList<TModifierItem> chosen;
                for (const QString& id : change.Modifiers)
                    chosen << Modifier(id);
                const QString quantity = QString::number(change.Amount);
                EXPECT_EQ(Cart().EditNeedsVoidReason(chosen, quantity), change.Asks);
                TCartProduct nasi = Dish(QStringLiteral("nasi"), 20);
                nasi.ItemName = QStringLiteral("Nasi");
                applied = Cart().Commit(nasi, chosen, quantity, QString(), change.Reason).Ok;
                if (!applied)
                    Cart().CancelEdit();
                break;
            }
            }
            // Refused only when it asks and no reason is given; refused, the entry is as it was.
            EXPECT_EQ(applied, !change.Asks || !change.Reason.isEmpty());
            if (!applied)
                EXPECT_EQ(Quantity(change.Entry), before);
        }
        EXPECT_EQ((QList<int>{Quantity(0), Quantity(1)}), c.Quantities);
        EXPECT_EQ(SentReasons(), c.Reasons);
    }
}

TEST_F(VoidTest, AfterASplitTheBillAsksBelowItsOwnShareOfWhatWasSent)
{
    // The bill kept 2 of the 3 sent; the other went with the part.
    Load(QString::fromLatin1(StoredLines)
             .replace(QLatin1String("\"quantity\":\"3\""), QLatin1String("\"quantity\":\"2\""))
             .replace(QLatin1String("\"sent_quantity\":3"), QLatin1String("\"sent_quantity\":2")));
    EXPECT_EQ(Cart().SentQuantity(0), 2);
    EXPECT_FALSE(Cart().NeedsVoidReason(0, 2));
    EXPECT_TRUE(Cart().NeedsVoidReason(0, 1));
    EXPECT_EQ(Cart().ChangeQuantity(0, -1), 0);
    EXPECT_EQ(Cart().ChangeQuantity(0, -1, QStringLiteral("Guest left")), 1);
}

TEST_F(VoidTest, WhatIsSentIsWhatTheKitchenHoldsWhenTheRestaurantHasStations)
{
    for (const bool stations : {true, false}) {
        SCOPED_TRACE(stations ? "stations" : "no stations");
        Stations = stations;
        SetUp();
        ASSERT_EQ(Cart().ChangeQuantity(0, -1, QStringLiteral("Guest left")), 2);
        ASSERT_EQ(Cart().ChangeQuantity(1, 1), 3);
        const TOrderBody body = Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1"));
        Order.Sent(body, QStringLiteral("3"));
        // The reason was told with the send: the next send carries none.
        EXPECT_EQ(SentReasons(), QStringList());
        EXPECT_EQ(Cart().SentQuantity(0), stations ? 2 : 0);
        EXPECT_EQ(Cart().SentQuantity(1), stations ? 3 : 0);
        EXPECT_EQ(Cart().NeedsVoidReason(1, 2), stations);
    }
    // A cancelled order holds nothing in the kitchen.
    Stations = true;
    SetUp();
    Order.Sent(Order.Body(QStringLiteral("Cancelled"), QString(), QStringLiteral("1")), QStringLiteral("3"));
    EXPECT_EQ(Cart().SentQuantities(), (QMap<int, int>{}));
}

TEST_F(VoidTest, TheJournalKeepsTheReasons)
{
    ASSERT_EQ(Cart().ChangeQuantity(0, -1, QStringLiteral("Out of \"stock\"")), 2);
    ASSERT_EQ(Cart().RemoveEntry(1, QStringLiteral("Guest left")), 1); // never sent: no reason kept
    const TOrderBody body = Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1"));
    QString error;
    const auto read = TOrderBody::FromJSON(body.ToJSON(), &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->Lines.first().VoidReason, QStringLiteral("Out of \"stock\""));
    EXPECT_EQ(read->VoidReason, QString());
    EXPECT_EQ(read->ToJSON(), body.ToJSON());
}

TEST(VoidReasonText, AReasonIsSaidAndFitsTheTicket)
{
    EXPECT_FALSE(TCartModel::CheckVoidReason(QStringLiteral("  ")).isEmpty());
    EXPECT_TRUE(TCartModel::CheckVoidReason(QString(200, QLatin1Char('x'))).isEmpty());
    EXPECT_FALSE(TCartModel::CheckVoidReason(QString(201, QLatin1Char('x'))).isEmpty());
}

} // namespace
