#pragma once

// The payment frame: the amounts of one order, the payment method, Confirm ("Paid") or Skip
// ("Unpaid"), the send, then the receipt with "Print Receipt" and the printer settings. The order
// screen, the dashboard and the history each host one in their payment overlay and tell it what
// to do after a send through its hooks.

#include "foundation/OrvHelperMemoryTable.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class ServerApi;
class TActivityIndicator;
class TBackgroundTask;
class TDetailOrder;
class TFSettingPrinter;
class TOrvBluetoothPrint;
class TRecordSet;
class TSlidingStack;

class TFPayment : public QWidget
{
    Q_OBJECT
public:
    enum TPage { PageMethod = 0, PageWaiting = 1, PageReceipt = 2, PageSettingPrinter = 3 };

    // `printer`: the receipt printer object (the global one when none is given).
    explicit TFPayment(QWidget* parent = nullptr, TOrvBluetoothPrint* printer = nullptr);

    // What the host hands over before showing the frame.
    TRecordSet* LDataset = nullptr;
    TDetailOrder* DetailOrder = nullptr;
    QString TransInvoice;
    QString TransactionID;
    // The version of the stored order the next send is built on (empty: not stored yet).
    QString Version;
    QString OrderType;
    QString OrderProgress;
    QString UpdateTable;
    bool IsWait = false;
    bool IsSkip = false;

    // Called after a send from the frame succeeded: `skipped` for "Skip". The order screen
    // clears its order (and closes the overlay after a skip).
    std::function<void(bool skipped)> OnOrderSent;
    // Called after "Print Receipt" started a print (the order screen closes its overlay).
    std::function<void()> OnPrinted;

    QString GetValuePaymentMethod() const;
    void SetDefaultValuePaymentMethod();
    void GenerateInvoice();
    // The header completed with the frame's fields and `status`, and the body of its send, made on
    // the UI thread (the lines belong to it). Then PostOrder sends it from a worker.
    TNameValueList PrepareOrder(const QString& status);
    // Posts a prepared body; on failure `message` says why (never empty).
    // On success `version` (when given) receives the version the order now has. With the till's
    // order journal, an order the server does not answer for is kept there and sent later: that
    // is a success too, with `kept` set (and `version` the one the body was built on).
    static bool PostOrder(const ServerApi& api, const TNameValueList& body, QString& message,
                          QString* version = nullptr, bool* kept = nullptr);
    // A stored order opened for payment or for its receipt (dashboard, history): amounts, header,
    // id, type and progress from `header` (the order's header row), `lines` as the order's lines,
    // the receipt built; the methods page when `methodPage`, else the receipt page.
    void OpenStoredOrder(TRecordSet& header, TRecordSet& lines, const QString& updateTable, bool methodPage);
    // Shows `page` at once, without sliding (hosts opening the frame).
    void ShowPage(TPage page);
    int CurrentPage() const;

    // Sets the amounts shown: texts, and the plain numbers in their "hint" property.
    void SetAmounts(const QString& subTotal, const QString& subTotalHint, const QString& tax,
                    const QString& taxHint, const QString& total, const QString& totalHint);

    TSlidingStack* tcMain;
    QWidget* tiChooseMethod;
    QWidget* tiWaitingPayment;
    QWidget* tiReceipt;
    QWidget* tiSettingPrinter;
    QLabel* lblSubTotal;
    QLabel* lblTax;
    QLabel* lblTotal;
    QListWidget* lbPaymentMethod;
    QPushButton* btnPay;
    QPushButton* CornerButton1;
    TActivityIndicator* aniLoad;
    QCheckBox* cbOnlyImage;
    QScrollArea* vsReceipt;
    QListWidget* lbReceipt;
    QPushButton* btnPrint;
    QPushButton* btnSave;
    QWidget* loSettingPrinter;
    TFSettingPrinter* FSettingPrinter = nullptr;

    // How long the frame waits before it sends (the cashier sees the waiting page). Tests shorten it.
    static inline int SendPauseMs = 1000;

private:
    TOrvBluetoothPrint* FPrinter;
    TBackgroundTask* FSendTask;

    TOrvBluetoothPrint* Printer() const;
    void BuildMethodPage();
    void BuildWaitingPage();
    void BuildReceiptPage();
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
};
