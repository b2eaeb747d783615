#pragma once

// The order-taking screen: category tiles on the left, a page of product tiles per opened
// category in the middle, the order on the right. New orders begin in the customer dialog (name,
// dine in at a table or take away); products go to the cart through the product popup (quantity,
// modifiers, note); "Continue to Payment" sends the order as "Pending" and shows the hosted
// payment frame. The cart's rules live in the cart model the program hands in; this screen only
// shows its results.

#include "order/CartModel.h"
#include "order/ModifierChoice.h"
#include "sales/NewOrderDialog.h"
#include "shell/TFrame.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;
class QStackedWidget;
class TBackgroundTask;
class TCartEntryTile;
class TFConfirmation;
class TFKeyboard;
class TFPayment;
class TOpenOrder;
class TOrderSender;
class TOrvBluetoothPrint;
class TOverlayCard;
class TPaymentOverlay;
class TProductPopup;
class TRecordSet;
class TSlidingStack;
class TVoidReasonOverlay;

class TFOrders : public TFrame
{
    Q_OBJECT
public:
    // `order`: the program's open order and `sender` its sends; without them the screen keeps an
    // order of its own that sends straight to the server.
    explicit TFOrders(QWidget* parent = nullptr, TOpenOrder* order = nullptr,
                      const TOrderSender* sender = nullptr, TOrvBluetoothPrint* printer = nullptr);
    ~TFOrders() override;

    void Show() override;
    void Back() override;

    // Empties the order and shows the "New Order" cover again.
    void ClearOrder();
    // A new order of the customer dialog's choice (also from the dashboard's own dialog): empty,
    // with a new transaction id, the customer, date, a new invoice number and the table.
    void BeginNewOrder(const TNewOrderDialog::TChoice& choice);
    // A new order at a table chosen elsewhere (the table screen's "Place Order"): after asking
    // about dishes not sent yet, the customer dialog opens with the table filled in.
    void OpenNewOrderAt(const QString& tableNumber, const QString& tableId);

    TOpenOrder& Order() const { return *FOrder; }
    TCartModel& Cart() const;
    // Appends the view of one cart entry to the order column.
    void AddItemCart(const TCartEntryView& view);
    // The view of entry `indexOrder` in the order column, or nullptr.
    TCartEntryTile* CartEntryTile(int indexOrder) const;
    const TModifierChoice& ModifierChoice() const { return FChoice; }

    // The page of one opened category: its grid, its own search text and its products.
    struct TCategoryPage {
        QString Name; // "tab_" + the category id without "-"
        QString CategoryName;
        QWidget* Tab = nullptr;
        QListWidget* Grid = nullptr;
        QString Filter;
        std::shared_ptr<TRecordSet> Data;
    };
    const QList<TCategoryPage>& CategoryPages() const { return FPages; }
    // -1 when the page is not open.
    int IndexOfCategoryPage(const QString& name) const;
    QListWidget* ActiveListBox() const { return FActiveListBox; }
    int ColumnListBox() const { return FColumnListBox; }
    TRecordSet& QCategory() const { return *FCategory; }
    TFPayment* PaymentForm() const { return FPayment; }
    TBackgroundTask* Task() const { return FTask; }
    // Pictures still being fetched for a grid.
    TBackgroundTask* PictureTask() const { return FPictureTask; }

    // Header
    QLabel* lblTitle;
    QPushButton* btnBack;
    QLineEdit* edSearch;
    // Columns
    QListWidget* lbCategory;
    QStackedWidget* tcItem;
    QWidget* loOrder;
    QFrame* loCustomer;
    QLabel* lblCustomer;
    QLabel* lblDate;
    QLabel* lblInvoice;
    QLabel* lblTable;
    QPushButton* btnCancelOrder;
    QFrame* loNewOrder;
    QPushButton* btnAddOrder;
    QListWidget* lbCart;
    QLabel* lblSubTotal;
    QLabel* lblTax;
    QLabel* lblTotal;
    QPushButton* btnPay;
    QPlainTextEdit* memJSON;

    // Customer dialog and table picker (its controls: loViewNewOrder->edName, ...)
    TNewOrderDialog* loViewNewOrder;

    // Product popup (its controls: loModifier->btnAddCart, ...)
    TProductPopup* loModifier;

    // Why a dish the kitchen was sent is taken back (its controls: loVoidReason->btnVoidCancel, ...)
    TVoidReasonOverlay* loVoidReason;

