// The navigation controller on real widgets: registration, history, Back, the double-tap exit,
// its error texts, and the facade's MoveToFrame from a background thread.

#include "TestSupport.h"

#include "foundation/ProcessFormat.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellUserInterface.h"
#include "shell/frPlaceholder.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <map>

namespace
{

// A screen that records what the controller asks of it.
class TProbeFrame : public TFrame
{
    Q_OBJECT
public:
    TProbeFrame(const QString& alias, QWidget* parent) : TFrame(parent) { setObjectName(alias); }
    // Answers from a flag on the instance, so one test can make a single screen appear to have no
    // Show.
    bool HasShow() const override { return WithShow; }
    bool HasBack() const override { return WithBack; }
    void Show() override
    {
        // Counted before the possible throw, so a failing Show is still recorded as a call.
        ++Shows;
        ShowThread = QThread::currentThread();
        if (ThrowOnShow)
            throw std::runtime_error("Show failed here");
    }
    void Back() override { ++Backs; }

    int Shows = 0;
    int Backs = 0;
    QThread* ShowThread = nullptr;
    bool WithShow = true;
    bool WithBack = true;
    bool ThrowOnShow = false;
};

// A second class, to tell screens apart by class.
class TOtherProbeFrame : public TProbeFrame
{
    Q_OBJECT
public:
    using TProbeFrame::TProbeFrame;
};

// The order matters: screens are built in this sequence, and the last one, TABLE, is the current
// control once registration ends.
const QStringList Aliases = {"LOADING", "LOGIN", "DASHBOARD", "ORDERS", "TABLE"};

// Prepares a controller with a content area, a presenter and a quit hook, but registers no
// screens; each test does that itself. The members are public because the error cases further down
// are free lambdas that call Probe on a fixture passed to them.
class NavigationTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        Window.resize(1080, 720);
        Content = new QWidget(&Window);
        Content->setGeometry(Window.rect());
        Window.show();
        Presenter.SetForm(&Window);
        // Records the text of each toast actually shown, so tests compare plain strings instead of
        // searching for cards.
        QObject::connect(&Presenter, &TMainHelper::ToastShown,
                         [this](const QString& text, TTypeMessage) { Toasts << text; });
        Frame.SetControlParent(Content);
        Frame.SetMainHelper(&Presenter);
        Frame.SetCloseAppWhenDoubleTap(true);
        // Counts requests to quit, which lets the exit path run to its end inside the test
        // process.
        Frame.SetQuitHook([this] { ++QuitRequests; });
    }

    // Gives back a factory and builds nothing itself; the alias is captured by value because the
    // factory may be called long after this returns. Each build is logged in Built and replaces
    // the Screens entry for that alias.
    TFrameFactory Probe(const QString& alias)
    {
        return [this, alias](QWidget* parent) -> TFrame* {
            auto* frame = new TProbeFrame(alias, parent);
            Built << alias;
            Screens[alias] = frame;
            return frame;
        };
    }

    void RegisterAll()
    {
        QList<TFrameFactory> classes;
        for (const QString& alias : Aliases)
            classes << Probe(alias);
        // Factories and aliases are paired by position, so both lists must have the same length
        // and order.
        Frame.RegisterClassesFrame(classes, Aliases);
        // Has to follow registration, since an alias that is not registered yet raises an error
        // here.
        Frame.AddDoubleTapBackExit({"LOADING", "DASHBOARD"});
    }

    void Go(const QStringList& aliases)
    {
        for (const QString& alias : aliases)
            Frame.GoFrame(alias);
    }

    // The result follows the map's alphabetical order, not the order of registration or visits. It
    // is also empty whenever the window itself is hidden.
    QStringList VisibleScreens() const
    {
        QStringList visible;
        for (const auto& [alias, frame] : Screens)
            if (frame->isVisible())
                visible << alias;
        return visible;
    }

    // Declared first and so destroyed last: the screens are children of Content, which belongs to
    // this window, and they outlive the controller that points to them.
    QWidget Window;
    QWidget* Content = nullptr;
    TMainHelper Presenter;
    TGoFrame Frame;
    QStringList Built;
    QStringList Toasts;
    // Non-owning pointers; a test that deletes a screen itself must erase its entry too.
    std::map<QString, TProbeFrame*> Screens;
    int QuitRequests = 0;
};

