// The transaction history against the seeded back-office on the offscreen platform: rows in
// batches, the keyword, an unpaid transaction paid from here (the same order, not a second one) and
// a paid one's receipt shown again.

#include "SalesScreenTest.h"
#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "order/CartModel.h"
#include "order/DetailOrder.h"
#include "order/OrderBody.h"
#include "sales/PaymentOverlay.h"
#include "sales/frPayment.h"
#include "sales/frTransactionHistory.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OverlayCard.h"
#include "shell/SlidingStack.h"
#include "shell/frPlaceholder.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace
{

class HistoryTest : public SalesScreenTest
{
protected:
    // A failed ASSERT in the base SetUp returns only from that function, so it is checked here
    // before any screen is registered. Both screens must be registered under their aliases before
    // the history screen is fetched.
    void SetUp() override
    {
        SalesScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        Register<TFMenu>(QStringLiteral("DASHBOARD"));
        Register<TFTransactionHistory>(QStringLiteral("TRANSACTIONHISTORY"));
        History = Screen<TFTransactionHistory>(QStringLiteral("TRANSACTIONHISTORY"));
    }
    // Loading runs as a background task, so the rows can be looked at only after the wait. An
    // error toast during loading counts as a failure here, which keeps later checks from blaming
    // an empty list.
    void Open()
    {
        Go(QStringLiteral("TRANSACTIONHISTORY"));
        ASSERT_TRUE(WaitForTasks());
        ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    }
    // One more order today for `customer`, unpaid unless `status` says otherwise; its id.
    QString AddOrder(const QString& customer, const QString& status = QStringLiteral("Unpaid"))
    {
        // The order goes straight to the server and not through the screens, so a test has to add
        // its orders before it opens the history, or reload afterwards.
        TCartModel cart;
        TCartLine line;
        line.ItemID = line.ParentItemID = QStringLiteral("x-1");
        line.RestoID = Globals::ConfigApp->Server().RestoID;
        line.ItemName = QStringLiteral("Es Jeruk");
        line.Price = 12000;
        line.ItemType = QStringLiteral("MAIN");
        line.Quantity = 1;
        // An empty text means that the line was accepted. EXPECT is used in this function because
        // ASSERT can't be used where a value is returned.
        EXPECT_TRUE(cart.AppendCartLine(line).isEmpty());
        TDetailOrder header;
        header.RestoID = line.RestoID;
        // A new id per call makes each order a transaction of its own. The invoice is built from
        // the customer, so "Putri" gives "INV.TEST.Putri", the text that Row looks for; customers
        // must therefore differ within a test.
        header.TransactionID = GlobalFunction::GenerateGUID();
        header.Invoice = QStringLiteral("INV.TEST.") + customer;
        header.CustomerName = customer;
        header.TransactionType = QStringLiteral("Order");
        header.Status = status;
        header.OrderType = QStringLiteral("Take Away");
        header.OrderProgress = QStringLiteral("Queue");
        // One item at 12000 with nothing added, so both amounts are 12000; a later part payment of
        // 5000 leaves 7000.
        header.TotalAmount = header.GrandAmount = 12000;
        TRecordSet result;
        EXPECT_TRUE(
            ServerApi::Configured().TransactionInsertJSON(result, TOrderBody{header, cart.Lines()}.ToJSON()));
        return header.TransactionID;
    }
    // The row whose invoice reads `invoice`.
    QListWidgetItem* Row(const QString& invoice) const
    {
        // Only rows already in the list are searched. As the list fills in batches, a transaction
        // further down gives nullptr until it has been scrolled to, so callers check the result.
        for (int i = 0; i < History->lbData->count(); ++i)
            if (History->lbData->itemWidget(History->lbData->item(i))
                    ->findChild<QLabel*>("lblTempInvoice")
                    ->text() == invoice)
                return History->lbData->item(i);
        return nullptr;
    }
    void Tap(QListWidgetItem* item)
    {
        ASSERT_NE(item, nullptr);
        // The click goes to a point in the viewport, so the row must be scrolled into view before
        // its rectangle is read. The wait at the end covers tasks that the tap starts.
        History->lbData->scrollToItem(item);
        QTest::mouseClick(History->lbData->viewport(), Qt::LeftButton, {},
                          History->lbData->visualItemRect(item).center());
        ASSERT_TRUE(WaitForTasks());
    }

    TFTransactionHistory* History = nullptr;
};

TEST_F(HistoryTest, RowsComeSixteenAtFirstAndTheRestOnScrolling)
{
    // The seeded data may already hold orders for today, so the count is topped up to 17 rather
    // than added blindly: with 3 present, the loop runs from 3 to 16 and adds 14. One row more
    // than the first batch is enough to show the second.
    TRecordSet today;
    ASSERT_TRUE(
        ServerApi::Configured().TransactionGetData(today, QDate::currentDate(), QDate::currentDate(), ""));
    for (int i = today.RecordCount(); i < 17; ++i)
        AddOrder(QStringLiteral("Guest%1").arg(i));
    Open();
    // The record set has all 17 transactions at once; only the rows drawn from it come in batches,
    // 16 first and the last one when the scroll bar reaches its end.
    ASSERT_EQ(History->QTransaction().RecordCount(), 17);
    EXPECT_EQ(History->lbData->count(), 16);
    History->lbData->verticalScrollBar()->setValue(History->lbData->verticalScrollBar()->maximum());
    EXPECT_EQ(History->lbData->count(), 17);

    // The keyword narrows the list when "Load" is pressed, not while typing.
    QTest::keyClicks(History->edSearch, "Guest1");
    EXPECT_EQ(History->lbData->count(), 17);
    QTest::mouseClick(History->btnReloadData, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    // How many rows match depends on how many guests were added above, so the test asks only for
    // some rows but fewer than all.
    EXPECT_GE(History->lbData->count(), 1);
    EXPECT_LT(History->lbData->count(), 17);
}

TEST_F(HistoryTest, AnUnpaidRowIsPaidHereAndAPaidRowShowsItsReceipt)
{
    AddOrder("Putri");
    Open();
    // Paying must change this order and not insert another, so the count taken now is compared
    // again after the payment and a reload.
    const int before = History->QTransaction().RecordCount();
    QListWidgetItem* unpaid = Row("INV.TEST.Putri");
    ASSERT_NE(unpaid, nullptr);
    EXPECT_EQ(History->lbData->itemWidget(unpaid)->findChild<QLabel*>("lblTempStatus")->text(), "Unpaid");
    Tap(unpaid);
    ASSERT_TRUE(History->loPayment->isVisible());
    TFPayment* frame = History->PaymentForm();
    ASSERT_EQ(frame->CurrentPage(), TFPayment::PageMethod);
    // The method is found by its exact text, and its rectangle gives the point to click; its
    // position in the list doesn't matter.
    const auto cash = frame->lbPaymentMethod->findItems("Cash", Qt::MatchExactly);
    ASSERT_EQ(cash.size(), 1);
    QTest::mouseClick(frame->lbPaymentMethod->viewport(), Qt::LeftButton, {},
                      frame->lbPaymentMethod->visualItemRect(cash.front()).center());
    QTest::mouseClick(frame->btnPay, Qt::LeftButton);
    QTest::mouseClick(frame->btnConfirmPayment, Qt::LeftButton); // the whole remainder
    // The layer stays while the send runs.
    QTest::mouseClick(History->loPayment->Veil(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(History->loPayment->isVisible());
    // The click beside the card had to come before this wait. Once the task has ended, closing the
    // layer would be allowed and the check would say nothing about a running send.
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_TRUE(Capture->Errors().isEmpty());

    // The same order is paid; no second one appeared.
    QTest::mouseClick(History->btnReloadData, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(History->QTransaction().RecordCount(), before);
    // The reload can replace the list's items, so the row is looked up again and the earlier
    // pointer is not used.
    unpaid = Row("INV.TEST.Putri");
    ASSERT_NE(unpaid, nullptr);
    EXPECT_EQ(History->lbData->itemWidget(unpaid)->findChild<QLabel*>("lblTempStatus")->text(), "Paid");

    // A paid row opens on its receipt, ready to print again.
    History->Back();
    EXPECT_FALSE(History->loPayment->isVisible());
    Tap(unpaid);
    EXPECT_EQ(frame->CurrentPage(), TFPayment::PageReceipt);
    ExpectFingerSized(History, 5);
}

// A Pending order partly paid on another till: its row says what remains, it opens on the methods
// with paid so far, and the rest paid here shows it Paid on the list at once, without "Load".
TEST_F(HistoryTest, APartlyPaidRowShowsWhatRemainsAndIsPaidOnHere)
{
    const QString id = AddOrder("Rina", "Pending");
    AddOrder("Yoga", "Pending");
    // The part payment is made before the screen opens, so the first load already carries it:
    // 12000 less 5000 leaves 7000. Yoga's order has the same status and no payment, and serves as
    // the counterpart.
    PayElsewhere(id, 5000);
    Open();
    QListWidgetItem* row = Row("INV.TEST.Rina");
    ASSERT_NE(row, nullptr);
    const QWidget* widget = History->lbData->itemWidget(row);
    EXPECT_EQ(widget->findChild<QLabel*>("lblTempStatus")->text(), "Pending");
    ASSERT_NE(widget->findChild<QLabel*>("lblTempPartlyPaid"), nullptr);
    EXPECT_EQ(widget->findChild<QLabel*>("lblTempPartlyPaid")->text(), "Partly paid");
    EXPECT_EQ(widget->findChild<QLabel*>("lblTempRemaining")->text(),
              "Remaining " + HelperFormat::Currency(7000.0, true));
    // A Pending order with nothing paid has neither, and opens on its receipt as before.
    QListWidgetItem* pending = Row("INV.TEST.Yoga");
    ASSERT_NE(pending, nullptr);
    // The label is missing altogether, not merely hidden, so code that looks for it must expect
    // nullptr.
    EXPECT_EQ(History->lbData->itemWidget(pending)->findChild<QLabel*>("lblTempRemaining"), nullptr);
    SavePicture(History, QStringLiteral("history-partly-paid.png"));
    Tap(pending);
    EXPECT_EQ(History->PaymentForm()->CurrentPage(), TFPayment::PageReceipt);
    History->Back();

    Tap(row);
    ASSERT_TRUE(History->loPayment->isVisible());
    TFPayment* frame = History->PaymentForm();
    ASSERT_EQ(frame->CurrentPage(), TFPayment::PageMethod);
    // The payment form takes over the earlier payment: 5000 is shown as paid and 7000 as
    // remaining, so confirming without typing an amount settles the 7000 and not the full 12000.
    EXPECT_EQ(frame->lblPaid->text(), HelperFormat::Currency(5000.0, true));
    EXPECT_EQ(frame->lblRemaining->text(), HelperFormat::Currency(7000.0, true));
    const auto cash = frame->lbPaymentMethod->findItems("Cash", Qt::MatchExactly);
    ASSERT_EQ(cash.size(), 1);
    QTest::mouseClick(frame->lbPaymentMethod->viewport(), Qt::LeftButton, {},
                      frame->lbPaymentMethod->visualItemRect(cash.front()).center());
    QTest::mouseClick(frame->btnPay, Qt::LeftButton);
    QTest::mouseClick(frame->btnConfirmPayment, Qt::LeftButton); // all that remains
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty());
    EXPECT_EQ(frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_TRUE(History->loPayment->isVisible()); // the receipt stays for printing

    // Nothing has pressed "Load" since the payment, so the screen itself must have updated the
    // row. It is looked up again in case its item or widget was replaced.
    row = Row("INV.TEST.Rina");
    ASSERT_NE(row, nullptr);
    widget = History->lbData->itemWidget(row);
    EXPECT_EQ(widget->findChild<QLabel*>("lblTempStatus")->text(), "Paid");
    EXPECT_EQ(widget->findChild<QLabel*>("lblTempRemaining"), nullptr);
}

} // namespace
