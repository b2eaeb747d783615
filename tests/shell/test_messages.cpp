// The message presenter on a real window: toasts stacking and fading, popups one at a time with
// their follow-up action, the loading overlay, and all of it raised from background threads.

#include "TestSupport.h"

#include "shell/OrvControlFormMessage.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellUserInterface.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

namespace
{

// Drives the presenter against a real, shown window and reads the result back two ways: through
// the presenter's own accessors and by looking up child widgets by object name. The fixture is
// built afresh for each test, with the window shown before the presenter receives it. Tests that
// check click handling send clicks through the window itself, so that whatever covers a point
// decides who gets them. The background-thread test also installs global pointers to stack and
// fixture objects, and puts them back before those objects die.
class MessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The coordinates used in the tests rest on this size; a 376-wide toast, for example,
        // starts at x = (1080 - 376) / 2 = 352.
        Window.resize(1080, 720);
        // Children report isVisible() only while their window is shown, and windowHandle() needs
        // the native window that showing creates.
        Window.show();
        Presenter.SetForm(&Window);
    }

    // Searches the whole subtree and gives null when no label has that name, so callers that
    // dereference at once rely on the name being there.
    QLabel* Find(QWidget* parent, const QString& name) { return parent->findChild<QLabel*>(name); }

    // A click delivered as the window system would: to whatever is on top at that point.
    void ClickWindowAt(QPoint pos)
    {
        // Addressing the QWindow leaves it to Qt to find the child under the point. Passing a
        // QWidget instead would deliver the click straight to it, even under an overlay, and the
        // blocking tests would prove nothing.
        QTest::mouseClick(Window.windowHandle(), Qt::LeftButton, {}, pos);
        QApplication::processEvents();
    }

    // Declared before Presenter, so it is destroyed after it and the presenter never outlives its
    // form.
    QWidget Window;
    TMainHelper Presenter;
};

TEST_F(MessagesTest, ToastsStackDownwardFadeAndAreReleasedByTheNextOne)
{
    // Short timings let the cards finish well within the five-second wait further down.
    Presenter.SetToastTiming(20, 60);
    Presenter.ShowToastMessage("First", TTypeMessage::Error);
    Presenter.ShowToastMessage("Second, a longer message that wraps onto more than one line of the card "
                               "because it is long enough to do so",
                               TTypeMessage::Success);
    Presenter.ShowToastMessage("Third", TTypeMessage::Information);

    // A local list, because Toasts() empties once the cards have faded while these pointers are
    // still needed.
    QList<QWidget*> cards = Presenter.Toasts();
    ASSERT_EQ(cards.size(), 3);
    QApplication::processEvents(); // let the container lay the cards out
    // Without a content area the whole window is one: the cards stack from its top centre.
    int previousBottom = 0;
    // QRect::bottom() is y + height - 1, hence the + 1 below. A card at y 12 with height 50 has
    // bottom 61, so the next one is expected at 62 + 12 = 74.
    for (QWidget* card : cards) {
        EXPECT_EQ(card->width(), 376);
        EXPECT_EQ(card->x(), (Window.width() - 376) / 2);
        EXPECT_EQ(card->y(), previousBottom + 12);
        previousBottom = card->geometry().bottom() + 1;
    }
    EXPECT_GT(cards[1]->height(), cards[0]->height()); // fitted to its wrapped text
    EXPECT_EQ(Find(cards[0], "toastTitle")->text(), "Error...");
    EXPECT_EQ(Find(cards[1], "toastTitle")->text(), "Success!");
    EXPECT_EQ(Find(cards[2], "toastTitle")->text(), "Information");
    EXPECT_EQ(Find(cards[2], "toastMessage")->text(), "Third");
    EXPECT_FALSE(Find(cards[0], "toastClose")->isVisible());

    // An empty list means the cards have faded, not that they are deleted: all three are still
    // allocated and counted as awaiting release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Presenter.Toasts().isEmpty(); }, 5000));
    EXPECT_EQ(Presenter.ToastsAwaitingRelease(), 3);
    // QPointer turns null when its object is destroyed. It has to be set while the cards still
    // exist, which is why this comes before the fourth toast.
    QList<QPointer<QWidget>> finished;
    for (QWidget* card : cards)
        finished << card;

    Presenter.ShowToastMessage("Fourth", TTypeMessage::Information);
    EXPECT_EQ(Presenter.ToastsAwaitingRelease(), 0);
    // Checked without running the event loop in between, so the old cards must be destroyed within
    // the ShowToastMessage call itself.
    for (const auto& card : finished)
        EXPECT_TRUE(card.isNull());
    EXPECT_EQ(Presenter.Toasts().size(), 1);
    EXPECT_EQ(Presenter.Toasts().first()->y(), 12);
}

