/*
 * Turns keyboard and focus changes into a scroll position for the form. Each keyboard report is
 * converted to form coordinates and stored, and every later focus change is tested against that
 * stored rectangle. An overlap with the focused widget adds room below the layout and scrolls to
 * it; a hidden keyboard, a focus outside the form or no overlap goes through one restore path that
 * scrolls to 0 and gives the layout its own margins back. The signal handlers return quietly while
 * form, layout or scroll area is missing, whereas the public steps throw.
 */
#include "OrvControlKeyboard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

TKeyboardShow::TKeyboardShow(QWidget* form, QScrollArea* vertScroll, QWidget* layout, bool autoSetEvent)
    : FForm(form), FVertScroll(vertScroll), FLayout(layout)
{
    FServiceVirtualKeyboard = QGuiApplication::inputMethod();
    if (!autoSetEvent)
        return;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The signal covers the whole application, so moves between other windows are filtered
        // out. Either end of the move counts: when focus leaves the form, the update is still
        // needed to put the layout back.
        connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (!IsSetUp())
                return;
            const auto inForm = [this](QWidget* w) { return w && (w == FForm || FForm->isAncestorOf(w)); };
            if (inForm(old) || inForm(now))
                FocusChanged();
        });
    }
    if (FServiceVirtualKeyboard) {
        connect(FServiceVirtualKeyboard, &QInputMethod::visibleChanged, this,
                &TKeyboardShow::OnInputMethodChanged);
        connect(FServiceVirtualKeyboard, &QInputMethod::keyboardRectangleChanged, this,
                &TKeyboardShow::OnInputMethodChanged);
    }
}

TKeyboardShow::~TKeyboardShow() = default;

void TKeyboardShow::CheckSetup() const
{
    if (!FForm)
        throw EKeyboardSetupError(QStringLiteral("Form not set!"));
    if (!FLayout)
        throw EKeyboardSetupError(QStringLiteral("Layout not set!"));
    if (!FVertScroll)
        throw EKeyboardSetupError(QStringLiteral("VertScroll not set!"));
}

void TKeyboardShow::OnInputMethodChanged()
{
    if (!IsSetUp() || !FServiceVirtualKeyboard)
        return;
    const QRectF windowRect = FServiceVirtualKeyboard->keyboardRectangle();
    // A keyboard that is visible but still has an empty rectangle matches neither branch, so the
    // bounds stored earlier stay in force until a usable rectangle arrives.
    if (FServiceVirtualKeyboard->isVisible() && !windowRect.isEmpty()) {
        // The input method reports the keyboard in the coordinates of the window holding the form.
        const QPointF origin = FForm->window()->mapToGlobal(QPointF(0, 0));
        KeyboardShown(windowRect.translated(origin));
    } else if (!FServiceVirtualKeyboard->isVisible()) {
        KeyboardHidden();
    }
}

void TKeyboardShow::KeyboardShown(const QRectF& screenBounds)
{
    CheckSetup();
    FKBBounds = QRectF(FForm->mapFromGlobal(screenBounds.topLeft()),
                       FForm->mapFromGlobal(screenBounds.bottomRight()));
    UpdateKBBounds();
}

void TKeyboardShow::KeyboardHidden()
{
    CheckSetup();
    FKBBounds = QRectF();
    FNeedOffset = false;
    RestorePosition();
}

void TKeyboardShow::HideKeyboard()
{
    KeyboardHidden();
}

void TKeyboardShow::FocusChanged()
{
    CheckSetup();
    UpdateKBBounds();
}

