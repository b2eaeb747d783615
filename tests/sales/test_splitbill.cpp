// The split-bill page of the payment frame against the seeded back-office on the offscreen
// platform: a table's bill split by its dishes into two bills that add up, the page opened and left
// with nothing sent, a split refused because another till split the bill first (its words shown,
// the plan kept), a part merged back, a share of three paid through the amount page, and the whole
// road of a table of four that pays separately.

#include "ReceiptRows.h"
#include "ScreenHarness.h"
#include "StoredBills.h"
#include "foundation/HelperFormat.h"
#include "foundation/MoneyUnits.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderSender.h"
#include "order/SplitFlow.h"
#include "printing/OrvHelperPrint.h"
#include "sales/frPayment.h"
#include "sales/frSplitBill.h"
#include "server/ServerApi.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/SlidingStack.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

namespace
{

TCartProduct Dish(const QString& id, double price)
{
    TCartProduct product;
    product.ItemID = id;
    product.ItemName = id;
    product.Price = price;
    return product;
}

class SplitBillTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        GlobalFunction::CreateBaseDirectory();
        TSlidingStack::DurationMs = 0;
        TFPayment::SendPauseMs = 0;
        Server = std::make_unique<BackofficeServer>();
        ASSERT_TRUE(Server->Running()) << Server->Output().toStdString();
        Server->ApplyToConfig();
        Order.SetIdentity([this] { return Identity(QStringLiteral("usr-till")); });
        TRecordSet tables;
        ASSERT_TRUE(ServerApi::Configured().TableGetData(tables));
        tables.First();
        TableID = tables.FieldByName("table_id").AsString();
        TableNumber = tables.FieldByName("table_number").AsString();

        // A table's order of four dishes, sent on its way to payment as the order screen does.
        Order.BeginNew(QStringLiteral("Made"), true, TableNumber, TableID, QStringLiteral("INV.SPLIT.1"),
                       QDateTime::currentDateTime());
        for (const auto& [id, price, quantity] :
             {std::tuple{"nasi", 32000, "2"}, std::tuple{"sate", 35000, "3"}, std::tuple{"teh", 8000, "1"},
              std::tuple{"jeruk", 12000, "2"}})
            ASSERT_TRUE(
                Order.Cart()
                    .Commit(Dish(QString::fromLatin1(id), price), {}, QString::fromLatin1(quantity), {})
                    .Ok);
        Original = Order.Header().TransactionID;
        Frame = std::make_unique<TFPayment>(nullptr, &Order, &Sender, &Printer);
        Frame->resize(380, 640);
        Frame->show();
        Frame->OnOrderSent = [this](bool skipped) { Sent << skipped; };
    }
    void TearDown() override
    {
        WaitForTasks();
        Frame.reset();
        Server.reset();
        TFPayment::SendPauseMs = 1000;
        TSlidingStack::DurationMs = 220;
        ScreenTest::TearDown();
    }
    TTillIdentity Identity(const QString& user) const
    {
        TTillIdentity identity{Server->RestoID(), user, 12};
        identity.Money = {2, 100}; // the seeded restaurant's
        return identity;
    }
    void Store()
    {
        const TOrderBody body = Order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1"));
        const TSendResult sent = Sender.Send(ServerApi::Configured(), body);
        ASSERT_EQ(sent.Outcome, TSendResult::TOutcome::Stored) << sent.Message.toStdString();
        Order.Sent(body, sent.Version);
    }
    TFSplitBill* Split() const { return Frame->FSplitBill; }
    template <class T> T* Child(const QString& name) const
    {
        T* child = Frame->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    // The entry of that dish on the open bill.
    QString Entry(const QString& itemId) const
    {
        for (const TCartLine& line : Order.Cart().Lines())
            if (line.ItemID == itemId)
                return QString::number(line.IndexOrder);
        return {};
    }
    void Click(QPushButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled())
            << button->objectName().toStdString() << " visible " << button->isVisible() << " enabled "
            << button->isEnabled();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void ChooseMethod(const QString& label)
    {
        const auto items = Frame->lbPaymentMethod->findItems(label, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        const QRect rect = Frame->lbPaymentMethod->visualItemRect(items.front());
        QTest::mouseClick(Frame->lbPaymentMethod->viewport(), Qt::LeftButton, {}, rect.center());
    }
    nlohmann::json Header(const QString& id) { return StoredHeader(ServerApi::Configured(), id); }
    QMap<QString, int> Quantities(const QStringList& ids)
    {
        return StoredQuantities(ServerApi::Configured(), ids);
    }
    static qint64 Cents(double amount) { return qint64(MoneyUnits::Units(amount, 2)); }
    QList<double> ShareAmounts() const
    {
        QList<double> amounts;
        for (const TShare& share : Split()->Flow().Shares().Shares())
            amounts << share.Amount;
        return amounts;
    }

    // The bill as the back-office has it now, opened in the frame on its methods page.
    void OpenStored(const QString& id)
    {
        TRecordSet detail;
        QString error;
        ASSERT_TRUE(ServerApi::Configured().TransactionGetTransactionDetail(detail, id));
        ASSERT_TRUE(Order.LoadDetailReply(detail, error)) << error.toStdString();
        Frame->ShowOrder(true, QStringLiteral("1"));
    }
    // Moves these dishes (all of each) to a new bill; the frame then shows the new bill.
    void SplitOff(const QStringList& itemIds)
    {
        Click(Frame->btnSplitBill);
        for (const QString& id : itemIds)
            for (int i = 0; i < Dishes.value(id); ++i)
                Click(Child<QPushButton>("btnSplitMore" + Entry(id)));
        Click(Split()->btnConfirmSplit);
        ASSERT_TRUE(WaitForTasks());
        ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
        ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageMethod);
    }
    QString TableStatus()
    {
        TRecordSet tables;
        ServerApi::Configured().TableGetData(tables);
        for (tables.First(); !tables.Eof(); tables.Next())
            if (tables.FieldByName("table_id").AsString() == TableID)
                return tables.FieldByName("status").AsString();
        return {};
    }

    std::unique_ptr<BackofficeServer> Server;
    TOpenOrder Order;
    TOrderSender Sender;
    TOrvBluetoothPrint Printer; // draws the receipts; nothing is printed
    std::unique_ptr<TFPayment> Frame;
    QString TableID, TableNumber, Original;
    QList<bool> Sent;
    const QMap<QString, int> Dishes{{"nasi", 2}, {"sate", 3}, {"teh", 1}, {"jeruk", 2}};
};
} // namespace

