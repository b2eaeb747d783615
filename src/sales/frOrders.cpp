/*
 * Runs the order screen: categories, product grids and the open order side by side, with popups
 * above them. A tapped product goes from its page's records into FPopupProduct and its modifiers
 * into FChoice; CommitChoice puts both into the cart. Order and cart are shared with other
 * screens: changes made here run under FChangingCart and update single entries, while changes from
 * elsewhere arrive as signals and redraw the list. Server calls run in FTask, and their results
 * reach the widgets in the closure the task returns. Paying and cancelling first send the order
 * and go on only when that worked.
 */
#include "sales/frOrders.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "order/CartModel.h"
#include "order/OpenOrder.h"
#include "order/OrderSender.h"
#include "sales/CartEntryTile.h"
#include "sales/OpenOrderGuard.h"
#include "sales/OrderTiles.h"
#include "sales/OrdersFlow.h"
#include "sales/PaymentOverlay.h"
#include "sales/ProductPopup.h"
#include "sales/VoidReasonOverlay.h"
#include "sales/frPayment.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/HelperEditText.h"
#include "shell/IconCache.h"
#include "shell/OrvControlFrame.h"
#include "shell/OverlayCard.h"
#include "shell/ShellGlobals.h"
#include "shell/SlidingStack.h"
#include "shell/StyleBook.h"
#include "shell/TapFilter.h"
#include "shell/WidgetHelpers.h"
#include "shell/frConfirmation.h"
#include "shell/frListMenu.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace OrderTiles;

namespace
{
constexpr int CategoryColumnWidth = 185;
constexpr int OrderColumnWidth = 280;
constexpr int TempCategoryHeight = 81;

} // namespace

// Works on the order and sender passed in, or on its own when they are null. Passed objects are
// not owned and must outlive the screen. The initialisers build on each other, FCart on FOrder and
// FOrder on FOwnOrder, so the members must be declared in that order.
TFOrders::TFOrders(QWidget* parent, TOpenOrder* order, const TOrderSender* sender,
                   TOrvBluetoothPrint* printer)
    : TFrame(parent), FOwnOrder(TOrdersFlow::OwnOrder(order)),
      FOwnSender(sender ? nullptr : std::make_unique<TOrderSender>()),
      FOrder(order ? order : FOwnOrder.get()), FSender(sender ? sender : FOwnSender.get()), FPrinter(printer),
      FCart(&FOrder->Cart()), FCategory(std::make_shared<TRecordSet>()), FTask(new TBackgroundTask(this)),
      FPictureTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FOrders"));
    setAttribute(Qt::WA_StyledBackground, true);

    FBody = new QWidget(this);
    FBody->setObjectName(QStringLiteral("loMain"));
    auto* columns = new QHBoxLayout(FBody);
    columns->setContentsMargins(16, 12, 16, 16);
    columns->setSpacing(12);

    lbCategory = new QListWidget(FBody);
    lbCategory->setObjectName(QStringLiteral("lbCategory"));
    lbCategory->setFixedWidth(CategoryColumnWidth);
    lbCategory->setSelectionMode(QAbstractItemView::NoSelection);
    lbCategory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbCategory->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbCategory->setFrameShape(QFrame::NoFrame);
    StyleBook::SetStyleLookup(lbCategory, QStringLiteral("transparentlistboxstyle"));
    connect(lbCategory, &QListWidget::itemClicked, this, &TFOrders::lbCategoryItemClick);

    auto* centre = new QVBoxLayout();
    centre->setSpacing(10);
    // Creates the header's widgets without placing them, so it has to run before the layout below
    // takes them. The same holds for BuildOrderColumn and loOrder.
    BuildHeader(FBody);
    auto* header = new QHBoxLayout();
    header->addWidget(btnBack);
    header->addWidget(lblTitle, 1);
    header->addWidget(edSearch);
    centre->addLayout(header);
    tcItem = new QStackedWidget(FBody);
    tcItem->setObjectName(QStringLiteral("tcItem"));
    centre->addWidget(tcItem, 1);

    BuildOrderColumn();
    columns->addWidget(lbCategory);
    columns->addLayout(centre, 1);
    columns->addWidget(loOrder);

    // The overlays are created after FBody and, as later siblings, lie above it.
    loViewNewOrder = new TNewOrderDialog(this);
    connect(loViewNewOrder, &TNewOrderDialog::Processed, this, &TFOrders::DialogProcessed);
    BuildPaymentOverlay();

    BuildProductPopup();
    loVoidReason = new TVoidReasonOverlay(this);

    connect(FPictureTask, &TBackgroundTask::Finished, this, [this] {
        // Grids opened while the previous pictures were fetched get theirs now.
        while (!FPicturesPending.isEmpty()) {
            // The pointer is null when the grid was destroyed while it waited; such entries are
            // dropped until a living one turns up.
            const QPointer<QListWidget> next = FPicturesPending.takeFirst();
            if (next) {
                // One grid per run: the end of this fetch brings the handler back for the next one
                // in the queue.
                DownloadImage(next);
                break;
            }
        }
    });
    // The two callbacks share the closing of the overlay. OnOrderSent clears the order and hides
    // the overlay when skipped is true; otherwise it stays until OnPrinted.
    FPayment->OnOrderSent = [this](bool skipped) { OnOrderSent(skipped); };
    FPayment->OnPrinted = [this] { loPayment->hide(); };

    // Three signals, three depths of redraw: a changed order needs new totals, a changed cart new
    // entries, and a replaced order everything including the header.
    connect(FOrder, &TOpenOrder::Changed, this, &TFOrders::CalculateTotal);
    // Lines changed by anyone but this screen (which updates its entries one by one) are drawn anew.
    connect(FCart, &TCartModel::Changed, this, [this] {
        // Holds because the connection is direct: the slot runs while the call that changes the
        // cart is still inside its FChangingCart scope. A queued connection would arrive after the
        // flag was reset and redraw the list each time.
        if (!FChangingCart)
            RedrawCart();
    });
    connect(FOrder, &TOpenOrder::Replaced, this, &TFOrders::ShowOrder);
    // An order passed in may already be begun and hold dishes, and no signal announces that, so it
    // is drawn once here.
    ShowOrder();
    resize(1080, 720);
}

TFOrders::~TFOrders()
{
    // The work of both helpers uses this screen's record sets: it ends before they go.
    FTask->Wait();
    FPictureTask->Wait();
}

