// The dashboard against the seeded back-office on the offscreen platform: paying an order from its
// payment tile, an order's progress changed from its tile (and its table set free), an order moved
// back to the order screen, a new order begun here, search across reloads, and reloads while the
// server is away.

#include "../order/OrderBodySupport.h"
#include "SalesScreenTest.h"
#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "order/CartModel.h"
#include "order/OpenOrder.h"
#include "order/OrderJournal.h"
#include "order/OrderSender.h"
#include "sales/NewOrderDialog.h"
#include "sales/OrdersFlow.h"
#include "sales/PaymentOverlay.h"
#include "sales/frDashboard.h"
#include "sales/frOrders.h"
#include "sales/frPayment.h"
#include "sales/frSplitBill.h"
#include "server/ServerApi.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OverlayCard.h"
#include "shell/SlidingStack.h"
#include "shell/frConfirmation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace
{

class DashboardTest : public SalesScreenTest
{
protected:
    void SetUp() override
    {
        SalesScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // As the program does: one open order and one sender (with the till's journal) for both.
        Order.SetIdentity(&TOrdersFlow::ConfiguredIdentity);
        Journal = std::make_unique<TOrderJournal>(WorkDir->File(QStringLiteral("order_journal.json")));
        Sender = std::make_unique<TOrderSender>(Journal.get());
        RegisterScreen(QStringLiteral("DASHBOARD"), [this](QWidget* parent) -> TFrame* {
            return new TFDashboard(parent, &Order, Sender.get());
        });
        RegisterScreen(QStringLiteral("ORDERS"), [this](QWidget* parent) -> TFrame* {
            return new TFOrders(parent, &Order, Sender.get());
        });
        Dashboard = Screen<TFDashboard>(QStringLiteral("DASHBOARD"));
        ASSERT_NE(Dashboard, nullptr);
        Go(QStringLiteral("DASHBOARD"));
        ASSERT_TRUE(WaitForTasks());
        ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    }
    void TearDown() override
    {
        // SetUp may have stopped before the screen was made (a server that did not start).
        if (Dashboard)
            Dashboard->tiLoad->stop();
        SalesScreenTest::TearDown();
    }

    void Reload()
    {
        Dashboard->tiLoadTimer();
        ASSERT_TRUE(WaitForTasks());
    }
    static void Tap(QListWidget* list, QListWidgetItem* item)
    {
        ASSERT_NE(item, nullptr);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    // The tile of `list` whose label `labelName` reads `text`.
    static QListWidgetItem* TileOf(QListWidget* list, const char* labelName, const QString& text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (const QWidget* tile = list->itemWidget(list->item(i)))
                if (const auto* label = tile->findChild<QLabel*>(labelName); label && label->text() == text)
                    return list->item(i);
        return nullptr;
    }
    QString IdOf(QListWidget* list, QListWidgetItem* item) const
    {
        return list->itemWidget(item)->property("tag").toString();
    }
    nlohmann::json Stored(const QString& transactionId)
    {
        TRecordSet detail;
        if (!ServerApi::Configured().TransactionGetTransactionDetail(detail, transactionId))
            return {};
        return nlohmann::json::parse(detail.FieldByName("transaction").AsString().toStdString());
    }
    QString TableStatus(const QString& number)
    {
        TRecordSet tables;
        ServerApi::Configured().TableGetData(tables);
        for (tables.First(); !tables.Eof(); tables.Next())
            if (tables.FieldByName("table_number").AsString() == number)
                return tables.FieldByName("status").AsString();
        return {};
    }

    // One dish of the seeded menu into the open order.
    void AddDish()
    {
        TRecordSet items;
        ASSERT_TRUE(ServerApi::Configured().ItemGetData(items, ""));
        items.First();
        ASSERT_TRUE(Order.Cart().Commit(TCartProduct::FromRecord(items), {}, "1", "").Ok);
    }

    // The tile of `list` of order `transactionId`.
    static QListWidgetItem* TileOfOrder(QListWidget* list, const QString& transactionId)
    {
        for (int i = 0; i < list->count(); ++i)
            if (const QWidget* tile = list->itemWidget(list->item(i));
                tile && tile->property("tag").toString() == transactionId)
                return list->item(i);
        return nullptr;
    }
    // What the tile's partly-paid line says ("lo" + kind + "Part"); empty when it is hidden.
    static QString PartLineOf(QListWidget* list, QListWidgetItem* item, const QString& kind)
    {
        const QWidget* tile = list->itemWidget(item);
        const auto* line = tile->findChild<QWidget*>("lo" + kind + "Part");
        if (!line || !line->isVisibleTo(tile))
            return {};
        return line->findChild<QLabel*>("lbl" + kind + "PartlyPaid")->text() + " | " +
               line->findChild<QLabel*>("lbl" + kind + "Remaining")->text();
    }
    // Pays `amount` (blank: all that remains) in cash, exactly tendered, on the frame shown.
    void PayCash(TFPayment* frame, const QString& amount)
    {
        ASSERT_EQ(frame->CurrentPage(), TFPayment::PageMethod);
        const auto cash = frame->lbPaymentMethod->findItems("Cash", Qt::MatchExactly);
        ASSERT_EQ(cash.size(), 1);
        Tap(frame->lbPaymentMethod, cash.front());
        QTest::mouseClick(frame->btnPay, Qt::LeftButton);
        ASSERT_EQ(frame->CurrentPage(), TFPayment::PageAmount);
        if (!amount.isEmpty()) {
            frame->edAmount->clear();
            QTest::keyClicks(frame->edAmount, amount);
        }
        QTest::mouseClick(frame->btnConfirmPayment, Qt::LeftButton);
        ASSERT_TRUE(WaitForTasks());
        ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    }
    TOpenOrder Order;
    std::unique_ptr<TOrderJournal> Journal;
    std::unique_ptr<TOrderSender> Sender;
    TFDashboard* Dashboard = nullptr;
};

TEST_F(DashboardTest, APaidOrderLeavesThePaymentListAndStaysInTheOrderList)
{
    // The figures are the day's orders as the back-office stores them.
    TRecordSet today;
    ASSERT_TRUE(
        ServerApi::Configured().TransactionGetData(today, QDate::currentDate(), QDate::currentDate(), ""));
    int waiting = 0;
    for (today.First(); !today.Eof(); today.Next()) {
        const QString status = today.FieldByName("status").AsString();
        waiting += status == "Pending" || status == "Unpaid" ? 1 : 0;
    }
    EXPECT_EQ(Dashboard->lblTotalOrder->text().toInt(), today.RecordCount());
    EXPECT_EQ(Dashboard->lblNewOrder->text().toInt(), waiting);
    QListWidgetItem* payment = TileOf(Dashboard->lbPayment, "lblTPCustomer", "Dewi");
    ASSERT_NE(payment, nullptr);
    ASSERT_FALSE(payment->isHidden());
    const QString id = IdOf(Dashboard->lbPayment, payment);
    // Paid in the seed: not on the list (a paid order never shown there gets no tile at all).
    const QListWidgetItem* paid = TileOf(Dashboard->lbPayment, "lblTPCustomer", "Budi");
    EXPECT_TRUE(paid == nullptr || paid->isHidden());

    // "Payment" on a pending order opens the overlay on the methods.
    auto* button = Dashboard->lbPayment->itemWidget(payment)->findChild<QPushButton*>("btnTPPayment");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Dashboard->loPayment->isVisible());
    TFPayment* frame = Dashboard->PaymentForm();
    EXPECT_EQ(frame->CurrentPage(), TFPayment::PageMethod);
    EXPECT_EQ(Order.Header().TransactionID, id);
    const auto cash = frame->lbPaymentMethod->findItems("Cash", Qt::MatchExactly);
    ASSERT_EQ(cash.size(), 1);
    Tap(frame->lbPaymentMethod, cash.front());
    QTest::mouseClick(frame->btnPay, Qt::LeftButton);
    QTest::mouseClick(frame->btnConfirmPayment, Qt::LeftButton); // the whole remainder
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_EQ(Stored(id).at("status"), "Paid");

    Reload();
    EXPECT_TRUE(payment->isHidden());
    EXPECT_EQ(Dashboard->lblNewOrder->text().toInt(), waiting - 1);
    EXPECT_EQ(Dashboard->lblTotalOrder->text().toInt(), today.RecordCount());
    QListWidgetItem* order = TileOf(Dashboard->lbOrderList, "lblTOCustomer", "Dewi");
    ASSERT_NE(order, nullptr);
    EXPECT_FALSE(order->isHidden());

    // A paid order's "Payment" opens on its receipt.
    QTest::mouseClick(Dashboard->loPayment->Veil(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Dashboard->loPayment->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_TRUE(Capture->Errors().isEmpty());
}

TEST_F(DashboardTest, ABillSplitFromItsPaymentTileStaysOnTheDashboardAndNotOnTheTill)
{
    const int waiting = Dashboard->lblNewOrder->text().toInt();
    QListWidgetItem* payment = TileOf(Dashboard->lbPayment, "lblTPCustomer", "Dewi");
    ASSERT_NE(payment, nullptr);
    const QString id = IdOf(Dashboard->lbPayment, payment);
    QTest::mouseClick(Dashboard->lbPayment->itemWidget(payment)->findChild<QPushButton*>("btnTPPayment"),
                      Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    TFPayment* frame = Dashboard->PaymentForm();
    QTest::mouseClick(frame->btnSplitBill, Qt::LeftButton);
    ASSERT_EQ(frame->CurrentPage(), TFPayment::PageSplit);
    // The martabak goes to a new bill; the teh tarik stays.
    const int martabak = frame->FSplitBill->Flow().Plan().Entries().front().IndexOrder;
    auto* move = frame->findChild<QPushButton*>(QStringLiteral("btnSplitMove%1").arg(martabak));
    ASSERT_NE(move, nullptr);
    QTest::mouseClick(move, Qt::LeftButton);
    QTest::mouseClick(frame->FSplitBill->btnConfirmSplit, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    EXPECT_EQ(frame->CurrentPage(), TFPayment::PageMethod);
    EXPECT_NE(Order.Header().TransactionID, id);

    // Closed without paying: the new bill is not left open on the till, and both bills wait.
    QTest::mouseClick(Dashboard->loPayment->Veil(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(Order.IsBegun());
    Reload();
    EXPECT_EQ(Dashboard->lblNewOrder->text().toInt(), waiting + 1);
}

TEST_F(DashboardTest, ProgressChangesFromTheTileAndCompleteCanFreeTheTable)
{
    QListWidgetItem* tile = TileOf(Dashboard->lbOrderList, "lblTOCustomer", "Tono");
    ASSERT_NE(tile, nullptr);
    const QString id = IdOf(Dashboard->lbOrderList, tile);
    const QString table = Dashboard->lbOrderList->itemWidget(tile)->findChild<QLabel*>("lblTOTable")->text();
    ASSERT_EQ(TableStatus(table), "Occupied");

    Tap(Dashboard->lbOrderList, tile);
    ASSERT_EQ(Dashboard->OpenTile(), tile);
    auto* print = Dashboard->ActionBar()->findChild<QPushButton*>("btnPrintReceipt");
    auto* change = Dashboard->ActionBar()->findChild<QPushButton*>("btnChangeStatus");
    EXPECT_FALSE(print->isVisible()); // "Queue": nothing to print yet
    QTest::mouseClick(change, Qt::LeftButton);
    ASSERT_TRUE(Dashboard->loButtonOrderListChangeStatus->isVisible());
    EXPECT_TRUE(Dashboard->rbStatus.front()->isChecked());
    EXPECT_FALSE(Dashboard->cbAvailable->isVisible());
    QTest::mouseClick(Dashboard->rbComplete, Qt::LeftButton);
    ASSERT_TRUE(Dashboard->cbAvailable->isVisible());
    QTest::mouseClick(Dashboard->cbAvailable, Qt::LeftButton);
    QTest::mouseClick(Dashboard->btnUpdateOrderProgress, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());

    EXPECT_FALSE(Dashboard->loButtonOrderListChangeStatus->isVisible());
    EXPECT_EQ(Stored(id).at("order_progress"), "Complete");
    EXPECT_EQ(TableStatus(table), "Available");
    EXPECT_TRUE(print->isVisible());
    EXPECT_EQ(Dashboard->lbOrderList->itemWidget(tile)->findChild<QLabel*>("lblTOStatus")->text(),
              "Complete");
    // The tile stays open across reloads; a second tap closes it.
    Reload();
    EXPECT_EQ(Dashboard->OpenTile(), tile);
    Tap(Dashboard->lbOrderList, tile);
    EXPECT_EQ(Dashboard->OpenTile(), nullptr);
    EXPECT_TRUE(Capture->Errors().isEmpty());
}

TEST_F(DashboardTest, ControlsTakeAFinger)
{
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        Host->resize(size);
        ExpectFingerSized(Dashboard, 6);
        QListWidgetItem* tile = TileOf(Dashboard->lbOrderList, "lblTOCustomer", "Maya");
        Tap(Dashboard->lbOrderList, tile);
        ExpectFingerSized(Dashboard->ActionBar(), 2);
        QTest::mouseClick(Dashboard->ActionBar()->findChild<QPushButton*>("btnChangeStatus"), Qt::LeftButton);
        ExpectFingerSized(Dashboard->loButtonOrderListChangeStatus, 6);
        Dashboard->Back();
        Tap(Dashboard->lbOrderList, tile);
    }
}

TEST_F(DashboardTest, APaymentTileMovesTheOrderToTheOrderScreen)
{
    QListWidgetItem* payment = TileOf(Dashboard->lbPayment, "lblTPCustomer", "Maya");
    ASSERT_NE(payment, nullptr);
    const QString invoice =
        Dashboard->lbPayment->itemWidget(payment)->findChild<QLabel*>("lblTPInvoice")->text();
    Tap(Dashboard->lbPayment, payment);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Frame->FrameAliasNow(), "ORDERS");
    auto* orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
    EXPECT_FALSE(orders->loNewOrder->isVisible());
    EXPECT_EQ(orders->lblCustomer->text(), "Maya");
    EXPECT_EQ(orders->lblInvoice->text(), invoice);
    EXPECT_GT(orders->lbCart->count(), 0);
    EXPECT_NE(orders->Order().Totals().Total, 0.0);
    EXPECT_EQ(orders->Order().Header().TransactionID, IdOf(Dashboard->lbPayment, payment));
}

TEST_F(DashboardTest, ANewOrderBeginsOnTheOrderScreen)
{
    QTest::mouseClick(Dashboard->btnAddOrder, Qt::LeftButton);
    TNewOrderDialog* dialog = Dashboard->loViewNewOrder;
    ASSERT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->btnNewOrder, Qt::LeftButton);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Name Empty!"), 1);
    dialog->edName->setText("Intan");
    dialog->swDineIn->setChecked(false);
    QTest::mouseClick(dialog->btnNewOrder, Qt::LeftButton);
    ASSERT_EQ(Frame->FrameAliasNow(), "ORDERS");
    auto* orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
    EXPECT_EQ(orders->lblCustomer->text(), "Intan");
    EXPECT_FALSE(orders->loNewOrder->isVisible());
    EXPECT_EQ(orders->Order().Header().OrderType, "Take Away");
}

// Order A sent to payment and left there, then "+ Add New Order" on the dashboard for B: B is an
// order of its own, and A stays as it was stored.
TEST_F(DashboardTest, ANewOrderFromTheDashboardNeverTakesAStoredOrdersPlace)
{
    auto* orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
    Go(QStringLiteral("ORDERS"));
    ASSERT_TRUE(WaitForTasks());
    orders->BeginNewOrder({"Anto", false, {}, {}});
    AddDish();
    QTest::mouseClick(orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(orders->loPayment->isVisible());
    const QString first = Order.Header().TransactionID;
    const std::string firstInvoice = Stored(first).at("invoice");
    orders->loPayment->Close();

    Go(QStringLiteral("DASHBOARD"));
    ASSERT_TRUE(WaitForTasks());
    QTest::mouseClick(Dashboard->btnAddOrder, Qt::LeftButton);
    ASSERT_TRUE(Dashboard->loViewNewOrder->isVisible()) << "nothing unsent, nothing to ask";
    Dashboard->loViewNewOrder->edName->setText("Bima");
    Dashboard->loViewNewOrder->swDineIn->setChecked(false);
    QTest::mouseClick(Dashboard->loViewNewOrder->btnNewOrder, Qt::LeftButton);
    ASSERT_EQ(Frame->FrameAliasNow(), "ORDERS");
    EXPECT_NE(Order.Header().TransactionID, first);
    EXPECT_EQ(orders->lbCart->count(), 0);
    AddDish();
    QTest::mouseClick(orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();

    const nlohmann::json a = Stored(first);
    EXPECT_EQ(a.at("customer_name"), "Anto");
    EXPECT_EQ(a.at("invoice"), firstInvoice);
    EXPECT_EQ(a.at("status"), "Pending");
    EXPECT_EQ(Stored(Order.Header().TransactionID).at("customer_name"), "Bima");
}

// Dishes never sent are not thrown away by another screen without asking.
TEST_F(DashboardTest, DishesNotSentAreOnlyDiscardedWhenTheCashierSaysSo)
{
    auto* orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
    orders->BeginNewOrder({"Citra", false, {}, {}});
    AddDish();
    const QString id = Order.Header().TransactionID;
    const auto asking = [this] {
        auto* confirmation = Host->findChild<TFConfirmation*>("FConfirmationUnsentOrder");
        return confirmation && confirmation->isVisible() ? confirmation : nullptr;
    };

    QTest::mouseClick(Dashboard->btnAddOrder, Qt::LeftButton);
    ASSERT_NE(asking(), nullptr);
    EXPECT_FALSE(Dashboard->loViewNewOrder->isVisible());
    QTest::mouseClick(asking()->btnNo, Qt::LeftButton);
    QListWidgetItem* payment = TileOf(Dashboard->lbPayment, "lblTPCustomer", "Maya");
    Tap(Dashboard->lbPayment, payment);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_NE(asking(), nullptr);
    QTest::mouseClick(asking()->btnNo, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(Order.Header().TransactionID, id);
    EXPECT_EQ(Order.Cart().Lines().size(), 1);
    EXPECT_EQ(Frame->FrameAliasNow(), "DASHBOARD");

    QTest::mouseClick(Dashboard->btnAddOrder, Qt::LeftButton);
    ASSERT_NE(asking(), nullptr);
    QTest::mouseClick(asking()->btnYes, Qt::LeftButton);
    EXPECT_TRUE(Dashboard->loViewNewOrder->isVisible());
}

TEST_F(DashboardTest, SearchesSurviveReloadsAndAnOutageIsToldOnce)
{
    QTest::keyClicks(Dashboard->edOLSearch, "tono");
    const auto visible = [](QListWidget* list) {
        int count = 0;
        for (int i = 0; i < list->count(); ++i)
            count += list->item(i)->isHidden() ? 0 : 1;
        return count;
    };
    EXPECT_EQ(visible(Dashboard->lbOrderList), 1);
    Reload();
    EXPECT_EQ(visible(Dashboard->lbOrderList), 1);

    const QString total = Dashboard->lblTotalOrder->text();
    Unreachable();
    for (int i = 0; i < 3; ++i)
        Reload();
    EXPECT_EQ(Capture->Errors().size(), 1);
    EXPECT_EQ(Dashboard->lblTotalOrder->text(), total);
    EXPECT_EQ(visible(Dashboard->lbOrderList), 1);

    // Back again: the next reload shows what changed meanwhile.
    Server->ApplyToConfig();
    QListWidgetItem* tile = TileOf(Dashboard->lbOrderList, "lblTOCustomer", "Tono");
    TRecordSet result;
    ASSERT_TRUE(ServerApi::Configured().TransactionUpdateOrderProgress(
        result, IdOf(Dashboard->lbOrderList, tile), "Ready", false));
    Reload();
    EXPECT_EQ(Dashboard->lbOrderList->itemWidget(tile)->findChild<QLabel*>("lblTOStatus")->text(), "Ready");
    EXPECT_EQ(Capture->Errors().size(), 1);
}

TEST_F(DashboardTest, OrdersKeptOnTheTillWaitOnTheDashboardUntilTheServerHasThem)
{
    TOrderJournal& journal = *Journal;
    Reload();
    EXPECT_TRUE(Dashboard->loWaiting->isHidden()) << "nothing kept, nothing shown";

    Unreachable();
    QString message;
    const QString resto = Server->RestoID();
    TOrderBody wrongSum = TakeAwayOrderBody(resto, "dash-bad", "INV.DASH.BAD", "Paid", 2);
    wrongSum.Header.TotalAmount = 1;
    ASSERT_EQ(journal.Send(ServerApi::Configured(), wrongSum, message), TOrderJournal::TOutcome::Kept);
    ASSERT_EQ(journal.Send(ServerApi::Configured(),
                           TakeAwayOrderBody(resto, "dash-ok", "INV.DASH.OK", "Paid", 1), message),
              TOrderJournal::TOutcome::Kept);
    Reload();
    ASSERT_FALSE(Dashboard->loWaiting->isHidden());
    ASSERT_EQ(Dashboard->lbWaiting->count(), 2);
    EXPECT_TRUE(Dashboard->btnSendWaiting->isEnabled());
    const auto rowText = [this](int row) {
        return Dashboard->lbWaiting->itemWidget(Dashboard->lbWaiting->item(row))
            ->findChild<QLabel*>("lblWaitingOrder")
            ->text();
    };
    EXPECT_TRUE(rowText(1).startsWith("INV.DASH.OK")) << rowText(1).toStdString();
    EXPECT_TRUE(rowText(1).contains("Paid"));

    // The server answers again: "Send Now" sends what waits; the refused one stays, marked.
    Server->ApplyToConfig();
    QTest::mouseClick(Dashboard->btnSendWaiting, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(Stored("dash-ok").value("status", ""), "Paid");
    ASSERT_EQ(Dashboard->lbWaiting->count(), 1);
    EXPECT_TRUE(rowText(0).startsWith("INV.DASH.BAD"));
    EXPECT_FALSE(Dashboard->btnSendWaiting->isEnabled());

    // A manager removes it after reading why.
    Tap(Dashboard->lbWaiting, Dashboard->lbWaiting->item(0));
    auto* confirm = Dashboard->window()->findChild<TFConfirmation*>("FConfirmationWaiting");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->lblDesc->text().contains("sum of the lines"))
        << confirm->lblDesc->text().toStdString();
    QTest::mouseClick(confirm->btnYes, Qt::LeftButton);
    EXPECT_TRUE(journal.Entries().isEmpty());
    EXPECT_TRUE(Dashboard->loWaiting->isHidden());
}

TEST_F(DashboardTest, AnOrderKeptMoreThanOnceWaitsAsOneRowShowingItsLastState)
{
    TOrderJournal& journal = *Journal;
    Unreachable();
    const QString resto = Server->RestoID();
    const ServerApi api = ServerApi::Configured();
    QString message;
    // Saved while the server is away, saved again unchanged, then paid; and another order.
    for (const char* status : {"Pending", "Pending", "Paid"})
        ASSERT_EQ(
            journal.Send(api, TakeAwayOrderBody(resto, "dash-twice", "INV.DASH.TWICE", status, 2), message),
            TOrderJournal::TOutcome::Kept);
    ASSERT_EQ(
        journal.Send(api, TakeAwayOrderBody(resto, "dash-other", "INV.DASH.OTHER", "Pending", 1), message),
        TOrderJournal::TOutcome::Kept);
    ASSERT_EQ(journal.Entries().size(), 4);

    Reload();
    const auto rows = [this] {
        QStringList texts;
        for (int i = 0; i < Dashboard->lbWaiting->count(); ++i)
            texts << Dashboard->lbWaiting->itemWidget(Dashboard->lbWaiting->item(i))
                         ->findChild<QLabel*>("lblWaitingOrder")
                         ->text();
        return texts;
    };
    ASSERT_EQ(rows().size(), 2) << rows().join(" | ").toStdString();
    EXPECT_TRUE(rows()[0].startsWith("INV.DASH.TWICE")) << rows()[0].toStdString();
    EXPECT_TRUE(rows()[0].endsWith("Paid")) << rows()[0].toStdString();
    EXPECT_TRUE(rows()[1].startsWith("INV.DASH.OTHER"));
    // Reloads while nothing reaches the server draw the same rows again, not more of them.
    Reload();
    Reload();
    EXPECT_EQ(rows().size(), 2);

    Server->ApplyToConfig();
    QTest::mouseClick(Dashboard->btnSendWaiting, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(Stored("dash-twice").value("status", ""), "Paid");
    EXPECT_TRUE(journal.Entries().isEmpty());
    EXPECT_TRUE(Dashboard->loWaiting->isHidden());
}

// A bill of 161,280 paid 100,000 in cash on the order screen, then paid on from the dashboard: both
// of its tiles say what remains, the payment frame starts from there, and the rest makes it Paid.
TEST_F(DashboardTest, APartlyPaidOrderShowsWhatRemainsAndIsPaidOnFromItsTile)
{
    auto* orders = Screen<TFOrders>(QStringLiteral("ORDERS"));
    orders->BeginNewOrder({QStringLiteral("Sari"), false, {}, {}});
    Go(QStringLiteral("ORDERS"));
    ASSERT_TRUE(WaitForTasks());
    TRecordSet items;
    ASSERT_TRUE(ServerApi::Configured().ItemGetData(items, ""));
    items.First();
    TCartProduct dish = TCartProduct::FromRecord(items);
    dish.Price = 144000; // 161,280 with the tax
    ASSERT_TRUE(Order.Cart().Commit(dish, {}, "1", "").Ok);
    ASSERT_DOUBLE_EQ(Order.Totals().Total, 161280);
    const QString id = Order.Header().TransactionID;
    QTest::mouseClick(orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(orders->loPayment->isVisible());
    PayCash(orders->PaymentForm(), QStringLiteral("100,000"));
    EXPECT_EQ(Stored(id).at("status"), "Pending");
    EXPECT_DOUBLE_EQ(Stored(id).at("remaining_amount").get<double>(), 61280);
    ASSERT_TRUE(orders->loPayment->Close());

    Go(QStringLiteral("DASHBOARD"));
    Reload();
    const QString part = "Partly paid | Remaining " + HelperFormat::Currency(61280.0, true);
    QListWidgetItem* order = TileOfOrder(Dashboard->lbOrderList, id);
    QListWidgetItem* payment = TileOfOrder(Dashboard->lbPayment, id);
    ASSERT_NE(order, nullptr);
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(PartLineOf(Dashboard->lbOrderList, order, "TO"), part);
    EXPECT_EQ(PartLineOf(Dashboard->lbPayment, payment, "TP"), part);
    EXPECT_FALSE(payment->isHidden());
    // Another order of the day, with nothing paid, shows no such line.
    QListWidgetItem* other = TileOf(Dashboard->lbPayment, "lblTPCustomer", "Dewi");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PartLineOf(Dashboard->lbPayment, other, "TP"), "");
    SavePicture(Dashboard, QStringLiteral("dashboard-partly-paid.png"));

    // "Payment" opens the order with its payment: paid so far and what remains.
    QTest::mouseClick(Dashboard->lbPayment->itemWidget(payment)->findChild<QPushButton*>("btnTPPayment"),
                      Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Dashboard->loPayment->isVisible());
    TFPayment* frame = Dashboard->PaymentForm();
    ASSERT_EQ(Order.Header().TransactionID, id);
    EXPECT_DOUBLE_EQ(Order.Remaining(), 61280);
    EXPECT_TRUE(frame->lblRemaining->isVisible());
    EXPECT_EQ(frame->lblPaid->text(), HelperFormat::Currency(100000.0, true));
    EXPECT_EQ(frame->lblRemaining->text(), HelperFormat::Currency(61280.0, true));
    PayCash(frame, QString());
    EXPECT_EQ(frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_EQ(Stored(id).at("status"), "Paid");

    // The lists follow at once: no payment tile, no partly-paid line.
    EXPECT_TRUE(payment->isHidden());
    EXPECT_EQ(PartLineOf(Dashboard->lbOrderList, order, "TO"), "");
    ExpectFingerSized(Dashboard, 3);
}

// A part paid on another till shows here at the next reload, and once a payment is taken in the
// overlay the tiles follow when it closes, without waiting for the timer.
TEST_F(DashboardTest, APaymentTakenHereOrElsewhereShowsOnTheTiles)
{
    QListWidgetItem* payment = TileOf(Dashboard->lbPayment, "lblTPCustomer", "Dewi");
    ASSERT_NE(payment, nullptr);
    const QString id = IdOf(Dashboard->lbPayment, payment);
    const double grand = Stored(id).at("grand_amount").get<double>();
    ASSERT_GT(grand, 3000);
    PayElsewhere(id, 1000);
    Reload();
    EXPECT_EQ(PartLineOf(Dashboard->lbPayment, payment, "TP"),
              "Partly paid | Remaining " + HelperFormat::Currency(grand - 1000, true));

    QTest::mouseClick(Dashboard->lbPayment->itemWidget(payment)->findChild<QPushButton*>("btnTPPayment"),
                      Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    PayCash(Dashboard->PaymentForm(), QStringLiteral("1,000"));
    // The part's receipt, with the way on to the next payment.
    EXPECT_EQ(Dashboard->PaymentForm()->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_TRUE(Dashboard->PaymentForm()->btnNextPayment->isVisible());
    ASSERT_TRUE(Dashboard->loPayment->Close());
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(PartLineOf(Dashboard->lbPayment, payment, "TP"),
              "Partly paid | Remaining " + HelperFormat::Currency(grand - 2000, true));
}

// Two bills of one table (a split): each is its own tile with its own remaining, and the table stays
// taken, on the back-office and in the dashboard's table picker, until the last bill is settled.
TEST_F(DashboardTest, TheBillsOfASplitTableShowTheirOwnRemainingAndKeepTheTableTaken)
{
    TRecordSet tables;
    ASSERT_TRUE(ServerApi::Configured().TableGetData(tables));
    QString tableId, tableNumber;
    for (tables.First(); !tables.Eof() && tableId.isEmpty(); tables.Next())
        if (tables.FieldByName("status").AsString() == "Available") {
            tableId = tables.FieldByName("table_id").AsString();
            tableNumber = tables.FieldByName("table_number").AsString();
        }
    ASSERT_FALSE(tableId.isEmpty());

    // Two dishes at 20,000 with 10 % tax, seated at the table, then the second dish split off.
    const QString first = GlobalFunction::GenerateGUID();
    TOrderBody body =
        TakeAwayOrderBody(Globals::ConfigApp->Server().RestoID, first, "INV.SPLIT.1", "Pending", 1);
    body.Header.OrderType = QStringLiteral("Dine In");
    body.Header.TableID = tableId;
    body.Header.TableNumber = tableNumber;
    body.Header.CustomerName = QStringLiteral("Wulan");
    body.Header.UpdateTable = QStringLiteral("1");
    TCartLine drink = body.Lines.front();
    drink.ItemID = drink.ParentItemID = QStringLiteral("drink-1");
    drink.ItemName = QStringLiteral("Es Teh");
    drink.IndexOrder = 1;
    body.Lines << drink;
    body.Header.TotalAmount = 40000;
    body.Header.TaxAmount = 4000;
    body.Header.GrandAmount = 44000;
    TRecordSet result;
    ASSERT_TRUE(ServerApi::Configured().TransactionInsertJSON(result, body.ToJSON()))
        << TOrdersFlow::ReplyMessage(result).toStdString();
    ASSERT_EQ(TableStatus(tableNumber), "Occupied");
    const QString second = GlobalFunction::GenerateGUID();
    const QString version = QString::fromStdString(Stored(first).at("version").dump()).remove('"');
    ASSERT_TRUE(ServerApi::Configured().TransactionSplitOrder(result, first, version, second, "INV.SPLIT.2",
                                                              R"([{"index_order":1,"quantity":1}])", ""))
        << TOrdersFlow::ReplyMessage(result).toStdString();
    PayElsewhere(first, 2000);
    PayElsewhere(second, 5000);
    Reload();

    for (const auto& [id, remaining] :
         {std::pair{first, 22000.0 - 2000}, std::pair{second, 22000.0 - 5000}}) {
        QListWidgetItem* tile = TileOfOrder(Dashboard->lbOrderList, id);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(Dashboard->lbOrderList->itemWidget(tile)->findChild<QLabel*>("lblTOTable")->text(),
                  tableNumber);
        EXPECT_EQ(PartLineOf(Dashboard->lbOrderList, tile, "TO"),
                  "Partly paid | Remaining " + HelperFormat::Currency(remaining, true));
    }

    const auto pickerStatus = [&] {
        QTest::mouseClick(Dashboard->btnAddOrder, Qt::LeftButton);
        TNewOrderDialog* dialog = Dashboard->loViewNewOrder;
        QTest::mouseClick(dialog->btnChooseTable, Qt::LeftButton);
        EXPECT_TRUE(WaitForTasks());
        QString status;
        for (int i = 0; i < dialog->lbData->count(); ++i)
            if (dialog->lbData->item(i)->text().startsWith(" " + tableNumber + " "))
                status = dialog->lbData->item(i)->text().mid(tableNumber.size() + 2);
        Dashboard->Back();
        Dashboard->Back();
        return status;
    };
    EXPECT_EQ(pickerStatus(), "Occupied");

    // The first bill settled and its dishes served: the table passes to the second bill.
    PayElsewhere(first, 20000);
    ASSERT_TRUE(ServerApi::Configured().TransactionUpdateOrderProgress(result, first, "Complete", true));
    EXPECT_EQ(TableStatus(tableNumber), "Occupied");
    EXPECT_EQ(pickerStatus(), "Occupied");
    // The second bill too: the table is free.
    PayElsewhere(second, 17000);
    ASSERT_TRUE(ServerApi::Configured().TransactionUpdateOrderProgress(result, second, "Complete", true));
    EXPECT_EQ(TableStatus(tableNumber), "Available");
    EXPECT_EQ(pickerStatus(), "Available");
}

} // namespace
