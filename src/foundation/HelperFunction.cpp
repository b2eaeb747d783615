/*
 * Forwards user interface requests from any thread to one installed presenter. Each request is
 * wrapped in a small lambda, which WithPresenter passes to RunOnUiThread; there the presenter is
 * looked up and called. The caller waits throughout, so arguments can be captured by reference.
 */
#include "foundation/HelperFunction.h"

#include "foundation/OrvHelperMemoryTable.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>

namespace
{

// Atomic because it can be read and replaced from different threads; the pointer is not owned
// here.
std::atomic<IUserInterface*> Presenter{nullptr};

// Runs `call` with the presenter on the UI thread; nothing happens when none is installed.
template <typename Call> void WithPresenter(Call call)
{
    HelperFunction::RunOnUiThread([&call] {
        // Loaded once, so the null test and the call use the same pointer.
        if (IUserInterface* ui = Presenter.load())
            call(*ui);
    });
}

} // namespace

void HelperFunction::SetUserInterface(IUserInterface* ui)
{
    Presenter.store(ui);
}

IUserInterface* HelperFunction::UserInterface()
{
    return Presenter.load();
}

void HelperFunction::RunOnUiThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the thread it is made from would deadlock, hence the direct call.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    // The UI thread must be processing events here: if it were waiting for this worker, neither
    // would continue.
    QMetaObject::invokeMethod(
        app,
        [&work, &failure] {
            // An exception must not escape into Qt's event loop, so it is carried back to the
            // waiting thread.
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void HelperFunction::ShowToastMessage(const QString& message, TTypeMessage kind)
{
    WithPresenter([&](IUserInterface& ui) { ui.ShowToastMessage(message, kind); });
}

void HelperFunction::ShowPopUpMessage(const QString& message, TTypeMessage kind)
{
    // The empty function means no follow-up; a presenter must test proc before calling it, or
    // std::bad_function_call is thrown.
    ShowPopUpMessage(message, kind, std::function<void()>());
}

void HelperFunction::ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()> proc)
{
    WithPresenter([&](IUserInterface& ui) { ui.ShowPopUpMessage(message, kind, proc); });
}

void HelperFunction::Loading(bool state, const QString& message)
{
    WithPresenter([&](IUserInterface& ui) { ui.Loading(state, message); });
}

void HelperFunction::StartLoading(const QString& message)
{
    Loading(true, message);
}

void HelperFunction::OfferCancel(std::function<void()> onCancel, int afterMs)
{
    WithPresenter([&](IUserInterface& ui) { ui.OfferCancel(std::move(onCancel), afterMs); });
}

void HelperFunction::StopLoading()
{
    Loading(false, QString());
}

void HelperFunction::MoveToFrame(const QString& alias)
{
    WithPresenter([&](IUserInterface& ui) { ui.MoveToFrame(alias); });
}

void HelperFunction::ShowSidebar()
{
    WithPresenter([](IUserInterface& ui) { ui.ShowSidebar(); });
}

void HelperFunction::SetSelectedMenuSidebar(const QString& alias)
{
    WithPresenter([&](IUserInterface& ui) { ui.SetSelectedMenuSidebar(alias); });
}

void HelperFunction::ShowMessage(const QString& text)
{
    WithPresenter([&](IUserInterface& ui) { ui.ShowMessage(text); });
}

QString HelperFunction::GetAllValue(TRecordSet& dataset)
{
    // Without the leading :: this would call itself endlessly.
    return ::GetAllValue(dataset);
}