TEST_F(NavigationTest, RegistrationBuildsEveryScreenAtOnceHiddenInOrder)
{
    RegisterAll();

    EXPECT_EQ(Built, Aliases);
    EXPECT_EQ(Frame.Aliases(), Aliases);
    EXPECT_TRUE(VisibleScreens().isEmpty());
    EXPECT_TRUE(Frame.History().isEmpty());
    // Each registration makes its screen the current control, although nothing is visible and the
    // history is empty.
    EXPECT_EQ(Frame.LastControl(), Screens["TABLE"]);
    for (const auto& [alias, frame] : Screens) {
        EXPECT_EQ(frame->Shows, 0) << alias.toStdString();
        EXPECT_EQ(frame->parentWidget(), Content);
    }
    // Reachable before it was ever shown.
    EXPECT_EQ(Frame.GetFrame("ORDERS"), Screens["ORDERS"]);
    // Looking up an unknown alias gives null, whereas going to one raises an error.
    EXPECT_EQ(Frame.GetFrame("NOPE"), nullptr);
}

TEST_F(NavigationTest, HistoryBackAndDoubleTapExit)
{
    RegisterAll();
    Go({"LOADING", "LOGIN", "DASHBOARD", "ORDERS"});
    EXPECT_EQ(Frame.History(), QStringList({"LOADING", "LOGIN", "DASHBOARD", "ORDERS"}));
    EXPECT_EQ(VisibleScreens(), QStringList{"ORDERS"});
    EXPECT_EQ(Frame.FrameAliasNow(), "ORDERS");
    EXPECT_EQ(Frame.FrameAliasBefore(), "DASHBOARD");

    // False means that no exit was asked for. ORDERS leaves the history and DASHBOARD is shown
    // again, which brings its count to 2: once on the way in, once on the way back.
    EXPECT_FALSE(Frame.Back());
    EXPECT_EQ(Frame.History(), QStringList({"LOADING", "LOGIN", "DASHBOARD"}));
    EXPECT_EQ(VisibleScreens(), QStringList{"DASHBOARD"});
    EXPECT_EQ(Screens["DASHBOARD"]->Shows, 2);
    EXPECT_EQ(Frame.OldControl(), Screens["ORDERS"]);

    // DASHBOARD is on the double-tap list, so Back stays there and prompts instead of returning to
    // LOGIN, even though the history still holds it.
    EXPECT_FALSE(Frame.Back());
    EXPECT_EQ(Toasts, QStringList{"Tap twice to exit application"});
    EXPECT_EQ(QuitRequests, 0);
    EXPECT_EQ(VisibleScreens(), QStringList{"DASHBOARD"});

    // The second tap in a row returns true and calls the quit hook.
    EXPECT_TRUE(Frame.Back());
    EXPECT_EQ(Toasts, QStringList({"Tap twice to exit application", "Bye bye"}));
    EXPECT_EQ(QuitRequests, 1);
}

TEST_F(NavigationTest, SecondTapOnlyAsksWhenClosingIsOff)
{
    RegisterAll();
    Frame.SetCloseAppWhenDoubleTap(false);
    Go({"LOADING"});
    EXPECT_FALSE(Frame.Back());
    // Still returns true, so the caller learns of the second tap, but the quit hook is not called.
    EXPECT_TRUE(Frame.Back());
    EXPECT_EQ(Toasts, QStringList({"Tap twice to exit application", "Bye bye"}));
    EXPECT_EQ(QuitRequests, 0);
}

TEST_F(NavigationTest, AnySwitchResetsTheTapCount)
{
    RegisterAll();
    Go({"LOADING", "DASHBOARD"});
    // The first tap. Going to ORDERS and back must forget it, so that the next Back on the
    // dashboard prompts again instead of quitting.
    Frame.Back();
    Go({"ORDERS"});
    Frame.Back(); // back on the dashboard
    EXPECT_FALSE(Frame.Back());
    EXPECT_EQ(Toasts, QStringList({"Tap twice to exit application", "Tap twice to exit application"}));
    EXPECT_EQ(QuitRequests, 0);
}

TEST_F(NavigationTest, TheScreenAlreadyShownIsNotShownAgain)
{
    RegisterAll();
    Go({"LOGIN", "ORDERS", "ORDERS"});
    EXPECT_EQ(Screens["ORDERS"]->Shows, 1);
    EXPECT_EQ(Frame.History(), QStringList({"LOGIN", "ORDERS"}));
    // The repeated request must leave the previous control alone too; otherwise ORDERS would be
    // recorded as its own predecessor.
    EXPECT_EQ(Frame.OldControl(), Screens["LOGIN"]);
    EXPECT_TRUE(Screens["ORDERS"]->isVisible());
}