TEST_F(MessagesTest, ToastsDoNotCatchClicksAndFitANarrowWindow)
{
    auto* button = new QPushButton("Below", &Window);
    button->setGeometry(440, 14, 200, 40);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    Presenter.ShowToastMessage("Over the button", TTypeMessage::Information);
    QApplication::processEvents();
    // Makes sure the card really covers the click point; otherwise a click reaching the button
    // would say nothing about toasts.
    ASSERT_TRUE(Presenter.Toasts().first()->geometry().contains(QPoint(540, 30)));
    ClickWindowAt(QPoint(540, 30));
    EXPECT_EQ(clicks, 1);

    Window.resize(300, 600);
    Presenter.ShowToastMessage("Narrow", TTypeMessage::Information);
    // The usual 376 does not fit into 300, so the card shrinks to 300 - 40 = 260. The earlier
    // toast may still be listed, hence last().
    EXPECT_EQ(Presenter.Toasts().last()->width(), 260);
}

// The screens' area beside a docked sidebar: toasts keep to its top centre, clear of the
// sidebar's logo and the screen's title, and follow it when the sidebar docks or goes.
TEST_F(MessagesTest, ToastsKeepToTheTopCentreOfTheContentArea)
{
    auto* content = new QWidget(&Window);
    content->setGeometry(250, 0, 830, 720);
    content->show();
    Presenter.SetContentArea(content);
    Presenter.ShowToastMessage("Saved", TTypeMessage::Success);
    QApplication::processEvents();
    QWidget* card = Presenter.Toasts().first();
    // Measured anew on each call and mapped to the window, since the card's own position is
    // relative to its parent. Integer centres explain the tolerance of 1: a 376-wide card has its
    // centre at 187, so starting at 477 it gives 664 against the expected 665.
    const auto centreX = [&] { return card->mapTo(&Window, card->rect().center()).x(); };
    EXPECT_EQ(Presenter.ToastArea(), QRect(250, 0, 830, 720));
    EXPECT_NEAR(centreX(), 250 + 830 / 2, 1);
    EXPECT_EQ(card->mapTo(&Window, QPoint(0, 0)).y(), 12);

    // Only the content widget is moved and the presenter is told nothing, so it has to notice the
    // change itself.
    content->setGeometry(0, 0, 1080, 720); // the sidebar no longer docked
    QApplication::processEvents();
    EXPECT_EQ(Presenter.ToastArea(), Window.rect());
    EXPECT_NEAR(centreX(), 1080 / 2, 1);
}

