#pragma once

// Asks the user to confirm or cancel: a dimmed layer over the window with a white card holding a
// title, a caption, a coloured description box and the "Cancel" / "Confirm" buttons.
// A screen makes a new one (owned by the main window) each time it asks, and frees the last.

#include "foundation/TypeMessage.h"
#include "shell/OverlayCard.h"

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

class TFConfirmation : public TOverlayCard
{
    Q_OBJECT
public:
    explicit TFConfirmation(QWidget* owner = nullptr);

    void SetTitle(const QString& text);
    void SetCaption(const QString& text);
    void SetDescription(const QString& text);
    // Success: green confirm button; Error: red; Information keeps the button's style.
    void SetTypePopup(TTypeMessage kind);
    void SetButtonConfirmationCaption(const QString& text);
    void SetButtonCancel(const QString& text);
    void SetVisibleButtonCancel(bool visible);
    void SetCancelProcedure(std::function<void()> proc) { FCancelProcedure = std::move(proc); }

    // Shows the frame over the active window. `proc` becomes the confirm action when given;
    // without one the previous action stays.
    void Show(std::function<void()> proc = {});

    QFrame* background;
    QWidget* loMain;
    QFrame* reMain;
    QLabel* lblTitle;
    QLabel* lblCaption;
    QWidget* loDesc;
    QFrame* reColor;
    QFrame* reSideColor;
    QLabel* lblDesc;
    QWidget* loButton;
    QPushButton* btnNo;
    QPushButton* btnYes;

public slots:
    void btnYesClick();
    void btnNoClick();

private:
    void SetKindColor(const QColor& color);

    std::function<void()> ProcOK;
    std::function<void()> FCancelProcedure;
};
