#pragma once

// The tiles of the restaurant's tables, in the order screen's table picker and on the table
// screen alike: the table picture, the number, a status disc and the status; the chosen tile shows
// "table_orange.png" (or the warm fill when that picture is missing).

#include <QString>

class QListWidget;
class QListWidgetItem;

namespace TableTiles
{

constexpr int TileWidth = 145;
constexpr int TileHeight = 169;

// Appends the tile of one table; the item's text is " " + number + " " + status (what a search
// matches), its status and row are kept on the item, the table id on the tile ("hint").
QListWidgetItem* AddTableTile(QListWidget* list, int row, const QString& number, const QString& status,
                              const QString& tableId);
// Shows a tile as chosen or not.
void MarkTable(QListWidget* list, QListWidgetItem* item, bool chosen);
// As many columns as whole tiles fit in the list's width (at least one).
void SetColumns(QListWidget* list, int width);
QString StatusOf(QListWidgetItem* item);
int RowOf(QListWidgetItem* item);
// The table number and table id of a tile.
QString NumberOf(QListWidget* list, QListWidgetItem* item);
QString IdOf(QListWidget* list, QListWidgetItem* item);

} // namespace TableTiles