TEST_F(MessagesTest, OnePopupAtATimeItsActionRunsOnceOnClose)
{
    int firstRuns = 0, secondRuns = 0;
    Presenter.ShowPopUpMessage("First popup", TTypeMessage::Success, [&] { ++firstRuns; });
    QWidget* layer = Presenter.PopupLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(Presenter.StatePopup());
    EXPECT_EQ(layer->geometry(), Window.rect());

    // A popup raised while another is open is dropped, not queued: the layer and text stay those
    // of the first, and its action never runs.
    Presenter.ShowPopUpMessage("Second popup", TTypeMessage::Error, [&] { ++secondRuns; });
    EXPECT_EQ(Presenter.PopupLayer(), layer);
    EXPECT_EQ(Find(layer, "popupMessage")->text(), "First popup");
    EXPECT_EQ(Window.findChildren<QWidget*>("loPopUp").size(), 1);

    QLabel* close = Find(layer, "popupClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(Presenter.StatePopup());
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);
    // The close click is delivered to a label inside the layer, so the layer is only hidden at
    // this point and stays allocated until a later popup.
    EXPECT_EQ(Presenter.PopupsAwaitingRelease(), 1);

    Presenter.ClosePopup(); // nothing open: nothing happens
    EXPECT_EQ(firstRuns, 1);

    // The next popup releases the closed one.
    QPointer<QWidget> closed = layer;
    Presenter.ShowPopUpMessage("Third popup", TTypeMessage::Information);
    EXPECT_TRUE(closed.isNull());
    Presenter.ClosePopup();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);
}

