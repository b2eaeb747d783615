#pragma once

// Keeps the focused field visible when the system's virtual keyboard slides up over the main
// window (tablets): the screens' layout inside the window's scroll area gets room below it and
// the scroll area is shifted until the field's bottom meets the keyboard's top; hiding the
// keyboard puts everything back. On a desktop without a virtual keyboard nothing ever moves.

#include "foundation/KarvelError.h"
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QWidget>

#include <stdexcept>

#include <QInputMethod>

// Raised when the handler is used without its form, layout or scroll area.
class EKeyboardSetupError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

class TKeyboardShow : public QObject
{
    Q_OBJECT
public:
    // `vertScroll` is the main window's scroll area and `layout` the widget it scrolls (the one
    // holding the screens). With `autoSetEvent` the handler follows the window's focus and the
    // virtual keyboard's appearance by itself.
    TKeyboardShow(QWidget* form, QScrollArea* vertScroll, QWidget* layout, bool autoSetEvent);
    ~TKeyboardShow() override;

    QWidget* Form() const { return FForm; }
    void SetForm(QWidget* form) { FForm = form; }
    QScrollArea* VertScroll() const { return FVertScroll; }
    void SetVertScroll(QScrollArea* vertScroll) { FVertScroll = vertScroll; }
    QWidget* Layout() const { return FLayout; }
    void SetLayout(QWidget* layout) { FLayout = layout; }

    // The system keyboard service (nullptr where the platform has none).
    QInputMethod* ServiceVirtualKeyboard() const { return FServiceVirtualKeyboard; }
    void SetServiceVirtualKeyboard(QInputMethod* service) { FServiceVirtualKeyboard = service; }

    // The keyboard's area in the form's coordinates; empty while it is hidden.
    QRectF KBBounds() const { return FKBBounds; }
    bool NeedOffset() const { return FNeedOffset; }

    // Raises "Form not set!", "Layout not set!" or "VertScroll not set!" for the first one missing.
    void CheckSetup() const;

    void UpdateKBBounds();
    void RestorePosition();
    void HideKeyboard();
    // Called by the main window's key handler for every key it does not handle itself. Back hides
    // the keyboard (and is consumed, `key` = 0, when no system keyboard was showing); Return hides a
    // showing system keyboard.
    void KeyUp(int& key, QChar& keyChar, Qt::KeyboardModifiers shift);

    // The system keyboard appeared at `screenBounds` (global coordinates).
    void KeyboardShown(const QRectF& screenBounds);
    void KeyboardHidden();
    void FocusChanged();
    // Grows `contentBounds` so the content can scroll the field above the keyboard.
    void CalcContentBounds(QRectF& contentBounds) const;

private:
    bool IsSetUp() const { return FForm && FLayout && FVertScroll; }
    void OnInputMethodChanged();
    void ExtendContent();
    void ReleaseContent();
    void RecalculateScrollArea();

    QPointer<QInputMethod> FServiceVirtualKeyboard;
    QRectF FKBBounds;
    bool FNeedOffset = false;
    QPointer<QWidget> FForm;
    QPointer<QScrollArea> FVertScroll;
    QPointer<QWidget> FLayout;

    // The layout's own margins and minimum height while room is added below it.
    bool FExtended = false;
    QMargins FSavedMargins;
    int FSavedMinimumHeight = 0;
};
