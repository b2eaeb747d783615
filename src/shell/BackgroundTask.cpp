/*
 * Runs one piece of work at a time on the global thread pool and brings its outcome back to the UI
 * thread as a queued call. Run() raises the overlay and numbers the run, the worker turns its
 * result or exception into plain values, and Complete() shows them, takes the overlay down and
 * emits Finished. Cancel() and Wait() cut this path short through the run's token and its number.
 */
#include "shell/BackgroundTask.h"

#include "foundation/HelperFunction.h"
#include "shell/FailureLog.h"

#include <QCoreApplication>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace
{
// Every helper alive, for WaitForAll. UI thread only.
QSet<TBackgroundTask*>& LiveTasks()
{
    static QSet<TBackgroundTask*> tasks;
    return tasks;
}
} // namespace

void TTaskContext::SetStatus(const QString& text) const
{
    if (!FTask)
        return;
    // The queued call tests the token of the run that asked, so a late text from a cancelled run
    // cannot land on the overlay of a newer one.
    const TCancelToken token = FToken;
    QMetaObject::invokeMethod(
        FTask.data(),
        [task = FTask, token, text] {
            if (task && task->FOverlayShown && !token.IsCancelled())
                HelperFunction::Loading(true, text);
        },
        Qt::QueuedConnection);
}

TBackgroundTask::TBackgroundTask(QObject* parent) : QObject(parent)
{
    LiveTasks().insert(this);
}

TBackgroundTask::~TBackgroundTask()
{
    LiveTasks().remove(this);
    Wait();
}

QString TBackgroundTask::FallbackMessage()
{
    return QCoreApplication::translate("TBackgroundTask", "Something went wrong. Please try again.");
}

bool TBackgroundTask::Run(const TOptions& options, TWork work)
{
    if (FBusy)
        return false;
    FBusy = true;
    FOptions = options;
    FScreen = FailureLog::CurrentScreen();
    FToken = TCancelToken();
    const quint64 run = ++FRun;

    if (FOptions.Overlay) {
        FOverlayShown = true;
        HelperFunction::Loading(true, FOptions.LoadingText);
        HelperFunction::OfferCancel([this] { Cancel(); }, CancelOfferMs.load());
    }

    const TCancelToken token = FToken;
    QPointer<TBackgroundTask> self(this);
    FFuture = QtConcurrent::run(QThreadPool::globalInstance(), [self, run, token, work = std::move(work)] {
        TCancelToken::TScope scope(token);
        TTaskContext context(self.data(), token);
        TUiStep step;
        QString error;
        bool failed = false;
        try {
            step = work(context);
        } catch (const std::exception& e) {
            failed = true;
            error = QString::fromUtf8(e.what());
        } catch (...) {
            // The error text stays empty here, and Complete() then puts FallbackMessage() in its
            // place.
            failed = true;
        }
        // The helper outlives this work (its destructor waits), so the pointer is good here;
        // a call posted to a helper that is gone by the time it runs is dropped by Qt.
        QMetaObject::invokeMethod(
            self.data(),
            [self, run, step, error, failed] {
                if (self)
                    self->Complete(run, step, error, failed);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void TBackgroundTask::Complete(quint64 run, const TUiStep& step, const QString& error, bool failed)
{
    if (run != FRun || !FBusy)
        return; // a run that Wait() already closed
    // A cancelled run shows neither its result nor its error, but still ends with Finished(false).
    const bool cancelled = FToken.IsCancelled();
    bool succeeded = false;
    QString message = error;
    if (!cancelled) {
        if (!failed && step) {
            // An exception from the UI step counts as a failure of the task and takes the same
            // logging and toast path as one from the worker.
            try {
                step();
                succeeded = true;
            } catch (const std::exception& e) {
                failed = true;
                message = QString::fromUtf8(e.what());
            }
        } else if (!failed) {
            succeeded = true;
        }
        if (failed) {
            if (message.trimmed().isEmpty())
                message = FallbackMessage();
            // Recorded here whatever the screen does with it, quiet reloads included.
            const QString what = FOptions.LoadingText.isEmpty()
                                     ? QStringLiteral("Background task failed")
                                     : FOptions.LoadingText + QStringLiteral(" failed");
            if (FOptions.Overlay)
                FailureLog::Record(FScreen, what, message);
            else
                FailureLog::RecordRepeating(FScreen, what, message);
            const FailureLog::TAlreadyRecorded recorded;
            if (FOptions.OnError)
                FOptions.OnError(message);
            else
                HelperFunction::ShowToastMessage(message, TTypeMessage::Error);
        }
    }
    // The overlay and FBusy are cleared before the signal, so a slot on Finished can call Run()
    // again. A Run() made inside the UI step still returns false.
    EndOverlay();
    FBusy = false;
    emit Finished(succeeded);
}

void TBackgroundTask::Cancel()
{
    if (!FBusy)
        return;
    // FBusy stays set until the worker returns and Complete() arrives, so Run() keeps refusing
    // until then.
    FToken.Cancel();
    EndOverlay();
}

void TBackgroundTask::Wait()
{
    if (!FBusy)
        return;
    // Cancelling comes first so that the wait below need not last for the whole work. Blocking the
    // UI thread here cannot deadlock with the worker's own calls to it, as they are queued.
    FToken.Cancel();
    FFuture.waitForFinished();
    EndOverlay();
    FBusy = false;
    // If run 5 is closed here, FRun becomes 6 and the next Run() takes 7, so a completion still
    // queued for 5 cannot end the newer run.
    ++FRun; // the posted completion of this run finds nothing to do
}

void TBackgroundTask::WaitForAll()
{
    const QSet<TBackgroundTask*> tasks = LiveTasks();
    for (TBackgroundTask* task : tasks)
        task->Wait();
}

void TBackgroundTask::EndOverlay()
{
    // A cancelled run comes here twice, from Cancel() and from Complete(); the flag lets only the
    // first call take the overlay down.
    if (!FOverlayShown)
        return;
    FOverlayShown = false;
    HelperFunction::Loading(false, QString());
}
