/*
 * Builds tile grids on QListWidget and fills in their pictures later. Each list item carries the
 * data (row, id, image name) and an item widget does the drawing, so lookups go from the item to
 * its tile and from there to the picture label by object name. FetchPictures ties the picture part
 * together: PictureJobs reads the wanted names from the grid, a background task fetches and fits
 * them as QImage, and ShowPictures puts them on the tiles as QPixmap.
 */
#include "sales/OrderTiles.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/PictureFit.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace OrderTiles
{

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold)
{
    return HelperWidget::MakeLabel(parent, name, text, pixelSize, bold);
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
    // The list may measure one item and apply the result to the rest, so all items of a grid need
    // the same size hint.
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
    // FindTileLayout recognises a tile by this property value, not by its object name, which
    // differs with the template.
    tile->setProperty(StyleBook::StyleProperty, QStringLiteral("loTemp"));
    tile->setAttribute(Qt::WA_StyledBackground);
    return tile;
}

QWidget* TileHost(QListWidget* list, QWidget* clone, const QMargins& margins)
{
    auto* host = new QWidget(list);
    // Mouse events pass through the host and its children to the list, which is what makes
    // itemClicked fire for a tap on a tile.
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->addWidget(clone);
    return host;
}

QFrame* FindTileLayout(QListWidget* list, QListWidgetItem* item)
{
    QWidget* host = list->itemWidget(item);
    // An item has no widget until setItemWidget was called for it.
    if (!host)
        return nullptr;
    // The item's widget is the tile itself, or holds it.
    if (auto* tile = qobject_cast<QFrame*>(host);
        tile && tile->property(StyleBook::StyleProperty).toString() == QLatin1String("loTemp"))
        return tile;
    for (QFrame* frame : host->findChildren<QFrame*>())
        if (frame->property(StyleBook::StyleProperty).toString() == QLatin1String("loTemp"))
            return frame;
    return nullptr;
}

QImage FitPicture(const TPictureJob& job, QString* error)
{
    return FitLocalPicture(job.ImageName, job.Box, error);
}

// QPixmap belongs to the GUI thread, so this variant is for direct use there; background work uses
// FitPicture and its QImage.
QPixmap FittedPicture(const QString& imageName, QSize box, QString* error)
{
    return QPixmap::fromImage(FitPicture({imageName, box}, error));
}

namespace
{
QFrame* MakeItemTile(const TItemTile& tile, QSize size, bool withPicture)
{
    QFrame* frame = MakeTile(QStringLiteral("loTempItem"));
    // The 16 px are the bottom margin AddItemTiles gives the host: an item 177 high holds a tile
    // of 161, and one of 88 a tile of 72.
    frame->setFixedHeight(size.height() - 16);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    if (withPicture) {
        auto* picture = new QLabel(frame);
        // TilePicture finds the label by this name; a tile made without a picture has no such
        // label and is skipped by the picture functions.
        picture->setObjectName(QStringLiteral("reTIImage"));
        picture->setFixedHeight(ItemPictureHeight);
        picture->setAlignment(Qt::AlignCenter);
        picture->setProperty("hint", tile.ImageName);
        column->addWidget(picture);
    }
    QLabel* title = MakeLabel(frame, QStringLiteral("lblTIName"), tile.Name, 14, true);
    title->setWordWrap(true);
    column->addWidget(title, 1);
    column->addWidget(
        MakeLabel(frame, QStringLiteral("lblTIPrice"), HelperFormat::Currency(tile.Price, true), 13, false));
    return frame;
}
} // namespace

void AddItemTiles(QListWidget* grid, const QList<TItemTile>& tiles, QSize size, bool withPicture)
{
    // Every item first, then the widgets: a shown list places all the widgets it holds again on
    // each item inserted, which made filling a grid quadratic in its tiles.
    const int first = grid->count();
    // Read once from the grid, so its "hint" has to be set before the tiles are added.
    const QVariant hint = grid->property("hint");
    for (const TItemTile& tile : tiles) {
        auto* item = new QListWidgetItem();
        item->setData(RowRole, tile.Row);
        item->setText(tile.Name);
        // The text stays on the item for matching by name, but the tile already shows it;
        // transparent ink keeps the list from drawing it a second time.
        item->setForeground(Qt::transparent);
        item->setData(HintRole, hint);
        item->setData(ImageRole, tile.ImageName);
        item->setData(ItemIdRole, tile.ItemId);
        item->setSizeHint(size);
        grid->addItem(item);
    }
    for (qsizetype i = 0; i < tiles.size(); ++i)
        grid->setItemWidget(grid->item(first + int(i)),
                            TileHost(grid, MakeItemTile(tiles[i], size, withPicture), QMargins(4, 0, 4, 16)));
}

