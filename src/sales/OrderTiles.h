#pragma once

// The tiles of the order screen and its product popup: a list item per tile whose widget never
// takes the finger (the list sees the tap as an item click), product and modifier tiles made one
// way, and their pictures fitted from the local image folder.

#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include "server/PictureFetch.h"

class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QWidget;
class TBackgroundTask;

namespace OrderTiles
{

// Where a tile's list item keeps its record's row, the grid's name, its picture and its id.
constexpr int RowRole = Qt::UserRole;
constexpr int HintRole = Qt::UserRole + 1;   // the grid's "hint"
constexpr int ImageRole = Qt::UserRole + 2;  // image_name
constexpr int StatusRole = Qt::UserRole + 3; // a table's status
constexpr int ItemIdRole = Qt::UserRole + 4; // item_id
constexpr int ChosenRole = Qt::UserRole + 5; // a modifier tile: 1 chosen, 0 not
constexpr int TempItemWidth = 145;           // a product tile's clone
constexpr int TempItemHeight = 177;
constexpr int ItemPictureHeight = 104;
constexpr int CompactItemHeight = 88; // a modifier tile without picture

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold);
// A wrapping grid of tiles without selection or horizontal scroll bar.
QListWidget* MakeGrid(QWidget* parent, const QString& name);
// An empty tile clone of template `templateName`, with the "loTemp" style name.
QFrame* MakeTile(const QString& templateName);
// The item widget holding `clone` inside `margins`.
QWidget* TileHost(QListWidget* list, QWidget* clone, const QMargins& margins);
// The tile clone inside an item of `list`, or nullptr.
QFrame* FindTileLayout(QListWidget* list, QListWidgetItem* item);
// A local picture fitted into `box`, or the "not found" picture; null when neither loads (and
// `error` says why when loading failed).
QPixmap FittedPicture(const QString& imageName, QSize box, QString* error = nullptr);

// What a product or modifier tile shows, and the row of its record.
struct TItemTile {
    int Row = 0;
    QString ItemId;
    QString ImageName;
    QString Name;
    double Price = 0;
};
// Product or modifier tiles appended to `grid`: picture (unless `withPicture` is false), name and
// price with the currency symbol; an item's text is the name (the search matches it).
void AddItemTiles(QListWidget* grid, const QList<TItemTile>& tiles, QSize size, bool withPicture);
// The width a grid keeps free for its vertical scroll bar: a row that only fits without it would
// lose a column as soon as the tiles need scrolling.
int ScrollBarRoom(QListWidget* grid);
// The pictures a grid's tiles show, each name once, fitted to the tiles' picture box.
using TPictureJob = PictureFetch::TJob;
QList<TPictureJob> PictureJobs(QListWidget* grid);
// Reads and fits one picture (on any thread): the local file, or the "not found" picture; null
// when neither loads (`error` says why when reading failed).
QImage FitPicture(const TPictureJob& job, QString* error = nullptr);
// Puts fitted pictures (by image name) on the grid's tiles.
void ShowPictures(QListWidget* grid, const QHash<QString, QImage>& pictures);
// Fetches the grid's missing pictures, then reads and fits them all, in parallel on the thread
// pool, as quiet work of `task`; the UI thread only puts them on the tiles. Errors become
// Information toasts. False when the task was busy (nothing started).
bool FetchPictures(TBackgroundTask* task, QListWidget* grid);

} // namespace OrderTiles
