// The split flow against the seeded back-office on loopback: the totals it shows before a split
// are the ones the back-office makes, a bill this till never stored is stored before it is split,
// a split sent again after a lost answer makes no second bill, a merge finds the group's open bill
// and brings every dish back; and of a list of bills, which one a merge goes into.

#include "CartTestSupport.h"
#include "LoopbackServerSupport.h"
#include "StoredBills.h"

#include "foundation/MoneyUnits.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderSender.h"
#include "order/SplitFlow.h"
#include "server/ServerApi.h"

#include <QMap>

#include <nlohmann/json.hpp>

namespace
{

class SplitFlowTest : public LoopbackServerTest
{
protected:
    void SetUp() override
    {
        LoopbackServerTest::SetUp();
        Order.SetIdentity([this] {
            TTillIdentity identity{Server.RestoID(), QStringLiteral("usr-till"), 11};
            identity.Money = {2, 100};
            return identity;
        });
    }

    // A take-away order of three dishes whose tax does not divide evenly, on the till only:
    // 3 × 33,333 (with an extra of 1,111 each), 1 × 12,345 and 2 × 7,777.
    void NewOrder(const QString& invoice)
    {
        Order.BeginNew(QStringLiteral("Dewi"), false, QString(), QString(), invoice,
                       QDateTime::currentDateTime());
        TModifierItem extra;
        extra.ItemID = QStringLiteral("mod-keju");
        extra.ItemName = QStringLiteral("Keju");
        extra.ClassName = QStringLiteral("Extra");
        extra.Price = 1111;
        extra.Chosen = true;
        ASSERT_TRUE(
            Order.Cart().Commit(Dish(QStringLiteral("nasi"), 33333), {extra}, QStringLiteral("3"), {}).Ok);
        ASSERT_TRUE(Order.Cart().Commit(Dish(QStringLiteral("sate"), 12345), {}, QStringLiteral("1"), {}).Ok);
        ASSERT_TRUE(Order.Cart().Commit(Dish(QStringLiteral("teh"), 7777), {}, QStringLiteral("2"), {}).Ok);
    }
    nlohmann::json Header(const QString& id) { return StoredHeader(ServerApi(Live), id); }
    QMap<QString, int> Quantities(const QStringList& ids) { return StoredQuantities(ServerApi(Live), ids); }
    TOpenOrder Order;
    const TOrderSender Sender;
};

// How much of each entry moves, in cart order.
struct PlanCase {
    const char* Name;
    QList<int> Moving;
};
} // namespace

TEST_F(SplitFlowTest, TheBillsTotalsShownBeforeTheSplitAreTheOnesMade)
{
    const QList<PlanCase> cases{
        {"one of three dishes with its extra", {1, 0, 0}},
        {"a whole dish", {0, 1, 0}},
        {"some of two dishes", {2, 0, 1}},
        {"all but one", {3, 1, 1}},
    };
    int n = 0;
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString invoice = QStringLiteral("INV.S.%1").arg(++n);
        NewOrder(invoice);
        TSplitFlow flow(&Order);
        const QList<TSplitEntry> entries = flow.Plan().Entries();
        ASSERT_EQ(entries.size(), c.Moving.size());
        for (int i = 0; i < entries.size(); ++i)
            flow.Plan().SetMoving(entries[i].IndexOrder, c.Moving[i]);
        ASSERT_TRUE(flow.CheckSplit().isEmpty()) << flow.CheckSplit().toStdString();
        const double whole = Order.Totals().Total;
        const double shownNew = flow.NewBillTotal();
        const double shownThis = flow.ThisBillTotal();
        EXPECT_DOUBLE_EQ(shownNew + shownThis, whole);
        const QString original = Order.Header().TransactionID;

        // Never stored: it goes first, as not paid yet, then the split on the version it got.
        TSplitRequest request = flow.SplitRequest(invoice + QStringLiteral(".B"));
        ASSERT_TRUE(request.Store.has_value());
        EXPECT_EQ(request.Store->Header.Status, "Unpaid");
        const TSplitOutcome outcome = TSplitFlow::Split(ServerApi(Live), Sender, request);
        ASSERT_TRUE(outcome.Ok) << outcome.Message.toStdString();
        EXPECT_EQ(outcome.OtherInvoice, invoice);
        QString error;
        ASSERT_TRUE(flow.Apply(outcome, error)) << error.toStdString();

        // The open order is the new bill now, as the back-office made it.
        EXPECT_EQ(Order.Header().TransactionID, request.NewTransactionID);
        EXPECT_EQ(Order.Header().SplitGroup, original);
        // To the cent: the back-office keeps what is left of the bill as a difference of doubles.
        const auto cents = [](double amount) { return MoneyUnits::Units(amount, 2); };
        EXPECT_EQ(cents(Header(request.NewTransactionID).at("grand_amount").get<double>()), cents(shownNew));
        EXPECT_EQ(cents(Header(original).at("grand_amount").get<double>()), cents(shownThis));
        EXPECT_DOUBLE_EQ(Order.Totals().Total, shownNew);
        EXPECT_FALSE(Order.HasUnsentChanges());
    }
}

