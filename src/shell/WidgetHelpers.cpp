#include "shell/WidgetHelpers.h"

#include "shell/StyleBook.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

void HelperWidget::ClearStringGrid(QTableWidget* grid, int rowCount)
{
    if (!grid)
        return;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QTableWidgetItem* item = grid->item(r, c))
                item->setText(QString());
    grid->setRowCount(std::max(0, rowCount));
}

void HelperWidget::SetFontCombobox(QComboBox* combo, double size)
{
    if (!combo)
        return;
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