void TFOrders::BuildHeader(QWidget* host)
{
    btnBack = HelperWidget::MakeButton(host, QStringLiteral("btnBack"), QString(), QStringLiteral("btnImg"));
    btnBack->setFixedSize(48, 48);
    btnBack->setIcon(
        QIcon(IconCache::Pixmap(QStringLiteral(":/icons/arrow-left.svg"), 28, devicePixelRatioF())));
    btnBack->setIconSize(QSize(28, 28));
    btnBack->setToolTip(tr("Back"));
    // The button shows only an icon, so this is the name a screen reader has for it.
    btnBack->setAccessibleName(tr("Back"));
    connect(btnBack, &QPushButton::clicked, this, &TFOrders::btnBackClick);

    lblTitle = MakeLabel(host, QStringLiteral("lblTitle"), tr("Choose Menu"), 24, true);

    edSearch = new QLineEdit(host);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(tr("find item..."));
    edSearch->setFixedHeight(44);
    edSearch->setMinimumWidth(180);
    edSearch->setMaximumWidth(320);
    edSearch->setClearButtonEnabled(true);
    StyleBook::SetStyleLookup(edSearch, QStringLiteral("edSearchBar"));
    connect(edSearch, &QLineEdit::textChanged, this, &TFOrders::edSearchTyping);
}

// Builds the right column from top to bottom: order header, cart, totals and pay button. The
// widgets are kept in members because ShowOrder, CalculateTotal and the cart methods fill them
// later.
void TFOrders::BuildOrderColumn()
{
    loOrder = new QFrame(FBody);
    loOrder->setObjectName(QStringLiteral("loOrder"));
    loOrder->setFixedWidth(OrderColumnWidth);
    loOrder->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(loOrder);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // The order header, with the "New Order" cover laid over it while no order is begun.
    auto* headerHost = new QWidget(loOrder);
    headerHost->setObjectName(QStringLiteral("loCustomerHost"));
    auto* stack = new QGridLayout(headerHost);
    stack->setContentsMargins(0, 0, 0, 0);
    loCustomer = new QFrame(headerHost);
    loCustomer->setObjectName(QStringLiteral("loCustomer"));
    auto* details = new QGridLayout(loCustomer);
    details->setContentsMargins(10, 8, 10, 8);
    details->setVerticalSpacing(2);
    details->addWidget(
        MakeLabel(loCustomer, QStringLiteral("lblOrderDetails"), tr("Order Details"), 16, true), 0, 0);
    btnCancelOrder = HelperWidget::MakeButton(loCustomer, QStringLiteral("btnCancelOrder"), tr("Cancel"),
                                              QStringLiteral("btnRed"));
    details->addWidget(btnCancelOrder, 0, 1, Qt::AlignRight);
    lblCustomer = MakeLabel(loCustomer, QStringLiteral("lblCustomer"), QString(), 15, true);
    lblDate = MakeLabel(loCustomer, QStringLiteral("lblDate"), QString(), 13, false);
    lblInvoice = MakeLabel(loCustomer, QStringLiteral("lblInvoice"), QString(), 13, false);
    lblTable = MakeLabel(loCustomer, QStringLiteral("lblTable"), QString(), 15, true);
    lblTable->setMinimumHeight(44);
    lblTable->setCursor(Qt::PointingHandCursor);
    lblTable->setToolTip(tr("Change customer or table"));
    TapFilter::OnTap(lblTable, [this] { lblTableClick(); });
    // The table beside the customer; the invoice number has a line of its own to show whole.
    details->addWidget(lblCustomer, 1, 0);
    details->addWidget(lblTable, 1, 1, Qt::AlignRight);
    details->addWidget(lblDate, 2, 0, 1, 2);
    details->addWidget(lblInvoice, 3, 0, 1, 2);
    stack->addWidget(loCustomer, 0, 0);

    loNewOrder = new QFrame(headerHost);
    loNewOrder->setObjectName(QStringLiteral("loNewOrder"));
    loNewOrder->setAttribute(Qt::WA_StyledBackground);
    auto* cover = new QVBoxLayout(loNewOrder);
    btnAddOrder = HelperWidget::MakeButton(loNewOrder, QStringLiteral("btnAddOrder"), tr("New Order"),
                                           QStringLiteral("btnMain"));
    cover->addWidget(btnAddOrder, 0, Qt::AlignCenter);
    // The same grid cell as loCustomer, so the cover takes exactly the header's area. PrepareShow
    // and ShowOrder switch it with IsBegun.
    stack->addWidget(loNewOrder, 0, 0);
    connect(btnAddOrder, &QPushButton::clicked, this, &TFOrders::btnAddOrderClick);
    connect(btnCancelOrder, &QPushButton::clicked, this, [this] { btnCancelOrderClick(); });
    column->addWidget(headerHost);

    lbCart = new QListWidget(loOrder);
    lbCart->setObjectName(QStringLiteral("lbCart"));
    lbCart->setSelectionMode(QAbstractItemView::NoSelection);
    lbCart->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbCart->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbCart->setFrameShape(QFrame::NoFrame);
    lbCart->setSpacing(4);
    StyleBook::SetStyleLookup(lbCart, QStringLiteral("transparentlistboxstyle"));
    column->addWidget(lbCart, 1);

    auto* totals = new QGridLayout();
    totals->setVerticalSpacing(2);
    // Adds one caption and value row and returns the value label for CalculateTotal to fill. The
    // caption's object name is derived, so "lblTax" gets "lblTaxCaption"; row 2, the total, is the
    // only one with a bold caption.
    const auto addTotal = [&](int row, const QString& caption, const QString& name, int size) {
        totals->addWidget(MakeLabel(loOrder, name + QStringLiteral("Caption"), caption, size, row == 2), row,
                          0);
        QLabel* value = MakeLabel(loOrder, name, QString(), size, true);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(value, row, 1);
        return value;
    };
    lblSubTotal = addTotal(0, tr("Subtotal"), QStringLiteral("lblSubTotal"), 14);
    lblTax = addTotal(1, tr("Tax"), QStringLiteral("lblTax"), 14);
    lblTotal = addTotal(2, tr("Total"), QStringLiteral("lblTotal"), 17);
    column->addLayout(totals);

    btnPay = HelperWidget::MakeButton(loOrder, QStringLiteral("btnPay"), tr("Continue to Payment"),
                                      QStringLiteral("btnMain"));
    connect(btnPay, &QPushButton::clicked, this, [this] { btnPayClick(); });
    column->addWidget(btnPay);

    // In no layout and hidden. The event filter notices when it is shown, and only then is the
    // cart's JSON written into it.
    memJSON = new QPlainTextEdit(loOrder);
    memJSON->setObjectName(QStringLiteral("memJSON"));
    memJSON->setReadOnly(true);
    memJSON->hide();
    memJSON->installEventFilter(this);
}

void TFOrders::BuildPaymentOverlay()
{
    // Gets the same order and sender as this screen, so a payment works on exactly what SendOrder
    // has just stored. The three pointers below lead into the overlay and live as long as it does.
    loPayment = new TPaymentOverlay(this, FOrder, FSender, FPrinter);
    rePayment = loPayment->Veil();
    loPaymentCenter = loPayment->Centre();
    FPayment = loPayment->Payment();
}