TEST_F(SplitBillTest, ATableBillSplitByItsDishesMakesTwoBillsThatAddUp)
{
    Store();
    const double whole = Order.Totals().Total;
    Frame->ShowOrder(true, QStringLiteral("1"));
    Click(Frame->btnSplitBill);
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageSplit);
    ExpectFingerSized(Split(), 11);

    // One of the three sate and the tea go; until something moves, nothing can be confirmed.
    EXPECT_FALSE(Split()->btnConfirmSplit->isEnabled());
    EXPECT_FALSE(Split()->lblSplitHint->text().isEmpty());
    Click(Child<QPushButton>("btnSplitMore" + Entry("sate")));
    Click(Child<QPushButton>("btnSplitMove" + Entry("teh")));
    EXPECT_EQ(Child<QLabel>("lblSplitMoving" + Entry("sate"))->text(), "1");
    const QString newBill = Split()->lblNewBill->text();
    EXPECT_EQ(newBill, HelperFormat::Currency((35000 + 8000) * 1.12, true));
    Click(Split()->btnConfirmSplit);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();

    // The guest pays the new bill now; the rest stays open at the table.
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageMethod);
    const QString part = Order.Header().TransactionID;
    EXPECT_NE(part, Original);
    EXPECT_EQ(Order.Header().SplitGroup, Original);
    EXPECT_EQ(Order.Header().TableNumber, TableNumber);
    EXPECT_EQ(Frame->lblTotal->text(), newBill);
    EXPECT_EQ(Cents(Order.Totals().Total + Header(Original).at("grand_amount").get<double>()), Cents(whole));
    EXPECT_EQ(Header(Original).at("status"), "Pending");
    EXPECT_EQ(Quantities({Original, part}), Dishes);
    EXPECT_EQ(Quantities({part}), (QMap<QString, int>{{"sate", 1}, {"teh", 1}}));
    EXPECT_FALSE(Frame->IsWait);
}

