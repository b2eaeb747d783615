#pragma once

// The order-taking screen: category tiles on the left, a page of product tiles per opened
// category in the middle, the order on the right. New orders begin in the customer dialog (name,
// dine in at a table or take away); products go to the cart through the product popup (quantity,
// modifiers, note); "Continue to Payment" sends the order as "Pending" and shows the hosted
// payment frame. The cart's rules live in the cart model the program hands in; this screen only
// shows its results.

#include "order/CartModel.h"
#include "sales/NewOrderDialog.h"
#include "shell/TFrame.h"

#include <QList>
#include <QPointer>
#include <QString>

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
class TDetailOrder;
class TFConfirmation;
class TFKeyboard;
class TFPayment;
class TOverlayCard;
class TPaymentOverlay;
class TProductPopup;
class TRecordSet;
class TSlidingStack;

class TFOrders : public TFrame
{
    Q_OBJECT
public:
    // `cart`: the program's cart model; without one the screen keeps a cart of its own.
    explicit TFOrders(QWidget* parent = nullptr, TCartModel* cart = nullptr);
    ~TFOrders() override;

    void Show() override;
    void Back() override;

    // Empties the order and shows the "New Order" cover again.
    void ClearOrder();
    // Begins the order of the customer dialog's choice (also from the dashboard's own dialog): the
    // header's customer, date, a new invoice number and the table; the cover goes. The cart and
    // transaction id stay as they are.
    void BeginOrder(const TNewOrderDialog::TChoice& choice);
    // A new order at a table chosen elsewhere (the table screen's "Place Order"): the customer
    // dialog opens with the table filled in.
    void OpenNewOrderAt(const QString& tableNumber, const QString& tableId);
    // An existing order (the dashboard's, for changes) replaces the cart and fills the header;
    // false with `error` when a line cannot be read (the cart is then as it was).
    bool ShowLoadedOrder(TRecordSet& header, TRecordSet& lines, QString& error);

    TCartModel& Cart() const { return *FCart; }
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
    TDetailOrder* DetailOrder() const { return FDetailOrder.get(); }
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
    QLabel* lblTable; // property "hint": the table id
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
    // Steps shared by "Continue to Payment" and "Cancel": the frame's amounts and the header.
    void HandOverOrder(const QString& orderProgress, const QString& status);
    bool CartIsEmpty() const;
    // The cart's totals on the three labels, plain numbers in their "hint".
    void CalculateTotal();
    void BuildProductPopup();
    // Loads the product's modifiers into the popup and shows it; for an edit, `editLineIds` marks
    // the entry's choice once the classes are there.
    void LoadModifier(const QString& itemId, const std::optional<QStringList>& editLineIds);
    void ShowModifiers(TRecordSet& rows, const std::optional<QStringList>& editLineIds);
    // Clears the order column and draws every entry again, in entry order.
    void RedrawCart();
    void ShowCartJSON();
    void FillCartJSON();
    void OnOrderSent(bool skipped);

    std::unique_ptr<TCartModel> FOwnCart;
    TCartModel* FCart;
    std::shared_ptr<TRecordSet> FCategory;
    std::unique_ptr<TDetailOrder> FDetailOrder;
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
