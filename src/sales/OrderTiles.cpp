#include "sales/OrderTiles.h"

#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/PictureFit.h"
#include "shell/StyleBook.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace OrderTiles
{

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QListWidget* MakeGrid(QWidget* parent, const QString& name)
{
    auto* grid = new QListWidget(parent);
    grid->setObjectName(name);
    grid->setViewMode(QListView::IconMode);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setSpacing(0);
    grid->setUniformItemSizes(true);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setFrameShape(QFrame::NoFrame);
    StyleBook::SetStyleLookup(grid, QStringLiteral("transparentlistboxstyle"));
    return grid;
}

QFrame* MakeTile(const QString& templateName)
{
    auto* tile = new QFrame();
    tile->setObjectName(templateName);
    tile->setProperty(StyleBook::StyleProperty, QStringLiteral("loTemp"));
    tile->setAttribute(Qt::WA_StyledBackground);
    return tile;
}

QWidget* TileHost(QListWidget* list, QWidget* clone, const QMargins& margins)
{
    auto* host = new QWidget(list);
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->addWidget(clone);
    return host;
}

QFrame* FindTileLayout(QListWidget* list, QListWidgetItem* item)
{
    QWidget* host = list->itemWidget(item);
    if (!host)
        return nullptr;
    for (QFrame* frame : host->findChildren<QFrame*>())
        if (frame->property(StyleBook::StyleProperty).toString() == QLatin1String("loTemp"))
            return frame;
    return nullptr;
}

QPixmap FittedPicture(const QString& imageName, QSize box, QString* error)
{
    QString file = imageName.isEmpty() ? QString() : GlobalFunction::LoadFile(imageName);
    if (file.isEmpty() || !QFileInfo::exists(file))
        file = GlobalFunction::LoadFile(QStringLiteral("imgnotfound.jpg"));
    if (!QFileInfo::exists(file))
        return {};
    try {
        QImage bitmap;
        LoadPictureFit(bitmap, file, box.width(), box.height());
        return QPixmap::fromImage(bitmap);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return {};
    }
}

QListWidgetItem* AddItemTile(QListWidget* grid, int row, const QString& itemId, const QString& imageName,
                             const QString& name, double price, QSize size, bool withPicture)
{
    QFrame* tile = MakeTile(QStringLiteral("loTempItem"));
    tile->setFixedHeight(size.height() - 16);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    if (withPicture) {
        auto* picture = new QLabel(tile);
        picture->setObjectName(QStringLiteral("reTIImage"));
        picture->setFixedHeight(ItemPictureHeight);
        picture->setAlignment(Qt::AlignCenter);
        picture->setProperty("hint", imageName);
        column->addWidget(picture);
    }
    QLabel* title = MakeLabel(tile, QStringLiteral("lblTIName"), name, 14, true);
    title->setWordWrap(true);
    column->addWidget(title, 1);
    column->addWidget(
        MakeLabel(tile, QStringLiteral("lblTIPrice"), HelperFormat::Currency(price, true), 13, false));

    auto* item = new QListWidgetItem(grid);
    item->setData(RowRole, row);
    item->setText(name);
    item->setForeground(Qt::transparent);
    item->setData(HintRole, grid->property("hint"));
    item->setData(ImageRole, imageName);
    item->setData(ItemIdRole, itemId);
    item->setSizeHint(size);
    grid->setItemWidget(item, TileHost(grid, tile, QMargins(4, 0, 4, 16)));
    return item;
}

int ScrollBarRoom(QListWidget* grid)
{
    return std::max(grid->verticalScrollBar()->sizeHint().width(),
                    grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid));
}

QStringList PictureNames(QListWidget* grid)
{
    QStringList names;
    for (int i = 0; i < grid->count(); ++i) {
        const QString name = grid->item(i)->data(ImageRole).toString();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QStringList ShowPictures(QListWidget* grid)
{
    QStringList errors;
    for (int i = 0; i < grid->count(); ++i) {
        QListWidgetItem* item = grid->item(i);
        QFrame* tile = FindTileLayout(grid, item);
        auto* picture = tile ? tile->findChild<QLabel*>(QStringLiteral("reTIImage")) : nullptr;
        if (!picture)
            continue;
        QString error;
        // The tile may not be laid out yet (a page not shown): its width follows from the item's.
        const int width = picture->width() > 0 ? picture->width() : item->sizeHint().width() - 24;
        const QSize box(std::max(40, width), ItemPictureHeight);
        const QPixmap pixmap = FittedPicture(item->data(ImageRole).toString(), box, &error);
        if (!pixmap.isNull())
            picture->setPixmap(pixmap);
        else if (!error.isEmpty() && !errors.contains(error))
            errors << error;
    }
    return errors;
}

} // namespace OrderTiles
