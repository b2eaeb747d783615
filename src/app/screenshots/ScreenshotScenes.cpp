/*
 * Builds the table of scenes for the screenshot program and the stage they act on. Each scene is a
 * name plus a closure that runs later against the live main window, reaching it through the stage
 * and the Globals objects. The stage's waits run the event loop, so timers, animations and layouts
 * go on while a scene's code stands still. All scenes share one window, so what one opens stays
 * until Reset takes it away. Only the splash scene is marked DuringStartUp; the others count on
 * the login screen having been reached.
 */
#include "app/screenshots/ScreenshotScenes.h"

#include "app/frMain.h"
#include "sales/frLogin.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frCalender.h"
#include "shell/frConfirmation.h"
#include "shell/frKeyboard.h"
#include "shell/frListMenu.h"
#include "shell/frLoading.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QThread>
#include <QTimer>

void TScreenshotStage::Wait(int ms) const
{
    // A nested event loop rather than a sleep: a sleep would also stop the animations and layouts
    // the scene is waiting for. The loop is the timer's context object, so the timer cannot fire
    // into a loop that is already gone.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool TScreenshotStage::WaitFor(const std::function<bool()>& done, int ms) const
{
    // The condition is tested before the deadline, so one that already holds returns true even
    // with `ms` at 0. `done` runs once per round, on this thread, and should be cheap.
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from using a whole processor core until the condition holds.
        QThread::msleep(5);
    }
    return true;
}

void TScreenshotStage::Go(const QString& alias) const
{
    Globals::Frame->GoFrame(alias);
    Globals::Sidebar->SetSelectedMenu(alias);
}

void TScreenshotStage::EnableSidebar() const
{
    Globals::Sidebar->MultiView()->setEnabled(true);
}

bool TScreenshotStage::WaitForStartUp() const
{
    // Start-up counts as over when the current frame is LOGIN. After 15 seconds this gives false,
    // so the caller has to look at the result.
    return WaitFor([] { return Globals::Frame->FrameAliasNow() == QLatin1String("LOGIN"); }, 15000);
}

void TScreenshotStage::Reset() const
{
    // Each step undoes something a scene in this table does: the popup and loading scenes, the
    // toasts, the windows they create on Form, and the opened drawer. A new scene that leaves
    // another kind of window needs its own step here. Login fields and the current screen are left
    // alone.
    Globals::MainHelper->ClosePopup();
    Globals::MainHelper->Loading(false);
    if (QWidget* toasts = Globals::MainHelper->ToastContainer())
        delete toasts;
    // Found by type among Form's children, which is why the scenes create these windows with
    // stage.Form as parent. They are deleted at once, not with deleteLater, so none is left for
    // the next picture.
    qDeleteAll(Form->findChildren<TFConfirmation*>());
    qDeleteAll(Form->findChildren<TFKeyboard*>());
    qDeleteAll(Form->findChildren<TFCalender*>());
    Globals::Sidebar->MultiView()->HideMaster();
    // Lets the repaints and layouts caused by the removals run before the next scene begins.
    Wait(50);
}

namespace
{

// Every placeholder screen, docked beside the sidebar with its own entry marked.
void AddPlaceholders(QList<TScreenshotScene>& scenes)
{
    const QStringList aliases = {"MENU",        "ACCOUNTING", "SETTINGS", "ACCOUNT",
                                 "FORMATVALUE", "PRINTER",    "VAT"};
    // The alias is captured by value, since the closures run long after this loop and its list are
    // gone. It also makes the file name: "FORMATVALUE" gives "placeholder-formatvalue".
    for (const QString& alias : aliases)
        scenes.append({QStringLiteral("placeholder-") + alias.toLower(), [alias](TScreenshotStage& stage) {
                           stage.EnableSidebar();
                           stage.Go(alias);
                           stage.Wait(300);
                       }});
}

} // namespace