TEST_F(NavigationTest, BackWithOneEntryOrNoneDoesNothing)
{
    RegisterAll();
    // Here the history is empty; the next call has one entry. LOGIN is not on the double-tap list,
    // so neither call prompts.
    EXPECT_FALSE(Frame.Back());
    Go({"LOGIN"});
    EXPECT_FALSE(Frame.Back());
    EXPECT_EQ(Frame.History(), QStringList{"LOGIN"});
    EXPECT_EQ(VisibleScreens(), QStringList{"LOGIN"});
    EXPECT_TRUE(Toasts.isEmpty());
}

TEST_F(NavigationTest, VisitingAgainAppendsAgain)
{
    RegisterAll();
    Go({"LOGIN", "ORDERS", "TABLE", "ORDERS"});
    EXPECT_EQ(Frame.History(), QStringList({"LOGIN", "ORDERS", "TABLE", "ORDERS"}));
    // The history is a list of visits, not a set. The first Back drops the second ORDERS and lands
    // on TABLE, the second drops TABLE and lands on the earlier ORDERS.
    Frame.Back();
    Frame.Back();
    EXPECT_EQ(Frame.History(), QStringList({"LOGIN", "ORDERS"}));
    EXPECT_EQ(VisibleScreens(), QStringList{"ORDERS"});
}

TEST_F(NavigationTest, AFailingShowIsToastedAndKeepsTheCurrentScreen)
{
    RegisterAll();
    Go({"LOGIN"});
    Screens["ORDERS"]->ThrowOnShow = true;
    // The exception does not reach the caller: its text becomes a toast and LOGIN stays the
    // current control.
    Frame.GoFrame("ORDERS");
    EXPECT_EQ(Toasts, QStringList{"Show failed here"});
    EXPECT_EQ(Frame.LastControl(), Screens["LOGIN"]);

    // A later switch goes on normally, with its history entry.
    Screens["ORDERS"]->ThrowOnShow = false;
    Frame.GoFrame("TABLE");
    EXPECT_EQ(Frame.LastControl(), Screens["TABLE"]);
    EXPECT_EQ(Frame.History().last(), "TABLE");
}

TEST_F(NavigationTest, AScreenWithoutShowIsStillShown)
{
    RegisterAll();
    Screens["ORDERS"]->WithShow = false;
    Go({"LOGIN", "ORDERS"});
    // Going to a screen without Show makes it visible and skips the call, while ShowLastControl
    // below treats the same lack as an error.
    EXPECT_EQ(Screens["ORDERS"]->Shows, 0);
    EXPECT_EQ(VisibleScreens(), QStringList{"ORDERS"});
    try {
        Frame.ShowLastControl();
        // FAIL() leaves the test when nothing was thrown; an exception of another type passes the
        // catch and fails the test as well.
        FAIL() << "no error raised";
    } catch (const EGoFrameError& error) {
        EXPECT_EQ(error.Message(), "Method \"Show\" not found.");
    }
}

TEST_F(NavigationTest, ShowLastControlShowsTheCurrentScreenAgain)
{
    RegisterAll();
    Go({"LOGIN"});
    // Hidden behind the controller's back. GoFrame would leave the current screen as it is,
    // whereas ShowLastControl makes it visible and runs Show a second time.
    Screens["LOGIN"]->hide();
    Frame.ShowLastControl();
    EXPECT_TRUE(Screens["LOGIN"]->isVisible());
    EXPECT_EQ(Screens["LOGIN"]->Shows, 2);
}

TEST_F(NavigationTest, ScreensAreFoundByClass)
{
    Frame.RegisterClassFrame(Probe("LOGIN"), "LOGIN");
    // Built without Probe, so this screen appears in neither Built nor Screens.
    Frame.RegisterClassFrame([](QWidget* parent) -> TFrame* { return new TOtherProbeFrame("OTHER", parent); },
                             "OTHER");
    // The class derives from TProbeFrame, and LOGIN, registered first, is a plain TProbeFrame; the
    // lookup must pass over it.
    auto* other = Frame.GetFrame<TOtherProbeFrame>();
    ASSERT_NE(other, nullptr);
    Frame.GoFrame("LOGIN");
    Frame.GoFrame<TOtherProbeFrame>();
    EXPECT_EQ(Frame.LastControl(), other);
    EXPECT_EQ(Frame.FrameAliasNow(), "OTHER");
    EXPECT_EQ(Frame.History(), QStringList({"LOGIN", "OTHER"}));
}