bool TFOrders::eventFilter(QObject* watched, QEvent* event)
{
    // The memo is filled just before it appears. The event is passed on, so showing works as
    // usual.
    if (watched == memJSON && event->type() == QEvent::Show)
        FillCartJSON();
    return TFrame::eventFilter(watched, event);
}

void TFOrders::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    // FBody is placed by hand, and this comes first: SetItemColumns measures tcItem, whose width
    // follows from FBody.
    FBody->setGeometry(rect());
    SetItemColumns();
}

// --- showing and going back ---

void TFOrders::Show()
{
    PrepareShow();
    // An empty list means that no load has succeeded yet, so a failed one is tried again the next
    // time the screen is shown.
    if (lbCategory->count() == 0)
        LoadCategory();
}

// Brings the screen back to its plain state before it appears: sidebar, payment and new order
// dialog hidden, table picker included, and the cover laid over the header when no order is begun.
// The order itself is not touched.
void TFOrders::PrepareShow()
{
    if (Globals::Sidebar)
        Globals::Sidebar->SetVisibleSidebar(false);
    loPayment->hide();
    loViewNewOrder->reTable->hide();
    loViewNewOrder->hide();
    loNewOrder->setVisible(!FOrder->IsBegun());
    if (loNewOrder->isVisible())
        loNewOrder->raise();
}

// Closes one layer per call. The void question and the new order dialog answer true when they used
// the call themselves; then come the product popup, the payment overlay, and with nothing open the
// frame's own way back.
void TFOrders::Back()
{
    if (loVoidReason->Back())
        return;
    if (loViewNewOrder->Back())
        return;
    if (loModifier->isVisible()) {
        // On the notes page Back first returns to the modifiers, but only when the popup offers
        // its back button. For a product without modifiers the notes are the first page, and Back
        // closes the popup.
        if (loModifier->btnBackAddNote->isVisible() &&
            loModifier->tcMainModifier->currentIndex() == TProductPopup::PageNotes)
            btnBackAddNoteClick();
        else
            loModifier->hide();
        return;
    }
    if (!loPayment->isVisible()) {
        if (Globals::Frame)
            Globals::Frame->Back();
        return;
    }
    loPayment->Close();
}

void TFOrders::btnBackClick()
{
    Back();
}

void TFOrders::rePaymentClick()
{
    loPayment->Close();
}

// --- categories and products ---

void TFOrders::LoadCategory()
{
    // Made before the task starts and copied into it, so the work runs with the settings of this
    // moment. The other loads do the same.
    const ServerApi api = ServerApi::Configured();
    FTask->Run({tr("Load Category")}, [this, api](TTaskContext&) -> TBackgroundTask::TUiStep {
        // Shared so that the records can pass from the task body into the closure, and from there
        // to the screen, without being copied.
        auto rows = std::make_shared<TRecordSet>();
        // Throwing leaves no closure to run, so the list stays empty and the text of the reply
        // becomes the task's error.
        if (!api.CategoryGetDataForOrder(*rows))
            throw ETaskError(TOrdersFlow::ReplyMessage(*rows));
        return [this, rows] {
            // Categories are loaded once for the screen's life.
            if (lbCategory->count() > 0)
                return;
            FCategory = rows;
            int row = 0;
            for (FCategory->First(); !FCategory->Eof(); FCategory->Next())
                AddCategoryTile(row++, TOrdersFlow::FieldText(*FCategory, "category_name"),
                                TOrdersFlow::FieldText(*FCategory, "total_item"));
        };
    });
}

// The row counts from 0 and is stored with the item; lbCategoryItemClick uses it to find the
// record in FCategory again.
void TFOrders::AddCategoryTile(int row, const QString& name, const QString& totalItem)
{
    QFrame* tile = MakeTile(QStringLiteral("loTempCategory"));
    tile->setFixedHeight(TempCategoryHeight);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(2);
    QLabel* title = MakeLabel(tile, QStringLiteral("lblTCName"), name, 16, true);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(MakeLabel(tile, QStringLiteral("lblTCTotal"), totalItem + tr(" Items"), 13, false));

    auto* item = new QListWidgetItem(lbCategory);
    item->setData(RowRole, row);
    item->setText(name);
    // The item carries the name as its text while the tile draws it; transparent keeps the text
    // from showing a second time behind the tile.
    item->setForeground(Qt::transparent);
    // 185 - 8 = 177 wide and 81 + 8 = 89 high. The host's margins of 8 left, right and below leave
    // 161 by 81 for the tile, its fixed height.
    item->setSizeHint(QSize(CategoryColumnWidth - 8, TempCategoryHeight + 8));
    lbCategory->setItemWidget(item, TileHost(lbCategory, tile, QMargins(8, 0, 8, 8)));
}

// Pages are passed on as an index or a name, since appending to FPages may move its elements. -1
// means that the category was not opened yet.
int TFOrders::IndexOfCategoryPage(const QString& name) const
{
    for (int i = 0; i < FPages.size(); ++i)
        if (FPages[i].Name == name)
            return i;
    return -1;
}

// The page is recognised by its grid. Before the first category is tapped FActiveListBox matches
// no page and the result is -1.
int TFOrders::ActivePageIndex() const
{
    for (int i = 0; i < FPages.size(); ++i)
        if (FPages[i].Grid == FActiveListBox)
            return i;
    return -1;
}

// Makes an empty page, adds it to tcItem and FPages, and leaves loading to the caller. The name is
// the key IndexOfCategoryPage searches for. The returned reference is good only until the next
// page is appended.
TFOrders::TCategoryPage& TFOrders::CreateCategoryPage(const QString& name, const QString& categoryName)
{
    TCategoryPage page;
    page.Name = name;
    page.CategoryName = categoryName;
    page.Tab = new QWidget(tcItem);
    page.Tab->setObjectName(name);
    auto* fill = new QVBoxLayout(page.Tab);
    fill->setContentsMargins(0, 0, 0, 0);
    page.Grid = MakeGrid(page.Tab, name + QStringLiteral("_grid"));
    page.Grid->setProperty("hint", name);
    fill->addWidget(page.Grid);
    page.Data = std::make_shared<TRecordSet>();
    connect(page.Grid, &QListWidget::itemClicked, this, &TFOrders::lbItemClick);
    tcItem->addWidget(page.Tab);
    FPages.append(page);
    return FPages.last();
}

