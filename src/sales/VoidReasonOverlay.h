#pragma once

// Asks why a dish the kitchen was already sent is taken back, over the order screen: the common
// reasons as large buttons, a free text, and Cancel, which leaves the dish as it was. The reason
// goes to the kitchen on the CANCEL ticket.

#include "shell/OverlayCard.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TVoidReasonOverlay : public TOverlayCard
{
    Q_OBJECT
public:
    // Covers `host` from now on; hidden until asked.
    explicit TVoidReasonOverlay(QWidget* host);

    // Shows the question for `quantity` of `dishName` (the kitchen holds `sent`); `onReason` gets
    // the reason once one is chosen, and is forgotten on Cancel.
    void Ask(const QString& dishName, int quantity, int sent, std::function<void(const QString&)> onReason);
    // Cancel: closes without a reason; false when not shown.
    bool Back();

    QFrame* rePanelVoidReason;
    QLabel* lbVoidTitle;
    QLabel* lbVoidText;
    QPushButton* btnReasonChangedMind;
    QPushButton* btnReasonWrongDish;
    QPushButton* btnReasonOutOfStock;
    QPushButton* btnReasonGuestLeft;
    QLineEdit* edVoidReason;
    QPushButton* btnVoidOther;
    QPushButton* btnVoidCancel;

private:
    void Choose(const QString& reason);

    std::function<void(const QString&)> FOnReason;
};
