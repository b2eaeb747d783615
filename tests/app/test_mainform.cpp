// The whole main window on the offscreen platform: start-up order and release, the splash
// hand-over, the keys' precedence, F1 and the sign-in gate, the double-tap exit, and the shipped
// default files.

#include "TestSupport.h"

#include "app/OrvInit.h"
#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvLog.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/OrvControlKeyboard.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"
#include "shell/frLoading.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace
{

// Runs `seen` each time `target` receives an event of `type`.
class TEventProbe : public QObject
{
public:
    TEventProbe(QObject* target, QEvent::Type type, std::function<void()> seen)
        : FType(type), FSeen(std::move(seen))
    {
        // The filter runs before the target handles the event, so FSeen sees the state as it was
        // just before, for example, a paint.
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == FType)
            FSeen();
        // False passes the event on, so probing does not change what the target does.
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FSeen;
};

// Runs the real main window in a working directory of its own. Tests call Create for a window that
// is built but not shown, or Start for one that is running, and TearDown releases whatever is
// left.
class MainFormTest : public WorkDirTest
{
protected:
    // The default files must be in place before the window is built, because the splash reads
    // list_menu.json from there.
    void SetUp() override { ShippedDefaults::Install(); }

    void TearDown() override
    {
        // Released in the reverse order of Create. A test may have reset either one already, which
        // makes this a no-op.
        Capture.reset();
        Form.reset();
    }

    // Builds the main window; the capture stands in for message boxes (which would wait for a
    // click) and records the facade's toasts.
    void Create()
    {
        // The window comes first because building it sets Globals::MainHelper, which the
        // connection below needs.
        Form = std::make_unique<TFMain>();
        Capture = std::make_unique<MessageCapture>();
        // This listens to the presenter itself, so it goes on recording after a test drops
        // Capture. The list is not cleared between windows, so toasts add up when a test calls
        // Create several times.
        QObject::connect(Globals::MainHelper, &TMainHelper::ToastShown,
                         [this](const QString& text, TTypeMessage) { PresenterToasts << text; });
    }

    void Start()
    {
        Create();
        Form->show();
        // Focus follows the active window, and the focused control is where typed keys are to
        // arrive.
        QApplication::setActiveWindow(Form.get());
    }

    bool ReachLogin()
    {
        // Waiting runs the event loop, which is what lets the splash timers and the fade-in
        // proceed.
        return QTest::qWaitFor([] { return Globals::Frame->FrameAliasNow() == "LOGIN"; }, 10000);
    }

    // The sign-in screen, and then as if someone had signed in: every screen opens.
    bool ReachLoginAndSignIn()
    {
        if (!ReachLogin())
            return false;
        // Sets the flag directly, so these tests need no server and no password.
        Globals::Frame->SetSignedIn(true);
        return true;
    }

    // Delivered as the window system would: to the control with the focus, else the window.
    void Key(Qt::Key key) { QTest::keyClick(Form->windowHandle(), key); }

    // Picks the message boxes out of everything captured. It needs a live Capture, so it cannot be
    // used after a test has reset it.
    QStringList MessageBoxes() const
    {
        QStringList texts;
        for (const auto& message : Capture->Messages())
            if (message.What == CapturedMessage::MessageBox)
                texts << message.Text;
        return texts;
    }

    std::unique_ptr<TFMain> Form;
    std::unique_ptr<MessageCapture> Capture;
    QStringList PresenterToasts;
};

TEST_F(MainFormTest, StartUpCreatesTheGlobalsAndRegistersEveryScreen)
{
    Create();
    EXPECT_NE(Globals::ConfigApp, nullptr);
    EXPECT_NE(Globals::Keyboard, nullptr);
    EXPECT_NE(Globals::MainHelper, nullptr);
    EXPECT_NE(Globals::Frame, nullptr);
    EXPECT_NE(Globals::Sidebar, nullptr);
    EXPECT_NE(Globals::Log, nullptr);
    EXPECT_EQ(Globals::PushNotif, nullptr);

    // List equality includes the order, so this pins the order of registration as well as the
    // names.
    EXPECT_EQ(Globals::Frame->Aliases(), QStringList({"LOADING",      "LOGIN",        "DASHBOARD",
                                                      "MENU",         "ORDERS",       "TABLE",
                                                      "ACCOUNTING",   "SETTINGS",     "TRANSACTIONHISTORY",
                                                      "CATEGORY",     "PRODUCT",      "MODIFIERCLASS",
                                                      "MODIFIERITEM", "MODIFIERLIST", "ACCOUNT",
                                                      "FORMATVALUE",  "PRINTER",      "VAT",
                                                      "KITCHEN",      "STATIONS"}));
    EXPECT_EQ(Globals::Frame->DoubleTapAliases(), QStringList({"LOADING", "DASHBOARD"}));
    EXPECT_TRUE(Globals::Frame->CloseAppWhenDoubleTap());
    EXPECT_EQ(Globals::Frame->ControlParent(), Form->loFrame);
    for (const QString& alias : Globals::Frame->Aliases()) {
        // After Create only the splash has been built, so for the other aliases this call makes
        // the screen on demand, and it must come out hidden.
        TFrame* screen = Globals::Frame->GetFrame(alias);
        ASSERT_NE(screen, nullptr) << alias.toStdString();
        EXPECT_EQ(screen->parentWidget(), Form->loFrame);
        EXPECT_TRUE(screen->isHidden()) << alias.toStdString();
    }
    EXPECT_NE(Globals::Frame->GetFrame<TFLoading>(), nullptr);
    EXPECT_EQ(Globals::MainHelper->Form(), Form.get());
    EXPECT_EQ(Globals::Keyboard->VertScroll(), Form->vsMain);
    EXPECT_EQ(Globals::Keyboard->Layout(), Form->loFrame);

    TFListMenu* sidebar = Globals::Sidebar;
    EXPECT_EQ(sidebar->MultiView(), Form->mvMain);
    EXPECT_EQ(sidebar->parentWidget(), Form->loSidebar);
    // Read as alpha, red, green, blue: FF is opaque, then 250, 177 and 47.
    EXPECT_EQ(sidebar->BaseColor().rgba(), 0xFFFAB12Fu);
    EXPECT_FALSE(sidebar->VisibleSearchbar());
    EXPECT_EQ(sidebar->FontSizeDefault(), 15);
    EXPECT_EQ(sidebar->FontSizeSelected(), 17);
    // The menu panel starts both disabled and hidden, since nobody has signed in yet.
    EXPECT_FALSE(Form->mvMain->isEnabled());
    EXPECT_TRUE(Form->mvMain->isHidden());
    EXPECT_EQ(Form->mvMain->PanelWidth(), 250);
    EXPECT_NE(Form->mvMain->graphicsEffect(), nullptr);

    EXPECT_EQ(Form->windowTitle(), "Main Form");
    EXPECT_EQ(Form->size(), QSize(1080, 720));
    EXPECT_EQ(Form->tiValidate->interval(), 30);
    // The timer is idle while the window is only built; the splash test checks that showing the
    // window starts it.
    EXPECT_FALSE(Form->tiValidate->isActive());
    EXPECT_TRUE(Form->btnSideBar->isHidden());
    EXPECT_TRUE(Form->loTest->isHidden());
}

TEST_F(MainFormTest, ShutDownReleasesEverything)
{
    Create();
    // The capture has to go first here as well, as in TearDown.
    Capture.reset();
    Form.reset();
    EXPECT_EQ(Globals::ConfigApp, nullptr);
    EXPECT_EQ(Globals::Keyboard, nullptr);
    EXPECT_EQ(Globals::MainHelper, nullptr);
    EXPECT_EQ(Globals::Frame, nullptr);
    EXPECT_EQ(Globals::Sidebar, nullptr);
    EXPECT_EQ(Globals::Log, nullptr);
    EXPECT_EQ(HelperFunction::UserInterface(), nullptr);
    // The facade does nothing once the presenter is gone.
    HelperFunction::ShowToastMessage("after shut-down", TTypeMessage::Information);
}

TEST_F(MainFormTest, TheSplashFadesInLoadsTheMenuAndHandsOverToLogin)
{
    Start();
    EXPECT_EQ(Globals::Frame->FrameAliasNow(), "LOADING");
    auto* splash = Globals::Frame->GetFrame<TFLoading>();
    EXPECT_EQ(splash->Label1->text(), "Hello World");
    EXPECT_TRUE(Form->tiValidate->isActive());
    // Checked without waiting, so these settings must hold as soon as the window is shown.
    EXPECT_EQ(Globals::ConfigApp->Tax, 12);
    EXPECT_EQ(Globals::ConfigApp->CurrencySymbol, "IDR");

    ASSERT_TRUE(ReachLogin());
    // The splash stays in the history beneath the login screen.
    EXPECT_EQ(Globals::Frame->History(), QStringList({"LOADING", "LOGIN"}));
    // The splash itself is hidden by now, so isVisible() would be false. isVisibleTo asks whether
    // loMain would show if the splash did.
    EXPECT_TRUE(splash->loMain->isVisibleTo(splash));
    EXPECT_FALSE(Globals::Sidebar->ListMenu().isEmpty());
    EXPECT_FALSE(Form->mvMain->isEnabled());
    EXPECT_TRUE(MessageBoxes().isEmpty());

    // No message box has appeared up to here, so the one found next comes from this click and
    // carries the class name.
    QTest::mouseClick(splash->Label1, Qt::LeftButton);
    EXPECT_EQ(MessageBoxes(), QStringList{"TFLoading"});
}

TEST_F(MainFormTest, TheSplashIsDrawnBeforeTheOtherScreensAreBuilt)
{
    Create();
    // Direct children only, so the count is of screens and not of frames nested inside them.
    const auto built = [this] { return Form->loFrame->findChildren<TFrame*>(Qt::FindDirectChildrenOnly); };
    auto* splash = Globals::Frame->GetFrame<TFLoading>();
    // Before the window is shown the splash is the one screen that exists.
    ASSERT_EQ(built(), QList<TFrame*>{splash});

    // -1 stands for "not painted yet", so later paints cannot overwrite the count taken at the
    // first.
    qsizetype builtAtFirstFrame = -1;
    TEventProbe probe(splash, QEvent::Paint, [&] {
        if (builtAtFirstFrame < 0)
            builtAtFirstFrame = built().size();
    });
    Form->show();
    const qsizetype screens = Globals::Frame->Aliases().size();
    // The remaining screens are built from the event loop. On a timeout the message tells how many
    // were finished and which errors came up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return built().size() == screens; }, 20000))
        << built().size() << " of " << screens << ": " << MessageBoxes().join("; ").toStdString();
    EXPECT_EQ(builtAtFirstFrame, 1);
    // The hand-over to login may already have happened during the wait, so the current screen is
    // exempt along with the splash. Any other visible screen would have been shown merely by being
    // built.
    for (TFrame* screen : built())
        if (screen != splash && screen != Globals::Frame->LastControl())
            EXPECT_TRUE(screen->isHidden()) << screen->objectName().toStdString();
    ASSERT_TRUE(ReachLogin());
}

// The first frame needs only the start-up part of the style sheet: drawn with it, the window looks
// as it does with the whole sheet. So do the messages, which may come before the rest of the sheet
// (the missing server.config's toast comes as that frame is shown).
TEST_F(MainFormTest, TheStartUpStyleDrawsTheFirstFrameAsTheWholeStyleDoes)
{
    // The style sheet belongs to the whole application, so it is put back before the checks and
    // later tests are not affected.
    const QString previous = qApp->styleSheet();
    // The splash before the logo card fades in, with a toast over it.
    const auto firstFrame = [this](const QString& sheet) {
        // Set before the window is built, so each picture comes from a window that knew no other
        // sheet.
        qApp->setStyleSheet(sheet);
        Create();
        Form->show();
        // Stops the pause before the fade-in. A running animation would make the pictures differ
        // for reasons that have nothing to do with style.
        Globals::Frame->GetFrame<TFLoading>()->tiWait->stop();
        Globals::MainHelper->ShowToastMessage("Config not found!", TTypeMessage::Information);
        const QImage picture = Form->grab().toImage();
        Capture.reset();
        Form.reset();
        return picture;
    };
    const QImage whole = firstFrame(StyleBook::Load());
    const QImage startUp = firstFrame(StyleBook::LoadStartUp());
    const QImage unstyled = firstFrame(QString());
    qApp->setStyleSheet(previous);

    // One toast for each of the three windows, which shows that no extra message got into a
    // picture.
    EXPECT_EQ(PresenterToasts.size(), 3);
    // Compares the pictures pixel by pixel.
    EXPECT_TRUE(startUp == whole);
    EXPECT_FALSE(unstyled == whole); // the sheet does draw this frame
}

// Once the first frame is on screen the program has the whole style sheet; a sheet that is not the
// start-up part (a test's own, or none) is left as it is.
TEST_F(MainFormTest, AfterTheFirstFrameTheStartUpStyleMakesWayForTheWholeStyle)
{
    const QString previous = qApp->styleSheet();
    // Only the first row changes: the start-up part gives way to the whole sheet. The empty sheet
    // and the test's own red one must come out as they went in.
    struct {
        QString Before;
        QString After;
    } const cases[] = {
        {StyleBook::LoadStartUp(), StyleBook::Load()},
        {QString(), QString()},
        {QStringLiteral("QLabel { color: red; }"), QStringLiteral("QLabel { color: red; }")},
    };
    for (const auto& c : cases) {
        qApp->setStyleSheet(c.Before);
        Start();
        auto* splash = Globals::Frame->GetFrame<TFLoading>();
        bool shown = false;
        // Connecting after Start is early enough, because the signal is sent from the event loop
        // and that has not run yet.
        QObject::connect(splash, &TFLoading::FirstFrameShown, [&shown] { shown = true; });
        const bool firstFrame = QTest::qWaitFor([&shown] { return shown; }, 10000);
        QTest::qWait(50); // the other handlers of the frame ran too
        // The sheet is copied, then the window and the old style are dealt with, and only then
        // come the checks, so a failing ASSERT leaves nothing behind for the next test.
        const QString after = qApp->styleSheet();
        Capture.reset();
        Form.reset();
        qApp->setStyleSheet(previous);
        ASSERT_TRUE(firstFrame);
        EXPECT_TRUE(after == c.After) << c.Before.left(40).toStdString();
    }
}

TEST_F(MainFormTest, AMenuThatCannotBeReadKeepsTheSplashWithTheError)
{
    // Overwrites the default that SetUp installed. It stays valid JSON but lacks the entry the
    // menu reader looks for, so the reader fails on content and not on syntax.
    QFile menu(GlobalFunction::LoadFile("list_menu.json"));
    ASSERT_TRUE(menu.open(QIODevice::WriteOnly));
    menu.write("{\"menu\": []}");
    menu.close();

    Start();
    // The error appears only once the splash gets to reading the menu, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !MessageBoxes().isEmpty(); }, 10000));
    EXPECT_EQ(MessageBoxes(), QStringList{"config_splitview Not Found"});
    QTest::qWait(1200); // longer than the hand-over would take
    EXPECT_EQ(Globals::Frame->FrameAliasNow(), "LOADING");
}

TEST_F(MainFormTest, EscapeOnTheSplashDoesNothing)
{
    Start();
    Key(Qt::Key_Escape);
    EXPECT_EQ(Globals::Frame->FrameAliasNow(), "LOADING");
    EXPECT_EQ(Globals::Frame->History(), QStringList{"LOADING"});
    // LOADING is on the double-tap list, yet Escape must not even bring up the "Tap twice" toast,
    // since the splash has no Back.
    EXPECT_TRUE(PresenterToasts.isEmpty());
}

// Back and Escape act on the innermost thing first: the on-screen keyboard, an open drawer, the
// overlay, a popup, and only then the screen.
TEST_F(MainFormTest, BackAndEscapePrecedence)
{
    Start();
    ASSERT_TRUE(ReachLoginAndSignIn());
    // A popup left open would take the first key in place of the thing under test.
    Globals::MainHelper->ClosePopup();
    // Makes the history LOADING, LOGIN, ACCOUNT, VAT, ACCOUNT, so each of the two passes below has
    // a screen to go back from.
    Globals::Frame->GoFrame("ACCOUNT");
    Globals::Frame->GoFrame("VAT");
    Globals::Frame->GoFrame("ACCOUNT");

    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Back}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Back");
        const QString screen = Globals::Frame->FrameAliasNow();
        const int historySize = Globals::Frame->History().size();

        bool keyboardUp = true;
        int keyboardHides = 0;
        // Stands in for the platform's keyboard. Hiding it clears keyboardUp, so the later keys of
        // this pass get past it to the next layer.
        Form->VirtualKeyboardVisible = [&] { return keyboardUp; };
        Form->HideVirtualKeyboard = [&] {
            keyboardUp = false;
            ++keyboardHides;
        };
        Key(key);
        EXPECT_EQ(keyboardHides, 1);
        EXPECT_EQ(Globals::Frame->FrameAliasNow(), screen);

        // Undocks the panel, so that ShowMaster opens it as a drawer, which the key must close
        // without leaving the screen.
        Globals::Sidebar->SetVisibleSidebar(false);
        Form->mvMain->setEnabled(true);
        Form->mvMain->ShowMaster();
        ASSERT_TRUE(Form->mvMain->IsShowed());
        Key(key);
        EXPECT_FALSE(Form->mvMain->IsShowed());
        EXPECT_EQ(Globals::Frame->FrameAliasNow(), screen);

        Capture->Clear();
        Globals::MainHelper->Loading(true, "Loading...");
        // The overlay swallows the key every time: two presses give two toasts, and it is still
        // loading afterwards.
        Key(key);
        Key(key);
        EXPECT_EQ(Capture->Toasts(), QStringList({"Still loading", "Still loading"}));
        EXPECT_TRUE(Globals::MainHelper->StateLoading());
        EXPECT_EQ(Globals::Frame->FrameAliasNow(), screen);
        Globals::MainHelper->Loading(false);

        int popupActions = 0;
        // Closing a popup by key counts as answering it, so its action must run, and exactly once.
        Globals::MainHelper->ShowPopUpMessage("Saved", TTypeMessage::Success, [&] { ++popupActions; });
        Key(key);
        EXPECT_FALSE(Globals::MainHelper->StatePopup());
        EXPECT_EQ(popupActions, 1);
        EXPECT_EQ(Globals::Frame->FrameAliasNow(), screen);

        // A docked panel is not a drawer: the key reaches the screen.
        Globals::Sidebar->SetVisibleSidebar(true);
        ASSERT_TRUE(Form->mvMain->IsShowed());
        Key(key);
        EXPECT_NE(Globals::Frame->FrameAliasNow(), screen);
        // One key goes back one screen: from five entries to four in the Escape pass, then to
        // three in the Back pass.
        EXPECT_EQ(Globals::Frame->History().size(), historySize - 1);
        // Still one, so none of the later keys was spent on the keyboard again.
        EXPECT_EQ(keyboardHides, 1);
    }
    // What remains after two steps back from the five entries made above.
    EXPECT_EQ(Globals::Frame->History(), QStringList({"LOADING", "LOGIN", "ACCOUNT"}));
}