TEST_F(NavigationTest, TheLastRegisteredScreenOpensLikeAnyOtherAsTheFirstScreen)
{
    // Registration leaves the last screen as the current one (hidden); going to it first still
    // shows it, runs its Show and records it, as for any other screen.
    RegisterAll();
    // TABLE is already the current control at this point, so being current cannot be enough for
    // the controller to treat a screen as shown.
    Frame.GoFrame("TABLE");
    EXPECT_TRUE(Screens["TABLE"]->isVisible());
    EXPECT_EQ(Screens["TABLE"]->Shows, 1);
    EXPECT_EQ(Frame.History(), QStringList{"TABLE"});
    EXPECT_EQ(Frame.FrameAliasNow(), "TABLE");
    // Asked for again, the screen shown stays as it is.
    Frame.GoFrame("TABLE");
    EXPECT_EQ(Screens["TABLE"]->Shows, 1);
}

TEST_F(NavigationTest, DeferredScreensWaitBehindTheShownOneAndAreBuiltOneByOneInOrder)
{
    Frame.RegisterClassFrame(Probe("LOADING"), "LOADING");
    for (const QString& alias : {"LOGIN", "DASHBOARD", "ORDERS"})
        Frame.RegisterDeferredFrame(Probe(alias), alias);
    Frame.AddDoubleTapBackExit({"LOADING", "DASHBOARD"});
    // Deferring records alias and factory only: the aliases are listed in order at once, but just
    // LOADING exists.
    EXPECT_EQ(Built, QStringList{"LOADING"});
    EXPECT_EQ(Frame.Aliases(), QStringList({"LOADING", "LOGIN", "DASHBOARD", "ORDERS"}));
    Frame.GoFrame("LOADING");

    QStringList order;
    // Each call builds one waiting screen and returns true; with three waiting, the fourth call
    // returns false and ends the loop.
    while (Frame.BuildDeferredFrame()) {
        order << Built.last();
        // Built hidden, in the content area, while the shown screen stays shown and current.
        TProbeFrame* built = Screens[Built.last()];
        EXPECT_EQ(built->parentWidget(), Content);
        QCoreApplication::processEvents(); // a layout shows a child it holds unless told not to
        EXPECT_FALSE(built->isVisible());
        EXPECT_EQ(built->Shows, 0);
        EXPECT_EQ(VisibleScreens(), QStringList{"LOADING"});
        EXPECT_EQ(Frame.LastControl(), Screens["LOADING"]);
    }
    EXPECT_EQ(order, QStringList({"LOGIN", "DASHBOARD", "ORDERS"}));
    EXPECT_EQ(Frame.History(), QStringList{"LOADING"});

    // The screen was built in the loop above, so this only shows it, as the total of four builds
    // confirms.
    Frame.GoFrame("DASHBOARD");
    EXPECT_EQ(VisibleScreens(), QStringList{"DASHBOARD"});
    EXPECT_EQ(Screens["DASHBOARD"]->Shows, 1);
    EXPECT_EQ(Built.size(), 4); // each screen once
}

