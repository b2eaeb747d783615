// Every control a finger presses is at least 44 x 44 px: the running main window with the style
// book, put into each of the shell's screens and layers in turn, its visible buttons, edits and
// tap targets measured.

#include "StyleSupport.h"
#include "TestSupport.h"

#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "foundation/OrvGlobalFunc.h"
#include "printing/frSettingPrinter.h"
#include "sales/frLogin.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/TapFilter.h"
#include "shell/frCalender.h"
#include "shell/frConfirmation.h"
#include "shell/frKeyboard.h"
#include "shell/frListMenu.h"
#include "shell/frLoading.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

// Compared with width() and height(), which Qt gives in device-independent pixels, so the limit
// does not shift with the display's scale factor.
constexpr int kFinger = 44;

// One row of the test's table: how to reach a state of the window, and which controls prove that
// it was reached.
struct TouchScene {
    // Goes into the failure trace, as all the scenes run within one test.
    const char* Name;
    // Puts the window into the scene; returns targets the walk cannot find by their kind (parts of
    // a control that are tapped by position).
    std::function<QList<QWidget*>(TFMain*)> Prepare;
    // Guards against a scene that did not open: a walk that finds nothing would otherwise pass
    // without measuring. An empty list demands no names, so such a scene needs a check of its own.
    QStringList Expected; // object names that must be among the targets
};

// Keeps one main window for all the scenes. Prepare changes it, Reset undoes the change, and
// Targets lists what can be pressed at that moment.
class TouchSizeTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        ShippedDefaults::Install();
        // A server configuration must exist before the window is built. Its host is on loopback,
        // where this test starts no server: the scenes need the screens, not their data.
        QFile config(GlobalFunction::LoadFile(QStringLiteral("server.config")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(
            R"({"resto_id":"R1","host":"http://127.0.0.1:9/","keyname":"x-api-key","keyvalue":"k"})");
        // Closing writes the buffered text to disk, so it is complete before the main form is
        // created.
        config.close();
        Form = std::make_unique<TFMain>();
        Capture = std::make_unique<MessageCapture>();
        Form->show();
        QApplication::setActiveWindow(Form.get());
        // Start-up changes the frame by itself when the splash ends. The scenes wait for that to
        // be over, or it could replace the first screen they open.
        ASSERT_TRUE(QTest::qWaitFor([] { return Globals::Frame->FrameAliasNow() == "LOGIN"; }, 10000));
    }

    void TearDown() override
    {
        // The capture was made after the form and goes before it, the reverse of SetUp.
        Capture.reset();
        Form.reset();
    }

    // What the last scene left: layers, frames, the open drawer.
    void Reset()
    {
        // Work a scene started (a printer scan, a load) ends before the next scene: its overlay
        // would otherwise take the sidebar away under the next one.
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                // Looks at the direct children of each widget, so a task is met once, at its
                // owner, and not again at every ancestor. A task without a widget as its parent is
                // not seen here.
                for (QWidget* widget : QApplication::allWidgets())
                    for (TBackgroundTask* task :
                         widget->findChildren<TBackgroundTask*>(Qt::FindDirectChildrenOnly))
                        if (task->IsBusy())
                            return false;
                return true;
            },
            30000));
        Globals::MainHelper->ClosePopup();
        // Deleted at once and not by deleteLater, so that no layer of the last scene is left for
        // the next walk. This works because the scenes make these layers children of the form.
        qDeleteAll(Form->findChildren<TFConfirmation*>());
        qDeleteAll(Form->findChildren<TFKeyboard*>());
        qDeleteAll(Form->findChildren<TFCalender*>());
        // The settings panel stays open on the login frame after its scene, and a later login
        // scene would measure it too.
        if (auto* login = Globals::Frame->GetFrame<TFLogin>())
            login->loConfig->hide();
        // These two buttons are shown by hand in a single scene and have to be hidden again for
        // the others.
        Form->btnSideBar->hide();
        Globals::Sidebar->btnPined->hide();
        Globals::Sidebar->MultiView()->HideMaster();
        // Lets the hiding and the layout changes take effect before the next scene builds on them.
        QApplication::processEvents();
    }

    // Every visible control on the window that takes a finger.
    QList<QWidget*> Targets() const
    {
        QList<QWidget*> targets;
        // The search covers all levels below the window, so frames, layers and the sidebar are
        // included.
        for (QWidget* widget : Form->findChildren<QWidget*>()) {
            // isVisible() is false as soon as one ancestor is hidden, which leaves out the
            // controls of frames and tabs that are not in front.
            if (!widget->isVisible())
                continue;
            // Push buttons, tool buttons and check boxes are all QAbstractButton. Other widgets
            // count if they carry a tap filter. A plain combo box or a tab bar is neither, which
            // is why some scenes hand those over themselves.
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                TapFilter::Of(widget))
                targets << widget;
        }
        return targets;
    }

    std::unique_ptr<TFMain> Form;
    std::unique_ptr<MessageCapture> Capture;
    // Set up with the fixture, before SetUp builds the form, so the window has the style's sizes
    // from the start.
    ScopedStyleBook Style;
};

