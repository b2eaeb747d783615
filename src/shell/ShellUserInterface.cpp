/*
 * Forwards user interface requests to the objects in Globals, testing each pointer at the call. A
 * request whose target is null is dropped, not queued, and the caller is not told. ShowMessage
 * differs: it logs the text and opens its own box, using MainHelper only to find a parent.
 */
#include "shell/ShellUserInterface.h"

#include "shell/FailureLog.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QApplication>
#include <QMessageBox>

void TShellUserInterface::ShowToastMessage(const QString& message, TTypeMessage kind)
{
    if (Globals::MainHelper)
        Globals::MainHelper->ShowToastMessage(message, kind);
}

void TShellUserInterface::ShowPopUpMessage(const QString& message, TTypeMessage kind,
                                           std::function<void()> proc)
{
    // Without a MainHelper, proc is dropped and never run.
    if (Globals::MainHelper)
        Globals::MainHelper->ShowPopUpMessage(message, kind, std::move(proc));
}

void TShellUserInterface::Loading(bool state, const QString& message)
{
    if (Globals::MainHelper)
        Globals::MainHelper->Loading(state, message);
}

void TShellUserInterface::OfferCancel(std::function<void()> onCancel, int afterMs)
{
    if (Globals::MainHelper)
        Globals::MainHelper->SetLoadingCancel(std::move(onCancel), afterMs);
}

void TShellUserInterface::MoveToFrame(const QString& alias)
{
    if (Globals::Frame)
        Globals::Frame->GoFrame(alias);
}

void TShellUserInterface::ShowSidebar()
{
    if (!Globals::Sidebar || !Globals::Sidebar->MultiView())
        return;
    // The menu leads to screens that need a user.
    if (Globals::Frame && !Globals::Frame->MayOpenScreens())
        return;
    // Also reached when Globals::Frame is null, since the check above needs a frame to ask.
    TMultiView* panel = Globals::Sidebar->MultiView();
    if (!panel->isEnabled())
        panel->setEnabled(true);
    panel->Toggle();
}

void TShellUserInterface::SetSelectedMenuSidebar(const QString& alias)
{
    if (Globals::Sidebar)
        Globals::Sidebar->SetSelectedMenu(alias);
}

void TShellUserInterface::ShowMessage(const QString& text)
{
    // A modal message says what went wrong more often than not (a printer that is not connected).
    FailureLog::Record(FailureLog::CurrentScreen(), QStringLiteral("Message box"), text);
    // Null when no window of the program has the focus; the main form then keeps the box above it.
    QWidget* parent = QApplication::activeWindow();
    if (!parent && Globals::MainHelper)
        parent = Globals::MainHelper->Form();
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parent);
    // Blocks the caller until the user closes the box, while a nested event loop goes on
    // delivering timers and other events.
    box.exec();
}
