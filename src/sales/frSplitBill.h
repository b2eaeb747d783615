#pragma once

// The split-bill page of the payment frame: the open bill's dishes, each with how many go to a new
// bill, the two bills' totals, "Confirm split" and "Merge back"; or the bill shared by its guests,
// each share with "Pay". It shows the split flow (TSplitFlow) and sends nothing until a button
// says so. The payment frame hosts it and is told through its hooks what to show next.

#include "order/SplitFlow.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TBackgroundTask;
class TOpenOrder;
class TOrderSender;

class TFSplitBill : public QWidget
{
    Q_OBJECT
public:
    TFSplitBill(QWidget* parent, TOpenOrder* order, const TOrderSender* sender);

    // "Back": nothing was sent, the plan is gone.
    std::function<void()> OnBack;
    // A split or merge opened the bill to pay now in place of `previousId`; `message` says what
    // became of the other bill.
    std::function<void(const QString& previousId, const QString& message)> OnBillOpened;
    // A split or merge was made but its bill could not be read back: the open order was cleared.
    std::function<void()> OnBillGone;
    // "Pay" on a share: the payment of `amount` is to be taken.
    std::function<void(double amount)> OnPayShare;
    // A split or merge is being sent (the host stays open meanwhile).
    std::function<void(bool busy)> OnBusy;

    // The bill opened anew: shares from what remains, nothing paid in shares yet.
    void Reset();
    // Shows the open bill's dishes, nothing moving yet (the shares stay as they are).
    void Open();
    void ShowShares(bool shares);
    bool IsBusy() const;
    TSplitFlow& Flow() { return FFlow; }

    QLabel* lblSplitTitle;
    QPushButton* btnByItems;
    QPushButton* btnByShares;
    QStackedWidget* tcSplit;
    QWidget* tiByItems;
    QScrollArea* vsSplitLines;
    QWidget* loSplitLines;
    QLabel* lblThisBill;
    QLabel* lblNewBill;
    QLabel* lblSplitHint;
    QPushButton* btnMergeBack;
    QWidget* tiByShares;
    QPushButton* btnShareLess;
    QLineEdit* edShareCount;
    QPushButton* btnShareMore;
    QScrollArea* vsShares;
    QWidget* loShares;
    QLabel* lblShareError;
    QPushButton* btnSplitBack;
    QPushButton* btnConfirmSplit;

private:
    // The widgets of one dish's row.
    struct TLineRow {
        int IndexOrder = 0;
        QLabel* Moving = nullptr;
        QPushButton* Less = nullptr;
        QPushButton* More = nullptr;
        QPushButton* Toggle = nullptr; // a dish that moves only whole
    };
    struct TShareRow {
        QLineEdit* Amount = nullptr;
        QPushButton* Pay = nullptr;
    };

    void BuildItemsPage();
    void BuildSharesPage();
    void BuildLineRows();
    void ShowPlan();
    void Step(int indexOrder, int step);
    void BuildShareRows();
    void ShowShareAmounts(int editing = -1);
    void ShareCountChanged(int count);
    void ShareTyped(int index, const QString& text);
    void PayShare(int index);
    void ConfirmSplit();
    void MergeBack();
    // Sends the split or merge made by `send` on a worker and shows what came of it.
    void Run(bool merge, std::function<TSplitOutcome()> send);
    void SetBusy(bool busy, const QString& text = QString());
    void OrderChanged();

    TOpenOrder* FOrder;
    const TOrderSender* FSender;
    TSplitFlow FFlow;
    TBackgroundTask* FTask;
    QList<TLineRow> FLineRows;
    QList<TShareRow> FShareRows;
    QString FShareTypingError;
    bool FBusy = false; // a split or merge is on its way; the bill it opens is shown after
};