TEST_F(SplitBillTest, OpeningTheSplitPageAndGoingBackSendsNothing)
{
    struct Case {
        const char* Name;
        bool Stored;
    };
    for (const Case c : {Case{"a bill only on this till", false}, Case{"a bill on the back-office", true}}) {
        SCOPED_TRACE(c.Name);
        if (c.Stored)
            Store();
        const nlohmann::json before = Header(Original);
        Frame->ShowOrder(true, QStringLiteral("1"));
        Click(Frame->btnSplitBill);
        Click(Child<QPushButton>("btnSplitMore" + Entry("nasi")));
        Click(Split()->btnByShares);
        Click(Split()->btnShareMore);
        Click(Split()->btnByItems);
        Click(Split()->btnSplitBack);
        ASSERT_TRUE(WaitForTasks());
        EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageMethod);
        EXPECT_EQ(Header(Original), before);
        EXPECT_EQ(Order.Header().TransactionID, Original);
        // The plan went with Back: the page opens again with nothing moving.
        Click(Frame->btnSplitBill);
        EXPECT_EQ(Child<QLabel>("lblSplitMoving" + Entry("nasi"))->text(), "0");
        EXPECT_FALSE(Split()->btnConfirmSplit->isEnabled());
        Click(Split()->btnSplitBack);
    }
    EXPECT_TRUE(Capture->Errors().isEmpty());
}

TEST_F(SplitBillTest, ASplitOnAStaleBillIsRefusedWithTheBackOfficesWordsAndThePlanKept)
{
    Store();
    Frame->ShowOrder(true, QStringLiteral("1"));
    Click(Frame->btnSplitBill);
    Click(Child<QPushButton>("btnSplitMore" + Entry("jeruk")));
    Click(Child<QPushButton>("btnSplitMore" + Entry("jeruk")));

    // Meanwhile another till splits the same bill.
    TOpenOrder other;
    other.SetIdentity([this] { return Identity(QStringLiteral("usr-2")); });
    TRecordSet detail;
    QString error;
    ASSERT_TRUE(ServerApi::Configured().TransactionGetTransactionDetail(detail, Original));
    ASSERT_TRUE(other.LoadDetailReply(detail, error)) << error.toStdString();
    TSplitFlow theirs(&other);
    theirs.Plan().Move(theirs.Plan().Entries().front().IndexOrder, 1);
    const TSplitRequest request = theirs.SplitRequest(QStringLiteral("INV.SPLIT.OTHER"));
    const TSplitOutcome made = TSplitFlow::Split(ServerApi::Configured(), Sender, request);
    ASSERT_TRUE(made.Ok) << made.Message.toStdString();

    Click(Split()->btnConfirmSplit);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Capture->Errors().size(), 1);
    const QString said = Capture->Errors().front().Text;
    EXPECT_TRUE(said.contains("changed on another terminal")) << said.toStdString();
    EXPECT_EQ(Split()->lblSplitHint->text(), said);
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageSplit);
    EXPECT_EQ(Child<QLabel>("lblSplitMoving" + Entry("jeruk"))->text(), "2");
    EXPECT_TRUE(Split()->btnConfirmSplit->isEnabled());
    EXPECT_EQ(Order.Header().TransactionID, Original);
    EXPECT_FALSE(Frame->IsWait);
    // Only the other till's split was made.
    EXPECT_EQ(Quantities({Original}).value("jeruk"), 2);
    EXPECT_EQ(Quantities({Original, request.NewTransactionID}), Dishes);
}

TEST_F(SplitBillTest, APartMergedBackLeavesOneBillWithEveryDish)
{
    Store();
    const double whole = Order.Totals().Total;
    Frame->ShowOrder(true, QStringLiteral("1"));
    Click(Frame->btnSplitBill);
    EXPECT_FALSE(Split()->btnMergeBack->isVisible());
    Click(Child<QPushButton>("btnSplitMore" + Entry("nasi")));
    Click(Split()->btnConfirmSplit);
    ASSERT_TRUE(WaitForTasks());
    const QString part = Order.Header().TransactionID;
    ASSERT_NE(part, Original);

    Click(Frame->btnSplitBill);
    Click(Split()->btnMergeBack);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageMethod);
    EXPECT_EQ(Order.Header().TransactionID, Original);
    EXPECT_EQ(Cents(Order.Totals().Total), Cents(whole));
    EXPECT_EQ(Quantities({Original}), Dishes);
    EXPECT_EQ(Header(part).at("status"), "Cancelled");
    EXPECT_EQ(Order.Remaining(), Order.Totals().Total);
}