void TFOrders::lbCategoryItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    const int row = item->data(RowRole).toInt();
    if (row < 0 || row >= FCategory->RecordCount())
        return;
    // Record numbers count from 1 and the stored rows from 0: the first tile, row 0, is record 1.
    FCategory->SetRecNo(row + 1);
    const QString categoryId = TOrdersFlow::FieldText(*FCategory, "category_id");
    const QString name = TOrdersFlow::CategoryPageName(categoryId);
    int index = IndexOfCategoryPage(name);
    // A page is made at the first tap on its category and kept, so later taps find its dishes,
    // pictures and search text as they were.
    if (index < 0) {
        CreateCategoryPage(name, TOrdersFlow::FieldText(*FCategory, "category_name"));
        index = FPages.size() - 1;
    }
    TCategoryPage& page = FPages[index];
    tcItem->setCurrentWidget(page.Tab);
    // Set before SetItemColumns, which sizes just the grid named here.
    FActiveListBox = page.Grid;
    SetItemColumns();
    {
        // Each page keeps its own search text; showing it is no new search.
        const QSignalBlocker quiet(edSearch);
        edSearch->setText(page.Filter);
    }
    // A failed load or a category without dishes leaves the grid empty, so the next tap on it asks
    // the server again.
    if (page.Grid->count() == 0)
        LoadItem(index, categoryId);
}

void TFOrders::LoadItem(int pageIndex, const QString& categoryId)
{
    const ServerApi api = ServerApi::Configured();
    // The closure gets the page's name, not its index or a reference, and looks the page up again:
    // more pages may have been opened while the load ran. A page that was filled in the meantime
    // is left alone.
    const QString name = FPages[pageIndex].Name;
    FTask->Run({tr("Load Item")}, [this, api, name, categoryId](TTaskContext&) -> TBackgroundTask::TUiStep {
        auto rows = std::make_shared<TRecordSet>();
        if (!api.ItemGetDataByCategory(*rows, categoryId))
            throw ETaskError(TOrdersFlow::ReplyMessage(*rows));
        return [this, rows, name] {
            const int index = IndexOfCategoryPage(name);
            if (index < 0 || FPages[index].Grid->count() > 0)
                return;
            // FillItemGrid reads the page's Data, so the records go in first; the pictures come
            // last because DownloadImage does nothing for an empty grid.
            FPages[index].Data = rows;
            FillItemGrid(FPages[index]);
            DownloadImage(FPages[index].Grid);
        };
    });
}

// Turns the page's records into tiles. Each tile keeps the position of its record, counted from 0,
// which lbItemClick needs to get back to the product. Painting is off until the search is applied,
// so tiles about to be hidden do not flash up.
void TFOrders::FillItemGrid(TCategoryPage& page)
{
    QListWidget* grid = page.Grid;
    grid->setUpdatesEnabled(false);
    // A first size, with FColumnListBox kept from dividing by zero. SetItemColumns below sets the
    // final one, though only for the active grid; a grid filled after the user went to another
    // category gets it when its category is tapped again.
    const QSize size(std::max(TempItemWidth, tcItem->width() / std::max(1, FColumnListBox)),
                     TempItemHeight + 16);
    QList<TItemTile> tiles;
    int row = 0;
    TRecordSet& data = *page.Data;
    for (data.First(); !data.Eof(); data.Next(), ++row) {
        double price = 0;
        ProcessFormat::TextToFloat(TOrdersFlow::FieldText(data, "price"), price);
        tiles.append({row, TOrdersFlow::FieldText(data, "item_id"),
                      TOrdersFlow::FieldText(data, "image_name"), TOrdersFlow::FieldText(data, "item_name"),
                      price});
    }
    AddItemTiles(grid, tiles, size, true);
    // The search text may have been typed while the load ran, before there were tiles to hide.
    ApplySearch(page);
    grid->setUpdatesEnabled(true);
    SetItemColumns();
}

// Fetches the pictures of one grid, or puts the grid in the queue while another fetch runs. A grid
// is queued once however often it asks; the Finished handler in the constructor takes it from
// there.
void TFOrders::DownloadImage(QListWidget* grid)
{
    if (!grid || grid->count() == 0)
        return;
    if (FPictureTask->IsBusy()) {
        if (!FPicturesPending.contains(grid))
            FPicturesPending.append(grid);
        return;
    }
    FetchPictures(FPictureTask, grid);
}

// Shares the width of the product area among as many columns as fit, and gives grid and items the
// same size. It runs after every change of width and whenever another category is shown.
void TFOrders::SetItemColumns()
{
    FColumnListBox = TOrdersFlow::ColumnCount(tcItem->width(), TempItemWidth);
    if (!FActiveListBox)
        return;
    const int room = tcItem->width() - ScrollBarRoom(FActiveListBox) - 2;
    // For example, 800 wide with 12 for the scroll bar leaves 786; four columns get 196 each,
    // together 784, so the fourth still fits its row. The division needs ColumnCount to give at
    // least 1.
    const int tileWidth = std::max(TempItemWidth, room / FColumnListBox);
    for (int i = 0; i < FActiveListBox->count(); ++i)
        FActiveListBox->item(i)->setSizeHint(QSize(tileWidth, TempItemHeight + 16));
    FActiveListBox->setGridSize(QSize(tileWidth, TempItemHeight + 16));
    FActiveListBox->doItemsLayout();
}

// Hides what does not match instead of removing it, so rows and stored record positions stay
// valid. Case does not matter: "ric" keeps "Fried Rice". An empty filter shows everything again.
void TFOrders::ApplySearch(const TCategoryPage& page)
{
    for (int i = 0; i < page.Grid->count(); ++i) {
        QListWidgetItem* item = page.Grid->item(i);
        item->setHidden(!page.Filter.isEmpty() && !item->text().contains(page.Filter, Qt::CaseInsensitive));
    }
}

void TFOrders::edSearchTyping()
{
    const int index = ActivePageIndex();
    if (index < 0)
        return;
    // Kept with the page, so it is back in the edit when the category is shown again and is
    // applied to dishes that arrive later.
    FPages[index].Filter = edSearch->text();
    ApplySearch(FPages[index]);
}

// --- a new order: customer, dine in or take away, table ---

TCartModel& TFOrders::Cart() const
{
    return *FCart;
}

void TFOrders::btnAddOrderClick()
{
    // The guard may run the step later, when the screen could be gone; the pointer is then null
    // and nothing happens.
    QPointer<TFOrders> self(this);
    OpenOrderGuard::Replace(this, *FOrder, [self] {
        if (!self)
            return;
        // DialogProcessed reads this flag to tell a new order from a change to the present one, so
        // it must be set before the dialog opens. Each place that opens the dialog sets it.
        self->FDialogStartsNew = true;
        self->loViewNewOrder->OpenNew();
    });
}

void TFOrders::OpenNewOrderAt(const QString& tableNumber, const QString& tableId)
{
    QPointer<TFOrders> self(this);
    OpenOrderGuard::Replace(this, *FOrder, [self, tableNumber, tableId] {
        if (!self)
            return;
        self->FDialogStartsNew = true;
        // The caller names a table, so the choice is dine in; the customer's name is left empty
        // for the dialog to ask.
        self->loViewNewOrder->swDineIn->setChecked(true);
        self->loViewNewOrder->OpenFor(QString(), tableNumber, tableId);
    });
}

