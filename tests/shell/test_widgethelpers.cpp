// The grid, combo-box and label helpers the screens share.

#include "TestSupport.h"

#include "shell/WidgetHelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>

TEST(HelperWidget, GridAndComboBoxes)
{
    QTableWidget grid(3, 2);
    grid.setItem(0, 0, new QTableWidgetItem("a"));
    grid.setItem(2, 1, new QTableWidgetItem("b"));
    HelperWidget::ClearStringGrid(&grid, 5);
    EXPECT_EQ(grid.rowCount(), 5);
    // item() returns null for a cell without an item, so these reads need both cells to hold one
    // after the clear.
    EXPECT_EQ(grid.item(0, 0)->text(), "");
    EXPECT_EQ(grid.item(2, 1)->text(), "");

    QComboBox combo;
    combo.addItems({"Available", "Occupied", "Disabled"});
    // Starting at 2 makes the move to 1 a real change, which would emit currentIndexChanged if the
    // helper let signals through.
    combo.setCurrentIndex(2);
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    // The match ignores case, so OCCUPIED finds Occupied at 1; a text not in the list leaves the
    // index alone.
    HelperWidget::SetIndexCombobox(&combo, "OCCUPIED");
    EXPECT_EQ(combo.currentIndex(), 1);
    HelperWidget::SetIndexCombobox(&combo, "unknown");
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(combo.signalsBlocked());

    HelperWidget::SetFontCombobox(&combo, 17);
    // Setting the fonts also moves the choice, here from 1 back to the first entry.
    EXPECT_EQ(combo.currentIndex(), 0);
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_DOUBLE_EQ(combo.itemData(i, Qt::FontRole).value<QFont>().pointSizeF(), 17.0);
}

TEST(HelperWidget, TextBeyondTheBasicPlaneWaitsForTheLabelsFirstShowing)
{
    const QString wave = QString::fromUtf8("Dashboard \U0001F44B");
    QWidget window;
    auto* waiting = new QLabel(&window);
    auto* plain = new QLabel(&window);
    auto* replaced = new QLabel(&window);

    HelperWidget::SetTextWhenShown(waiting, "first");
    // A text that has to wait blanks the label meanwhile: "first" is set at once, then this call
    // leaves it empty until the window shows. U+1F44B is above U+FFFF and waits; é, U+00E9, is
    // not.
    HelperWidget::SetTextWhenShown(waiting, wave);
    HelperWidget::SetTextWhenShown(plain, QString::fromUtf8("Dashboard é"));
    HelperWidget::SetTextWhenShown(replaced, wave);
    HelperWidget::SetTextWhenShown(replaced, "Accounts"); // a later plain text wins for good
    EXPECT_EQ(waiting->text(), "");
    EXPECT_EQ(plain->text(), QString::fromUtf8("Dashboard é"));
    EXPECT_EQ(replaced->text(), "Accounts");

    window.show();
    EXPECT_EQ(waiting->text(), wave);
    EXPECT_EQ(replaced->text(), "Accounts");

    // Once on screen, the text is set at once; a later showing changes nothing.
    HelperWidget::SetTextWhenShown(waiting, QString::fromUtf8("Orders \U0001F37D"));
    EXPECT_EQ(waiting->text(), QString::fromUtf8("Orders \U0001F37D"));
    window.hide();
    // Were the wait still armed after the first showing, the second show() would overwrite this
    // text.
    waiting->setText("set by the screen");
    window.show();
    EXPECT_EQ(waiting->text(), "set by the screen");
}