void TKeyboardShow::UpdateKBBounds()
{
    CheckSetup();
    FNeedOffset = false;
    QWidget* focused = QApplication::focusWidget();
    if (focused && FForm->isAncestorOf(focused) && !FKBBounds.isEmpty()) {
        // Where the control sits in the unscrolled content.
        QRectF control(focused->mapTo(FForm, QPoint(0, 0)), focused->size());
        // Adding the scroll values makes the result independent of the current position, so
        // repeated calls settle on the same offset. With the keyboard top at 500 and a field
        // bottom at 700, the view scrolls by 200; on the next call the field maps to 500, plus 200
        // gives 700 again.
        control.translate(FVertScroll->horizontalScrollBar()->value(),
                          FVertScroll->verticalScrollBar()->value());
        if (control.intersects(FKBBounds) && control.bottom() > FKBBounds.top()) {
            // Set before ExtendContent, because CalcContentBounds leaves the bounds alone while
            // this is false. The room in turn has to be added before scrolling, since a scroll bar
            // clamps its value to its range.
            FNeedOffset = true;
            ExtendContent();
            FVertScroll->verticalScrollBar()->setValue(
                static_cast<int>(std::ceil(control.bottom() - FKBBounds.top())));
        }
    }
    if (!FNeedOffset)
        RestorePosition();
}

// Scrolls to the top even when no room had been added, so a focus change without an overlap also
// resets the scroll position.
void TKeyboardShow::RestorePosition()
{
    CheckSetup();
    FVertScroll->verticalScrollBar()->setValue(0);
    ReleaseContent();
    RecalculateScrollArea();
}

void TKeyboardShow::CalcContentBounds(QRectF& contentBounds) const
{
    CheckSetup();
    // The form's height plus the part of it below the keyboard's top: height 800 and top 500 give
    // 2 * 800 - 500 = 1100, which is 300 more than the form. The maximum means the bounds only
    // grow.
    if (FNeedOffset && FKBBounds.top() > 0)
        contentBounds.setBottom(std::max(contentBounds.bottom(), 2.0 * FForm->height() - FKBBounds.top()));
}

// The screens keep their height; the room to scroll is added as a bottom margin of the layout, so
// nothing inside it is stretched or moves relative to the layout.
void TKeyboardShow::ExtendContent()
{
    // Saved only on the first extension. Moving between two covered fields comes here again while
    // the margins are already enlarged, and saving those would make the extra room permanent.
    if (!FExtended) {
        FSavedMargins = FLayout->contentsMargins();
        FSavedMinimumHeight = FLayout->minimumHeight();
        FExtended = true;
    }
    const int viewportHeight = FVertScroll->viewport()->height();
    QRectF content(0, 0, FLayout->width(), viewportHeight);
    CalcContentBounds(content);
    // With a viewport of 800 and a content bottom of 1100 the extra is 300. It is added to the
    // saved margin, not the current one, so a saved bottom margin of 10 becomes 310 however often
    // this runs.
    const int extra = std::max(0, static_cast<int>(std::ceil(content.bottom())) - viewportHeight);
    QMargins margins = FSavedMargins;
    margins.setBottom(FSavedMargins.bottom() + extra);
    FLayout->setContentsMargins(margins);
    FLayout->setMinimumHeight(std::max(FSavedMinimumHeight, viewportHeight + extra));
    RecalculateScrollArea();
}

void TKeyboardShow::ReleaseContent()
{
    // Without this check, a release before any extension would write empty margins and a minimum
    // height of 0 into the layout.
    if (!FExtended)
        return;
    FLayout->setContentsMargins(FSavedMargins);
    FLayout->setMinimumHeight(FSavedMinimumHeight);
    FExtended = false;
}

void TKeyboardShow::RecalculateScrollArea()
{
    // Re-sizes the scrolled widget and the scroll range now rather than on the next event round,
    // so the viewport position set right after is not clamped to the old range.
    if (FVertScroll->widget() == FLayout)
        FVertScroll->setWidgetResizable(true);
    else
        FVertScroll->updateGeometry();
}

void TKeyboardShow::KeyUp(int& key, QChar& keyChar, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(keyChar);
    Q_UNUSED(shift);
    CheckSetup();
    const bool systemKeyboardShowing = FServiceVirtualKeyboard && FServiceVirtualKeyboard->isVisible();
    if (key == Qt::Key_Back) {
        if (systemKeyboardShowing) {
            FServiceVirtualKeyboard->hide();
            // Called directly as well, so the layout is restored even when the handler was created
            // without following the input method's signals.
            HideKeyboard();
        } else {
            HideKeyboard();
            key = 0;
        }
    } else if (key == Qt::Key_Return) {
        if (systemKeyboardShowing) {
            FServiceVirtualKeyboard->hide();
            HideKeyboard();
        }
    }
}