QList<QWidget*> None(TFMain*)
{
    return {};
}

TFLogin* OpenLogin()
{
    Globals::Frame->GoFrame(QStringLiteral("LOGIN"));
    // An open popup would add its own controls to the walk.
    Globals::MainHelper->ClosePopup(); // the welcome note
    return Globals::Frame->GetFrame<TFLogin>();
}

// Puts the shell into its signed-in state by hand, without a server. It docks the sidebar each
// time, so a scene does not depend on an earlier one that undocked it.
void OpenScreen(const QString& alias)
{
    Globals::Frame->SetSignedIn(true);
    Globals::Sidebar->MultiView()->setEnabled(true);
    Globals::Sidebar->SetPined(true);
    Globals::Frame->GoFrame(alias);
    Globals::Sidebar->SetSelectedMenu(alias);
}

// Calls the timer's handler directly, so the cells have their size now and not when the timer next
// fires. It returns the cells of the view currently shown, so a switch to months or years must
// come first.
QList<QWidget*> CalendarCells(TFCalender* calendar)
{
    calendar->tiResizeTimer();
    QList<QWidget*> cells;
    for (int i = 0; i < calendar->lbDate->Count(); ++i)
        cells << calendar->lbDate->Item(i);
    return cells;
}

// The calendar is a child of the form, which lets Reset find and delete it. It covers the whole
// window and is raised above its siblings.
TFCalender* OpenCalendar(TFMain* form)
{
    auto* calendar = new TFCalender(form);
    calendar->setGeometry(form->rect());
    calendar->show();
    calendar->raise();
    return calendar;
}

// The caller sets the rectangle, so the same keyboard can be measured with ample room and with too
// little.
TFKeyboard* OpenKeyboard(TFMain* form, QRect where)
{
    auto* keyboard = new TFKeyboard(form);
    keyboard->SetFontSize(20);
    keyboard->setGeometry(where);
    keyboard->show();
    keyboard->raise();
    return keyboard;
}

