// The cart column's entries at the column's real width, styled as in the program, on the offscreen
// platform: an amount is shown whole however large, names and chosen modifiers wrap, and an entry
// whose quantity changes gets the height it then needs, so nothing under its name is squeezed.

#include "StyleSupport.h"
#include "TestSupport.h"
#include "foundation/HelperFormat.h"
#include "sales/CartEntryTile.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace
{

// The order column as the order screen lays it out: 280 px wide, 12 px margins, the cart list
// with 4 px spacing, one list item per entry sized by the entry.
class CartEntryTileTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        Screen.setObjectName(QStringLiteral("FOrders"));
        Screen.resize(280, 720);
        auto* column = new QVBoxLayout(&Screen);
        column->setContentsMargins(12, 12, 12, 12);
        Cart = new QListWidget(&Screen);
        Cart->setObjectName(QStringLiteral("lbCart"));
        Cart->setSelectionMode(QAbstractItemView::NoSelection);
        Cart->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Cart->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        Cart->setFrameShape(QFrame::NoFrame);
        Cart->setSpacing(4);
        column->addWidget(Cart);
        Screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Screen));
    }

    TCartEntryTile* Add(const TCartEntryView& view)
    {
        auto* tile = new TCartEntryTile(view);
        auto* item = new QListWidgetItem(Cart);
        Cart->setItemWidget(item, tile);
        const int width = Cart->viewport()->width() - 2 * Cart->spacing();
        item->setSizeHint(QSize(width, tile->HeightFor(width)));
        return tile;
    }

    // Lets the list lay its items out and move the tiles into them.
    static void Settle() { QTest::qWait(50); }

    // Every label of the entry shows its whole text: one line fits its width, a wrapping one has
    // the height its text needs, and every label lies inside the entry.
    static void ExpectNothingCut(const TCartEntryTile* tile)
    {
        ASSERT_TRUE(tile->isVisible());
        for (const QLabel* label : tile->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            else
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                          label->contentsRect().width());
            const QRect inTile(label->mapTo(tile, QPoint(0, 0)), label->size());
            EXPECT_TRUE(tile->rect().contains(inTile))
                << "label at " << inTile.x() << "," << inTile.y() << " " << inTile.width() << "x"
                << inTile.height() << " in an entry of " << tile->width() << "x" << tile->height();
        }
        for (const QPushButton* button : tile->findChildren<QPushButton*>()) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_GE(button->width(), 44);
            EXPECT_GE(button->height(), 44);
            EXPECT_TRUE(tile->rect().contains(QRect(button->mapTo(tile, QPoint(0, 0)), button->size())));
        }
    }

    static TCartEntryView View(const QString& name, int quantity, double unitPrice, QList<TCartEntryRow> rows)
    {
        TCartEntryView view;
        view.IndexOrder = 1;
        view.ItemName = name;
        view.Quantity = quantity;
        view.Price = unitPrice;
        view.Amount = unitPrice * quantity;
        view.Rows = std::move(rows);
        return view;
    }

    ScopedStyleBook Style;
    QWidget Screen;
    QListWidget* Cart = nullptr;
};

TEST_F(CartEntryTileTest, AmountsShowWholeAndLongTextsWrap)
{
    const QList<TCartEntryRow> modifiers{
        {"Spice Level", "Extra Hot"},
        {"Toppings", "Fried Egg, Chicken Satay, Prawn Crackers, Pickled Cucumber"},
        {"Special Request", "No peanuts at all please, the guest is allergic; sauce on the side"}};
    const struct {
        QString Name;
        int Quantity;
        double UnitPrice;
        QList<TCartEntryRow> Rows;
    } cases[] = {
        {"Nasi Goreng", 1, 25000, {}},
        {"Kwetiaugorengseafood", 3, 450000, {}}, // one long word is never broken
        {"Nasi Goreng Kampung Spesial", 5, 89991000, modifiers},
        {"Es Teh", 9999, 99999999.99, {{"Sugar Level", "Less"}}},
        {"Tumpeng Nasi Kuning Lengkap untuk Tiga Puluh Orang", 2, 125000, modifiers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const TCartEntryView view = View(c.Name, c.Quantity, c.UnitPrice, c.Rows);
        TCartEntryTile* tile = Add(view);
        Settle();
        EXPECT_EQ(tile->lblTCPrice->text(), HelperFormat::Currency(view.Amount, true));
        ExpectNothingCut(tile);
    }
    SavePicture(&Screen, QStringLiteral("cart-entries.png"));
}

TEST_F(CartEntryTileTest, AnEntryWhoseAmountGrowsGetsTheHeightItNeeds)
{
    const QList<TCartEntryRow> modifiers{{"Spice Level", "Hot"},
                                         {"Toppings", "Fried Egg, Chicken Satay, Prawn Crackers"},
                                         {"Special Request", "Less oil"}};
    TCartEntryView view = View("Nasi Goreng Kampung Spesial", 1, 89991000, modifiers);
    TCartEntryTile* tile = Add(view);
    Add(View("Es Teh", 1, 8000, {}));
    Settle();
    ExpectNothingCut(tile);

    // "+" four times, as the order screen shows each step: 89,991,000 becomes 449,955,000.
    for (int quantity = 2; quantity <= 5; ++quantity) {
        view.Quantity = quantity;
        view.Amount = view.Price * quantity;
        tile->ShowEntry(view);
    }
    Settle();
    EXPECT_EQ(tile->lblTCPrice->text(), HelperFormat::Currency(449955000.0, true));
    ExpectNothingCut(tile);
    EXPECT_GE(tile->height(), tile->layout()->totalHeightForWidth(tile->width()));
    SavePicture(&Screen, QStringLiteral("cart-entry-grown.png"));
}

} // namespace
