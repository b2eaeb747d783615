/*
 * Builds table tiles as list items with a widget on top, marks them and reads their values back. A
 * tile's facts are split: AddTableTile puts row and status into the item's data, the id into a
 * property of the tile and the number into a label. The readers look in the matching place, so a
 * change to one side has to be made on the other.
 */
#include "sales/TableTiles.h"

#include "foundation/OrvGlobalFunc.h"
#include "sales/OrderTiles.h"
#include "sales/OrdersFlow.h"
#include "shell/IconCache.h"
#include "shell/StyleBook.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace OrderTiles;

namespace TableTiles
{

namespace
{
constexpr int PictureSide = 72;

// A missing file gives a null pixmap, which MarkTable uses to pick its other way of showing a
// choice.
QPixmap TablePicture(const QString& name, qreal ratio)
{
    const QString file = GlobalFunction::LoadFile(name);
    return QFileInfo::exists(file) ? IconCache::Pixmap(file, PictureSide, ratio) : QPixmap();
}
} // namespace

QListWidgetItem* AddTableTile(QListWidget* list, int row, const QString& number, const QString& status,
                              const QString& tableId)
{
    QFrame* tile = MakeTile(QStringLiteral("loTemp"));
    tile->setFixedSize(TileWidth, TileHeight);
    tile->setProperty("hint", tableId);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    auto* picture = new QLabel(tile);
    picture->setObjectName(QStringLiteral("imgTemp"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedHeight(PictureSide);
    picture->setPixmap(TablePicture(QStringLiteral("table.png"), list->devicePixelRatioF()));
    column->addWidget(picture);
    QLabel* numberLabel = MakeLabel(tile, QStringLiteral("lblTempTableNumber"), number, 20, true);
    numberLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(numberLabel);
    auto* statusRow = new QHBoxLayout();
    statusRow->addStretch(1);
    auto* disc = new QFrame(tile);
    disc->setObjectName(QStringLiteral("ciTempStatus"));
    disc->setFixedSize(12, 12);
    StyleBook::SetStyleProperty(disc, "status", status);
    statusRow->addWidget(disc);
    statusRow->addWidget(MakeLabel(tile, QStringLiteral("lblTempStatus"), status, 13, false));
    statusRow->addStretch(1);
    column->addLayout(statusRow);

    auto* item = new QListWidgetItem(list);
    item->setData(RowRole, row);
    item->setData(StatusRole, status);
    item->setText(QStringLiteral(" ") + number + QStringLiteral(" ") + status);
    item->setForeground(Qt::transparent);
    // Before SetColumns has run the grid size is invalid and the tile gets 153 by 177. Tiles added
    // later take the current cell.
    item->setSizeHint(list->gridSize().isValid() ? list->gridSize() : QSize(TileWidth + 8, TileHeight + 8));
    auto* host = new QWidget(list);
    // The widgets lie over the item and would swallow taps; this lets them through to the list,
    // which then reports the item as clicked.
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* centre = new QHBoxLayout(host);
    centre->setContentsMargins(0, 4, 0, 4);
    centre->addWidget(tile, 0, Qt::AlignHCenter | Qt::AlignTop);
    list->setItemWidget(item, host);
    return item;
}

void MarkTable(QListWidget* list, QListWidgetItem* item, bool chosen)
{
    QFrame* tile = item ? FindTileLayout(list, item) : nullptr;
    if (!tile)
        return;
    const QPixmap picture = TablePicture(
        chosen ? QStringLiteral("table_orange.png") : QStringLiteral("table.png"), list->devicePixelRatioF());
    auto* image = tile->findChild<QLabel*>(QStringLiteral("imgTemp"));
    // The picture alone shows the state when it can be loaded, and the fill is cleared so that
    // both do not show at once. If it is missing, the label keeps its old picture and the fill
    // follows `chosen`.
    if (image && !picture.isNull()) {
        image->setPixmap(picture);
        StyleBook::SetStyleProperty(tile, "chosen", false);
    } else {
        StyleBook::SetStyleProperty(tile, "chosen", chosen);
    }
}

void SetColumns(QListWidget* list, int width)
{
    const int columns = TOrdersFlow::ColumnCount(width, TileWidth);
    // The spare width is spread over the columns. The division rounds down, so the cells fit in
    // one row unless the minimum of TileWidth applies.
    const QSize cell(std::max(TileWidth, (width - ScrollBarRoom(list) - 2) / columns), TileHeight + 8);
    list->setGridSize(cell);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(cell);
}

QString StatusOf(QListWidgetItem* item)
{
    return item ? item->data(StatusRole).toString() : QString();
}

int RowOf(QListWidgetItem* item)
{
    // -1 stands for no item, since 0 is a valid row.
    return item ? item->data(RowRole).toInt() : -1;
}

QString NumberOf(QListWidget* list, QListWidgetItem* item)
{
    QFrame* tile = item ? FindTileLayout(list, item) : nullptr;
    auto* number = tile ? tile->findChild<QLabel*>(QStringLiteral("lblTempTableNumber")) : nullptr;
    return number ? number->text() : QString();
}

QString IdOf(QListWidget* list, QListWidgetItem* item)
{
    QFrame* tile = item ? FindTileLayout(list, item) : nullptr;
    return tile ? tile->property("hint").toString() : QString();
}

} // namespace TableTiles
