// The grid and combo-box helpers the screens share.

#include "TestSupport.h"

#include "shell/WidgetHelpers.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidget>

TEST(HelperWidget, GridAndComboBoxes)
{
    QTableWidget grid(3, 2);
    grid.setItem(0, 0, new QTableWidgetItem("a"));
    grid.setItem(2, 1, new QTableWidgetItem("b"));
    HelperWidget::ClearStringGrid(&grid, 5);
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.item(0, 0)->text(), "");
    EXPECT_EQ(grid.item(2, 1)->text(), "");

    QComboBox combo;
    combo.addItems({"Available", "Occupied", "Disabled"});
    combo.setCurrentIndex(2);
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    HelperWidget::SetIndexCombobox(&combo, "OCCUPIED");
    EXPECT_EQ(combo.currentIndex(), 1);
    HelperWidget::SetIndexCombobox(&combo, "unknown");
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(combo.signalsBlocked());

    HelperWidget::SetFontCombobox(&combo, 17);
    EXPECT_EQ(combo.currentIndex(), 0);
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_DOUBLE_EQ(combo.itemData(i, Qt::FontRole).value<QFont>().pointSizeF(), 17.0);
}
