// The background-task helper every screen uses: work off the UI thread, its result on it, the
// overlay and its "Cancel", failures as toasts, one run at a time, and no work left at the end.

#include "ScreenHarness.h"

#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"

#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>

namespace
{

class BackgroundTaskTest : public ScreenTest
{
protected:
    bool WaitIdle(TBackgroundTask& task)
    {
        return QTest::qWaitFor([&] { return !task.IsBusy(); }, 10000);
    }
};

// Blocks its thread until cancelled, like a request to a server that does not answer.
TBackgroundTask::TUiStep WaitForCancel(TTaskContext& context, std::atomic_bool& sawCancel)
{
    while (!context.IsCancelled())
        QThread::msleep(5);
    sawCancel = true;
    return [] { ADD_FAILURE() << "the UI step of a cancelled task ran"; };
}

TEST_F(BackgroundTaskTest, WorkRunsOffTheUiThreadAndItsStepOnItBehindTheOverlay)
{
    TBackgroundTask task;
    QThread* workThread = nullptr;
    QThread* stepThread = nullptr;
    bool overlayDuringStep = false;
    ASSERT_TRUE(task.Run({QStringLiteral("Loading tables")}, [&](TTaskContext& context) {
        workThread = QThread::currentThread();
        context.SetStatus(QStringLiteral("Almost there"));
        return [&] {
            stepThread = QThread::currentThread();
            overlayDuringStep = Presenter->StateLoading();
        };
    }));
    EXPECT_TRUE(task.IsBusy());
    EXPECT_TRUE(Presenter->StateLoading());
    // One run at a time: a second press while the first runs starts nothing.
    EXPECT_FALSE(task.Run({}, [](TTaskContext&) { return TBackgroundTask::TUiStep(); }));

    ASSERT_TRUE(WaitIdle(task));
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(stepThread, QThread::currentThread());
    EXPECT_TRUE(overlayDuringStep);
    EXPECT_FALSE(Presenter->StateLoading());
    EXPECT_EQ(Capture->Count(CapturedMessage::LoadingOn, QStringLiteral("Loading tables")), 1);
    EXPECT_TRUE(Capture->Errors().isEmpty());
}

TEST_F(BackgroundTaskTest, FailuresBecomeOneErrorToastNeverAnEmptyOne)
{
    const struct {
        const char* Name;
        std::function<TBackgroundTask::TUiStep(TTaskContext&)> Work;
        QString Expected;
    } cases[] = {
        {"work raises",
         [](TTaskContext&) -> TBackgroundTask::TUiStep { throw ETaskError(QStringLiteral("No tables")); },
         QStringLiteral("No tables")},
        {"work raises without text",
         [](TTaskContext&) -> TBackgroundTask::TUiStep { throw ETaskError(QString()); },
         TBackgroundTask::FallbackMessage()},
        {"UI step raises",
         [](TTaskContext&) -> TBackgroundTask::TUiStep {
             return [] { throw std::runtime_error("Menu broken"); };
         },
         QStringLiteral("Menu broken")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Capture->Clear();
        TBackgroundTask task;
        ASSERT_TRUE(task.Run({QStringLiteral("Working")}, c.Work));
        ASSERT_TRUE(WaitIdle(task));
        ASSERT_EQ(Capture->Errors().size(), 1);
        EXPECT_EQ(Capture->Errors().first().Text, c.Expected);
        EXPECT_FALSE(Presenter->StateLoading());
    }

    // A screen that reports failures its own way gets the text instead of a toast.
    Capture->Clear();
    QStringList reported;
    TBackgroundTask quiet;
    TBackgroundTask::TOptions options;
    options.Overlay = false;
    options.OnError = [&](const QString& text) { reported << text; };
    ASSERT_TRUE(
        quiet.Run(options, [](TTaskContext&) -> TBackgroundTask::TUiStep { throw ETaskError("Offline"); }));
    ASSERT_TRUE(WaitIdle(quiet));
    EXPECT_EQ(reported, QStringList{QStringLiteral("Offline")});
    EXPECT_TRUE(Capture->Toasts().isEmpty());
    EXPECT_EQ(Capture->Count(CapturedMessage::LoadingOn), 0);
}

TEST_F(BackgroundTaskTest, CancelOnTheOverlayEndsTheWaitAndShowsNothing)
{
    TBackgroundTask task;
    std::atomic_bool sawCancel = false;
    ASSERT_TRUE(task.Run({QStringLiteral("Login user")},
                         [&](TTaskContext& context) { return WaitForCancel(context, sawCancel); }));
    // Offered only after a moment, so that quick work never shows it.
    auto* cancel = Host->findChild<QPushButton*>(QStringLiteral("btnCancelLoading"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isVisible(); }, 5000));
    QTest::mouseClick(cancel, Qt::LeftButton);

    EXPECT_FALSE(Presenter->StateLoading());
    ASSERT_TRUE(WaitIdle(task));
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(Capture->Toasts().isEmpty());
}

TEST_F(BackgroundTaskTest, AHelperThatGoesAwayCancelsAndWaitsForItsWork)
{
    std::atomic_bool sawCancel = false;
    {
        TBackgroundTask task;
        ASSERT_TRUE(task.Run({QStringLiteral("Login user")},
                             [&](TTaskContext& context) { return WaitForCancel(context, sawCancel); }));
    }
    EXPECT_TRUE(sawCancel); // over before the destructor returned
    QTest::qWait(20);       // its posted completion finds nothing
    EXPECT_FALSE(Presenter->StateLoading());
    EXPECT_TRUE(Capture->Toasts().isEmpty());
}

} // namespace