int ScrollBarRoom(QListWidget* grid)
{
    // The larger of the two widths is taken, so the reserved room is enough when the bar's own
    // hint and the style's metric differ: 10 and 14 give 14.
    return std::max(grid->verticalScrollBar()->sizeHint().width(),
                    grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid));
}

namespace
{
QLabel* TilePicture(QListWidget* grid, QListWidgetItem* item)
{
    QFrame* tile = FindTileLayout(grid, item);
    return tile ? tile->findChild<QLabel*>(QStringLiteral("reTIImage")) : nullptr;
}

QSize PictureBox(QLabel* picture, QListWidgetItem* item)
{
    // A picture of fixed size keeps it; otherwise the tile may not be laid out yet (a page not
    // shown) and the width follows from the item's.
    if (picture->minimumSize() == picture->maximumSize())
        return picture->minimumSize();
    // The 24 px are the side margins around the picture, 4 + 4 from the host and 8 + 8 from the
    // tile: an item 145 wide leaves 121.
    const int width = picture->width() > 0 ? picture->width() : item->sizeHint().width() - 24;
    const int height = picture->minimumHeight() > 0 ? picture->minimumHeight() : ItemPictureHeight;
    return {std::max(40, width), height};
}
} // namespace

QList<TPictureJob> PictureJobs(QListWidget* grid)
{
    QList<TPictureJob> jobs;
    QStringList names;
    for (int i = 0; i < grid->count(); ++i) {
        QListWidgetItem* item = grid->item(i);
        QLabel* picture = TilePicture(grid, item);
        const QString name = item->data(ImageRole).toString();
        // The box of the first tile with a name serves all later ones. Tiles without a picture
        // label are skipped before their name is noted, so they do not block a later tile that
        // does show it. An empty name counts like any other and yields one job.
        if (!picture || names.contains(name))
            continue;
        names << name;
        jobs.append({name, PictureBox(picture, item)});
    }
    return jobs;
}

// Names are read from the items as they are now, so if the grid was refilled while the pictures
// were loading, a picture still lands only on tiles that ask for it. Tiles whose image is missing
// or null keep what they show.
void ShowPictures(QListWidget* grid, const QHash<QString, QImage>& pictures)
{
    QHash<QString, QPixmap> pixmaps;
    for (int i = 0; i < grid->count(); ++i) {
        QListWidgetItem* item = grid->item(i);
        QLabel* picture = TilePicture(grid, item);
        const auto found = pictures.constFind(item->data(ImageRole).toString());
        if (!picture || found == pictures.cend() || found->isNull())
            continue;
        // Each image is converted to a pixmap once, however many tiles share its name.
        auto pixmap = pixmaps.find(found.key());
        if (pixmap == pixmaps.end())
            pixmap = pixmaps.insert(found.key(), QPixmap::fromImage(*found));
        picture->setPixmap(*pixmap);
    }
}

bool FetchPictures(TBackgroundTask* task, QListWidget* grid)
{
    // The jobs are gathered before the task starts because they read widgets, which only the GUI
    // thread may do.
    const QList<TPictureJob> jobs = PictureJobs(grid);
    const ServerApi api = ServerApi::Configured();
    // The grid can be destroyed while the task runs; the guarded pointer is tested in the UI step,
    // and the errors are reported either way.
    QPointer<QListWidget> target(grid);
    return task->Run(
        {QString(), false,
         [](const QString& error) { HelperFunction::ShowToastMessage(error, TTypeMessage::Information); }},
        [api, jobs, target](TTaskContext&) -> TBackgroundTask::TUiStep {
            auto fetched = std::make_shared<PictureFetch::TResult>(
                PictureFetch::FetchAndFit(api, jobs, TCancelToken::Current()));
            return [target, fetched] {
                if (target)
                    ShowPictures(target, fetched->Pictures);
                for (const QString& error : fetched->Errors)
                    HelperFunction::ShowToastMessage(error, TTypeMessage::Information);
            };
        });
}

} // namespace OrderTiles
