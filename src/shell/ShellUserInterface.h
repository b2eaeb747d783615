#pragma once

// What HelperFunction's calls do in the running program: toasts, popups and the overlay go to
// the message presenter, navigation to the navigation controller, the sidebar calls to the
// sidebar, and plain messages to a modal message box. Each call finds its target at the time of
// the call, so it does nothing before start-up has created it or after shut-down has freed it.
// HelperFunction calls these on the UI thread.

#include "foundation/HelperFunction.h"

class TShellUserInterface : public IUserInterface
{
public:
    void ShowToastMessage(const QString& message, TTypeMessage kind) override;
    void ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()> proc) override;
    void Loading(bool state, const QString& message) override;
    void OfferCancel(std::function<void()> onCancel, int afterMs) override;
    // Raises the navigation controller's error (for example "Alias not found") to the caller.
    void MoveToFrame(const QString& alias) override;
    // Enables the sidebar's panel if it is disabled, then opens or closes it.
    void ShowSidebar() override;
    void SetSelectedMenuSidebar(const QString& alias) override;
    void ShowMessage(const QString& text) override;
};