// The scenes share one window and run in table order. A new scene that leaves something open needs
// a matching step in Reset.
TEST_F(TouchSizeTest, EveryControlAFingerPressesIsLargeEnough)
{
    const TouchScene scenes[] = {
        {"splash",
         [](TFMain*) {
             Globals::Frame->GoFrame(QStringLiteral("LOADING"));
             auto* splash = Globals::Frame->GetFrame<TFLoading>();
             EXPECT_TRUE(QTest::qWaitFor([splash] { return splash->loMain->isVisible(); }, 5000));
             // Until its fade-in ends, when it loads the sidebar's menu anew: a later scene that
             // walks the menu must not meet that reload half-way (a slow build reaches it there).
             EXPECT_TRUE(QTest::qWaitFor(
                 [splash] {
                     // Both conditions are needed: an animation that has not started yet is also
                     // Stopped, so the removed effect shows that the fade has really ended.
                     return splash->faOpa->state() == QAbstractAnimation::Stopped &&
                            splash->loMain->graphicsEffect() == nullptr;
                 },
                 10000));
             // The type is spelled out because the lambda declares none, and it cannot be deduced
             // from bare braces.
             return QList<QWidget*>();
         },
         {"Label1"}},
        {"login",
         [](TFMain*) {
             OpenLogin();
             return QList<QWidget*>();
         },
         {"btnLogin", "btnServer", "edUsername", "edPassword"}},
        {"login settings",
         [](TFMain*) {
             OpenLogin()->btnServerClick();
             return QList<QWidget*>();
         },
         {"reConfig", "edRestoSerial", "edHost", "edHeaderKeyname", "edHeaderValue", "btnSaveSetting"}},
        {"docked sidebar with a group open",
         [](TFMain*) {
             OpenScreen(QStringLiteral("ACCOUNT"));
             QList<QWidget*> entries;
             for (TListMenuSideBar* entry : Globals::Sidebar->ListMenu()) {
                 // Opens the groups that are still closed; a click on an open one would close it.
                 // The entries are collected in a second pass, because opening a group changes
                 // which of them are hidden.
                 if (entry->IsHaveSubMenu && !entry->IsExpand)
                     Globals::Sidebar->lbMenuItemClick(entry->ListBoxItem);
             }
             for (TListMenuSideBar* entry : Globals::Sidebar->ListMenu())
                 if (!entry->ListBoxItem->isHidden())
                     entries << entry->Layout;
             // This scene expects no names, so an empty menu has to be caught here.
             EXPECT_FALSE(entries.isEmpty());
             return entries;
         },
         {}},
        {"printer settings, devices",
         [](TFMain*) {
             OpenScreen(QStringLiteral("PRINTER"));
             auto* screen = Globals::Frame->GetFrame<TFSettingPrinter>();
             // Only the page of the current tab is visible, so the tab must be chosen before the
             // walk.
             screen->TabControl1->setCurrentWidget(screen->tiDevice);
             QList<QWidget*> rows;
             for (int i = 0; i < screen->lbDevices->count(); ++i) {
                 QListWidgetItem* item = screen->lbDevices->item(i);
                 // The rows are items, not widgets, so the walk cannot find them and their height
                 // is checked here. Rows with a negative number are passed over; a row without one
                 // reads as 0 and is measured.
                 if (item->data(Qt::UserRole).toInt() >= 0)
                     EXPECT_GE(screen->lbDevices->visualItemRect(item).height(), kFinger) << i;
             }
             return QList<QWidget*>{screen->cbPrinterDevice, screen->cbBaudRate,
                                    screen->TabControl1->tabBar()};
         },
         {"btnSetup", "btnConnect", "btnBack", "edPrinterHost", "edPrinterPort", "cbBaudRate"}},
        {"printer settings, layout and its text editor",
         [](TFMain*) {
             OpenScreen(QStringLiteral("PRINTER"));
             auto* screen = Globals::Frame->GetFrame<TFSettingPrinter>();
             screen->TabControl1->setCurrentWidget(screen->tiConfig);
             screen->btnCreate->click();
             QApplication::processEvents();
             QListWidget* list = screen->lbReceipt;
             int name = -1;
             for (int i = 0; i < list->count(); ++i) {
                 // The kind of layout line is stored one role above the usual user data; a row
                 // with an empty kind is not measured.
                 const QString type = list->item(i)->data(Qt::UserRole + 1).toString();
                 // The tick column of every layout line is a finger square.
                 if (!type.isEmpty())
                     EXPECT_GE(list->visualItemRect(list->item(i)).height(), kFinger) << type.toStdString();
                 if (type == QLatin1String("header-name"))
                     name = i;
             }
             // Pressing the name line opens the text editor, whose save and cancel buttons are
             // expected below.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->item(name)).center());
             QApplication::processEvents();
             return QList<QWidget*>();
         },
         {"btnCreate", "btnLoad", "btnSave", "btnTestPrint", "btnSaveEdit", "btnCancelEdit"}},
        {"drawer open over the screen",
         [](TFMain*) {
             OpenScreen(QStringLiteral("MENU"));
             // Undocked first: the drawer then lies over the screen and brings the shade, itself a
             // target to press.
             Globals::Sidebar->SetPined(false);
             Globals::Sidebar->MultiView()->ShowMaster();
             return QList<QWidget*>();
         },
         {"mvShade"}},
        {"controls the window keeps hidden, shown",
         [](TFMain* form) {
             OpenScreen(QStringLiteral("MENU"));
             form->btnSideBar->show();
             Globals::Sidebar->btnPined->show();
             return QList<QWidget*>();
         },
         {"btnSideBar", "btnPined"}},
        {"popup",
         [](TFMain*) {
             OpenScreen(QStringLiteral("ACCOUNT"));
             Globals::MainHelper->ShowPopUpMessage(QStringLiteral("Saved."), TTypeMessage::Success);
             return QList<QWidget*>();
         },
         {"popupClose"}},
        {"confirmation",
         [](TFMain* form) {
             OpenScreen(QStringLiteral("ACCOUNT"));
             auto* confirmation = new TFConfirmation(form);
             confirmation->SetTypePopup(TTypeMessage::Error);
             confirmation->SetDescription(QStringLiteral("Delete \"Drinks\"?"));
             // The answer does nothing, as only the size of the buttons matters here.
             confirmation->Show([] {});
             return QList<QWidget*>();
         },
         {"btnNo", "btnYes"}},
        {"keyboard at its design size",
         [](TFMain* form) {
             OpenKeyboard(form, QRect(90, 300, 900, 400));
             return QList<QWidget*>();
         },
         {"btnKeyQ", "btnClear", "btnSpace", "btnClearText", "btnKeyDot"}},
        {"keyboard squeezed by its owner",
         [](TFMain* form) {
             // In 400 x 200 px at most nine keys of 44 px fit side by side (396) and four rows
             // above each other (176), so the keys cannot simply shrink in step with the keyboard.
             OpenKeyboard(form, QRect(90, 300, 400, 200));
             return QList<QWidget*>();
         },
         {"btnKeyQ", "btnClear"}},
        {"date picker, days",
         [](TFMain* form) { return CalendarCells(OpenCalendar(form)); },
         {"background", "lbDate", "lblYear", "lblMonth", "Previous", "Next"}},
        {"date picker, months",
         [](TFMain* form) {
             TFCalender* calendar = OpenCalendar(form);
             // The view is switched before the cells are collected, as the list then holds months
             // in place of days.
             calendar->lblMonthClick();
             return CalendarCells(calendar);
         },
         {"lblYear", "Previous", "Next"}},
        {"date picker, years",
         [](TFMain* form) {
             TFCalender* calendar = OpenCalendar(form);
             calendar->lblYearClick();
             return CalendarCells(calendar);
         },
         {"lblYear", "Previous", "Next"}},
    };
    for (const TouchScene& scene : scenes) {
        SCOPED_TRACE(scene.Name);
        // Done before each scene and not after it, so a failed scene cannot spoil the next; what
        // the last one leaves is removed by TearDown.
        Reset();
        QList<QWidget*> targets = scene.Prepare(Form.get());
        // A screen shown for the first time may finish its layout a few events later on a busy
        // machine: measure once every control the scene names is on screen (or after 10 s).
        QTest::qWaitFor(
            [&] {
                // The result of this wait is not checked: if a control never appears, the loop at
                // the end names it. A name counts whether the walk finds it or the scene handed it
                // over.
                QStringList shown;
                for (QWidget* target : Targets())
                    shown << target->objectName();
                for (const QString& expected : scene.Expected)
                    if (!shown.contains(expected) &&
                        !std::any_of(targets.begin(), targets.end(),
                                     [&](QWidget* w) { return w->objectName() == expected; }))
                        return false;
                return true;
            },
            10000);
        // Walked again after the wait, so controls that arrived late are included. A widget in
        // both lists is merely measured twice.
        targets += Targets();
        QStringList names;
        for (QWidget* target : std::as_const(targets)) {
            names << target->objectName();
            // EXPECT and not ASSERT, so one run reports every control that is too small, in all
            // scenes. Exactly 44 passes, 43 fails.
            EXPECT_GE(target->width(), kFinger)
                << target->objectName().toStdString() << " is " << target->width() << " wide";
            EXPECT_GE(target->height(), kFinger)
                << target->objectName().toStdString() << " is " << target->height() << " high";
        }
        for (const QString& expected : scene.Expected)
            EXPECT_TRUE(names.contains(expected)) << expected.toStdString() << " was not measured";
    }
}

} // namespace
