#pragma once

// The one way code outside the screens, background tasks above all, reaches the user interface:
// toasts, popups, the loading overlay, navigation and the sidebar. Each call runs on the UI thread
// and blocks its caller until done (inline when already there). The shell installs the presenter
// at start-up; without one the calls do nothing, which is what plain unit tests want.

#include "foundation/TypeMessage.h"

#include <QString>

#include <functional>

class TRecordSet;

// Implemented by the shell; every method is called on the UI thread.
class IUserInterface
{
public:
    virtual ~IUserInterface() = default;
    virtual void ShowToastMessage(const QString& message, TTypeMessage kind) = 0;
    virtual void ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()> proc) = 0;
    virtual void Loading(bool state, const QString& message) = 0;
    // Offers a way out of the overlay now up: after `afterMs`, a "Cancel" that calls `onCancel`.
    virtual void OfferCancel(std::function<void()> onCancel, int afterMs)
    {
        Q_UNUSED(onCancel);
        Q_UNUSED(afterMs);
    }
    virtual void MoveToFrame(const QString& alias) = 0;
    virtual void ShowSidebar() = 0;
    virtual void SetSelectedMenuSidebar(const QString& alias) = 0;
    // A plain modal message box (the printing classes and a few set-up errors use it).
    virtual void ShowMessage(const QString& text) = 0;
};

class HelperFunction
{
public:
    static void SetUserInterface(IUserInterface* ui); // nullptr removes it
    static IUserInterface* UserInterface();

    static void ShowToastMessage(const QString& message, TTypeMessage kind);
    static void ShowPopUpMessage(const QString& message, TTypeMessage kind);
    static void ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()> proc);
    static void Loading(bool state, const QString& message);
    static void StartLoading(const QString& message);
    static void StopLoading();
    static void OfferCancel(std::function<void()> onCancel, int afterMs);
    static void MoveToFrame(const QString& alias);
    static void ShowSidebar();
    static void SetSelectedMenuSidebar(const QString& alias);
    static void ShowMessage(const QString& text);
    static QString GetAllValue(TRecordSet& dataset);

    // Runs `work` on the UI thread and waits for it; inline when called there (or when there is no
    // application object). An exception thrown by `work` is rethrown in the caller.
    static void RunOnUiThread(const std::function<void()>& work);
};
