#pragma once

// The view of one cart entry in the order column: the product's name, the quantity between minus
// and plus, the entry's amount, a row per modifier class and the note, edit and delete. It shows a
// TCartEntryView and reports taps with the entry number; the order screen runs the cart's rules.

#include "order/CartModel.h"

#include <QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

class TCartEntryTile : public QFrame
{
    Q_OBJECT
public:
    explicit TCartEntryTile(const TCartEntryView& view, QWidget* parent = nullptr);

    // Shows `view` (the same entry, after a change).
    void ShowEntry(const TCartEntryView& view);
    int IndexOrder() const { return FIndexOrder; }
    // The height the entry needs at `width`.
    int HeightFor(int width) const;

    QLabel* lblTCItemName;
    QLabel* edTCQty; // read-only: the quantity changes by the buttons
    QLabel* lblTCPrice;
    QPushButton* btnTCMin;
    QPushButton* btnTCAdd;
    QPushButton* btnTCEdit;
    QPushButton* btnTCDelete;

signals:
    void QuantityStep(int indexOrder, int step);
    void EditPressed(int indexOrder);
    void DeletePressed(int indexOrder);

private:
    int FIndexOrder = 0;
    QVBoxLayout* FRows;
};