void TFOrders::lblTableClick()
{
    // With an order begun this is a change to it, so nothing is replaced and OpenOrderGuard is not
    // needed. Without one the dialog begins a new order.
    FDialogStartsNew = !FOrder->IsBegun();
    const TOrderHeader& header = FOrder->Header();
    loViewNewOrder->OpenFor(header.CustomerName, header.TableNumber, header.TableID);
}

void TFOrders::DialogProcessed(const TNewOrderDialog::TChoice& choice)
{
    if (FDialogStartsNew) {
        BeginNewOrder(choice);
        return;
    }
    // Every "Process" makes a new invoice number and date, also when only the table changed.
    const QDateTime now = QDateTime::currentDateTime();
    // The invoice number and the date come from the same moment, so they cannot disagree around
    // midnight.
    FOrder->ChangeCustomer(choice.CustomerName, choice.DineIn, choice.TableNumber, choice.TableID,
                           TOrdersFlow::InvoiceNumber(now, TOrdersFlow::TerminalCode()), now);
    ShowOrder();
}

// Only changes the order. Nothing is drawn here, as the display follows the order's signals
// connected in the constructor.
void TFOrders::BeginNewOrder(const TNewOrderDialog::TChoice& choice)
{
    const QDateTime now = QDateTime::currentDateTime();
    FOrder->BeginNew(choice.CustomerName, choice.DineIn, choice.TableNumber, choice.TableID,
                     TOrdersFlow::InvoiceNumber(now, TOrdersFlow::TerminalCode()), now);
}

// Draws the whole order anew: header, entries, totals, and the cover when no order is begun. It
// serves as the slot for Replaced and is also called directly after a change of customer or table.
void TFOrders::ShowOrder()
{
    const TOrderHeader& header = FOrder->Header();
    const QDateTime created = header.Created;
    lblCustomer->setText(header.CustomerName);
    // An order whose creation time is not a valid date shows the text it came with.
    lblDate->setText(created.isValid()
                         ? ProcessFormat::FormatDateTime(QStringLiteral("dddd, dd mmm yyyy"), created)
                         : header.CreatedText);
    lblInvoice->setText(header.Invoice);
    lblTable->setText(header.TableNumber);
    // What the popup last held belongs to the order before, so the next tap on the same dish must
    // load it afresh.
    FLastSelectedGrid = nullptr;
    FLastSelectedRow = -1;
    RedrawCart();
    CalculateTotal();
    ShowCartJSON();
    loNewOrder->setVisible(!FOrder->IsBegun());
    if (loNewOrder->isVisible())
        loNewOrder->raise();
}

// --- totals, sending and cancelling ---

void TFOrders::CalculateTotal()
{
    const TCartTotals totals = FOrder->Totals();
    lblSubTotal->setText(HelperFormat::Currency(totals.SubTotal, true));
    lblTax->setText(HelperFormat::Currency(totals.Tax, true));
    lblTotal->setText(HelperFormat::Currency(totals.Total, true));
}

void TFOrders::ClearOrder()
{
    FOrder->Clear();
}

bool TFOrders::CartIsEmpty() const
{
    return FCart->QTransaction().RecordCount() == 0;
}

// Sends the order in the background and calls done after success. The sequence is fixed: take the
// body, send it, report it to the order as sent, then done. When the send fails, neither of the
// last two happens and the order stays as it was. An empty done would throw, so callers must pass
// one.
void TFOrders::SendOrder(const QString& status, const QString& progress, const QString& updateTable,
                         std::function<void()> done)
{
    // Taken before the task starts: what is sent, and what Sent is told about later, is the order
    // as it was at this moment.
    const TOrderBody body = FOrder->Body(status, QString(), updateTable, progress);
    const ServerApi api = ServerApi::Configured();
    const TOrderSender* sender = FSender;
    FTask->Run({status == QLatin1String("Cancelled") ? tr("Cancel order") : tr("Send order")},
               [this, api, body, sender, done](TTaskContext&) -> TBackgroundTask::TUiStep {
                   const TSendResult result = sender->Send(api, body);
                   if (!result.Ok())
                       throw ETaskError(result.Message);
                   return [this, body, result, done] {
                       // Kept also passes the Ok test above, so the sale goes on; the user is only
                       // told about it.
                       if (result.Outcome == TSendResult::TOutcome::Kept)
                           HelperFunction::ShowToastMessage(result.Message, TTypeMessage::Information);
                       // What follows (the payment) is built on what was just stored.
                       FOrder->Sent(body, result.Version);
                       done();
                   };
               });
}

// Opens the payment only in the step after a successful send, so a failed one leaves the user on
// the order with the cart intact. The overlay is given the order before it is shown.
void TFOrders::btnPayClick()
{
    if (!FOrder->IsBegun()) {
        HelperFunction::ShowToastMessage(tr("Please click new orders first."), TTypeMessage::Information);
        return;
    }
    // An order without a dish is no sale, and would hold its table.
    if (CartIsEmpty()) {
        HelperFunction::ShowToastMessage(tr("Add at least one dish before continuing to payment."),
                                         TTypeMessage::Information);
        return;
    }
    SendOrder(QStringLiteral("Pending"), QString(), QStringLiteral("1"), [this] {
        FPayment->ShowOrder(true, QStringLiteral("1"));
        loPayment->show();
        loPayment->raise();
    });
}

void TFOrders::btnCancelOrderClick()
{
    // Nothing to lose: an order without dishes that the server never had just goes.
    if (CartIsEmpty() && !FOrder->IsStored()) {
        ClearOrder();
        return;
    }
    // A dialog stays in the member after it was answered and is removed when the next question
    // comes. Deleting null does nothing, so the first question needs no check.
    delete FConfirmation;
    // The parent is the top-level window, not this screen. The dialog can therefore outlive the
    // screen, and its callback checks self.
    FConfirmation = new TFConfirmation(window());
    FConfirmation->setObjectName(QStringLiteral("FConfirmationCancelOrder"));
    FConfirmation->SetTypePopup(TTypeMessage::Error);
    FConfirmation->SetTitle(tr("CONFIRMATION"));
    FConfirmation->SetCaption(tr("Cancel order %1?").arg(FOrder->Header().Invoice));
    FConfirmation->SetDescription(tr("Every dish of this order is cancelled and its table is freed."));
    // "Cancel" would be read both ways here: the buttons say what they do.
    FConfirmation->SetButtonCancel(tr("Keep Order"));
    FConfirmation->SetButtonConfirmationCaption(tr("Cancel Order"));
    QPointer<TFOrders> self(this);
    FConfirmation->Show([self] {
        if (!self)
            return;
        self->SendOrder(QStringLiteral("Cancelled"), QStringLiteral("Cancelled"), QStringLiteral("1"),
                        [self] {
                            // The order is cleared only after the cancellation was sent. If the
                            // send fails, it is still there and can be cancelled again.
                            if (self)
                                self->ClearOrder();
                        });
    });
}

