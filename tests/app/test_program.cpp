// The whole program as a user runs it: start-up, the sign-in screen, a real back-office, and
// shut-down while work is still running.

#include "ScreenHarness.h"
#include "ScriptedBackoffice.h"
#include "TestSupport.h"

#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "sales/ProductPopup.h"
#include "sales/frLogin.h"
#include "sales/frOrders.h"
#include "sales/PaymentOverlay.h"
#include "sales/frPayment.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <memory>

#include <nlohmann/json.hpp>

namespace
{

// The whole program, as the demo runs it: start-up hands over to the sign-in screen, the demo
// cashier signs in and lands on the dashboard with the granted menu docked beside it.
TEST(ProgramTest, TheDemoCashierReachesTheDashboard)
{
    ScopedWorkDir workDir;
    ASSERT_TRUE(ShippedDefaults::Install());
    // The table picker's pictures are written from their drawings.
    for (const char* name : {"table.png", "table_orange.png"})
        EXPECT_EQ(QImage(GlobalFunction::LoadFile(QLatin1String(name))).size(), QSize(144, 144)) << name;
    BackofficeServer server;
    ASSERT_TRUE(server.Running()) << server.Output().toStdString();
    server.WriteServerConfig();

    TFMain form;
    TDM dataModule;
    Globals::DM = &dataModule;
    QStringList errors;
    QObject::connect(Globals::MainHelper, &TMainHelper::ToastShown,
                     [&](const QString& text, TTypeMessage kind) {
                         if (kind == TTypeMessage::Error)
                             errors << text;
                     });
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return Globals::Frame->FrameAliasNow() == QLatin1String("LOGIN"); }, 15000));

    auto* login = Globals::Frame->GetFrame<TFLogin>();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->loConfig->isVisible());
    QTest::keyClicks(login->edUsername, QStringLiteral("cashier"));
    QTest::keyClicks(login->edPassword, server.DemoPassword());
    QTest::mouseClick(login->btnLogin, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([login] { return !login->IsLogin(); }, 60000));

    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(Globals::Frame->FrameAliasNow(), QStringLiteral("DASHBOARD"));
    EXPECT_EQ(Globals::Sidebar->ListMenu().size(), Globals::ConfigApp->User().RecordCount());
    EXPECT_TRUE(Globals::Sidebar->Pined());
    EXPECT_TRUE(form.mvMain->IsShowed());
    Globals::DM = nullptr;
}