TEST_F(SplitFlowTest, ASplitSentAgainAfterALostAnswerMakesNoSecondBillAndMergesBack)
{
    NewOrder(QStringLiteral("INV.S.10"));
    const QString original = Order.Header().TransactionID;
    const QMap<QString, int> before = [this] {
        QMap<QString, int> q;
        for (const TCartLine& line : Order.Cart().Lines())
            q[line.ItemID] += line.Quantity;
        return q;
    }();
    TSplitFlow flow(&Order);
    flow.Plan().SetMoving(flow.Plan().Entries()[0].IndexOrder, 2);

    const TSplitRequest first = flow.SplitRequest(QStringLiteral("INV.S.10.B"));
    const TSplitOutcome made = TSplitFlow::Split(ServerApi(Live), Sender, first);
    ASSERT_TRUE(made.Ok) << made.Message.toStdString();
    // The answer never reached the till: the same split goes again, on what the till knew.
    const TSplitRequest again = flow.SplitRequest(QStringLiteral("INV.S.10.C"));
    EXPECT_EQ(again.NewTransactionID, first.NewTransactionID);
    EXPECT_EQ(again.Invoice, first.Invoice);
    TSplitRequest retried = again;
    retried.Store.reset(); // the store before it was taken the first time
    retried.Version = made.StoredVersion;
    const TSplitOutcome answered = TSplitFlow::Split(ServerApi(Live), Sender, retried);
    ASSERT_TRUE(answered.Ok) << answered.Message.toStdString();
    QString error;
    ASSERT_TRUE(flow.Apply(made, error)) << error.toStdString();

    TRecordSet bills;
    ASSERT_TRUE(ServerApi(Live).TransactionGetDataList(bills, QStringLiteral("Dewi")));
    int inGroup = 0;
    for (bills.First(); !bills.Eof(); bills.Next())
        inGroup += bills.FieldByName("split_group").AsString() == original;
    EXPECT_EQ(inGroup, 2);
    EXPECT_EQ(Quantities({original, first.NewTransactionID}), before);

    // The new bill merges back into the one it came from, which opens with every dish again.
    ASSERT_TRUE(flow.CanMerge());
    const TMergeRequest merge = flow.MergeRequest();
    EXPECT_FALSE(merge.Store.has_value());
    const TSplitOutcome merged = TSplitFlow::Merge(ServerApi(Live), Sender, merge);
    ASSERT_TRUE(merged.Ok) << merged.Message.toStdString();
    EXPECT_EQ(merged.OtherInvoice, "INV.S.10.B");
    ASSERT_TRUE(flow.Apply(merged, error)) << error.toStdString();
    EXPECT_EQ(Order.Header().TransactionID, original);
    EXPECT_EQ(Quantities({original}), before);
    EXPECT_EQ(Header(first.NewTransactionID).at("status"), "Cancelled");
}

TEST(SplitFlowMergeTarget, TheBillFirstSplitWhileOpenElseTheNewestOpenOne)
{
    struct TargetCase {
        const char* Name;
        const char* Rows; // newest first, as the list comes
        const char* Target;
    };
    const QList<TargetCase> cases{
        {"the bill first split", R"([{"transaction_id":"c","split_group":"a","status":"Pending"},
             {"transaction_id":"a","split_group":"a","status":"Unpaid"}])",
         "a"},
        {"the bill first split is paid: the newest open one", R"([
             {"transaction_id":"d","split_group":"a","status":"Paid"},
             {"transaction_id":"c","split_group":"a","status":"Unpaid"},
             {"transaction_id":"b","split_group":"a","status":"Pending"},
             {"transaction_id":"a","split_group":"a","status":"Paid"}])",
         "c"},
        {"never itself", R"([{"transaction_id":"self","split_group":"a","status":"Pending"},
             {"transaction_id":"a","split_group":"a","status":"Cancelled"}])",
         ""},
        {"never another group's", R"([{"transaction_id":"x","split_group":"z","status":"Pending"},
             {"transaction_id":"y","split_group":"","status":"Pending"}])",
         ""},
        {"nothing listed", "[]", ""},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordSet rows;
        LoadFromJSON(rows, QString::fromUtf8(c.Rows), true);
        EXPECT_EQ(TSplitFlow::MergeTarget(rows, QStringLiteral("a"), QStringLiteral("self")),
                  QString::fromUtf8(c.Target));
    }
}
