// The whole program as a user runs it: start-up, the sign-in screen, a real back-office, and
// shut-down while work is still running.

#include "ScreenHarness.h"
#include "ScriptedBackoffice.h"
#include "TestSupport.h"

#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "sales/frLogin.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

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
