// A bill paid in parts and split from the till's side, against the seeded back-office on loopback:
// the open order follows its payments and version, a payment kept while the server is away is
// taken once when it answers (after the order it pays, on the version the order got), a payment
// whose answer was lost is not taken twice, and a split confirmed from its plan moves exactly the
// chosen dishes.

#include "CartTestSupport.h"
#include "LoopbackServerSupport.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderJournal.h"
#include "order/OrderSender.h"
#include "order/SplitPlan.h"
#include "server/ServerApi.h"

#include <nlohmann/json.hpp>

namespace
{

// What a failed request's error row says.
QString Messages(TRecordSet& reply)
{
    reply.First();
    return reply.Active() && reply.HasField(QStringLiteral("messages")) && !reply.Eof()
               ? reply.FieldByName(QStringLiteral("messages")).AsString()
               : QString();
}

class BillPaymentsTest : public LoopbackServerTest
{
protected:
    void SetUp() override
    {
        LoopbackServerTest::SetUp();
        Order.SetIdentity([this] {
            TTillIdentity identity{Server.RestoID(), QStringLiteral("usr-till"), 10};
            identity.TillID = QStringLiteral("till-7");
            return identity;
        });
    }

    // A take-away order of two dishes at 35,000 and one at 8,000 (grand 85,800), stored.
    void StoredOrder(const QString& invoice)
    {
        Order.BeginNew(QStringLiteral("Ayu"), false, QString(), QString(), invoice,
                       QDateTime::currentDateTime());
        ASSERT_TRUE(Order.Cart().Commit(Dish(QStringLiteral("nasi"), 35000), {}, QStringLiteral("2"), {}).Ok);
        ASSERT_TRUE(Order.Cart().Commit(Dish(QStringLiteral("teh"), 8000), {}, QStringLiteral("1"), {}).Ok);
        const TOrderBody body = Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("0"));
        const TSendResult sent = TOrderSender().Send(ServerApi(Live), body);
        ASSERT_EQ(sent.Outcome, TSendResult::TOutcome::Stored) << sent.Message.toStdString();
        Order.Sent(body, sent.Version);
    }
    nlohmann::json Detail(const QString& id)
    {
        TRecordSet detail;
        if (!ServerApi(Live).TransactionGetTransactionDetail(detail, id) || detail.RecordCount() == 0)
            return {};
        return {{"transaction",
                 nlohmann::json::parse(detail.FieldByName("transaction").AsString().toStdString())},
                {"payments", nlohmann::json::parse(detail.FieldByName("payments").AsString().toStdString())},
                {"lines",
                 nlohmann::json::parse(detail.FieldByName("transaction_detail").AsString().toStdString())}};
    }
    bool Reload()
    {
        TRecordSet detail;
        QString error;
        return ServerApi(Live).TransactionGetTransactionDetail(detail, Order.Header().TransactionID) &&
               Order.LoadDetailReply(detail, error);
    }
    TOpenOrder Order;
};
} // namespace