void TFOrders::OnOrderSent(bool skipped)
{
    // The receipt was drawn from the order before this: the order can go.
    ClearOrder();
    if (skipped)
        loPayment->hide();
}

// --- the product popup ---

void TFOrders::BuildProductPopup()
{
    // The popup only reports taps; the choice and the cart are changed here. Plus and minus share
    // btnPlusClick and differ in the sign of the step.
    loModifier = new TProductPopup(this);
    loModifier->FillHost(this);
    loModifier->OnVeilTap([this] { reModifierClick(); });
    connect(loModifier, &TProductPopup::ChipTapped, this, &TFOrders::lbModifierItemClick);
    connect(loModifier, &TProductPopup::ModifierTapped, this, &TFOrders::lbModifierItemItemClick);
    connect(loModifier->btnMin, &QPushButton::clicked, this, [this] { btnPlusClick(-1); });
    connect(loModifier->btnPlus, &QPushButton::clicked, this, [this] { btnPlusClick(1); });
    connect(loModifier->btnAddNote, &QPushButton::clicked, this, &TFOrders::btnAddNoteClick);
    connect(loModifier->btnBackAddNote, &QPushButton::clicked, this, &TFOrders::btnBackAddNoteClick);
    connect(loModifier->btnAddCart, &QPushButton::clicked, this, &TFOrders::btnAddCartClick);
}

void TFOrders::reModifierClick()
{
    loModifier->hide();
}

void TFOrders::lbItemClick(QListWidgetItem* item)
{
    QListWidget* grid = item ? item->listWidget() : nullptr;
    const int pageIndex = ActivePageIndex();
    // Only the grid of the shown category counts, because the record is taken from the active
    // page's Data.
    if (!grid || pageIndex < 0 || FPages[pageIndex].Grid != grid)
        return;
    const int row = grid->row(item);
    // An edit that was started and left is forgotten: this tap picks a product anew.
    FCart->CancelEdit();
    // The same tile again: the popup was only hidden and opens as it was left, with choice,
    // quantity and note and without asking the server. This holds until the pair is reset, as
    // after adding to the cart, starting an edit or drawing another order.
    if (grid == FLastSelectedGrid && row == FLastSelectedRow) {
        loModifier->show();
        loModifier->raise();
        return;
    }
    TRecordSet& data = *FPages[pageIndex].Data;
    // The record's position comes from the item itself, not from its place in the grid, and is
    // raised by 1 because record numbers start there.
    const int recordRow = item->data(RowRole).toInt();
    if (recordRow < 0 || recordRow >= data.RecordCount())
        return;
    data.SetRecNo(recordRow + 1);
    try {
        // A record that cannot be read throws before the tile is remembered, so the next tap tries
        // it again and does not open the popup with another dish's content.
        FPopupProduct = TCartProduct::FromRecord(data);
    } catch (const std::exception& e) {
        HelperFunction::ShowToastMessage(QString::fromUtf8(e.what()), TTypeMessage::Error);
        return;
    }
    FLastSelectedGrid = grid;
    FLastSelectedRow = row;
    QFrame* tile = FindTileLayout(grid, item);
    // The popup repeats the price as the tile shows it; without a tile it is formatted from the
    // product.
    auto* price = tile ? tile->findChild<QLabel*>(QStringLiteral("lblTIPrice")) : nullptr;
    const QSize side(TProductPopup::PictureSide, TProductPopup::PictureSide);
    loModifier->Reset(FittedPicture(item->data(ImageRole).toString(), side), item->text(),
                      price ? price->text() : HelperFormat::Currency(FPopupProduct.Price, true));
    // Drops the modifiers of the product before. The popup is not opened here: ShowModifiers does
    // that when the new ones have arrived.
    FChoice.Clear();
    LoadModifier(FPopupProduct.ItemID, std::nullopt);
}

// Loads a product's modifiers and then opens the popup. Without editLineIds a dish is being added;
// with them a cart entry is being edited, and those lines are marked as chosen.
void TFOrders::LoadModifier(const QString& itemId, const std::optional<QStringList>& editLineIds)
{
    const ServerApi api = ServerApi::Configured();
    const bool started = FTask->Run(
        {tr("Load Item")}, [this, api, itemId, editLineIds](TTaskContext&) -> TBackgroundTask::TUiStep {
            auto rows = std::make_shared<TRecordSet>();
            if (!api.ModifierGetData(*rows, itemId)) {
                // A product without modifiers is answered "Data Not Found": the popup opens on its note.
                if (TOrdersFlow::ReplyMessage(*rows) != QLatin1String("Data Not Found"))
                    throw ETaskError(TOrdersFlow::ReplyMessage(*rows));
                // The record set received holds the server's message, so an empty one takes its
                // place and ShowModifiers sees no rows.
                rows = std::make_shared<TRecordSet>();
            }
            return [this, rows, editLineIds] { ShowModifiers(*rows, editLineIds); };
        });
    if (!started) {
        // Another load still runs (the overlay covers the screen); this tap starts over next time.
        FLastSelectedGrid = nullptr;
        FLastSelectedRow = -1;
    }
}

void TFOrders::ShowModifiers(TRecordSet& rows, const std::optional<QStringList>& editLineIds)
{
    try {
        if (rows.Active() && rows.RecordCount() > 0)
            FChoice.Load(rows);
        else
            FChoice.Clear();
    } catch (const std::exception& e) {
        // Loading may have stopped halfway, so the choice is emptied and the popup stays closed.
        // Forgetting the tile lets the next tap load again.
        FChoice.Clear();
        FLastSelectedGrid = nullptr;
        FLastSelectedRow = -1;
        HelperFunction::ShowToastMessage(QString::fromUtf8(e.what()), TTypeMessage::Error);
        return;
    }
    // Before BuildClasses, so that the tiles are drawn with the entry's earlier choice already
    // marked.
    if (editLineIds)
        FChoice.MarkForEdit(*editLineIds);
    loModifier->BuildClasses(FChoice);
    loModifier->show();
    loModifier->raise();
    // Pictures come after the popup is open, so it can be used meanwhile. The first grid starts
    // the fetch if none runs, and the others wait in the queue.
    for (QListWidget* grid : loModifier->ClassGrids())
        DownloadImage(grid);
    // Problems in the modifiers are told but do not keep the popup from being used.
    const QString problems = FChoice.Problems();
    if (!problems.isEmpty())
        HelperFunction::ShowToastMessage(problems, TTypeMessage::Error);
}

