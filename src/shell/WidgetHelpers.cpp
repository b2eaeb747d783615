/*
 * Creates and fills small widgets for the screens. The Make functions name a new widget and return
 * it, owned by the parent if one is given; the icon button and the wrapped label build on the
 * plain ones. The grid and combo functions do nothing on a null pointer. SetTextWhenShown either
 * sets a text at once or leaves it to an event filter that waits for the label's Show event.
 */
#include "shell/WidgetHelpers.h"

#include "shell/IconCache.h"
#include "shell/StyleBook.h"

#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace
{

// Puts its text on the label it watches when that label is first shown, then goes.
class TTextOnShow : public QObject
{
public:
    // The label is the parent, so a label that is never shown takes the waiting object with it.
    TTextOnShow(QLabel* label, const QString& text) : QObject(label), FLabel(label), FText(text)
    {
        label->installEventFilter(this);
    }
    void SetText(const QString& text) { FText = text; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FLabel && event->type() == QEvent::Show) {
            // Removed first, so a second Show before the deferred deletion does not set the text
            // again.
            FLabel->removeEventFilter(this);
            FLabel->setText(FText);
            // Not a plain delete: the object is still inside its own event filter.
            deleteLater();
        }
        // The label still has to handle its Show event, so it is passed on.
        return false;
    }

private:
    QLabel* FLabel;
    QString FText;
};

} // namespace

void HelperWidget::ClearStringGrid(QTableWidget* grid, int rowCount)
{
    if (!grid)
        return;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QTableWidgetItem* item = grid->item(r, c))
                item->setText(QString());
    // A negative count gives no rows.
    grid->setRowCount(std::max(0, rowCount));
}

void HelperWidget::SetFontCombobox(QComboBox* combo, double size)
{
    if (!combo)
        return;
    // A size of 0 or less leaves the fonts alone, yet the first item is still selected below.
    if (size > 0) {
        QFont font = combo->font();
        font.setPointSizeF(size);
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemData(i, font, Qt::FontRole);
    }
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

void HelperWidget::SetIndexCombobox(QComboBox* combo, const QString& value)
{
    if (!combo)
        return;
    // Holds until the function returns. Without a match the selection stays as it was.
    const QSignalBlocker blocker(combo);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(value, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

QPushButton* HelperWidget::MakeButton(QWidget* parent, const QString& name, const QString& text,
                                      const QString& style)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty(StyleBook::StyleProperty, style);
    button->setMinimumHeight(48);
    return button;
}

QPushButton* HelperWidget::MakeIconButton(QWidget* parent, const QString& name, const QString& icon,
                                          const QString& text, int side)
{
    QPushButton* button = MakeButton(parent, name, QString(), QStringLiteral("btnGray"));
    button->setProperty("iconButton", true);
    button->setFixedSize(side, side);
    button->setMinimumHeight(side);
    // The pixmap is made for the parent's pixel ratio, or for 1.0 without a parent.
    button->setIcon(QIcon(IconCache::Pixmap(icon, 20, parent ? parent->devicePixelRatioF() : 1.0)));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

QListWidget* HelperWidget::MakeRowList(QWidget* parent, const QString& name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setFrameShape(QFrame::NoFrame);
    StyleBook::SetStyleLookup(list, QStringLiteral("transparentlistboxstyle"));
    return list;
}

QLabel* HelperWidget::MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize,
                                bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QLabel* HelperWidget::MakeWrappedLabel(QWidget* parent, const QString& name, const QString& text,
                                       int pixelSize, bool bold)
{
    QLabel* label = MakeLabel(parent, name, text, pixelSize, bold);
    label->setWordWrap(true);
    return label;
}

void HelperWidget::SetTextWhenShown(QLabel* label, const QString& text)
{
    auto* waiting = label->findChild<TTextOnShow*>(QString(), Qt::FindDirectChildrenOnly);
    // UTF-16 stores a character beyond U+FFFF as a pair of surrogates, U+1F600 as D83D DE00, so
    // one surrogate in the text is enough to tell.
    const bool beyondBmp = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    // isVisible() is also false while a parent is hidden, so a label on a screen not yet shown
    // counts as waiting. A visible label gets its text at once, as its Show event has already
    // passed.
    if (!beyondBmp || label->isVisible()) {
        if (waiting) {
            label->removeEventFilter(waiting);
            delete waiting;
        }
        label->setText(text);
        return;
    }
    label->clear();
    if (waiting)
        waiting->SetText(text);
    else
        new TTextOnShow(label, text);
}
