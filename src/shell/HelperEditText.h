#pragma once

// Decorations the screens share for their edit fields: a floating caption above the typed text,
// an error message with a coloured underline below the field, and the "is it empty?" check.
// Everything created hangs off the edit and is found again by object name, so the helpers keep
// no state of their own.

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPropertyAnimation;
class QTextEdit;
class QWidget;

class HelperEditText
{
public:
    // True when the text, trimmed, is not empty. Otherwise shows `message` as an Information toast,
    // focuses the field and returns false.
    static bool CheckFieldEmpty(QLineEdit* edit, const QString& message);
    static bool CheckFieldEmpty(QPlainTextEdit* memo, const QString& message);
    static bool CheckFieldEmpty(QTextEdit* memo, const QString& message);

    // A hidden caption label inside the edit holding its placeholder text ("FieldLabel").
    static QLabel* CreateLabelText(QLineEdit* edit);

    // Shows the caption above the text while the edit holds text, hides it when empty; run it on
    // every change of the field. Never fails: a problem leaves the edit as it was.
    static void SetEdit(QLineEdit* edit, const QColor& color);

    // Shows (or hides) `message` below the edit with a coloured underline; when shown, the caption
    // takes the same colour.
    static void SetMessage(QLineEdit* edit, const QString& message, const QColor& color, bool visible);

    // Slides `control` up to y = 8 when it is shown and back when it is hidden.
    static QPropertyAnimation* CreateFloatAnimation(QWidget* control);

    // The parts SetEdit and SetMessage create, or nullptr before their first use.
    static QLabel* FieldLabel(const QLineEdit* edit);
    static QLabel* MessageLabel(const QLineEdit* edit);
    static QWidget* MessageRectangle(const QLineEdit* edit);

    // Top margin of the text area: room for the caption while it shows.
    static constexpr int CaptionTextMargin = 24;
    static constexpr int PlainTextMargin = 8;
};

class HelperPosition
{
public:
    // Centres `owner` in `origin`; the position is relative to owner's parent, so owner is expected
    // to sit inside origin. Halves round to the even neighbour.
    static void SetCenter(const QWidget* origin, QWidget* owner);
    // Rounds to the nearest whole number, ties to even (2.5 -> 2, 3.5 -> 4).
    static int RoundHalfEven(double value);
};
