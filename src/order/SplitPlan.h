#pragma once

// Splitting a bill by its lines, without widgets: which dishes (or how many of a dish) go to a
// new bill of the same table. Nothing is sent while the cashier chooses; "Confirm split" sends
// the moves (Transaction/SplitOrder) in one request, on the order's version. An entry moves with
// its modifiers; one whose lines differ in quantity moves only whole, as the back-office says.

#include "order/CartModel.h"

#include <QList>
#include <QPair>
#include <QString>

struct TSplitEntry {
    int IndexOrder = 0;
    QString ItemName;
    int Quantity = 0;      // on the bill now
    int Moving = 0;        // chosen for the new bill
    bool Divisible = true; // some of it can move
    double UnitAmount = 0; // one of it, modifiers included
    double Amount() const { return UnitAmount * Quantity; }
};

class TSplitPlan
{
public:
    explicit TSplitPlan(const QList<TCartLine>& lines);

    const QList<TSplitEntry>& Entries() const { return FEntries; }
    // Moves `step` more of an entry to the new bill (a negative step brings some back), kept within
    // 0 and its quantity; an entry that cannot be divided moves whole or not at all. Gives how many
    // of it move now (0 for an entry not on the bill).
    int Move(int indexOrder, int step);
    int SetMoving(int indexOrder, int quantity);
    void Clear();

    // What "Confirm split" needs: something moves and something stays. Empty when it can be
    // pressed, else what the cashier is told.
    QString Check() const;
    double MovingSubTotal() const;
    double StayingSubTotal() const;
    // (index_order, quantity) of every entry that moves, in bill order.
    QList<QPair<int, int>> Moves() const;
    // The moves as Transaction/SplitOrder takes them: [{"index_order":"2","quantity":"1"}, ...].
    QString MovesJSON() const;

private:
    TSplitEntry* Find(int indexOrder);
    QList<TSplitEntry> FEntries;
};
