#include "sales/CartEntryTile.h"

#include "foundation/HelperFormat.h"
#include "sales/OrderTiles.h"
#include "shell/IconCache.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace OrderTiles;

namespace
{
constexpr int ButtonSide = 44;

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
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);

    auto* head = new QHBoxLayout();
    lblTCItemName = MakeLabel(this, QStringLiteral("lblTCItemName"), QString(), 15, true);
    lblTCItemName->setWordWrap(true);
    head->addWidget(lblTCItemName, 1);
    lblTCPrice = MakeLabel(this, QStringLiteral("lblTCPrice"), QString(), 14, true);
    lblTCPrice->setAlignment(Qt::AlignRight | Qt::AlignTop);
    head->addWidget(lblTCPrice, 0, Qt::AlignTop);
    column->addLayout(head);

    FRows = new QVBoxLayout();
    FRows->setSpacing(2);
    column->addLayout(FRows);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    btnTCMin =
        EntryButton(this, QStringLiteral("btnTCMin"), QStringLiteral(":/icons/typcn_minus.svg"), tr("Less"));
    btnTCMin->setProperty("tag", -1);
    edTCQty = MakeLabel(this, QStringLiteral("edTCQty"), QString(), 18, true);
    edTCQty->setAlignment(Qt::AlignCenter);
    edTCQty->setFixedSize(48, ButtonSide);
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

int TCartEntryTile::HeightFor(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void TCartEntryTile::ShowEntry(const TCartEntryView& view)
{
    FIndexOrder = view.IndexOrder;
    setProperty("tag", view.IndexOrder);
    lblTCItemName->setText(view.ItemName);
    edTCQty->setText(QString::number(view.Quantity));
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
    }
}
