#pragma once

// The message presenter: toasts that fade away by themselves, a popup that stays until closed,
// and the loading overlay that blocks input while a request runs, all drawn over one window.
// Everything here runs on the UI thread; StartLoading and StopLoading may be called from any
// thread and wait for the UI thread. Background code should go through HelperFunction instead.

#include "foundation/TypeMessage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class TMainHelper : public QObject
{
    Q_OBJECT
public:
    explicit TMainHelper(QObject* parent = nullptr);
    ~TMainHelper() override;

    // The window on which everything is drawn.
    void SetForm(QWidget* form);
    QWidget* Form() const { return FSetForm; }
    // Where the screens are (the window less a docked sidebar); toasts are centred at its top.
    // Without one, the whole window.
    void SetContentArea(QWidget* area);
    // The toasts' area in the window's coordinates.
    QRect ToastArea() const;

    void ShowToastMessage(const QString& message, TTypeMessage kind);
    // Dropped when a popup is already open; `proc` runs once when this popup is closed.
    void ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()> proc = {});
    void ClosePopup();

    // Turns the overlay on (replacing its text when it is already up) or off.
    void Loading(bool state, const QString& text = QString());
    // Offers "Cancel" on the overlay now up once `afterMs` have passed; pressing it calls
    // `onCancel` once. The overlay's end removes the offer.
    void SetLoadingCancel(std::function<void()> onCancel, int afterMs);
    void StartLoading(const QString& text);
    void StopLoading();

    // Read and written on the UI thread only.
    bool StateLoading() const { return FStateLoading; }
    bool StatePopup() const { return FStatePopup; }

    // Toasts wait `delayMs` before fading out over `fadeMs` (1 s and 3.75 s unless changed).
    void SetToastTiming(int delayMs, int fadeMs);

    // What is on the window now, for the screens' tests and the screenshots.
    QWidget* ToastContainer() const;
    QList<QWidget*> Toasts() const; // cards on screen, top first
    QWidget* PopupLayer() const;    // the open popup, or null
    QWidget* LoadingLayer() const;  // the overlay, or null
    int ToastsAwaitingRelease() const { return FListTemporaryToast.size(); }
    int PopupsAwaitingRelease() const { return FListTemporaryPopup.size(); }

signals:
    // Emitted for every toast shown; lets tests see what the controllers report.
    void ToastShown(const QString& message, TTypeMessage kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FindLayer(const QString& name) const;
    void ReleaseToasts();
    void ReleasePopups();
    void FinishToast(QWidget* card);
    void PlaceToasts();

    QPointer<QWidget> FSetForm;
    QPointer<QWidget> FContentArea;
    QPointer<QWidget> FTransLayoutPopup;
    QList<QPointer<QWidget>> FListTemporaryToast;
    QList<QPointer<QWidget>> FListTemporaryPopup;
    std::function<void()> FTransProccess;
    bool FStateLoading = false;
    bool FStatePopup = false;
    int FToastDelayMs = 1000;
    int FToastFadeMs = 3750;
};