TEST_F(BillPaymentsTest, TheOpenOrderFollowsItsPaymentsUntilThePartsCoverTheBill)
{
    StoredOrder(QStringLiteral("INV.P.1"));
    ASSERT_DOUBLE_EQ(Order.Remaining(), 85800);
    const TOrderSender sender;

    // Half in cash, from a 50,000 note.
    const TTender cash = TPaymentRules::Cash(Order.Remaining(), QStringLiteral("42900"),
                                             QStringLiteral("50000"), Order.Money().Decimals);
    ASSERT_TRUE(cash.Ok) << cash.Error.toStdString();
    const TPaymentBody first = Order.PaymentBody(QStringLiteral("Cash"), cash);
    EXPECT_EQ(first.TillID, "till-7");
    EXPECT_EQ(first.Version, Order.Header().Version);
    const TPaymentResult paid = sender.SendPayment(ServerApi(Live), first);
    ASSERT_EQ(paid.Outcome, TSendResult::TOutcome::Stored) << paid.Message.toStdString();
    EXPECT_EQ(paid.ChangeAmount, 7100);
    EXPECT_EQ(paid.RemainingAmount, 42900);
    Order.PaymentSent(first, paid);
    EXPECT_EQ(Order.Header().Version, paid.Version);
    EXPECT_DOUBLE_EQ(Order.Remaining(), 42900);
    EXPECT_EQ(Order.Header().Status, "Pending");

    // A second terminal's view: the stored order lists the payment.
    TOpenOrder other;
    other.SetIdentity([this] { return TTillIdentity{Server.RestoID(), QStringLiteral("usr-2"), 10}; });
    TRecordSet detail;
    QString error;
    ASSERT_TRUE(ServerApi(Live).TransactionGetTransactionDetail(detail, Order.Header().TransactionID));
    ASSERT_TRUE(other.LoadDetailReply(detail, error)) << error.toStdString();
    ASSERT_EQ(other.Payments().size(), 1);
    EXPECT_EQ(other.Payments()[0].PaymentID, first.PaymentID);
    EXPECT_EQ(other.Payments()[0].Change, 7100);
    EXPECT_DOUBLE_EQ(other.Remaining(), 42900);

    // It pays the rest by QRIS on the version it loaded; this till's view of the order is stale now.
    const TTender rest = TPaymentRules::Other(other.Remaining(), QString(), other.Money().Decimals);
    const TPaymentBody second = other.PaymentBody(QStringLiteral("QRIS"), rest);
    const TPaymentResult done = sender.SendPayment(ServerApi(Live), second);
    ASSERT_EQ(done.Outcome, TSendResult::TOutcome::Stored) << done.Message.toStdString();
    other.PaymentSent(second, done);
    EXPECT_EQ(other.Header().Status, "Paid");
    EXPECT_DOUBLE_EQ(other.Remaining(), 0);

    // The first till, still on its old version, is told the bill changed and takes nothing.
    const TPaymentResult stale =
        sender.SendPayment(ServerApi(Live), Order.PaymentBody(QStringLiteral("Cash"), cash));
    EXPECT_EQ(stale.Outcome, TSendResult::TOutcome::Failed);
    EXPECT_FALSE(stale.Message.isEmpty());
    EXPECT_EQ(Detail(Order.Header().TransactionID).at("payments").size(), 2u);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(Order.Header().Status, "Paid");
    EXPECT_EQ(Order.Payments().size(), 2);
}

TEST_F(BillPaymentsTest, APaymentKeptWhileTheServerIsAwayIsTakenOnceAfterTheOrderItPays)
{
    TOrderJournal journal(JournalPath());
    const TOrderSender sender(&journal);
    // A new order and its first payment, both taken while the server is away.
    Order.BeginNew(QStringLiteral("Budi"), false, QString(), QString(), QStringLiteral("INV.P.2"),
                   QDateTime::currentDateTime());
    ASSERT_TRUE(Order.Cart().Commit(Dish(QStringLiteral("soto"), 25000), {}, QStringLiteral("4"), {}).Ok);
    const TOrderBody body = Order.Body(QStringLiteral("Unpaid"), QString(), QStringLiteral("0"));
    const TSendResult kept = sender.Send(ServerApi(Away), body);
    ASSERT_EQ(kept.Outcome, TSendResult::TOutcome::Kept);
    Order.Sent(body, kept.Version);
    const TTender cash = TPaymentRules::Cash(Order.Remaining(), QStringLiteral("50000"), QString(), 2);
    const TPaymentBody payment = Order.PaymentBody(QStringLiteral("Cash"), cash);
    EXPECT_TRUE(payment.Version.isEmpty()) << "built on an order not stored yet";
    const TPaymentResult waiting = sender.SendPayment(ServerApi(Away), payment);
    ASSERT_EQ(waiting.Outcome, TSendResult::TOutcome::Kept);
    Order.PaymentSent(payment, waiting);
    ASSERT_EQ(Order.Payments().size(), 1);
    EXPECT_TRUE(Order.Payments()[0].Kept);
    EXPECT_DOUBLE_EQ(Order.Remaining(), 60000);

    // The till restarts; its journal still holds both, the payment last.
    TOrderJournal again(JournalPath());
    const QList<TJournalEntry> entries = again.Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].Kind, TJournalEntry::TKind::Payment);
    EXPECT_EQ(entries[1].Payment.PaymentID, payment.PaymentID);
    EXPECT_EQ(entries[1].Status, "Payment");
    EXPECT_DOUBLE_EQ(entries[1].GrandAmount, 50000);

    // Once the server answers: the order first, then the payment on the version the order got.
    EXPECT_EQ(again.SendWaiting(ServerApi(Live)), 2) << again.Entries().value(0).LastError.toStdString();
    const nlohmann::json stored = Detail(body.Header.TransactionID);
    ASSERT_EQ(stored.at("payments").size(), 1u);
    EXPECT_EQ(stored.at("payments")[0].at("payment_id"), payment.PaymentID.toStdString());
    EXPECT_EQ(stored.at("payments")[0].at("till_id"), "till-7");
    EXPECT_EQ(stored.at("transaction").at("remaining_amount"), 60000.0);
    // Sent once more (a till that did not see its answer): nothing more is taken.
    QString message;
    EXPECT_EQ(again.SendPayment(ServerApi(Live), payment, message), TOrderJournal::TOutcome::Stored)
        << message.toStdString();
    EXPECT_EQ(Detail(body.Header.TransactionID).at("payments").size(), 1u);
    EXPECT_TRUE(again.Entries().isEmpty());
}