TEST_F(NavigationTest, ADeferredScreenNeededBeforeItsTurnIsBuiltThen)
{
    // One way of needing a screen: Need triggers it and returns the screen it got, and Shown tells
    // whether that way also displays it or merely builds it.
    struct TNeed {
        const char* Name;
        std::function<TFrame*(TGoFrame&)> Need;
        bool Shown;
    };
    const TNeed needs[] = {
        {"opened",
         [](TGoFrame& f) {
             f.GoFrame("OTHER");
             return f.LastControl();
         },
         true},
        {"opened by class",
         [](TGoFrame& f) {
             f.GoFrame<TOtherProbeFrame>();
             return f.LastControl();
         },
         true},
        {"looked up", [](TGoFrame& f) { return f.GetFrame("OTHER"); }, false},
        {"looked up by class", [](TGoFrame& f) { return f.GetFrame<TOtherProbeFrame>(); }, false},
    };
    for (const TNeed& need : needs) {
        SCOPED_TRACE(need.Name);
        // A new controller for each case, so that OTHER is waiting again every time.
        TGoFrame frame;
        frame.SetControlParent(Content);
        int builds = 0;
        frame.RegisterClassFrame(Probe("LOGIN"), "LOGIN");
        frame.RegisterDeferredFrame(
            [&builds](QWidget* parent) -> TFrame* {
                ++builds;
                return new TOtherProbeFrame("OTHER", parent);
            },
            "OTHER");
        frame.GoFrame("LOGIN");
        // Opening another screen must not build the waiting one.
        EXPECT_EQ(builds, 0);

        // Gives null for a missing screen or one of another class, so a single check covers both.
        auto* other = qobject_cast<TOtherProbeFrame*>(need.Need(frame));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(other->isVisible(), need.Shown);
        EXPECT_EQ(other->Shows, need.Shown ? 1 : 0);
        EXPECT_EQ(frame.GetFrame("OTHER"), other);
        // Being built on demand also takes the screen off the waiting list; left there, it would
        // be built twice.
        EXPECT_FALSE(frame.BuildDeferredFrame()); // nothing waits any more
        EXPECT_EQ(builds, 1);
        // Both screens belong to Content, which outlives this round, so they are deleted by hand;
        // otherwise the next case would start with leftovers in the content area.
        delete other;
        delete Screens["LOGIN"];
        Screens.erase("LOGIN");
    }
}

// Set-up errors: each raises its own text to the caller.
struct ErrorCase {
    const char* Name;
    // Receives the registered controller and the fixture; cases that need a factory take it from
    // the fixture's Probe.
    std::function<void(TGoFrame&, NavigationTest&)> Action;
    const char* Text;
};

