#pragma once

// Small helpers for grids and combo boxes that the screens share.

#include <QString>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;

class HelperWidget
{
public:
    // Empties every cell of every row, then sets the row count.
    static void ClearStringGrid(QTableWidget* grid, int rowCount);
    // Gives every item its own font of that point size and selects the first item.
    static void SetFontCombobox(QComboBox* combo, double size);
    // Selects the first item whose text equals `value` ignoring case; no change signal is emitted.
    static void SetIndexCombobox(QComboBox* combo, const QString& value);
    // A button with its object name and named style (btnMain, btnGray, ...), a finger high.
    static QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text,
                                   const QString& style);
    // A square gray button showing one icon (a resource path), a finger wide (the style keeps it
    // at least 44 px high); `text` is what a screen reader and the tool tip say.
    static QPushButton* MakeIconButton(QWidget* parent, const QString& name, const QString& icon,
                                       const QString& text, int side = 44);
    // A list of rows on a card: no selection, no horizontal scroll bar, smooth scrolling, no frame.
    static QListWidget* MakeRowList(QWidget* parent, const QString& name);
    // A label with its object name, in a font of that pixel size.
    static QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize,
                             bool bold);
    // The same, wrapping: a long name or amount takes a second line on a narrow frame.
    static QLabel* MakeWrappedLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize,
                                    bool bold);
    // Sets `text` on `label`; a text with a character beyond the Basic Multilingual Plane (a
    // colour emoji) waits, with the label empty, until the label is first shown. Measuring such a
    // character loads the emoji font, megabytes read at start-up for a screen not yet on view.
    static void SetTextWhenShown(QLabel* label, const QString& text);
};