    // Payment overlay
    TPaymentOverlay* loPayment;
    QFrame* rePayment;
    QFrame* loPaymentCenter;

public slots:
    void btnBackClick();
    void edSearchTyping();
    void lbCategoryItemClick(QListWidgetItem* item);
    void btnAddOrderClick();
    void lblTableClick();
    void rePaymentClick();
    void btnPayClick();
    void btnCancelOrderClick();
    void lbItemClick(QListWidgetItem* item);
    void lbModifierItemClick(int classIndex);
    void lbModifierItemItemClick(int classIndex, int itemIndex);
    void btnPlusClick(int step);
    void btnAddNoteClick();
    void btnBackAddNoteClick();
    void btnAddCartClick();
    void reModifierClick();
    void btnTCAddClick(int indexOrder, int step);
    void btnTCEditClick(int indexOrder);
    void btnTCDeleteClick(int indexOrder);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildHeader(QWidget* host);
    void BuildOrderColumn();
    void BuildPaymentOverlay();
    void PrepareShow();
    void LoadCategory();
    void AddCategoryTile(int row, const QString& name, const QString& totalItem);
    TCategoryPage& CreateCategoryPage(const QString& name, const QString& categoryName);
    void LoadItem(int pageIndex, const QString& categoryId);
    void FillItemGrid(TCategoryPage& page);
    void DownloadImage(QListWidget* grid);
    void SetItemColumns();
    void ApplySearch(const TCategoryPage& page);
    int ActivePageIndex() const;
    // The customer dialog's "Process": a new order, or the open one's customer and table changed.
    void DialogProcessed(const TNewOrderDialog::TChoice& choice);
    bool CartIsEmpty() const;
    // The open order's totals on the three labels.
    void CalculateTotal();
    // The open order was replaced (begun, loaded, cleared): header, cart and cover follow it.
    void ShowOrder();
    // Sends the open order with `status` and `progress` from FTask; `done` runs on success.
    void SendOrder(const QString& status, const QString& progress, const QString& updateTable,
                   std::function<void()> done);
    void BuildProductPopup();
    // Puts the popup's choice into the cart (after any question about its quantity).
    void CommitChoice(const QString& voidReason = QString());
    // Loads the product's modifiers into the popup and shows it; for an edit, `editLineIds` marks
    // the entry's choice once the classes are there.
    void LoadModifier(const QString& itemId, const std::optional<QStringList>& editLineIds);
    void ShowModifiers(TRecordSet& rows, const std::optional<QStringList>& editLineIds);
    // Clears the order column and draws every entry again, in entry order.
    void RedrawCart();
    // A change of the entry to `quantity` that takes back what the kitchen was sent asks why
    // first; `apply` gets the reason (empty when none is needed) and Cancel leaves the entry.
    void AskVoidReason(int indexOrder, int quantity, bool needed, std::function<void(const QString&)> apply);
    void ApplyQuantityStep(int indexOrder, int step, const QString& voidReason);
    void RemoveCartEntry(int indexOrder, const QString& voidReason);
    void ShowCartJSON();
    void FillCartJSON();
    void OnOrderSent(bool skipped);

    std::unique_ptr<TOpenOrder> FOwnOrder;
    std::unique_ptr<TOrderSender> FOwnSender;
    TOpenOrder* FOrder;
    const TOrderSender* FSender;
    TOrvBluetoothPrint* FPrinter; // the receipt printer the payment prints on
    TCartModel* FCart;
    // The customer dialog was opened for a new order (else for the open order's customer/table).
    bool FDialogStartsNew = true;
    // This screen is changing the cart itself and draws the change.
    bool FChangingCart = false;
    std::shared_ptr<TRecordSet> FCategory;
    QList<TCategoryPage> FPages;
    QListWidget* FActiveListBox = nullptr;
    int FColumnListBox = 1;
    TFPayment* FPayment;
    TModifierChoice FChoice;
    // The product tile whose popup was opened last, and the product it stands for.
    QPointer<QListWidget> FLastSelectedGrid;
    int FLastSelectedRow = -1;
    TCartProduct FPopupProduct;
    QPointer<TFConfirmation> FConfirmation;
    // Grids whose pictures wait until the picture helper is free.
    QList<QPointer<QListWidget>> FPicturesPending;
    bool FCartJSONStale = true;
    TBackgroundTask* FTask;
    TBackgroundTask* FPictureTask;
    QWidget* FBody;
};