TEST_F(BillPaymentsTest, APaymentWhoseAnswerWasLostIsNotTakenTwice)
{
    StoredOrder(QStringLiteral("INV.P.3"));
    StubHttpServer dropping;
    dropping.ForwardTo(Server.Port());
    dropping.SetMode(StubHttpServer::Mode::ForwardDropReply);
    TServerConnection lossy = Live;
    lossy.Host = dropping.Host();

    TOrderJournal journal(JournalPath());
    const TOrderSender sender(&journal);
    const TPaymentBody payment = Order.PaymentBody(QStringLiteral("MasterCard"),
                                                   TPaymentRules::Other(Order.Remaining(), QString(), 2));
    EXPECT_EQ(sender.SendPayment(ServerApi(lossy), payment).Outcome, TSendResult::TOutcome::Kept);
    ASSERT_EQ(dropping.RequestsTo("Payment/InsertData").size(), 1u);
    EXPECT_EQ(Detail(Order.Header().TransactionID).at("transaction").at("status"), "Paid");

    EXPECT_EQ(journal.SendWaiting(ServerApi(Live)), 1) << journal.Entries().value(0).LastError.toStdString();
    EXPECT_EQ(Detail(Order.Header().TransactionID).at("payments").size(), 1u);
    EXPECT_TRUE(journal.Entries().isEmpty());
}

TEST_F(BillPaymentsTest, ASplitConfirmedFromItsPlanMovesTheChosenDishesAndMergesBack)
{
    StoredOrder(QStringLiteral("INV.P.4"));
    TSplitPlan plan(Order.Cart().Lines());
    ASSERT_EQ(plan.Entries().size(), 2);
    plan.Move(plan.Entries()[0].IndexOrder, 1); // one of the two nasi
    plan.Move(plan.Entries()[1].IndexOrder, 1); // the tea
    ASSERT_TRUE(plan.Check().isEmpty());

    const QString id = Order.Header().TransactionID;
    TRecordSet rows;
    ASSERT_TRUE(ServerApi(Live).TransactionSplitOrder(rows, id, Order.Header().Version,
                                                      QStringLiteral("split-p4"), QStringLiteral("INV.P.4.B"),
                                                      plan.MovesJSON(), QStringLiteral("usr-till")))
        << Messages(rows).toStdString();
    ASSERT_EQ(rows.RecordCount(), 2);
    const nlohmann::json part = Detail(QStringLiteral("split-p4"));
    EXPECT_EQ(part.at("transaction").at("total_amount"), plan.MovingSubTotal());
    EXPECT_EQ(part.at("transaction").at("split_group"), id.toStdString());
    EXPECT_EQ(Detail(id).at("transaction").at("total_amount"), plan.StayingSubTotal());

    // The till that holds the order reloads it: one nasi left, on the new version.
    ASSERT_TRUE(Reload());
    ASSERT_EQ(Order.Cart().Lines().size(), 1);
    EXPECT_EQ(Order.Cart().Lines()[0].Quantity, 1);

    TRecordSet merged;
    ASSERT_TRUE(ServerApi(Live).TransactionMergeOrder(merged, QStringLiteral("split-p4"), QStringLiteral("1"),
                                                      id, Order.Header().Version, QStringLiteral("usr-till")))
        << Messages(merged).toStdString();
    ASSERT_TRUE(Reload());
    EXPECT_EQ(Order.Cart().Lines().size(), 2);
    EXPECT_DOUBLE_EQ(Order.Totals().Total, 85800);
}