TEST_F(MainFormTest, EscapeTypedInAnEditReachesTheScreen)
{
    Start();
    ASSERT_TRUE(ReachLoginAndSignIn());
    Globals::MainHelper->ClosePopup();
    Globals::Frame->GoFrame("ACCOUNT");
    Globals::Frame->GoFrame("VAT");
    // The edit belongs to the screen and holds the focus, so the key passes through it first and
    // must still take the program back to ACCOUNT.
    auto* edit = new QLineEdit(Globals::Frame->GetFrame("VAT"));
    edit->show();
    edit->setFocus();
    QTest::keyClick(Form->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(Globals::Frame->FrameAliasNow(), "ACCOUNT");
}

// Before anyone signs in, neither F1 nor the side button opens the menu, and no screen but the
// sign-in screen opens; once signed in F1 toggles the sidebar from any screen.
TEST_F(MainFormTest, F1TogglesTheSidebarOnceSignedIn)
{
    Start();
    ASSERT_TRUE(ReachLogin());
    // From here on sidebar calls reach the presenter. PresenterToasts keeps filling, as it does
    // not depend on Capture.
    Capture.reset(); // the real sidebar entry points this time
    ASSERT_FALSE(Form->mvMain->isEnabled());
    Key(Qt::Key_F1);
    QTest::mouseClick(Form->btnSideBar, Qt::LeftButton);
    EXPECT_FALSE(Form->mvMain->IsShowed());
    for (const char* alias : {"DASHBOARD", "ACCOUNT", "SETTINGS"}) {
        SCOPED_TRACE(alias);
        // A refused screen must leave no trace: the login screen stays and, as checked below, the
        // history does not grow.
        Globals::Frame->GoFrame(QString::fromLatin1(alias));
        EXPECT_EQ(Globals::Frame->FrameAliasNow(), "LOGIN");
    }
    EXPECT_TRUE(PresenterToasts.contains("Please sign in first."));
    EXPECT_EQ(Globals::Frame->History(), QStringList({"LOADING", "LOGIN"}));

    Globals::Frame->SetSignedIn(true);
    Key(Qt::Key_F1);
    // The first F1 after signing in both enables the panel and opens it; the second closes it.
    EXPECT_TRUE(Form->mvMain->isEnabled());
    EXPECT_TRUE(Form->mvMain->IsShowed());
    Key(Qt::Key_F1);
    EXPECT_FALSE(Form->mvMain->IsShowed());

    QTest::mouseClick(Form->btnSideBar, Qt::LeftButton);
    EXPECT_TRUE(Form->mvMain->IsShowed());
}

TEST_F(MainFormTest, BackTwiceOnTheDashboardClosesTheWindow)
{
    Start();
    ASSERT_TRUE(ReachLoginAndSignIn());
    Globals::MainHelper->ClosePopup();
    Globals::Frame->GoFrame("DASHBOARD");
    // The first key only warns and the window stays. The second follows at once, so it counts as
    // the other half of the double tap.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(PresenterToasts.contains("Tap twice to exit application"));
    EXPECT_TRUE(Form->isVisible());
    Key(Qt::Key_Escape);
    EXPECT_TRUE(PresenterToasts.contains("Bye bye"));
    // The window need not close within the key press itself, so it gets up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->isVisible(); }, 2000));
}

TEST(ShippedDefaultsTest, PutsTheDefaultsInPlaceAndKeepsExistingFiles)
{
    ScopedWorkDir work;
    ASSERT_TRUE(ShippedDefaults::Install());
    const QString menu = GlobalFunction::LoadFile("list_menu.json");
    const QString picture = GlobalFunction::LoadFile("imgnotfound.jpg");
    ASSERT_TRUE(QFile::exists(menu));
    ASSERT_TRUE(QFile::exists(picture));
    // Decoding the picture proves that its content arrived, which the existence of the file would
    // not.
    EXPECT_FALSE(QImage(picture).isNull());

    QFile edited(menu);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    // Plays the part of a user's own edit, with content that differs from the default.
    edited.write("{\"data\": []}");
    edited.close();
    // A second run must still report success although it leaves the edited file alone.
    ASSERT_TRUE(ShippedDefaults::Install());
    QFile kept(menu);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{\"data\": []}");
}

} // namespace
