#pragma once

// The one way a screen runs work off the UI thread: the work runs on the thread pool behind the
// loading overlay (with "Cancel" after a few seconds), its failure is logged and becomes an Error
// toast, and its result is handed back to the UI thread. One task at a time per helper; every task
// is waited for (after a cancel) at shut-down, so no work outlives the objects it uses.
//
//     FLoad->Run({tr("Loading")}, [api](TTaskContext& ctx) {
//         auto rows = std::make_shared<TRecordSet>();
//         if (!api.TableGetData(*rows))
//             throw ETaskError(MessagesOf(*rows));
//         return [this, rows] { ShowTables(*rows); }; // runs on the UI thread
//     });

#include "foundation/CancelToken.h"
#include "foundation/KarvelError.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

// A failure the work reports to the user; its text is what the toast says.
class ETaskError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

class TBackgroundTask;

// What the work can do while it runs. Nothing here waits for the UI thread.
class TTaskContext
{
public:
    TTaskContext(TBackgroundTask* task, TCancelToken token) : FTask(task), FToken(std::move(token)) {}
    // Replaces the overlay's text.
    void SetStatus(const QString& text) const;
    bool IsCancelled() const { return FToken.IsCancelled(); }

private:
    QPointer<TBackgroundTask> FTask;
    TCancelToken FToken;
};

class TBackgroundTask : public QObject
{
    Q_OBJECT
public:
    // The step the work hands back, run on the UI thread; may be empty.
    using TUiStep = std::function<void()>;
    using TWork = std::function<TUiStep(TTaskContext&)>;

    struct TOptions {
        QString LoadingText; // the overlay's text
        bool Overlay = true; // false for quiet work such as a periodic reload
        // Where a failure's text goes instead of an Error toast (e.g. a screen that reports a
        // failing reload once).
        std::function<void(const QString&)> OnError = {};
    };

    // How long the overlay waits before it offers "Cancel". Tests shorten it.
    static inline std::atomic<int> CancelOfferMs{4000};

    explicit TBackgroundTask(QObject* parent = nullptr);
    ~TBackgroundTask() override;

    // Starts `work` unless this helper's previous task is still running (false then). UI thread.
    bool Run(const TOptions& options, TWork work);
    bool IsBusy() const { return FBusy; }
    // Ends the running work as soon as it next waits on the network; the overlay goes at once and
    // nothing of the work is shown.
    void Cancel();
    // Cancels and waits for the running work; its UI step is dropped.
    void Wait();
    // Every helper's work, for shut-down before the shared objects are released.
    static void WaitForAll();

    // The text shown when a failure brings none of its own.
    static QString FallbackMessage();

signals:
    // After the UI step ran (or the failure was shown) and the overlay is gone.
    void Finished(bool succeeded);

private:
    void Complete(quint64 run, const TUiStep& step, const QString& error, bool failed);
    void EndOverlay();

    QFuture<void> FFuture;
    TCancelToken FToken;
    TOptions FOptions;
    QString FScreen; // the screen shown when the task started, for the failure log
    quint64 FRun = 0;
    bool FBusy = false;
    bool FOverlayShown = false;

    friend class TTaskContext;
};