QList<TScreenshotScene> ScreenshotScenes()
{
    QList<TScreenshotScene> scenes;

    scenes.append({QStringLiteral("splash"),
                   [](TScreenshotStage& stage) {
                       // If start-up has already moved on, the splash is opened again, so the
                       // scene does not depend on being first in time.
                       if (Globals::Frame->FrameAliasNow() != QLatin1String("LOADING"))
                           Globals::Frame->GoFrame(QStringLiteral("LOADING"));
                       auto* splash = qobject_cast<TFLoading*>(Globals::Frame->LastControl());
                       // Pictured once the logo has faded in, before it moves on.
                       stage.WaitFor([splash] {
                           // Both conditions are needed: an animation that has not started is in
                           // the Stopped state too, and only the visible logo tells "finished"
                           // from "not begun". On time-out, after the default 5 seconds, the scene
                           // goes on and is pictured as it stands.
                           return splash->loMain->isVisible() &&
                                  splash->faOpa->state() == QAbstractAnimation::Stopped;
                       });
                   },
                   true});

    AddPlaceholders(scenes);

    // The sign-in screen: empty, with the server settings open, and after a login the server
    // refused (nothing listens on the screenshot program's host, so the attempt fails at once).
    const auto openLogin = [](TScreenshotStage& stage) {
        // Brings the login screen to the same starting point for all three login scenes: settings
        // closed and both fields empty, whatever an earlier scene typed. It returns the frame so
        // that the scene can go on from there.
        Globals::Frame->GoFrame(QStringLiteral("LOGIN"));
        Globals::MainHelper->ClosePopup(); // the welcome note
        auto* login = qobject_cast<TFLogin*>(Globals::Frame->LastControl());
        login->loConfig->hide();
        login->edUsername->clear();
        login->edPassword->clear();
        stage.Wait(100);
        return login;
    };
    // openLogin is copied into each closure; a reference would dangle once this function returns
    // the table.
    scenes.append({QStringLiteral("login"), [openLogin](TScreenshotStage& stage) { openLogin(stage); }});
    scenes.append({QStringLiteral("login-settings"), [openLogin](TScreenshotStage& stage) {
                       TFLogin* login = openLogin(stage);
                       login->btnServerClick();
                       // Reset can be called in the middle of a scene because it does not touch
                       // loConfig: the toast goes, the opened settings stay.
                       stage.Reset(); // the "Config server loaded" toast
                   }});
    scenes.append({QStringLiteral("login-failed"), [openLogin](TScreenshotStage& stage) {
                       TFLogin* login = openLogin(stage);
                       login->edUsername->setText(QStringLiteral("cashier"));
                       login->edPassword->setText(QStringLiteral("wrong-password"));
                       login->btnLoginClick();
                       // Goes on as soon as IsLogin gives false, or after 20 seconds at the
                       // latest. The result is not looked at, so a time-out still yields a
                       // picture. The wait after it gives the message time to appear.
                       stage.WaitFor([login] { return !login->IsLogin(); }, 20000);
                       stage.Wait(200);
                   }});

    scenes.append({QStringLiteral("sidebar-group-open"), [](TScreenshotStage& stage) {
                       stage.EnableSidebar();
                       stage.Go(QStringLiteral("PRODUCT"));
                       // Clicks the first entry that has a sub-menu and is still closed, then
                       // stops, so one group at most is opened by this scene. If every group is
                       // open already, nothing is clicked, as a click on an open one could close
                       // it.
                       for (TListMenuSideBar* entry : Globals::Sidebar->ListMenu())
                           if (entry->IsHaveSubMenu && !entry->IsExpand) {
                               Globals::Sidebar->lbMenuItemClick(entry->ListBoxItem);
                               break;
                           }
                       stage.Wait(300);
                   }});

    scenes.append({QStringLiteral("sidebar-drawer"), [](TScreenshotStage& stage) {
                       stage.EnableSidebar();
                       Globals::Frame->GoFrame(QStringLiteral("LOGIN"));
                       Globals::MainHelper->ClosePopup(); // the login screen's welcome note
                       // The docked sidebar is switched off first, so that ShowMaster opens the
                       // panel over the login screen. The longer wait leaves time for the panel to
                       // finish moving. Reset closes it again with HideMaster.
                       Globals::Sidebar->SetVisibleSidebar(false);
                       Globals::Sidebar->MultiView()->ShowMaster();
                       stage.Wait(500);
                   }});

    scenes.append({QStringLiteral("toasts"), [](TScreenshotStage& stage) {
                       stage.EnableSidebar();
                       stage.Go(QStringLiteral("ACCOUNT"));
                       // Three toasts in a row, one for each type used here and with texts of
                       // different length, so a single picture shows how they stack and how a long
                       // text is laid out.
                       Globals::MainHelper->ShowToastMessage(
                           QStringLiteral("Order INV.20261215093012 saved."), TTypeMessage::Success);
                       Globals::MainHelper->ShowToastMessage(
                           QStringLiteral("Please select payment method first!"), TTypeMessage::Information);
                       Globals::MainHelper->ShowToastMessage(
                           QStringLiteral("Could not reach the server: connection refused. Check the host in "
                                          "the server settings and try again."),
                           TTypeMessage::Error);
                       stage.Wait(200);
                   }});

    scenes.append({QStringLiteral("popup"), [](TScreenshotStage& stage) {
                       stage.EnableSidebar();
                       stage.Go(QStringLiteral("ACCOUNT"));
                       Globals::MainHelper->ShowPopUpMessage(
                           QStringLiteral("Payment received. The receipt is being printed."),
                           TTypeMessage::Success);
                       stage.Wait(200);
                   }});

    scenes.append({QStringLiteral("loading"), [](TScreenshotStage& stage) {
                       stage.EnableSidebar();
                       stage.Go(QStringLiteral("ACCOUNT"));
                       // The overlay has no end of its own here; it stays until Reset calls
                       // Loading(false).
                       Globals::MainHelper->Loading(true, QStringLiteral("Loading data..."));
                       stage.Wait(400);
                   }});

    scenes.append(
        {QStringLiteral("confirmation"), [](TScreenshotStage& stage) {
             stage.EnableSidebar();
             stage.Go(QStringLiteral("ACCOUNT"));
             // Owned by the main window, where Reset finds and deletes it. The object name follows
             // the pattern the catalogue screens use, "FConfirmation" plus the current alias.
             auto* confirmation = new TFConfirmation(stage.Form);
             confirmation->setObjectName(QStringLiteral("FConfirmation") + Globals::Frame->FrameAliasNow());
             confirmation->SetTypePopup(TTypeMessage::Error);
             confirmation->SetTitle(QStringLiteral("CONFIRMATION"));
             confirmation->SetCaption(QStringLiteral("Delete Category"));
             confirmation->SetDescription(QStringLiteral("Are you sure you want to delete \"Drinks\"?"));
             // The confirm action is empty: the scene only shows the question, nothing is deleted.
             confirmation->Show([] {});
             stage.Wait(200);
         }});

    // The on-screen keyboard as the order screen sizes it.
    scenes.append({QStringLiteral("keyboard"), [](TScreenshotStage& stage) {
                       stage.EnableSidebar();
                       stage.Go(QStringLiteral("ACCOUNT"));
                       auto* keyboard = new TFKeyboard(stage.Form);
                       keyboard->SetFontSize(20);
                       // Placed by hand, as no layout holds it: it covers x 90 to 990 and y 300 to
                       // 700 of the window. raise() then puts it above the screen, which is a
                       // sibling.
                       keyboard->setGeometry(90, 300, 900, 400);
                       keyboard->show();
                       keyboard->raise();
                       stage.Wait(200);
                   }});

    // The date picker's three views, a day three days ahead selected so both marks show.
    const auto openCalendar = [](TScreenshotStage& stage) {
        stage.EnableSidebar();
        stage.Go(QStringLiteral("ACCOUNT"));
        auto* calendar = new TFCalender(stage.Form);
        calendar->setGeometry(stage.Form->rect());
        calendar->SetDateTimeSelected(QDateTime(QDate::currentDate().addDays(3), QTime(12, 0)));
        calendar->show();
        calendar->raise();
        // Called directly once the geometry is set and the calendar shown, so the sizing is done
        // before the picture instead of depending on when a timer fires.
        calendar->tiResizeTimer();
        return calendar;
    };
    scenes.append({QStringLiteral("calendar-days"), [openCalendar](TScreenshotStage& stage) {
                       openCalendar(stage);
                       stage.Wait(200);
                   }});
    scenes.append({QStringLiteral("calendar-months"), [openCalendar](TScreenshotStage& stage) {
                       TFCalender* calendar = openCalendar(stage);
                       calendar->lblMonthClick();
                       // Changing the view puts up other cells, so the sizing step runs again; the
                       // one in openCalendar was for the days view.
                       calendar->tiResizeTimer();
                       stage.Wait(200);
                   }});
    scenes.append({QStringLiteral("calendar-years"), [openCalendar](TScreenshotStage& stage) {
                       TFCalender* calendar = openCalendar(stage);
                       calendar->lblYearClick();
                       calendar->tiResizeTimer();
                       stage.Wait(200);
                   }});

    return scenes;
}