// Joins the fixture with gtest's parameter interface, so each case gets its own window and
// controller.
class NavigationErrorTest : public NavigationTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(NavigationErrorTest, RaisesItsText)
{
    // Cases start with the five usual screens registered; those that need an empty controller
    // create their own.
    RegisterAll();
    try {
        GetParam().Action(Frame, *this);
        FAIL() << "no error raised";
    } catch (const EGoFrameError& error) {
        // Converted to std::string so that the characters are compared, not two pointers.
        EXPECT_EQ(error.Message().toStdString(), GetParam().Text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NavigationErrorTest,
    ::testing::Values(
        ErrorCase{"LowerCaseAlias", [](TGoFrame& f, NavigationTest&) { f.GoFrame("login"); },
                  "Alias not found"},
        ErrorCase{"UnknownAlias", [](TGoFrame& f, NavigationTest&) { f.GoFrame("NOPE"); }, "Alias not found"},
        ErrorCase{"UnregisteredClass", [](TGoFrame& f, NavigationTest&) { f.GoFrame<TOtherProbeFrame>(); },
                  "Class Not Found / Not Register"},
        ErrorCase{"EmptyFactory", [](TGoFrame& f, NavigationTest&) { f.RegisterClassFrame({}, "EMPTY"); },
                  "Class Not Found / Not Register"},
        ErrorCase{"NoParent",
                  [](TGoFrame&, NavigationTest& t) {
                      // No SetControlParent here: the factory is valid, but there is nothing to
                      // build the screen in.
                      TGoFrame bare;
                      bare.RegisterClassFrame(t.Probe("X"), "X");
                  },
                  "Control Parent Not Set!"},
        ErrorCase{"LengthsDiffer",
                  [](TGoFrame& f, NavigationTest& t) {
                      // One factory for two aliases; the lengths must be compared for this text to
                      // be raised.
                      f.RegisterClassesFrame({t.Probe("A")}, {"A", "B"});
                  },
                  "Total Class && AliasClass not match!"},
        ErrorCase{"NoDoubleTapAlias", [](TGoFrame& f, NavigationTest&) { f.AddDoubleTapBackExit({}); },
                  "Please input Alias Class"},
        ErrorCase{"DoubleTapAliasNotRegistered",
                  [](TGoFrame& f, NavigationTest&) {
                      // LOGIN is registered, so a single unknown alias is enough to reject the
                      // list.
                      f.AddDoubleTapBackExit({"LOGIN", "NOPE"});
                  },
                  "Alias not match!"},
        ErrorCase{"NoCurrentScreen",
                  [](TGoFrame&, NavigationTest&) {
                      // Nothing registered, hence no current control to show.
                      TGoFrame bare;
                      bare.ShowLastControl();
                  },
                  "Object not found"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NavigationTest, ADoubleTapListWithAnUnknownAliasAddsNone)
{
    RegisterAll();
    // The valid ORDERS comes first, so the whole list has to be checked before any of it is added.
    // Had ORDERS been kept, the Back below would prompt instead of returning to LOGIN.
    EXPECT_THROW(Frame.AddDoubleTapBackExit({"ORDERS", "NOPE"}), EGoFrameError);
    Go({"LOGIN", "ORDERS"});
    Frame.Back();
    EXPECT_TRUE(Toasts.isEmpty());
    EXPECT_EQ(Frame.History(), QStringList{"LOGIN"});
}

TEST_F(NavigationTest, NoToastWhileThePresentersWindowIsHidden)
{
    RegisterAll();
    Go({"LOADING"});
    Window.hide();
    // LOADING is on the double-tap list and would normally prompt here; with the window hidden,
    // ToastShown must not be emitted.
    EXPECT_FALSE(Frame.Back());
    EXPECT_TRUE(Toasts.isEmpty());
}

TEST_F(NavigationTest, MoveToFrameFromABackgroundThreadRunsOnTheUiThread)
{
    RegisterAll();
    TShellUserInterface shell;
    IUserInterface* previous = HelperFunction::UserInterface();
    HelperFunction::SetUserInterface(&shell);
    // Points at a fixture member, so it is cleared again at the end, before the fixture goes.
    Globals::Frame = &Frame;

    QThread* shownOn = nullptr;
    bool unknownRaised = false;
    QFuture<void> task = QtConcurrent::run([&] {
        HelperFunction::MoveToFrame("DASHBOARD");
        // The switch is complete when the call returns.
        shownOn = Frame.LastControl() == Screens["DASHBOARD"] ? Screens["DASHBOARD"]->ShowThread : nullptr;
        try {
            // Aliases are case-sensitive. The error must come back to the calling worker as an
            // exception with its text intact, rather than end on the UI thread.
            HelperFunction::MoveToFrame("dashboard");
        } catch (const std::exception& error) {
            unknownRaised = QString::fromUtf8(error.what()) == "Alias not found";
        }
    });
    // Keeps the UI event loop running while the worker waits for its calls to be carried out
    // there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return task.isFinished(); }, 10000));

    EXPECT_EQ(Frame.LastControl(), Screens["DASHBOARD"]);
    EXPECT_EQ(Screens["DASHBOARD"]->Shows, 1);
    EXPECT_EQ(shownOn, qApp->thread());
    EXPECT_TRUE(unknownRaised);

    Globals::Frame = nullptr;
    HelperFunction::SetUserInterface(previous);
}

// The placeholder screens as the controller drives them: Show puts today's date in the header,
// Back returns to the screen that opened them.
TEST_F(NavigationTest, PlaceholderShowAndBack)
{
    // A probe serves as the screen underneath, giving the placeholders something to return to.
    Frame.RegisterClassFrame(Probe("LOGIN"), "LOGIN");
    Frame.RegisterClassFrame([](QWidget* parent) -> TFrame* { return new TFVAT(parent); }, "VAT");
    Frame.RegisterClassFrame([](QWidget* parent) -> TFrame* { return new TFAccount(parent); }, "ACCOUNT");
    // The placeholders are constructed with a parent only, so the controller they go back through
    // is supplied globally.
    Globals::Frame = &Frame;

    Go({"LOGIN", "VAT"});
    auto* vat = Frame.GetFrame<TFVAT>();
    ASSERT_NE(vat, nullptr);
    EXPECT_TRUE(vat->isVisible());
    EXPECT_EQ(vat->lblTitle->text(), "Setting Tax");
    EXPECT_EQ(vat->lblDate->text(),
              ProcessFormat::FormatDateTime("dddd, dd mmmm yyyy", QDateTime::currentDateTime()));

    Go({"ACCOUNT"});
    // Back is called on the screens, not on the controller. The history shrinks from LOGIN, VAT,
    // ACCOUNT to LOGIN, VAT and then to LOGIN alone.
    Frame.GetFrame<TFAccount>()->Back();
    EXPECT_EQ(Frame.LastControl(), vat);
    vat->Back();
    EXPECT_EQ(Frame.LastControl(), Screens["LOGIN"]);
    EXPECT_EQ(Frame.History(), QStringList{"LOGIN"});
    Globals::Frame = nullptr;
}

} // namespace

#include "test_navigation.moc"