// The demo as a cashier uses it: sign in, "Orders" in the sidebar, a take-away order of one drink,
// paid in cash; the back-office holds it as paid and the screen is ready for the next order.
TEST(ProgramTest, TheDemoCashierTakesAndPaysAnOrder)
{
    ScopedWorkDir workDir;
    ASSERT_TRUE(ShippedDefaults::Install());
    BackofficeServer server;
    ASSERT_TRUE(server.Running()) << server.Output().toStdString();
    server.WriteServerConfig();
    TFPayment::SendPauseMs = 20;
    const auto restore = qScopeGuard([] { TFPayment::SendPauseMs = 1000; });

    TFMain form;
    TDM dataModule;
    Globals::DM = &dataModule;
    const auto release = qScopeGuard([] { Globals::DM = nullptr; });
    QStringList errors;
    QObject::connect(Globals::MainHelper, &TMainHelper::ToastShown,
                     [&](const QString& text, TTypeMessage kind) {
                         if (kind == TTypeMessage::Error)
                             errors << text;
                     });
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return Globals::Frame->FrameAliasNow() == QLatin1String("LOGIN"); }, 15000));
    auto* login = Globals::Frame->GetFrame<TFLogin>();
    QTest::keyClicks(login->edUsername, QStringLiteral("cashier"));
    QTest::keyClicks(login->edPassword, server.DemoPassword());
    QTest::mouseClick(login->btnLogin, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([login] { return !login->IsLogin(); }, 60000));

    // "Orders" from the sidebar.
    QListWidgetItem* entry = nullptr;
    for (TListMenuSideBar* menu : Globals::Sidebar->ListMenu())
        if (menu->LabelText && menu->LabelText->text() == QLatin1String("Orders"))
            entry = menu->ListBoxItem;
    ASSERT_NE(entry, nullptr);
    QListWidget* sidebar = Globals::Sidebar->lbMenu;
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(entry).center());
    ASSERT_EQ(Globals::Frame->FrameAliasNow(), QStringLiteral("ORDERS"));
    auto* orders = Globals::Frame->GetFrame<TFOrders>();
    const auto idle = [orders] { return !orders->Task()->IsBusy(); };
    ASSERT_TRUE(QTest::qWaitFor(idle, 15000));

    QTest::mouseClick(orders->btnAddOrder, Qt::LeftButton);
    QTest::keyClicks(orders->loViewNewOrder->edName, QStringLiteral("Walk-in"));
    orders->loViewNewOrder->swDineIn->setChecked(false);
    QTest::mouseClick(orders->loViewNewOrder->btnNewOrder, Qt::LeftButton);
    const auto tap = [](QListWidget* list, const QString& name) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        list->scrollToItem(found.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
    };
    tap(orders->lbCategory, QStringLiteral("Drinks"));
    ASSERT_TRUE(QTest::qWaitFor(idle, 15000));
    tap(orders->ActiveListBox(), QStringLiteral("Air Mineral"));
    ASSERT_TRUE(QTest::qWaitFor(idle, 15000));
    QTest::mouseClick(orders->loModifier->btnAddCart, Qt::LeftButton);
    ASSERT_EQ(orders->lbCart->count(), 1);
    const QString transactionId = orders->Cart().TransactionID();
    QTest::mouseClick(orders->btnPay, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(idle, 15000));
    ASSERT_TRUE(orders->loPayment->isVisible()) << errors.join('|').toStdString();
    TFPayment* payment = orders->PaymentForm();
    tap(payment->lbPaymentMethod, QStringLiteral("Cash"));
    QTest::mouseClick(payment->btnPay, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([payment] { return !payment->IsWait; }, 15000));

    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(payment->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_TRUE(orders->loNewOrder->isVisible());
    TRecordSet detail;
    ASSERT_TRUE(ServerApi::Configured().TransactionGetTransactionDetail(detail, transactionId));
    const auto order = nlohmann::json::parse(detail.FieldByName("transaction").AsString().toStdString());
    EXPECT_EQ(order.at("status"), "Paid");
    EXPECT_EQ(order.at("customer_name"), "Walk-in");
    EXPECT_EQ(order.at("order_type"), "Take Away");
}

// Closing the program while a login waits for a server that never answers: the login is cancelled
// and over before the objects it uses are released, and closing does not wait for the time-out.
TEST(ProgramTest, ClosingDuringALoginEndsItWithoutWaitingForTheTimeOut)
{
    ScopedWorkDir workDir;
    ShippedDefaults::Install();
    ScriptedBackoffice silent{QByteArray()};
    ScopedTimeouts timeouts(10 * 60 * 1000);

    auto form = std::make_unique<TFMain>();
    form->show();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return Globals::Frame->FrameAliasNow() == QLatin1String("LOGIN"); }, 15000));
    Globals::ConfigApp->Server().Host = silent.Host();
    auto* login = Globals::Frame->GetFrame<TFLogin>();
    login->edUsername->setText(QStringLiteral("cashier"));
    login->edPassword->setText(QStringLiteral("karvel"));
    login->btnLoginClick();
    ASSERT_TRUE(login->IsLogin());
    QTest::qWait(100); // the request is on its way

    QElapsedTimer closing;
    closing.start();
    form.reset();
    EXPECT_EQ(Globals::ConfigApp, nullptr);
    // Far below the ten-minute time-out: the cancel reaches the request within about a second.
    EXPECT_LT(closing.elapsed(), 60000);
}

} // namespace
