/*
 * Folds a bill's cart lines into one entry per order index and tracks how many of each go to a new
 * bill. The constructor builds the entries once; after that only the moving counts change, through
 * SetMoving or Clear. The check, the subtotals and the move list are worked out afresh from those
 * counts on each call.
 */
#include "order/SplitPlan.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TSplitPlan", text);
}
} // namespace

TSplitPlan::TSplitPlan(const QList<TCartLine>& lines)
{
    for (const TCartLine& line : lines) {
        TSplitEntry* entry = Find(line.IndexOrder);
        if (!entry) {
            FEntries.append({line.IndexOrder, line.ItemName, line.Quantity});
            entry = &FEntries.last();
        }
        // The first line names the entry until a MAIN line turns up, so a modifier listed first
        // does not keep its name on the dish.
        if (line.ItemType == QLatin1String("MAIN") && entry->ItemName != line.ItemName)
            entry->ItemName = line.ItemName;
        entry->Divisible = entry->Divisible && line.Quantity == entry->Quantity;
        // Spreads the line's price over the entry's quantity: a modifier of 1 at 3.00 on a dish of
        // 2 adds 1.50, and moving both gives 3.00 again. A zero quantity adds nothing instead of
        // dividing by zero.
        entry->UnitAmount +=
            line.Price * (entry->Quantity > 0 ? double(line.Quantity) / entry->Quantity : 0.0);
    }
}

TSplitEntry* TSplitPlan::Find(int indexOrder)
{
    const auto it = std::find_if(FEntries.begin(), FEntries.end(),
                                 [indexOrder](const TSplitEntry& e) { return e.IndexOrder == indexOrder; });
    return it == FEntries.end() ? nullptr : &*it;
}

int TSplitPlan::Move(int indexOrder, int step)
{
    TSplitEntry* entry = Find(indexOrder);
    if (!entry)
        return 0;
    // SetMoving rounds any positive count up to the whole, so taking 1 back from 3 would ask for 2
    // and get 3 again; the step's sign decides instead.
    if (!entry->Divisible)
        return SetMoving(indexOrder, step > 0 ? entry->Quantity : 0);
    return SetMoving(indexOrder, entry->Moving + step);
}

int TSplitPlan::SetMoving(int indexOrder, int quantity)
{
    TSplitEntry* entry = Find(indexOrder);
    if (!entry)
        return 0;
    quantity = std::clamp(quantity, 0, entry->Quantity);
    if (!entry->Divisible && quantity > 0)
        quantity = entry->Quantity;
    entry->Moving = quantity;
    return quantity;
}

void TSplitPlan::Clear()
{
    for (TSplitEntry& entry : FEntries)
        entry.Moving = 0;
}

QString TSplitPlan::Check() const
{
    const bool moves =
        std::any_of(FEntries.cbegin(), FEntries.cend(), [](const TSplitEntry& e) { return e.Moving > 0; });
    const bool stays = std::any_of(FEntries.cbegin(), FEntries.cend(),
                                   [](const TSplitEntry& e) { return e.Moving < e.Quantity; });
    // Tested first, so a bill without entries gets this message.
    if (!moves)
        return Tr("Choose the dishes that go to the new bill.");
    if (!stays)
        return Tr("Leave at least one dish on this bill.");
    return QString();
}

double TSplitPlan::MovingSubTotal() const
{
    double sum = 0;
    for (const TSplitEntry& e : FEntries)
        sum += e.UnitAmount * e.Moving;
    return sum;
}

double TSplitPlan::StayingSubTotal() const
{
    double sum = 0;
    for (const TSplitEntry& e : FEntries)
        sum += e.UnitAmount * (e.Quantity - e.Moving);
    return sum;
}

QList<QPair<int, int>> TSplitPlan::Moves() const
{
    QList<QPair<int, int>> moves;
    for (const TSplitEntry& e : FEntries)
        if (e.Moving > 0)
            moves.append({e.IndexOrder, e.Moving});
    return moves;
}

QString TSplitPlan::MovesJSON() const
{
    QJsonArray moves;
    for (const auto& [indexOrder, quantity] : Moves())
        moves.append(QJsonObject{{QStringLiteral("index_order"), QString::number(indexOrder)},
                                 {QStringLiteral("quantity"), QString::number(quantity)}});
    return QString::fromUtf8(QJsonDocument(moves).toJson(QJsonDocument::Compact));
}
