#pragma once

// The dashboard: the day's figures, the order list, the orders still to be paid, the popular
// dishes and the dishes out of stock, reloaded quietly every three seconds while it is shown. The
// lists follow a TDashboardModel: tiles are made once per order or dish and redrawn only when
// their state changed. From here the staff take payment for an order (the hosted payment frame),
// move an unpaid order back to the order screen, and begin a new order.

#include "sales/DashboardModel.h"
#include "sales/NewOrderDialog.h"
#include "shell/TFrame.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QRadioButton;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class TBackgroundTask;
class TOpenOrder;
class TOrderSender;
class TOrvBluetoothPrint;
class TFPayment;
class TOverlayCard;
class TPaymentOverlay;
class TRecordSet;
class TUnprintedBand;

class TFDashboard : public TFrame
{
    Q_OBJECT
public:
    // `order`: the program's open order, into which an order is loaded for payment or moved back
    // to the order screen; `sender`: how its sends go (and the journal of kept orders). Without
    // them the screen keeps an order of its own that sends straight to the server.
    explicit TFDashboard(QWidget* parent = nullptr, TOpenOrder* order = nullptr,
                         const TOrderSender* sender = nullptr, TOrvBluetoothPrint* printer = nullptr);
    ~TFDashboard() override;

    void Show() override;
    void Back() override;

    const TDashboardModel& Model() const { return FModel; }
    TFPayment* PaymentForm() const { return FPayment; }
    const TOrderSender& Sender() const { return *FSender; }
    TBackgroundTask* Task() const { return FTask; }
    // How often the shown dashboard reloads; tests shorten it.
    static inline int ReloadMs = 3000;

    QLabel* lblTitle;
    QLabel* lblDate;
    QPushButton* btnAddOrder;
    QLabel* lblNewOrder;
    QLabel* lblTotalOrder;
    QLabel* lblItemOrder;
    QListWidget* lbOrderList;
    QLineEdit* edOLSearch;
    QListWidget* lbPayment;
    QLineEdit* edPSearch;
    QListWidget* lbPopularDishes;
    QListWidget* lbOutOfStock;
    // Kitchen tickets not printed yet, every station's: shown only while there are some.
    TUnprintedBand* loUnprinted;
    // Orders this till kept while the server was away: shown only while there are some.
    QFrame* loWaiting;
    QListWidget* lbWaiting;
    QPushButton* btnSendWaiting;
    // The status panel of an opened order tile.
    TOverlayCard* loButtonOrderListChangeStatus;
    QFrame* Rectangle9;
    QList<QRadioButton*> rbStatus; // Queue, In Progress, Cancelled, Ready, Complete
    QRadioButton* rbComplete;
    QCheckBox* cbAvailable;
    QPushButton* btnUpdateOrderProgress; // property "hint": the order's transaction id
    TNewOrderDialog* loViewNewOrder;
    TPaymentOverlay* loPayment;
    QTimer* tiLoad;

public slots:
    void btnAddOrderClick();
    void tiLoadTimer();
    void edOLSearchTyping();
    void edPSearchTyping();
    void rePaymentClick();
    // The "Payment" button of a payment tile: the order in the payment overlay.
    void btnTPPaymentClick(const QString& transactionId);
    // A payment tile itself: the order back on the order screen for changes.
    void lbPaymentItemClick(QListWidgetItem* item);
    // An order tile: opens its action bar ("Change Status", and "Print Receipt" once the order is
    // ready or complete), or closes it.
    void lbOrderListItemClick(QListWidgetItem* item);
    void btnChangeStatusClick();
    void btnPrintReceiptClick();
    void btnUpdateOrderProgressClick();
    void rbCompleteChange();
    void Rectangle9Click();
    // Sends the waiting orders now and reloads.
    void btnSendWaitingClick();
    // A refused order: asks, then removes it from the till.
    void lbWaitingItemClick(QListWidgetItem* item);

public:
    // The opened order tile, or nullptr.
    QListWidgetItem* OpenTile() const { return FOpenTile; }
    // The action bar under the opened tile, or nullptr.
    QWidget* ActionBar() const { return FActionBar; }

private:
    void BuildPaymentOverlay();
    void BuildStatusPanel();
    void CloseOpenTile();
    QString GetCheckedProgress() const;
    void CheckProgress(const QString& progress);
    void ShowPrintReceipt(const QString& progress);
    void RunProgressUpdate(const QString& transactionId, const QString& progress, bool freeTable);
    void LoadData(bool showLoading);
    void ShowModel(const TDashboardModel::TChanges& changes);
    void FillOrderList();
    void FillPaymentList();
    void FillPopularDishes();
    void FillOutOfStock();
    void ShowWaitingOrders();
    void ApplySearch(QListWidget* list, const QString& text);
    void LoadDetail(const QString& transactionId, bool moveOrder);
    void ShowOrderForPayment();
    void MoveOrderToOrderScreen();
    void ForgetLoadedOrder();
    void BeginOrder(const TNewOrderDialog::TChoice& choice);

    TDashboardModel FModel;
    std::unique_ptr<TOpenOrder> FOwnOrder;
    std::unique_ptr<TOrderSender> FOwnSender;
    TOpenOrder* FOrder;
    const TOrderSender* FSender;
    TOrvBluetoothPrint* FPrinter; // the receipt printer the payment prints on
    // The stored order this screen put into the open order (cleared again when left unchanged).
    QString FLoadedID;
    qsizetype FLoadedPayments = 0; // how many payments it had then
    TBackgroundTask* FTask;        // reloads
    TBackgroundTask* FOrderTask;   // an order's detail
    TBackgroundTask* FPictureTask;
    QListWidgetItem* FOpenTile = nullptr;
    // An "Update" pressed while a reload ran: it goes when the reload is over.
    std::function<void()> FPendingUpdate;
    QWidget* FActionBar = nullptr;
    TFPayment* FPayment;
    QString FUpdateTable = QStringLiteral("1");
    bool FIsFirstLoad = true;
    bool FLoadFailed = false; // said once per outage
    bool FDishPicturesStale = false;
    class TFConfirmation* FConfirmation = nullptr;
    // The revision each tile was last drawn at, by key.
    QHash<QString, int> FDrawn;
};
