/*
 * Builds a window with navigation around each test and takes it down again, while recording what
 * the program tells the user. SetUp creates the configuration, host window, presenter and
 * navigation in that order and publishes them through Globals; TearDown waits for background work
 * before it withdraws and destroys them. Apart from the cancel offer, the capture records a call
 * in MessageCapture and then passes it to a real shell interface, and Count and Errors read the
 * records back. ScopedTimeouts swaps process-wide time-outs and restores them.
 */
#include "ScreenHarness.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include "server/OrvControlRest.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellUserInterface.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QTest>

NavigatingCapture::NavigatingCapture() : FShell(std::make_unique<TShellUserInterface>()) {}

NavigatingCapture::~NavigatingCapture() = default;

void NavigatingCapture::ShowToastMessage(const QString& message, TTypeMessage kind)
{
    MessageCapture::ShowToastMessage(message, kind);
    FShell->ShowToastMessage(message, kind);
}

void NavigatingCapture::ShowPopUpMessage(const QString& message, TTypeMessage kind,
                                         std::function<void()> proc)
{
    // The recorder gets its copy of proc before the shell takes it by move; in the other order it
    // would be given a moved-from function.
    MessageCapture::ShowPopUpMessage(message, kind, proc);
    FShell->ShowPopUpMessage(message, kind, std::move(proc));
}

void NavigatingCapture::Loading(bool state, const QString& message)
{
    MessageCapture::Loading(state, message);
    FShell->Loading(state, message);
}

void NavigatingCapture::OfferCancel(std::function<void()> onCancel, int afterMs)
{
    // Only forwarded, so Count and Errors cannot tell that a cancel was offered.
    FShell->OfferCancel(std::move(onCancel), afterMs);
}

void NavigatingCapture::MoveToFrame(const QString& alias)
{
    MessageCapture::MoveToFrame(alias);
    FShell->MoveToFrame(alias);
}

void NavigatingCapture::ShowSidebar()
{
    MessageCapture::ShowSidebar();
    FShell->ShowSidebar();
}

int NavigatingCapture::Count(CapturedMessage::Kind kind, const QString& text) const
{
    int n = 0;
    // A null text matches every message of the kind; an empty but non-null one matches only
    // messages without text.
    for (const auto& m : Messages())
        if (m.What == kind && (text.isNull() || m.Text == text))
            ++n;
    return n;
}

QList<CapturedMessage> NavigatingCapture::Errors() const
{
    QList<CapturedMessage> errors;
    for (const auto& m : Messages())
        if (m.What == CapturedMessage::Toast && m.Type == TTypeMessage::Error)
            errors << m;
    return errors;
}

ScopedTimeouts::ScopedTimeouts(int requestMs, int cancelOfferMs)
    : FRequest(TRestTimeouts::RequestMs), FUpload(TRestTimeouts::UploadMs),
      FDownload(TRestTimeouts::DownloadMs), FDownloadStall(TRestTimeouts::DownloadStallMs),
      FCancelOffer(TBackgroundTask::CancelOfferMs)
{
    TRestTimeouts::RequestMs = requestMs;
    TRestTimeouts::UploadMs = requestMs;
    TRestTimeouts::DownloadMs = requestMs;
    TRestTimeouts::DownloadStallMs = requestMs;
    TBackgroundTask::CancelOfferMs = cancelOfferMs;
}

// Scopes must end in reverse order. Assigning a new one over a live one builds the new first, then
// the old destructor puts the earlier values back over it, so reset the old one before.
ScopedTimeouts::~ScopedTimeouts()
{
    TRestTimeouts::RequestMs = FRequest;
    TRestTimeouts::UploadMs = FUpload;
    TRestTimeouts::DownloadMs = FDownload;
    TRestTimeouts::DownloadStallMs = FDownloadStall;
    TBackgroundTask::CancelOfferMs = FCancelOffer;
}

void ScreenTest::SetUp()
{
    Config = std::make_unique<TConfigApp>();
    Globals::ConfigApp = Config.get();

    Host = std::make_unique<QWidget>();
    Host->setObjectName(QStringLiteral("TestHost"));
    Host->resize(1080, 720);
    Content = new QWidget(Host.get());
    Content->setGeometry(Host->rect());
    Panel = new TMultiView(Host.get(), Content);
    Sidebar = new TFListMenu(Panel);
    Sidebar->SetMultiView(Panel);
    Globals::Sidebar = Sidebar;

    Presenter = std::make_unique<TMainHelper>();
    Presenter->SetForm(Host.get());
    Globals::MainHelper = Presenter.get();

    Frame = std::make_unique<TGoFrame>();
    Frame->SetControlParent(Content);
    Frame->SetMainHelper(Presenter.get());
    Frame->SetQuitHook([] {});
    Globals::Frame = Frame.get();
    Host->show();
}

void ScreenTest::TearDown()
{
    // EXPECT rather than ASSERT: after a time-out the cleanup below must still run, or the globals
    // would point at destroyed objects.
    EXPECT_TRUE(WaitForTasks()) << "a background task outlived its test";
    TBackgroundTask::WaitForAll();
    Capture.reset();
    Globals::Frame = nullptr;
    Globals::Sidebar = nullptr;
    Globals::MainHelper = nullptr;
    Frame.reset();
    Host.reset();
    Presenter.reset();
    // Cleared after the window and presenter are gone, so their destructors can still reach the
    // configuration.
    Globals::ConfigApp = nullptr;
    Config.reset();
    Timeouts.reset();
}

void ScreenTest::RegisterScreen(const QString& alias, const TFrameFactory& factory)
{
    Frame->RegisterClassFrame(factory, alias);
}

void ScreenTest::Go(const QString& alias)
{
    Frame->GoFrame(alias);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_EQ(Frame->FrameAliasNow(), alias);
}

void ScreenTest::ExpectFingerSized(QWidget* root, int atLeast)
{
    QApplication::processEvents();
    int measured = 0;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const auto* edit = qobject_cast<QLineEdit*>(widget);
        if (!qobject_cast<QAbstractButton*>(widget) && !(edit && !edit->isReadOnly()))
            continue;
        ++measured;
        EXPECT_GE(widget->width(), 44) << widget->objectName().toStdString();
        EXPECT_GE(widget->height(), 44) << widget->objectName().toStdString();
    }
    EXPECT_GE(measured, atLeast);
}

bool ScreenTest::WaitForTasks(int timeoutMs)
{
    return WaitForAllTasks(timeoutMs);
}

bool WaitForAllTasks(int timeoutMs)
{
    // Events are processed between checks, so results queued to this thread can still arrive.
    return QTest::qWaitFor(
        [] {
            bool busy = false;
            // The widget list is fetched anew at each check, since widgets may vanish in between.
            // Looking at direct children only visits a task once, under its parent, not again
            // under every ancestor.
            for (QWidget* widget : QApplication::allWidgets())
                for (TBackgroundTask* task :
                     widget->findChildren<TBackgroundTask*>(Qt::FindDirectChildrenOnly))
                    busy = busy || task->IsBusy();
            return !busy;
        },
        timeoutMs);
}
