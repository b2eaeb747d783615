#include "sales/DashboardModel.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "sales/OrdersFlow.h"

#include <QSet>

#include <algorithm>

namespace
{

QString Text(TRecordSet& rows, const char* field)
{
    return TOrdersFlow::FieldText(rows, field);
}

// A section of the reply read into `rows`; false when it is missing or not a list of rows.
bool Section(TRecordSet& reply, const char* name, TRecordSet& rows)
{
    const QString json = Text(reply, name);
    return !json.trimmed().isEmpty() && LoadFromJSON(rows, json, false);
}

// Sets `target` to `value`; true when that changed it.
template <class T> bool Assign(T& target, const T& value)
{
    if (target == value)
        return false;
    target = value;
    return true;
}

template <class T> int IndexOfKey(const QList<T>& tiles, const QString& key)
{
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i].Key == key)
            return i;
    return -1;
}

QDateTime CreatedAt(const QString& text, const QDateTime& now)
{
    const QDateTime at = ProcessFormat::TextToDateTime(text);
    return at.isValid() ? at : now;
}

// Newest first: a new tile goes to the top when it is not older than the tile there now (a date
// that cannot be read counts as now). A tile seen before moves only when it is newer than the top:
// tiles of one second would otherwise swap places at every reload.
template <class T> bool MoveToTopWhenNewest(QList<T>& tiles, int index, bool isNew)
{
    if (index <= 0)
        return false;
    const QDateTime& at = tiles[index].CreatedAt;
    const QDateTime& top = tiles.front().CreatedAt;
    if (isNew ? at < top : at <= top)
        return false;
    tiles.move(index, 0);
    return true;
}

template <class T> bool SetVisible(T& tile, bool visible)
{
    if (tile.Visible == visible)
        return false;
    tile.Visible = visible;
    ++tile.Revision;
    return true;
}

} // namespace

QString TDashboardModel::DisplayName(const QString& customerName)
{
    return customerName.trimmed().isEmpty() ? QStringLiteral("Unknown") : customerName;
}

quint32 TDashboardModel::TableColor(const QString& table)
{
    if (!FColors.isAvailable(table))
        FColors.Add(table);
    return FColors.GetColor(table);
}

TDashboardModel::TChanges TDashboardModel::Apply(TRecordSet& reply, const QDateTime& now)
{
    TChanges changes;
    if (!reply.Active() || reply.RecordCount() == 0)
        return changes;
    changes.Figures |= ApplyFigure(Text(reply, "total_new_order"), FNewOrders);
    changes.Figures |= ApplyFigure(Text(reply, "total_order"), FTotalOrders);
    changes.Figures |= ApplyFigure(Text(reply, "item_order"), FItemOrders);
    TRecordSet rows;
    if (Section(reply, "list_order", rows))
        ApplyOrders(rows, now, changes);
    if (Section(reply, "payment_order", rows))
        ApplyPayments(rows, now, changes);
    if (Section(reply, "popular_order", rows))
        ApplyDishes(rows, changes);
    if (Section(reply, "out_of_stock", rows))
        ApplyOutOfStock(rows, changes);
    return changes;
}

bool TDashboardModel::ApplyFigure(const QString& json, QString& figure)
{
    TRecordSet rows;
    if (json.trimmed().isEmpty() || !LoadFromJSON(rows, json, false) ||
        !rows.HasField(QStringLiteral("total_data")))
        return false;
    rows.First();
    return Assign(figure, Text(rows, "total_data"));
}

void TDashboardModel::ApplyOrders(TRecordSet& rows, const QDateTime& now, TChanges& changes)
{
    int count = 0;
    for (rows.First(); !rows.Eof() && count < MaxOrders; rows.Next(), ++count) {
        const QString id = Text(rows, "transaction_id");
        const QString name = DisplayName(Text(rows, "customer_name"));
        const QString key = QStringLiteral("orderlist") + id;
        int index = IndexOfKey(FOrders, key);
        const bool isNew = index < 0;
        if (isNew) {
            TOrderTileState tile;
            tile.Key = key;
            tile.TransactionID = id;
            tile.Created = Text(rows, "cdt");
            tile.CreatedAt = CreatedAt(tile.Created, now);
            tile.SearchText = Text(rows, "invoice") + QLatin1Char(' ') + name + Text(rows, "table_number") +
                              QLatin1Char(' ') + name + Text(rows, "customer_name") + QLatin1Char(' ') +
                              name + Text(rows, "order_progress") + QLatin1Char(' ') + name +
                              Text(rows, "order_type");
            FOrders.append(tile);
            index = FOrders.size() - 1;
            changes.Orders = changes.OrdersMoved = true;
        }
        if (MoveToTopWhenNewest(FOrders, index, isNew)) {
            index = 0;
            changes.OrdersMoved = true;
        }
        TOrderTileState& tile = FOrders[index];
        const QString type = Text(rows, "order_type");
        bool changed = Assign(tile.Status, Text(rows, "status"));
        changed |= Assign(tile.Table, Text(rows, "table_number"));
        changed |= Assign(tile.Customer, name);
        changed |= Assign(tile.TotalItems, Text(rows, "total_item") + QStringLiteral(" Items"));
        changed |= Assign(tile.Progress, Text(rows, "order_progress"));
        changed |= Assign(tile.Description, type.trimmed().isEmpty() ? QStringLiteral("Not define") : type);
        changed |= Assign(tile.Part, TPartPayment::OfRow(rows));
        const quint32 color = TableColor(tile.Table);
        if (tile.Color != color) {
            tile.Color = color;
            changed = true;
        }
        if (changed) {
            ++tile.Revision;
            changes.Orders = true;
        }
    }
    for (int i = 0; i < FOrders.size(); ++i)
        changes.Orders |= SetVisible(FOrders[i], i < MaxOrders);
}

