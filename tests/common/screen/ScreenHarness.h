#pragma once

// The one harness for screen tests: a 1080 x 720 host window with the content area and the side
// panel, the real sidebar, navigation and message presenter installed as the program's globals,
// a fresh configuration, short time-outs, and every global put back when the test ends. A test
// registers the screens it needs and drives them with QTest.

#include "TestSupport.h"

#include "foundation/OrvGlobalVariable.h"
#include "shell/OrvControlFrame.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class TFListMenu;
class TMainHelper;
class TMultiView;

// Records what the program shows and then shows it for real on the harness's window (toasts,
// popups, the overlay and its "Cancel", screen changes); only modal message boxes are just recorded.
class NavigatingCapture : public MessageCapture
{
public:
    NavigatingCapture();
    ~NavigatingCapture() override;
    void ShowToastMessage(const QString& message, TTypeMessage kind) override;
    void ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()> proc) override;
    void Loading(bool state, const QString& message) override;
    void OfferCancel(std::function<void()> onCancel, int afterMs) override;
    void MoveToFrame(const QString& alias) override;
    void ShowSidebar() override;
    int Count(CapturedMessage::Kind kind, const QString& text = QString()) const;
    QList<CapturedMessage> Errors() const; // the Error toasts, in order

private:
    std::unique_ptr<IUserInterface> FShell;
};

// Request, upload and download time-outs, and the wait before "Cancel" is offered, for the length
// of a test.
class ScopedTimeouts
{
public:
    explicit ScopedTimeouts(int requestMs, int cancelOfferMs = 4000);
    ~ScopedTimeouts();

private:
    int FRequest, FUpload, FDownload, FDownloadStall, FCancelOffer;
};

// Waits for every background task of every widget to end; false after `timeoutMs`.
bool WaitForAllTasks(int timeoutMs = 30000);

class ScreenTest : public WorkDirTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a screen built by `factory` under `alias` (built at once, hidden).
    void RegisterScreen(const QString& alias, const TFrameFactory& factory);
    template <class T> void Register(const QString& alias)
    {
        RegisterScreen(alias, [](QWidget* parent) -> TFrame* { return new T(parent); });
    }
    template <class T> T* Screen(const QString& alias) const
    {
        return qobject_cast<T*>(Frame->GetFrame(alias));
    }
    // Makes `alias` the current screen and checks that it is.
    void Go(const QString& alias);
    // As if someone had signed in: the gate lets every screen through.
    void SignedIn() { Frame->SetSignedIn(true); }

    // Waits for every background task to end (they never outlive a test).
    static bool WaitForTasks(int timeoutMs = 30000);
    // Every visible button and editable line edit under `root` is at least 44 x 44 px; at least
    // `atLeast` of them were measured (a hidden screen would pass any size).
    static void ExpectFingerSized(QWidget* root, int atLeast = 1);

    std::unique_ptr<ScopedTimeouts> Timeouts = std::make_unique<ScopedTimeouts>(5000, 300);
    std::unique_ptr<NavigatingCapture> Capture = std::make_unique<NavigatingCapture>();
    std::unique_ptr<QWidget> Host;
    QWidget* Content = nullptr;
    TMultiView* Panel = nullptr;
    TFListMenu* Sidebar = nullptr;
    std::unique_ptr<TGoFrame> Frame;
    std::unique_ptr<TMainHelper> Presenter;
    std::unique_ptr<TConfigApp> Config;
};
