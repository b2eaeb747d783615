#pragma once

// The view of one cart entry in the order column: the product's name, the quantity between minus
// and plus, the entry's amount, a row per modifier class and the note, edit and delete. It shows a
// TCartEntryView and reports taps with the entry number; the order screen runs the cart's rules.

#include "order/CartModel.h"

#include <QFrame>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TCartEntryTile : public QFrame
{
    Q_OBJECT
public:
    explicit TCartEntryTile(const TCartEntryView& view, QWidget* parent = nullptr);

    // Shows `view` (the same entry, after a change); the list item holding the tile, if any,
    // takes the height the entry now needs.
    void ShowEntry(const TCartEntryView& view);
    int IndexOrder() const { return FIndexOrder; }
    // The height the entry needs at `width` (the amount goes under the name when the two do not
    // fit side by side).
    int HeightFor(int width);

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool PriceBesideName(int width) const;
    void ArrangeFor(int width);
    void FitListItem();

    int FIndexOrder = 0;
    QBoxLayout* FHead;
    QVBoxLayout* FRows;
};