TEST_F(MessagesTest, PopupCardGeometryAndClickBlocking)
{
    auto* button = new QPushButton("Below", &Window);
    button->setGeometry(400, 400, 200, 40);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    // A control click: it shows that the point hits the button, so the unchanged count under the
    // popup can only come from blocking.
    ClickWindowAt(QPoint(500, 420));
    ASSERT_EQ(clicks, 1);
    Presenter.ShowPopUpMessage("Saved", TTypeMessage::Success);
    QWidget* card = Presenter.PopupLayer()->findChild<QWidget*>("popupCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->geometry().topLeft(), QPoint(16, 32));
    // Sixteen pixels stay free on either side: 1080 - 32 = 1048, and 768 after the resize to 800.
    EXPECT_EQ(card->width(), Window.width() - 32);

    ClickWindowAt(QPoint(500, 420));
    EXPECT_EQ(clicks, 1);

    Window.resize(800, 600);
    EXPECT_EQ(card->width(), 800 - 32);
}

TEST_F(MessagesTest, AnActionMayOpenTheNextPopupWithItsOwnAction)
{
    int secondRuns = 0;
    Presenter.ShowPopUpMessage("First", TTypeMessage::Information, [&] {
        Presenter.ShowPopUpMessage("Second", TTypeMessage::Information, [&] { ++secondRuns; });
    });
    // The first popup must already count as closed when its action runs, or the one-at-a-time rule
    // would drop the second. The new action must also survive the end of this close.
    Presenter.ClosePopup();
    ASSERT_TRUE(Presenter.StatePopup());
    EXPECT_EQ(Find(Presenter.PopupLayer(), "popupMessage")->text(), "Second");
    Presenter.ClosePopup();
    EXPECT_EQ(secondRuns, 1);
}

TEST_F(MessagesTest, OneOverlayTextReplacedOneStopEndsIt)
{
    Presenter.Loading(true, "Loading categories...");
    Presenter.Loading(true, "Loading products...");
    EXPECT_TRUE(Presenter.StateLoading());
    const auto layers = Window.findChildren<QWidget*>("FLayout");
    ASSERT_EQ(layers.size(), 1);
    EXPECT_EQ(layers.first()->geometry(), Window.rect());
    EXPECT_EQ(Find(layers.first(), "labelLoading")->text(), "Loading products...");
    ASSERT_NE(layers.first()->findChild<QWidget*>("FAni"), nullptr);

    // Starts are not counted: two calls with true are ended by a single false.
    Presenter.Loading(false);
    EXPECT_FALSE(Presenter.StateLoading());
    EXPECT_EQ(Presenter.LoadingLayer(), nullptr);

    // Started again right away: a fresh overlay, not the one on its way out.
    Presenter.Loading(true, "Again");
    ASSERT_NE(Presenter.LoadingLayer(), nullptr);
    EXPECT_TRUE(Presenter.LoadingLayer()->isVisible());
    EXPECT_EQ(Find(Presenter.LoadingLayer(), "labelLoading")->text(), "Again");
    Presenter.StopLoading();
    EXPECT_EQ(Presenter.LoadingLayer(), nullptr);
}

TEST_F(MessagesTest, TheOverlayCatchesClicks)
{
    auto* button = new QPushButton("Below", &Window);
    button->setGeometry(40, 40, 200, 40);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    ClickWindowAt(QPoint(60, 60));
    EXPECT_EQ(clicks, 1);
    Presenter.Loading(true, "Wait");
    ClickWindowAt(QPoint(60, 60));
    EXPECT_EQ(clicks, 1);
    // Clicks must get through again as soon as loading stops, without waiting for the old overlay
    // to disappear.
    Presenter.Loading(false);
    ClickWindowAt(QPoint(60, 60));
    EXPECT_EQ(clicks, 2);
}

// The facade from worker threads: every widget is made on the UI thread and each call has
// finished when it returns.
TEST_F(MessagesTest, FacadeCallsFromBackgroundThreads)
{
    TShellUserInterface shell;
    IUserInterface* previous = HelperFunction::UserInterface();
    HelperFunction::SetUserInterface(&shell);
    Globals::MainHelper = &Presenter;

    // Both start at the opposite of the expected value, so a task that never got this far fails
    // the checks.
    bool loadingSeenOn = false, loadingSeenOff = true;
    int actionRuns = 0;
    QThread* actionThread = nullptr;
    QFuture<void> task = QtConcurrent::run([&] {
        HelperFunction::StartLoading("Sending order...");
        loadingSeenOn = Presenter.StateLoading();
        HelperFunction::StartLoading("Printing...");
        HelperFunction::StopLoading();
        loadingSeenOff = Presenter.StateLoading();
        for (int i = 0; i < 3; ++i)
            HelperFunction::ShowToastMessage(QString("Toast %1").arg(i), TTypeMessage::Success);
        // The action is stored and runs only at ClosePopup below, so the locals it captures by
        // reference must live until then.
        HelperFunction::ShowPopUpMessage("Saved", TTypeMessage::Success, [&] {
            ++actionRuns;
            actionThread = QThread::currentThread();
        });
    });
    QFuture<void> parallel = QtConcurrent::run([] {
        for (int i = 0; i < 5; ++i)
            HelperFunction::ShowToastMessage("From another task", TTypeMessage::Information);
    });
    // Waiting this way keeps the UI event loop running. The workers' calls need the UI thread to
    // finish, so blocking it here would leave both sides waiting for each other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isFinished() && parallel.isFinished(); }, 10000));

    EXPECT_TRUE(loadingSeenOn);
    EXPECT_FALSE(loadingSeenOff);
    EXPECT_EQ(Presenter.LoadingLayer(), nullptr);
    // Three from the first task and five from the parallel one; none may be lost when the two
    // interleave.
    EXPECT_EQ(Presenter.Toasts().size(), 8);
    for (QWidget* card : Presenter.Toasts())
        EXPECT_EQ(card->thread(), qApp->thread());
    ASSERT_TRUE(Presenter.StatePopup());
    Presenter.ClosePopup();
    EXPECT_EQ(actionRuns, 1);
    EXPECT_EQ(actionThread, qApp->thread());

    Globals::MainHelper = nullptr;
    HelperFunction::SetUserInterface(previous);
}

TEST_F(MessagesTest, NothingIsDrawnWithoutAWindow)
{
    // No SetForm call, so each request has to be ignored without creating anything or crashing.
    TMainHelper bare;
    bare.ShowToastMessage("Nowhere", TTypeMessage::Error);
    bare.ShowPopUpMessage("Nowhere", TTypeMessage::Error);
    bare.Loading(true, "Nowhere");
    EXPECT_TRUE(bare.Toasts().isEmpty());
    EXPECT_EQ(bare.LoadingLayer(), nullptr);
    EXPECT_FALSE(bare.StatePopup());
}

} // namespace
