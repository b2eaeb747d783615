#pragma once

// The payment frame: the amounts of the open order, the payment method, Confirm ("Paid") or Skip
// ("Unpaid"), the send, then the receipt with "Print Receipt" and the printer settings. The order
// screen, the dashboard and the history each host one in their payment overlay, all on the one
// open order, and tell it what to do after a send through its hooks.

#include "order/PaymentRules.h"
#include "printing/SaleReceipt.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class TActivityIndicator;
class TBackgroundTask;
class TFSettingPrinter;
class TFSplitBill;
class TOpenOrder;
class TReceiptDocument;
class TOrderSender;
class TOrvBluetoothPrint;
class TSlidingStack;

class TFPayment : public QWidget
{
    Q_OBJECT
public:
    enum TPage {
        PageMethod = 0,
        PageWaiting = 1,
        PageReceipt = 2,
        PageSettingPrinter = 3,
        PageAmount = 4,
        PageSplit = 5
    };

    // `order`: the open order it takes payment for; `sender`: how its sends go (journal or
    // direct); `printer`: the receipt printer object the receipt is drawn for and printed on
    // (none: no receipt).
    TFPayment(QWidget* parent, TOpenOrder* order, const TOrderSender* sender,
              TOrvBluetoothPrint* printer = nullptr);

    bool IsWait = false;
    bool IsSkip = false;

    // Called after a send from the frame succeeded: `skipped` for "Skip". The order screen
    // clears its order (and closes the overlay after a skip).
    std::function<void(bool skipped)> OnOrderSent;
    // Called after "Print Receipt" started a print (the order screen closes its overlay).
    std::function<void()> OnPrinted;
    // Called after a split or merge opened another bill in place of `previousId`: a host that
    // opened a bill only to be paid forgets the new one as it would have the old.
    std::function<void(const QString& previousId)> OnBillReplaced;

    TOpenOrder& Order() const { return *FOrder; }
    QString GetValuePaymentMethod() const;
    void SetDefaultValuePaymentMethod();
    // Draws the open order's receipt.
    void GenerateInvoice();
    // Shows the open order: its amounts, no method chosen, its receipt drawn; the methods page
    // when `methodPage`, else the receipt page. `updateTable` goes with the frame's sends.
    void ShowOrder(bool methodPage, const QString& updateTable);
    // Shows `page` at once, without sliding (hosts opening the frame).
    void ShowPage(TPage page);
    int CurrentPage() const;

    TSlidingStack* tcMain;
    QWidget* tiChooseMethod;
    QWidget* tiWaitingPayment;
    QWidget* tiReceipt;
    QWidget* tiSettingPrinter;
    QLabel* lblSubTotal;
    QLabel* lblTax;
    QLabel* lblTotal;
    QLabel* lblPaid;      // paid so far, shown once the bill has a payment
    QLabel* lblRemaining; // what is still to pay
    QWidget* loPayments;  // one row per payment taken on the bill
    QListWidget* lbPaymentMethod;
    QPushButton* btnPay;
    QPushButton* CornerButton1;
    QPushButton* btnSplitBill; // to the split page, for a bill with dishes still to pay
    TActivityIndicator* aniLoad;
    QCheckBox* cbOnlyImage;
    QScrollArea* vsReceipt;
    QListWidget* lbReceipt;
    QPushButton* btnPrint;
    QPushButton* btnSave;
    QPushButton* btnNextPayment; // on a part's receipt: back to what remains
    QWidget* loSettingPrinter;
    // The amount page: what this payment pays, cash received, the change.
    QWidget* tiAmount;
    QLabel* lblAmountTitle;
    QLabel* lblAmountDue;
    QLineEdit* edAmount;
    QLineEdit* edTendered;
    QWidget* loQuickTenders;
    QLabel* lblChange;
    QLabel* lblAmountError;
    QPushButton* btnAmountBack;
    QPushButton* btnConfirmPayment;
    TFSettingPrinter* FSettingPrinter = nullptr;
    // The split page: the bill split by dishes or shared in payments.
    QWidget* tiSplit;
    TFSplitBill* FSplitBill;

    // How long the frame waits before it sends (the cashier sees the waiting page). Tests shorten it.
    static inline int SendPauseMs = 1000;

private:
    TOpenOrder* FOrder;
    const TOrderSender* FSender;
    TOrvBluetoothPrint* FPrinter;
    TBackgroundTask* FSendTask;
    QString FUpdateTable;
    // The sale of the receipt drawn last (the open order may be the next one since): its invoice
    // names a saved picture, its method may open the drawer, and it is printed again as a copy.
    TSaleReceipt FReceiptSale;
    bool FReceiptIsCopy = false;
    // A share is being paid: Confirm presets its amount; Back and a part paid return to the shares.
    std::optional<double> FSharePreset;
    TPage FNextPage = PageMethod; // where "Next Payment" goes

    TOrvBluetoothPrint* Printer() const;
    // The receipt shown on the receipt page, and printed from it.
    TReceiptDocument& ReceiptDocument() const;
    void BuildMethodPage();
    void BuildWaitingPage();
    void BuildReceiptPage();
    void BuildAmountPage();
    // Opens the amount page for the chosen method, the amount set to `preset` (a share of the bill)
    // or else to what remains.
    void ShowAmountPage(std::optional<double> preset = std::nullopt);
    void BuildSplitPage();
    // "Pay" on a share: its amount page, once a method is chosen.
    void PayShare(double amount);
    // The payment as typed, checked; refreshes the change, the quick buttons and the message.
    TTender CurrentTender();
    void RefreshTender();
    void RefreshQuickTenders();
    void btnConfirmPaymentClick();
    // Sends the order with `status` (Skip: "Unpaid"), or takes `tender` as a payment by the chosen
    // method; what follows shows the next step: the receipt, or what remains to pay.
    void Send(const QString& status, const std::optional<TTender>& tender);
    void Wait(bool waiting);
    void MarkPaymentMethod(int row);
    void ClearPaymentMethodMarks();
    void btnPayClick(QPushButton* sender);
    void lbPaymentMethodItemClick(int row);
    void btnPrintClick();
    void btnSaveClick();
    void cbOnlyImageChange();
    void btnBackSettingPrinter();
    void LoadOnlyImageSetting();
    void ShowAmounts();
    void ShowPayments();
};