void TFOrders::lbModifierItemClick(int classIndex)
{
    FChoice.SetCurrentClass(classIndex);
    loModifier->ShowChoice(FChoice);
}

void TFOrders::lbModifierItemItemClick(int classIndex, int itemIndex)
{
    // A tile answers for the class whose page is shown.
    if (classIndex != FChoice.CurrentClass())
        FChoice.SetCurrentClass(classIndex);
    const TModifierClickResult result = FChoice.Click(itemIndex);
    // The tiles are redrawn only when the tap had an effect. A toast can come with or without a
    // change, so it is handled separately.
    if (result.Changed || result.MovedOn)
        loModifier->ShowChoice(FChoice);
    if (!result.Toast.isEmpty())
        HelperFunction::ShowToastMessage(result.Toast, result.ToastType);
}

// From 1, a step of -1 gives 0, which is clamped back to 1; at MaxQuantity a step up changes
// nothing. An entry is therefore never stepped down to nothing here.
void TFOrders::btnPlusClick(int step)
{
    const int value = TCartModel::QuantityFromText(loModifier->edOrderCount->text(), 0) + step;
    loModifier->SetQuantityText(QString::number(std::clamp(value, 1, TCartModel::MaxQuantity)));
}

void TFOrders::btnAddNoteClick()
{
    loModifier->tcMainModifier->SlideTo(TProductPopup::PageNotes);
}

void TFOrders::btnBackAddNoteClick()
{
    loModifier->tcMainModifier->SlideTo(TProductPopup::PageItem);
}

// Checks in turn that an order is begun, that the choice is complete, and that quantity and note
// are acceptable. Every refusal returns with the popup still open. What passes goes to
// CommitChoice, after a question when a void reason or a large quantity calls for one.
void TFOrders::btnAddCartClick()
{
    if (!FOrder->IsBegun()) {
        HelperFunction::ShowToastMessage(tr("Please click new orders first."), TTypeMessage::Information);
        return;
    }
    const TModifierClickResult check = FChoice.CheckComplete();
    if (!check.Toast.isEmpty()) {
        // Back to the modifiers, in case the notes page is shown: what is missing has to be
        // visible next to the toast.
        loModifier->tcMainModifier->SlideTo(TProductPopup::PageItem);
        loModifier->ShowChoice(FChoice);
        HelperFunction::ShowToastMessage(check.Toast, check.ToastType);
        return;
    }
    // Typed input is checked before it reaches the cart; the popup keeps it for correcting.
    const QString quantityText = loModifier->edOrderCount->text();
    QString problem = TCartModel::CheckQuantityText(quantityText);
    if (problem.isEmpty())
        problem = TCartModel::CheckNote(loModifier->Note());
    if (!problem.isEmpty()) {
        HelperFunction::ShowToastMessage(problem, TTypeMessage::Information);
        return;
    }
    const int quantity = TCartModel::QuantityFromText(quantityText, 1);
    // This comes before the question about large quantities, so an edit that takes something back
    // from the kitchen is asked for its reason only, not twice.
    if (FCart->EditNeedsVoidReason(FChoice.ChosenItems(), quantityText)) {
        const int number = FCart->TransIndexOrderEdit().toInt();
        AskVoidReason(number, quantity, true, [this](const QString& reason) { CommitChoice(reason); });
        return;
    }
    if (!TCartModel::NeedsQuantityConfirmation(quantity)) {
        CommitChoice();
        return;
    }
    delete FConfirmation;
    FConfirmation = new TFConfirmation(window());
    FConfirmation->setObjectName(QStringLiteral("FConfirmationQuantity"));
    FConfirmation->SetTypePopup(TTypeMessage::Information);
    FConfirmation->SetTitle(tr("CONFIRMATION"));
    // English grouping writes 1500 as "1,500". Both values go into one arg call, so a "%1" in a
    // dish's name is not taken for a place to fill.
    FConfirmation->SetCaption(tr("Add %1 portions of %2?")
                                  .arg(QLocale(QLocale::English).toString(quantity), FPopupProduct.ItemName));
    FConfirmation->SetDescription(
        tr("That is a large quantity. Press Confirm to add it, Cancel to correct it."));
    QPointer<TFOrders> self(this);
    FConfirmation->Show([self] {
        if (self)
            self->CommitChoice();
    });
}

// Puts the popup's product, choice, quantity and note into the cart, either as a new entry or as
// the end of an edit. Quantity and note are read from the popup at this point, so it must still
// hold them.
void TFOrders::CommitChoice(const QString& voidReason)
{
    TCartAddResult result;
    {
        // Silences the cart's Changed handler for this call alone. The old value comes back at the
        // end of the block, also when Commit throws, and the entries are then updated below.
        const QScopedValueRollback<bool> own(FChangingCart, true);
        result = FCart->Commit(FPopupProduct, FChoice.ChosenItems(), loModifier->edOrderCount->text(),
                               loModifier->Note(), voidReason);
    }
    // The popup stays open with its content, so the input can be corrected.
    if (!result.Ok) {
        HelperFunction::ShowToastMessage(result.Error, TTypeMessage::Error);
        return;
    }
    loModifier->hide();
    FLastSelectedGrid = nullptr;
    FLastSelectedRow = -1;
    loModifier->SetNote(QString());
    // When entries already drawn are affected, the list is built anew; otherwise just the one
    // entry the cart names is appended, and nothing when it has none.
    if (result.RedrawAll())
        RedrawCart();
    else if (const std::optional<TCartEntryView> entry = FCart->Entry(FCart->PreviousIndexOrder()))
        AddItemCart(*entry);
    CalculateTotal();
    ShowCartJSON();
}

void TFOrders::ShowCartJSON()
{
    // The memo is for diagnosis and hidden: it is filled when it shows, not on every change.
    FCartJSONStale = true;
    if (memJSON->isVisible())
        FillCartJSON();
}

void TFOrders::FillCartJSON()
{
    // Both the show event and changes made while the memo is visible lead here; the flag keeps an
    // unchanged cart from being formatted again.
    if (!FCartJSONStale)
        return;
    FCartJSONStale = false;
    memJSON->setPlainText(ToFormattedJSON(FCart->QTransaction()));
}

// --- the cart's entries ---

