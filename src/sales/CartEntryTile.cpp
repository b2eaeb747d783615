#include "sales/CartEntryTile.h"

#include "foundation/HelperFormat.h"
#include "sales/OrderTiles.h"
#include "shell/IconCache.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace OrderTiles;

namespace
{
constexpr int ButtonSide = 44;
constexpr int HeadSpacing = 6;
constexpr int SideMargin = 8;
constexpr int ButtonGap = 2;
// Room for "9999" in the smaller of the two sizes the style book gives the quantity.
constexpr int QuantityWidth = 46;
// From here on the quantity is written smaller (the style book's "long" quantity).
constexpr int LongQuantity = 1000;

QPushButton* EntryButton(QWidget* parent, const QString& name, const QString& icon, const QString& text)
{
    return HelperWidget::MakeIconButton(parent, name, icon, text, ButtonSide);
}
} // namespace

TCartEntryTile::TCartEntryTile(const TCartEntryView& view, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("loTempCart"));
    setProperty(StyleBook::StyleProperty, QStringLiteral("loTemp"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(SideMargin, 8, SideMargin, 8);
    column->setSpacing(4);

    FHead = new QBoxLayout(QBoxLayout::LeftToRight);
    FHead->setSpacing(HeadSpacing);
    lblTCItemName = MakeLabel(this, QStringLiteral("lblTCItemName"), QString(), 15, true);
    lblTCItemName->setWordWrap(true);
    // The name gives way to the amount and wraps; its width is what the amount leaves.
    lblTCItemName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FHead->addWidget(lblTCItemName, 1);
    lblTCPrice = MakeLabel(this, QStringLiteral("lblTCPrice"), QString(), 14, true);
    lblTCPrice->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // An amount is never cut: the label keeps the width of its whole text.
    lblTCPrice->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    FHead->addWidget(lblTCPrice, 0, Qt::AlignTop);
    column->addLayout(FHead);

    FRows = new QVBoxLayout();
    FRows->setSpacing(2);
    column->addLayout(FRows);

    auto* buttons = new QHBoxLayout();
    // Four buttons of a finger's size and a four-digit quantity share the column's width.
    buttons->setSpacing(ButtonGap);
    btnTCMin =
        EntryButton(this, QStringLiteral("btnTCMin"), QStringLiteral(":/icons/typcn_minus.svg"), tr("Less"));
    btnTCMin->setProperty("tag", -1);
    edTCQty = MakeLabel(this, QStringLiteral("edTCQty"), QString(), 18, true);
    edTCQty->setAlignment(Qt::AlignCenter);
    edTCQty->setFixedSize(QuantityWidth, ButtonSide);
    btnTCAdd =
        EntryButton(this, QStringLiteral("btnTCAdd"), QStringLiteral(":/icons/typcn_plus.svg"), tr("More"));
    btnTCAdd->setProperty("tag", 1);
    btnTCEdit = EntryButton(this, QStringLiteral("btnTCEdit"),
                            QStringLiteral(":/icons/ant-design_edit-filled.svg"), tr("Change"));
    btnTCDelete =
        EntryButton(this, QStringLiteral("btnTCDelete"),
                    QStringLiteral(":/icons/material-symbols-light_delete-rounded.svg"), tr("Delete"));
    buttons->addWidget(btnTCMin);
    buttons->addWidget(edTCQty, 0, Qt::AlignVCenter);
    buttons->addWidget(btnTCAdd);
    buttons->addStretch(1);
    buttons->addWidget(btnTCEdit);
    buttons->addWidget(btnTCDelete);
    column->addLayout(buttons);

    connect(btnTCMin, &QPushButton::clicked, this, [this] { emit QuantityStep(FIndexOrder, -1); });
    connect(btnTCAdd, &QPushButton::clicked, this, [this] { emit QuantityStep(FIndexOrder, 1); });
    connect(btnTCEdit, &QPushButton::clicked, this, [this] { emit EditPressed(FIndexOrder); });
    connect(btnTCDelete, &QPushButton::clicked, this, [this] { emit DeletePressed(FIndexOrder); });
    ShowEntry(view);
}

bool TCartEntryTile::PriceBesideName(int width) const
{
    const QMargins margins = layout()->contentsMargins();
    const int inside = width - margins.left() - margins.right();
    const QSize price = lblTCPrice->sizeHint();
    const int beside = inside - price.width() - HeadSpacing;
    // A word is never broken: the name keeps the width of its longest one.
    const QFontMetrics metrics(lblTCItemName->font());
    for (const QString& word : lblTCItemName->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (metrics.horizontalAdvance(word) > beside)
            return false;
    // Nor is the name squeezed into more lines than it needs: the amount then takes a line of its own.
    return lblTCItemName->heightForWidth(beside) <= lblTCItemName->heightForWidth(inside);
}

void TCartEntryTile::ArrangeFor(int width)
{
    const bool beside = PriceBesideName(width);
    const QBoxLayout::Direction direction = beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (FHead->direction() == direction)
        return;
    FHead->setDirection(direction);
    FHead->setAlignment(lblTCPrice, beside ? Qt::AlignTop : Qt::AlignRight);
    FHead->setStretchFactor(lblTCItemName, beside ? 1 : 0);
}

int TCartEntryTile::HeightFor(int width)
{
    ArrangeFor(width);
    return layout()->totalHeightForWidth(width);
}

void TCartEntryTile::resizeEvent(QResizeEvent* event)
{
    ArrangeFor(width());
    QFrame::resizeEvent(event);
}

void TCartEntryTile::FitListItem()
{
    // The list sizes a row by its item, not by the widget in it: a change that needs another
    // height must reach the item, or the rows below the name are squeezed.
    QWidget* viewport = parentWidget();
    auto* list = viewport ? qobject_cast<QListWidget*>(viewport->parentWidget()) : nullptr;
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (list->itemWidget(item) != this)
            continue;
        const int width = item->sizeHint().width() > 0 ? item->sizeHint().width() : this->width();
        const QSize fitted(width, HeightFor(width));
        if (item->sizeHint() != fitted) {
            item->setSizeHint(fitted);
            list->doItemsLayout(); // a list in list mode does not lay out again for a new size
        }
        return;
    }
}

void TCartEntryTile::ShowEntry(const TCartEntryView& view)
{
    FIndexOrder = view.IndexOrder;
    setProperty("tag", view.IndexOrder);
    lblTCItemName->setText(view.ItemName);
    edTCQty->setText(QString::number(view.Quantity));
    StyleBook::SetStyleProperty(edTCQty, "long", view.Quantity >= LongQuantity);
    lblTCPrice->setText(HelperFormat::Currency(view.Amount, true));

    while (QLayoutItem* row = FRows->takeAt(0)) {
        delete row->widget();
        delete row;
    }
    for (const TCartEntryRow& entryRow : view.Rows) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("loTempModifier"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        // The class name stays on one line; the chosen names wrap beside it.
        QLabel* caption = MakeLabel(row, QStringLiteral("lblTMName"), entryRow.Caption, 12, true);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        caption->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        QLabel* value = MakeLabel(row, QStringLiteral("lblTMValue"), entryRow.Value, 12, false);
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->addWidget(caption, 0, Qt::AlignTop);
        line->addWidget(value, 1);
        FRows->addWidget(row);
        // Shown now, not when the event loop next runs: the height worked out below counts it.
        row->show();
    }
    FitListItem();
}
