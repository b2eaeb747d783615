#pragma once

// The transaction history: the restaurant's transactions between two dates, newest first, narrowed
// by a keyword; rows arrive in batches as the list is scrolled. Tapping a row opens the payment
// frame over the list: on the methods for an unpaid transaction, on the receipt for any other
// (a receipt can always be printed again).

#include "shell/TFrame.h"

#include <QDate>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TBackgroundTask;
class TOpenOrder;
class TOrderSender;
class TOrvBluetoothPrint;
class TFPayment;
class TOverlayCard;
class TPaymentOverlay;
class TRecordSet;

class TFTransactionHistory : public TFrame
{
    Q_OBJECT
public:
    // `order`, `sender`: the program's open order, into which an order is loaded for payment or
    // for its receipt, and its sends; without them the screen keeps its own.
    explicit TFTransactionHistory(QWidget* parent = nullptr, TOpenOrder* order = nullptr,
                                  const TOrderSender* sender = nullptr,
                                  TOrvBluetoothPrint* printer = nullptr);
    ~TFTransactionHistory() override;

    void Show() override;
    void Back() override;

    TRecordSet& QTransaction() const { return *FTransactions; }
    TFPayment* PaymentForm() const { return FPayment; }
    TBackgroundTask* Task() const { return FTask; }
    QDate StartDate() const { return FStart; }
    QDate EndDate() const { return FEnd; }
    void SetDates(const QDate& start, const QDate& end);

    QLabel* lblTitle;
    QLabel* lblDate;
    QLineEdit* edSearch;
    QPushButton* dtStart;
    QPushButton* dtEnd;
    QPushButton* btnReloadData;
    QListWidget* lbData;
    TPaymentOverlay* loPayment;

public slots:
    void btnReloadDataClick();
    void lbDataItemClick(QListWidgetItem* item);
    void lbDataViewportPositionChange();
    void rePaymentClick();

private:
    void BuildPaymentOverlay();
    void LoadData(bool showLoading = true);
    void FillData(int total);
    void AddTransactionRow();
    void LoadDetail(int row);
    void ForgetLoadedOrder();
    void PickDate(QPushButton* button);

    std::shared_ptr<TRecordSet> FTransactions;
    std::unique_ptr<TOpenOrder> FOwnOrder;
    std::unique_ptr<TOrderSender> FOwnSender;
    TOpenOrder* FOrder;
    const TOrderSender* FSender;
    TOrvBluetoothPrint* FPrinter;  // the receipt printer the payment prints on
    QString FLoadedID;             // the stored order this screen put into the open order
    qsizetype FLoadedPayments = 0; // how many payments it had then
    TFPayment* FPayment;
    TBackgroundTask* FTask;
    QDate FStart = QDate::currentDate();
    QDate FEnd = QDate::currentDate();
};