TEST_F(SplitBillTest, AShareOfThreePaidLeavesTheOthersWorkedOutFromWhatRemains)
{
    Store();
    const double whole = Order.Totals().Total;
    Frame->ShowOrder(true, QStringLiteral("1"));
    Click(Frame->btnSplitBill);
    Click(Split()->btnByShares);
    Click(Split()->btnShareMore);
    EXPECT_EQ(Split()->edShareCount->text(), "3");
    ExpectFingerSized(Split()->tiByShares, 8);
    const TShares three = TBillShares::Equal(whole, 3, Order.Money());
    ASSERT_TRUE(three.Ok);
    EXPECT_EQ(ShareAmounts(), three.Amounts);
    EXPECT_EQ(Child<QLineEdit>("edShareAmount1")->text(), HelperFormat::Currency(three.Amounts[0]));

    // No method chosen yet: the methods first, then the amount page with the share preset.
    Click(Child<QPushButton>("btnSharePay1"));
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageMethod);
    ChooseMethod("Cash");
    Click(Frame->btnPay);
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageAmount);
    EXPECT_EQ(Frame->edAmount->text(), HelperFormat::Currency(three.Amounts[0]));
    Click(Frame->btnConfirmPayment);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();

    // The share's receipt, then back to the shares: the first is paid, the other two share what
    // the back-office says remains.
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    Click(Frame->btnNextPayment);
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageSplit);
    const double remaining = Header(Original).at("remaining_amount").get<double>();
    EXPECT_EQ(Cents(remaining), Cents(whole - three.Amounts[0]));
    EXPECT_EQ(Cents(Order.Remaining()), Cents(remaining));
    EXPECT_EQ(Child<QPushButton>("btnSharePay1")->text(), "Paid");
    EXPECT_FALSE(Child<QPushButton>("btnSharePay1")->isEnabled());
    const TShares two = TBillShares::Equal(remaining, 2, Order.Money());
    ASSERT_TRUE(two.Ok);
    EXPECT_EQ(ShareAmounts(), QList<double>({three.Amounts[0], two.Amounts[0], two.Amounts[1]}));
    EXPECT_EQ(Child<QLineEdit>("edShareAmount3")->text(), HelperFormat::Currency(two.Amounts[1]));

    // The frame opened again: shares from what remains, none marked.
    Frame->ShowOrder(true, QStringLiteral("1"));
    Click(Frame->btnSplitBill);
    EXPECT_EQ(Split()->Flow().Shares().PaidCount(), 0);
    EXPECT_EQ(ShareAmounts(), two.Amounts);
}

TEST_F(SplitBillTest, ATypedShareThatCannotBeIsSaidInWords)
{
    Store();
    Frame->ShowOrder(true, QStringLiteral("1"));
    Click(Frame->btnSplitBill);
    Click(Split()->btnByShares);
    struct Case {
        const char* Typed;
        const char* Said; // a part of it
    };
    for (const Case c : {Case{"abc", "as a number"}, Case{"999999999", "leave nothing for the others"},
                         Case{"0", "above 0"}}) {
        SCOPED_TRACE(c.Typed);
        QLineEdit* first = Child<QLineEdit>("edShareAmount1");
        first->selectAll();
        QTest::keyClicks(first, c.Typed);
        EXPECT_TRUE(Split()->lblShareError->isVisibleTo(Split()));
        EXPECT_TRUE(Split()->lblShareError->text().contains(c.Said))
            << Split()->lblShareError->text().toStdString();
        EXPECT_FALSE(Child<QPushButton>("btnSharePay2")->isEnabled());
    }
    // Cleared: equal shares again, payable.
    QLineEdit* first = Child<QLineEdit>("edShareAmount1");
    first->selectAll();
    QTest::keyClick(first, Qt::Key_Backspace);
    EXPECT_TRUE(Split()->lblShareError->text().isEmpty());
    EXPECT_TRUE(Child<QPushButton>("btnSharePay2")->isEnabled());
}