void TFOrders::AddItemCart(const TCartEntryView& view)
{
    auto* tile = new TCartEntryTile(view);
    connect(tile, &TCartEntryTile::QuantityStep, this, &TFOrders::btnTCAddClick);
    connect(tile, &TCartEntryTile::EditPressed, this, &TFOrders::btnTCEditClick);
    connect(tile, &TCartEntryTile::DeletePressed, this, &TFOrders::btnTCDeleteClick);
    auto* item = new QListWidgetItem(lbCart);
    // In this list the role holds the entry's number, not a row. The tile's signals carry the same
    // number, and CartEntryTile and RemoveCartEntry search by it.
    item->setData(RowRole, view.IndexOrder);
    item->setFlags(Qt::ItemIsEnabled);
    // The tile was made without a parent; from here on the list owns it and deletes it together
    // with its item.
    lbCart->setItemWidget(item, tile);
    // The list's spacing puts half the gap between entries on each side of an entry.
    const int width =
        (lbCart->viewport()->width() > 0 ? lbCart->viewport()->width() : OrderColumnWidth - 24) -
        2 * lbCart->spacing();
    // Before the list has a width, 280 - 24 = 256 is used, the column without its margins. Less
    // twice the spacing of 4, an entry is 248 wide, and its height is asked for at that width.
    item->setSizeHint(QSize(width, tile->HeightFor(width)));
    lbCart->scrollToItem(item);
}

// Searched by number because rows move up when an entry is removed. The result is null when the
// entry is not drawn.
TCartEntryTile* TFOrders::CartEntryTile(int indexOrder) const
{
    for (int i = 0; i < lbCart->count(); ++i)
        if (lbCart->item(i)->data(RowRole).toInt() == indexOrder)
            return qobject_cast<TCartEntryTile*>(lbCart->itemWidget(lbCart->item(i)));
    return nullptr;
}

void TFOrders::RedrawCart()
{
    lbCart->clear();
    for (const TCartEntryView& view : FCart->Entries())
        AddItemCart(view);
}

// Runs apply with a reason, asking for one only when needed. If none is needed or the entry is
// gone, apply runs at once with an empty text; otherwise it runs when the question has been
// answered.
void TFOrders::AskVoidReason(int indexOrder, int quantity, bool needed,
                             std::function<void(const QString&)> apply)
{
    const std::optional<TCartEntryView> view = FCart->Entry(indexOrder);
    if (!needed || !view) {
        apply(QString());
        return;
    }
    // With 5 sent, a new quantity of 3 takes back 2. A quantity of 0 takes back all 5, and so does
    // one of 5 or more, which can only need a reason because the dish itself changed.
    const int sent = FCart->SentQuantity(indexOrder);
    // What the kitchen stops: the difference, or all it has when the dish itself changes.
    const int takenBack = quantity < sent && quantity > 0 ? sent - quantity : sent;
    // Checked before apply runs, so the callers' own lambdas may hold a plain this.
    QPointer<TFOrders> self(this);
    loVoidReason->Ask(view->ItemName, takenBack, sent, [self, apply](const QString& reason) {
        if (self)
            apply(reason);
    });
}

void TFOrders::btnTCAddClick(int indexOrder, int step)
{
    const std::optional<TCartEntryView> view = FCart->Entry(indexOrder);
    if (!view)
        return;
    // Works out the quantity in advance, only to decide whether a reason is needed. The step
    // itself is passed on, and the cart applies it to the quantity it has then.
    const int quantity = std::clamp(view->Quantity + step, 1, TCartModel::MaxQuantity);
    AskVoidReason(
        indexOrder, quantity, FCart->NeedsVoidReason(indexOrder, quantity),
        [this, indexOrder, step](const QString& reason) { ApplyQuantityStep(indexOrder, step, reason); });
}

void TFOrders::ApplyQuantityStep(int indexOrder, int step, const QString& voidReason)
{
    {
        const QScopedValueRollback<bool> own(FChangingCart, true);
        // Zero or less means that nothing was changed, so tile and totals stay as they are.
        if (FCart->ChangeQuantity(indexOrder, step, voidReason) <= 0)
            return;
    }
    // Only this tile is redrawn, so the list keeps its scroll position and the button under the
    // finger stays in place.
    if (TCartEntryTile* tile = CartEntryTile(indexOrder))
        if (const std::optional<TCartEntryView> view = FCart->Entry(indexOrder))
            tile->ShowEntry(*view);
    CalculateTotal();
    ShowCartJSON();
}

void TFOrders::btnTCDeleteClick(int indexOrder)
{
    // Taking back a dish the kitchen has: the question why is the confirmation.
    if (FCart->NeedsVoidReason(indexOrder, 0)) {
        AskVoidReason(indexOrder, 0, true,
                      [this, indexOrder](const QString& reason) { RemoveCartEntry(indexOrder, reason); });
        return;
    }
    delete FConfirmation;
    FConfirmation = new TFConfirmation(window());
    FConfirmation->setObjectName(QStringLiteral("FConfirmation") +
                                 (Globals::Frame ? Globals::Frame->FrameAliasNow() : QString()));
    FConfirmation->SetTypePopup(TTypeMessage::Error);
    FConfirmation->SetTitle(tr("CONFIRMATION"));
    FConfirmation->SetCaption(tr("Delete Order"));
    FConfirmation->SetDescription(
        tr("Are you sure you want to continue this delete process? If yes, then press the confirm button"));
    QPointer<TFOrders> self(this);
    FConfirmation->Show([self, indexOrder] {
        if (self)
            self->RemoveCartEntry(indexOrder, QString());
    });
}

// Removes the entry from the cart first and then its tile. When the cart reports 0, nothing was
// removed and the tile stays.
void TFOrders::RemoveCartEntry(int indexOrder, const QString& voidReason)
{
    {
        const QScopedValueRollback<bool> own(FChangingCart, true);
        if (FCart->RemoveEntry(indexOrder, voidReason) == 0)
            return;
    }
    for (int i = 0; i < lbCart->count(); ++i)
        if (lbCart->item(i)->data(RowRole).toInt() == indexOrder) {
            // takeItem hands the item over to the caller, who must delete it. The loop ends here,
            // since the rows after it have moved up by one.
            delete lbCart->takeItem(i);
            break;
        }
    CalculateTotal();
    ShowCartJSON();
}

// Opens the popup on an entry already in the cart. StartEdit puts the cart into editing, which
// ends with the commit or when lbItemClick calls CancelEdit for another dish.
void TFOrders::btnTCEditClick(int indexOrder)
{
    const std::optional<TCartEntryView> view = FCart->StartEdit(indexOrder);
    // The popup is about to show the entry's content, so a tap on the last dish's tile must not
    // simply reopen it.
    FLastSelectedGrid = nullptr;
    FLastSelectedRow = -1;
    if (!view)
        return;
    const QSize side(TProductPopup::PictureSide, TProductPopup::PictureSide);
    // An edit shows the line's price as it is stored, a plain number.
    loModifier->Reset(FittedPicture(view->ImageName, side), view->ItemName,
                      QString::number(view->Price, 'f', -1));
    loModifier->SetQuantityText(QString::number(view->Quantity));
    loModifier->SetNote(view->Note);
    FChoice.Clear();
    // The entry's lines go along, so that its modifiers are marked once they have loaded.
    LoadModifier(view->ItemID, view->LineIds);
}