void TDashboardModel::ApplyPayments(TRecordSet& rows, const QDateTime& now, TChanges& changes)
{
    // Every row is read: the orders still to be paid come first and may fill the first 75 rows,
    // and an order paid meanwhile is known paid only from its row further down.
    QSet<QString> listed;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString id = Text(rows, "transaction_id");
        const QString name = DisplayName(Text(rows, "customer_name"));
        const QString key = QStringLiteral("payment") + id;
        listed.insert(key);
        int index = IndexOfKey(FPayments, key);
        const bool isNew = index < 0;
        const QString status = Text(rows, "status");
        // A paid or cancelled order matters only to hide a tile shown before.
        if (isNew && (status == QLatin1String("Paid") || status == QLatin1String("Cancelled")))
            continue;
        if (isNew) {
            TPaymentTileState tile;
            tile.Key = key;
            tile.TransactionID = id;
            tile.Created = Text(rows, "cdt");
            tile.CreatedAt = CreatedAt(tile.Created, now);
            tile.SearchText = Text(rows, "invoice") + QLatin1Char(' ') + name + Text(rows, "table_number");
            FPayments.append(tile);
            index = FPayments.size() - 1;
            changes.Payments = changes.PaymentsMoved = true;
        }
        if (MoveToTopWhenNewest(FPayments, index, isNew)) {
            index = 0;
            changes.PaymentsMoved = true;
        }
        TPaymentTileState& tile = FPayments[index];
        bool changed = Assign(tile.Status, status);
        changed |= Assign(tile.Table, Text(rows, "table_number"));
        changed |= Assign(tile.Customer, name);
        changed |= Assign(tile.Invoice, Text(rows, "invoice"));
        changed |= Assign(tile.Description, tile.Status);
        changed |= Assign(tile.Part, TPartPayment::OfRow(rows));
        const quint32 color = TableColor(tile.Table);
        if (tile.Color != color) {
            tile.Color = color;
            changed = true;
        }
        if (changed) {
            ++tile.Revision;
            changes.Payments = true;
        }
    }
    // Shown: the first 75 tiles of orders the server still lists as open; a tile it no longer
    // lists at all is of an order it no longer offers for payment.
    int shown = 0;
    for (TPaymentTileState& tile : FPayments) {
        const bool open = listed.contains(tile.Key) && tile.Status != QLatin1String("Paid") &&
                          tile.Status != QLatin1String("Cancelled");
        const bool visible = open && shown < MaxOrders;
        shown += visible ? 1 : 0;
        changes.Payments |= SetVisible(tile, visible);
    }
}

void TDashboardModel::ApplyDishes(TRecordSet& rows, TChanges& changes)
{
    int count = 0;
    for (rows.First(); !rows.Eof() && count < MaxDishes; rows.Next(), ++count) {
        const QString id = Text(rows, "item_id");
        const QString key = QStringLiteral("popular") + id;
        int index = IndexOfKey(FDishes, key);
        if (index < 0) {
            TDishTileState tile;
            tile.Key = key;
            tile.ItemID = id;
            FDishes.append(tile);
            index = FDishes.size() - 1;
            changes.Dishes = changes.DishesMoved = true;
        }
        bool changed = false;
        const QString total = Text(rows, "total_order");
        bool number = false;
        const int orders = total.toInt(&number);
        if (FDishes[index].TotalOrder != (number ? orders : 0)) {
            FDishes[index].TotalOrder = number ? orders : 0;
            changed = true;
        }
        // Ranked by orders: the dish goes above the first dish that has no more orders than it.
        for (int place = 0; place < FDishes.size(); ++place)
            if (FDishes[place].TotalOrder <= FDishes[index].TotalOrder) {
                if (place < index) {
                    FDishes.move(index, place);
                    index = place;
                    changes.DishesMoved = true;
                }
                break;
            }
        TDishTileState& tile = FDishes[index];
        changed |= Assign(tile.ImageName, Text(rows, "image_name"));
        changed |= Assign(tile.ItemName, Text(rows, "item_name"));
        changed |= Assign(tile.TotalText, QStringLiteral("Orders: ") + total);
        changed |= SetVisible(tile, true);
        if (changed) {
            ++tile.Revision;
            changes.Dishes = true;
        }
    }
    // Ranks follow the places the dishes end up in: a dish moved down by another keeps no stale
    // rank, so no two dishes ever show the same one.
    for (int i = 0; i < FDishes.size(); ++i) {
        TDishTileState& tile = FDishes[i];
        if (Assign(tile.Rank, GlobalFunction::CreateNumber(QString::number(i + 1), 2))) {
            ++tile.Revision;
            changes.Dishes = true;
        }
    }
    for (int i = MaxDishes; i < FDishes.size(); ++i)
        changes.Dishes |= SetVisible(FDishes[i], false);
}

void TDashboardModel::ApplyOutOfStock(TRecordSet& rows, TChanges& changes)
{
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString name = Text(rows, "item_name");
        if (!FOutOfStock.contains(name)) {
            FOutOfStock.append(name);
            changes.OutOfStock = true;
        }
    }
}