TEST_F(SplitBillTest, ATableOfFourPaysSeparatelyAndTheReceiptsAgreeWithThePaymentsStored)
{
    // The waiter sends the table's order; at the end of the meal the guests pay separately.
    Store();
    Frame->ShowOrder(true, QStringLiteral("1"));

    // The first guest had the two nasi goreng and pays by card.
    SplitOff({"nasi"});
    const QString card = Order.Header().TransactionID;
    ChooseMethod("Credit");
    Click(Frame->btnPay);
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageAmount);
    Click(Frame->btnConfirmPayment);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_EQ(ReceiptRowsFromTotal(Frame->lbReceipt), QStringList({"Total | 71,680", "Credit | 71,680"}));

    // Two guests shared the sate: their bill is paid in two shares, by card and in cash.
    OpenStored(Original);
    // A new bill's invoice is named to the tenth of a second: no cashier splits faster than that.
    QTest::qWait(150);
    SplitOff({"sate"});
    const QString shared = Order.Header().TransactionID;
    Click(Frame->btnSplitBill);
    Click(Split()->btnByShares);
    EXPECT_EQ(Split()->edShareCount->text(), "2");
    EXPECT_EQ(ShareAmounts(), QList<double>({58800, 58800}));
    Click(Child<QPushButton>("btnSharePay1"));
    ChooseMethod("Master Card");
    Click(Frame->btnPay);
    EXPECT_EQ(Frame->edAmount->text(), HelperFormat::Currency(58800.0));
    Click(Frame->btnConfirmPayment);
    ASSERT_TRUE(WaitForTasks());
    // The first guest's receipt says what remains of their bill.
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_EQ(ReceiptRowsFromTotal(Frame->lbReceipt),
              QStringList(
                  {"Total | 117,600", "Master Card | 58,800", "Paid so far | 58,800", "Remaining | 58,800"}));
    Click(Frame->btnNextPayment);
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageSplit);
    Click(Child<QPushButton>("btnSharePay2"));
    ChooseMethod("Cash");
    Click(Frame->btnPay);
    EXPECT_EQ(Frame->edAmount->text(), HelperFormat::Currency(58800.0));
    Click(Frame->loQuickTenders->findChild<QPushButton*>("btnTender1")); // a 100,000 note
    EXPECT_EQ(Frame->lblChange->text(), "Change " + HelperFormat::Currency(41200.0, true));
    Click(Frame->btnConfirmPayment);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_EQ(ReceiptRowsFromTotal(Frame->lbReceipt),
              QStringList({"Total | 117,600", "Master Card | 58,800", "Cash | 58,800", "Cash | 100,000",
                           "Change | 41,200"}));
    // Two bills settled, one still open: the table stays taken.
    EXPECT_EQ(TableStatus(), "Occupied");

    // The last guest pays the rest of the first bill in cash, with change.
    OpenStored(Original);
    EXPECT_EQ(Frame->lblTotal->text(), HelperFormat::Currency(35840.0, true));
    ChooseMethod("Cash");
    Click(Frame->btnPay);
    QTest::keyClicks(Frame->edTendered, "50,000");
    EXPECT_EQ(Frame->lblChange->text(), "Change " + HelperFormat::Currency(14160.0, true));
    Click(Frame->btnConfirmPayment);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_EQ(ReceiptRowsFromTotal(Frame->lbReceipt),
              QStringList({"Total | 35,840", "Cash | 35,840", "Cash | 50,000", "Change | 14,160"}));
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();

    // What the back-office stored agrees with the receipts; every dish is on one bill, none twice.
    EXPECT_EQ(StoredPayments(ServerApi::Configured(), card), QStringList({"Credit 71680 0 0"}));
    EXPECT_EQ(StoredPayments(ServerApi::Configured(), shared),
              QStringList({"MasterCard 58800 0 0", "Cash 58800 100000 41200"}));
    EXPECT_EQ(StoredPayments(ServerApi::Configured(), Original), QStringList({"Cash 35840 50000 14160"}));
    for (const QString& id : {card, shared, Original}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(Header(id).at("status"), "Paid");
        EXPECT_EQ(Header(id).at("remaining_amount").get<double>(), 0.0);
    }
    EXPECT_EQ(Quantities({Original, card, shared}), Dishes);
    EXPECT_EQ(Cents(71680 + 117600 + 35840),
              Cents(Dishes.value("nasi") * 32000 * 1.12 + Dishes.value("sate") * 35000 * 1.12 +
                    (8000 + 2 * 12000) * 1.12));

    // Once every bill is served the table is free.
    TRecordSet result;
    for (const QString& id : {card, shared, Original})
        ASSERT_TRUE(ServerApi::Configured().TransactionUpdateOrderProgress(result, id, "Complete", true));
    EXPECT_EQ(TableStatus(), "Available");
}
