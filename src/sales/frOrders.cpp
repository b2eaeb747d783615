#include "sales/frOrders.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "sales/CartEntryTile.h"
#include "order/CartModel.h"
#include "order/DetailOrder.h"
#include "sales/OrderTiles.h"
#include "sales/OrdersFlow.h"
#include "sales/PaymentOverlay.h"
#include "sales/ProductPopup.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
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

TFOrders::TFOrders(QWidget* parent, TCartModel* cart)
    : TFrame(parent), FOwnCart(cart ? nullptr : std::make_unique<TCartModel>()),
      FCart(cart ? cart : FOwnCart.get()), FCategory(std::make_shared<TRecordSet>()),
      FDetailOrder(std::make_unique<TDetailOrder>()), FTask(new TBackgroundTask(this)),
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

    loViewNewOrder = new TNewOrderDialog(this);
    connect(loViewNewOrder, &TNewOrderDialog::Processed, this, &TFOrders::BeginOrder);
    BuildPaymentOverlay();

    BuildProductPopup();

    connect(FPictureTask, &TBackgroundTask::Finished, this, [this] {
        // Grids opened while the previous pictures were fetched get theirs now.
        while (!FPicturesPending.isEmpty()) {
            const QPointer<QListWidget> next = FPicturesPending.takeFirst();
            if (next) {
                DownloadImage(next);
                break;
            }
        }
    });
    FPayment->OnOrderSent = [this](bool skipped) { OnOrderSent(skipped); };
    FPayment->OnPrinted = [this] { loPayment->hide(); };

    FPayment->LDataset = &FCart->QTransaction();
    CalculateTotal();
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

    memJSON = new QPlainTextEdit(loOrder);
    memJSON->setObjectName(QStringLiteral("memJSON"));
    memJSON->setReadOnly(true);
    memJSON->hide();
    memJSON->installEventFilter(this);
}

void TFOrders::BuildPaymentOverlay()
{
    loPayment = new TPaymentOverlay(this);
    rePayment = loPayment->Veil();
    loPaymentCenter = loPayment->Centre();
    FPayment = loPayment->Payment();
    FPayment->DetailOrder = FDetailOrder.get();
}

bool TFOrders::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == memJSON && event->type() == QEvent::Show)
        FillCartJSON();
    return TFrame::eventFilter(watched, event);
}

void TFOrders::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    FBody->setGeometry(rect());
    SetItemColumns();
}

// --- showing and going back ---

void TFOrders::Show()
{
    PrepareShow();
    if (lbCategory->count() == 0)
        LoadCategory();
}

void TFOrders::PrepareShow()
{
    if (Globals::Sidebar)
        Globals::Sidebar->SetVisibleSidebar(false);
    loPayment->hide();
    loViewNewOrder->reTable->hide();
    loViewNewOrder->hide();
    if (lbCart->count() == 0) {
        loNewOrder->show();
        loNewOrder->raise();
    }
}

void TFOrders::Back()
{
    if (loViewNewOrder->Back())
        return;
    if (loModifier->isVisible()) {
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
    const ServerApi api = ServerApi::Configured();
    FTask->Run({tr("Load Category")}, [this, api](TTaskContext&) -> TBackgroundTask::TUiStep {
        auto rows = std::make_shared<TRecordSet>();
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
    item->setForeground(Qt::transparent);
    item->setSizeHint(QSize(CategoryColumnWidth - 8, TempCategoryHeight + 8));
    lbCategory->setItemWidget(item, TileHost(lbCategory, tile, QMargins(8, 0, 8, 8)));
}

int TFOrders::IndexOfCategoryPage(const QString& name) const
{
    for (int i = 0; i < FPages.size(); ++i)
        if (FPages[i].Name == name)
            return i;
    return -1;
}

int TFOrders::ActivePageIndex() const
{
    for (int i = 0; i < FPages.size(); ++i)
        if (FPages[i].Grid == FActiveListBox)
            return i;
    return -1;
}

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
    FCategory->SetRecNo(row + 1);
    const QString categoryId = TOrdersFlow::FieldText(*FCategory, "category_id");
    const QString name = TOrdersFlow::CategoryPageName(categoryId);
    int index = IndexOfCategoryPage(name);
    if (index < 0) {
        CreateCategoryPage(name, TOrdersFlow::FieldText(*FCategory, "category_name"));
        index = FPages.size() - 1;
    }
    TCategoryPage& page = FPages[index];
    tcItem->setCurrentWidget(page.Tab);
    FActiveListBox = page.Grid;
    SetItemColumns();
    {
        // Each page keeps its own search text; showing it is no new search.
        const QSignalBlocker quiet(edSearch);
        edSearch->setText(page.Filter);
    }
    if (page.Grid->count() == 0)
        LoadItem(index, categoryId);
}

void TFOrders::LoadItem(int pageIndex, const QString& categoryId)
{
    const ServerApi api = ServerApi::Configured();
    const QString name = FPages[pageIndex].Name;
    FTask->Run({tr("Load Item")}, [this, api, name, categoryId](TTaskContext&) -> TBackgroundTask::TUiStep {
        auto rows = std::make_shared<TRecordSet>();
        if (!api.ItemGetDataByCategory(*rows, categoryId))
            throw ETaskError(TOrdersFlow::ReplyMessage(*rows));
        return [this, rows, name] {
            const int index = IndexOfCategoryPage(name);
            if (index < 0 || FPages[index].Grid->count() > 0)
                return;
            FPages[index].Data = rows;
            FillItemGrid(FPages[index]);
            DownloadImage(FPages[index].Grid);
        };
    });
}

void TFOrders::FillItemGrid(TCategoryPage& page)
{
    QListWidget* grid = page.Grid;
    grid->setUpdatesEnabled(false);
    const QSize size(std::max(TempItemWidth, tcItem->width() / std::max(1, FColumnListBox)),
                     TempItemHeight + 16);
    QList<TItemTile> tiles;
    int row = 0;
    TRecordSet& data = *page.Data;
    for (data.First(); !data.Eof(); data.Next(), ++row) {
        double price = 0;
        ProcessFormat::TextToFloat(TOrdersFlow::FieldText(data, "price"), price);
        tiles.append({row, TOrdersFlow::FieldText(data, "item_id"), TOrdersFlow::FieldText(data, "image_name"),
                      TOrdersFlow::FieldText(data, "item_name"), price});
    }
    AddItemTiles(grid, tiles, size, true);
    ApplySearch(page);
    grid->setUpdatesEnabled(true);
    SetItemColumns();
}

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

void TFOrders::SetItemColumns()
{
    FColumnListBox = TOrdersFlow::ColumnCount(tcItem->width(), TempItemWidth);
    if (!FActiveListBox)
        return;
    const int room = tcItem->width() - ScrollBarRoom(FActiveListBox) - 2;
    const int tileWidth = std::max(TempItemWidth, room / FColumnListBox);
    for (int i = 0; i < FActiveListBox->count(); ++i)
        FActiveListBox->item(i)->setSizeHint(QSize(tileWidth, TempItemHeight + 16));
    FActiveListBox->setGridSize(QSize(tileWidth, TempItemHeight + 16));
    FActiveListBox->doItemsLayout();
}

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
    FPages[index].Filter = edSearch->text();
    ApplySearch(FPages[index]);
}

// --- a new order: customer, dine in or take away, table ---

void TFOrders::btnAddOrderClick()
{
    ClearOrder();
    loViewNewOrder->OpenNew();
}

void TFOrders::OpenNewOrderAt(const QString& tableNumber, const QString& tableId)
{
    ClearOrder();
    loViewNewOrder->swDineIn->setChecked(true);
    loViewNewOrder->OpenFor(QString(), tableNumber, tableId);
}

void TFOrders::lblTableClick()
{
    loViewNewOrder->OpenFor(lblCustomer->text(), lblTable->text(), lblTable->property("hint").toString());
}

void TFOrders::BeginOrder(const TNewOrderDialog::TChoice& choice)
{
    // Every "Process" makes a new invoice number and date, also when only the table changed.
    const QDateTime now = QDateTime::currentDateTime();
    lblCustomer->setText(choice.CustomerName);
    lblDate->setText(ProcessFormat::FormatDateTime(QStringLiteral("dddd, dd mmm yyyy"), now));
    lblInvoice->setText(TOrdersFlow::InvoiceNumber(now, TOrdersFlow::TerminalCode()));
    lblTable->setText(choice.DineIn ? choice.TableNumber : QString());
    lblTable->setProperty("hint", choice.DineIn ? choice.TableID : QString());
    FCart->SetOrderType(choice.DineIn ? QStringLiteral("Dine In") : QStringLiteral("Take Away"));
    loNewOrder->hide();
}

bool TFOrders::ShowLoadedOrder(TRecordSet& header, TRecordSet& lines, QString& error)
{
    const TLoadedOrder loaded = FCart->LoadOrder(header, lines);
    if (!loaded.Ok) {
        error = loaded.Error;
        return false;
    }
    const QDateTime created = ProcessFormat::TextToDateTime(loaded.Created);
    lblCustomer->setText(loaded.CustomerName);
    lblDate->setText(created.isValid()
                         ? ProcessFormat::FormatDateTime(QStringLiteral("dddd, dd mmm yyyy"), created)
                         : loaded.Created);
    lblInvoice->setText(loaded.Invoice);
    lblTable->setText(loaded.TableNumber);
    lblTable->setProperty("hint", loaded.TableID);
    FLastSelectedGrid = nullptr;
    FLastSelectedRow = -1;
    RedrawCart();
    CalculateTotal();
    ShowCartJSON();
    loNewOrder->hide();
    return true;
}

// --- totals, sending and cancelling ---

void TFOrders::CalculateTotal()
{
    const TCartTotals totals = FCart->CalculateTotal(Globals::ConfigApp ? Globals::ConfigApp->Tax : 12.0);
    lblSubTotal->setText(HelperFormat::Currency(totals.SubTotal, true));
    lblSubTotal->setProperty("hint", totals.SubTotalText);
    lblTax->setText(HelperFormat::Currency(totals.Tax, true));
    lblTax->setProperty("hint", totals.TaxText);
    lblTotal->setText(HelperFormat::Currency(totals.Total, true));
    lblTotal->setProperty("hint", totals.TotalText);
}

void TFOrders::ClearOrder()
{
    FCart->ClearOrder();
    lbCart->clear();
    CalculateTotal();
    loNewOrder->show();
    loNewOrder->raise();
}

bool TFOrders::CartIsEmpty() const
{
    return FCart->QTransaction().RecordCount() == 0;
}

void TFOrders::HandOverOrder(const QString& orderProgress, const QString& status)
{
    FPayment->SetDefaultValuePaymentMethod();
    FPayment->SetAmounts(lblSubTotal->text(), lblSubTotal->property("hint").toString(), lblTax->text(),
                         lblTax->property("hint").toString(), lblTotal->text(),
                         lblTotal->property("hint").toString());
    FPayment->LDataset = &FCart->QTransaction();
    FPayment->TransactionID = FCart->TransactionID();
    FPayment->Version = FCart->Version();
    FPayment->OrderType = FCart->OrderType();
    FPayment->OrderProgress = orderProgress;

    const auto amount = [](const QLabel* label) {
        double value = 0;
        return ProcessFormat::TextToFloat(label->property("hint").toString(), value) ? value : 0.0;
    };
    TDetailOrder& header = *FDetailOrder;
    header.ClearStrings();
    header.RestoID = Globals::ConfigApp ? Globals::ConfigApp->Server().RestoID : QString();
    if (Globals::ConfigApp && Globals::ConfigApp->User().Active() &&
        Globals::ConfigApp->User().HasField(QStringLiteral("user_id")))
        header.UserID = Globals::ConfigApp->User().FieldByName(QStringLiteral("user_id")).AsString();
    header.TableID = lblTable->property("hint").toString();
    header.TableNumber = lblTable->text();
    header.Invoice = lblInvoice->text();
    header.TransactionType = QStringLiteral("Order");
    header.Status = status;
    header.CustomerName = lblCustomer->text();
    header.TotalAmount = amount(lblSubTotal);
    header.TaxAmount = amount(lblTax);
    header.GrandAmount = amount(lblTotal);
    header.DiscountAmount = 0;
    FPayment->DetailOrder = FDetailOrder.get();
    FPayment->TransInvoice = header.Invoice;
    FPayment->ShowPage(TFPayment::PageMethod);
}

void TFOrders::btnPayClick()
{
    HandOverOrder(FCart->OrderProgress(), QStringLiteral("Unpaid"));
    FPayment->UpdateTable = QStringLiteral("1");
    const TNameValueList body = FPayment->PrepareOrder(QStringLiteral("Pending"));
    const ServerApi api = ServerApi::Configured();
    FTask->Run({tr("Send order")}, [this, api, body](TTaskContext&) -> TBackgroundTask::TUiStep {
        QString message, version;
        bool kept = false;
        if (!TFPayment::PostOrder(api, body, message, &version, &kept))
            throw ETaskError(message);
        return [this, version, kept, message] {
            if (kept)
                HelperFunction::ShowToastMessage(message, TTypeMessage::Information);
            // The payment that follows is built on what was just stored.
            FCart->SetVersion(version);
            FPayment->Version = version;
            loPayment->show();
            loPayment->raise();
        };
    });
}

void TFOrders::btnCancelOrderClick()
{
    if (CartIsEmpty()) {
        ClearOrder();
        return;
    }
    HandOverOrder(QStringLiteral("Cancelled"), QStringLiteral("Cancelled"));
    const TNameValueList body = FPayment->PrepareOrder(QStringLiteral("Cancelled"));
    const ServerApi api = ServerApi::Configured();
    FTask->Run({tr("Cancel order")}, [this, api, body](TTaskContext&) -> TBackgroundTask::TUiStep {
        QString message;
        bool kept = false;
        if (!TFPayment::PostOrder(api, body, message, nullptr, &kept))
            throw ETaskError(message);
        return [this, kept, message] {
            if (kept)
                HelperFunction::ShowToastMessage(message, TTypeMessage::Information);
            ClearOrder();
        };
    });
}

void TFOrders::OnOrderSent(bool skipped)
{
    // The receipt was drawn from the cart before this: the order can go.
    ClearOrder();
    if (skipped)
        loPayment->hide();
}

// --- the product popup ---

void TFOrders::BuildProductPopup()
{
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
    if (!grid || pageIndex < 0 || FPages[pageIndex].Grid != grid)
        return;
    const int row = grid->row(item);
    // An edit that was started and left is forgotten: this tap picks a product anew.
    FCart->CancelEdit();
    if (grid == FLastSelectedGrid && row == FLastSelectedRow) {
        loModifier->show();
        loModifier->raise();
        return;
    }
    TRecordSet& data = *FPages[pageIndex].Data;
    const int recordRow = item->data(RowRole).toInt();
    if (recordRow < 0 || recordRow >= data.RecordCount())
        return;
    data.SetRecNo(recordRow + 1);
    try {
        FPopupProduct = TCartProduct::FromRecord(data);
    } catch (const std::exception& e) {
        HelperFunction::ShowToastMessage(QString::fromUtf8(e.what()), TTypeMessage::Error);
        return;
    }
    FLastSelectedGrid = grid;
    FLastSelectedRow = row;
    QFrame* tile = FindTileLayout(grid, item);
    auto* price = tile ? tile->findChild<QLabel*>(QStringLiteral("lblTIPrice")) : nullptr;
    const QSize side(TProductPopup::PictureSide, TProductPopup::PictureSide);
    loModifier->Reset(FittedPicture(item->data(ImageRole).toString(), side), item->text(),
                      price ? price->text() : HelperFormat::Currency(FPopupProduct.Price, true));
    FChoice.Clear();
    LoadModifier(FPopupProduct.ItemID, std::nullopt);
}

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
        FChoice.Clear();
        FLastSelectedGrid = nullptr;
        FLastSelectedRow = -1;
        HelperFunction::ShowToastMessage(QString::fromUtf8(e.what()), TTypeMessage::Error);
        return;
    }
    if (editLineIds)
        FChoice.MarkForEdit(*editLineIds);
    loModifier->BuildClasses(FChoice);
    loModifier->show();
    loModifier->raise();
    for (QListWidget* grid : loModifier->ClassGrids())
        DownloadImage(grid);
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
    if (result.Changed || result.MovedOn)
        loModifier->ShowChoice(FChoice);
    if (!result.Toast.isEmpty())
        HelperFunction::ShowToastMessage(result.Toast, result.ToastType);
}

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

void TFOrders::btnAddCartClick()
{
    if (loNewOrder->isVisible()) {
        HelperFunction::ShowToastMessage(tr("Please click new orders first."), TTypeMessage::Information);
        return;
    }
    const TModifierClickResult check = FChoice.CheckComplete();
    if (!check.Toast.isEmpty()) {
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
    const TCartAddResult result =
        FCart->Commit(FPopupProduct, FChoice.ChosenItems(), quantityText, loModifier->Note());
    if (!result.Ok) {
        HelperFunction::ShowToastMessage(result.Error, TTypeMessage::Error);
        return;
    }
    loModifier->hide();
    FLastSelectedGrid = nullptr;
    FLastSelectedRow = -1;
    loModifier->SetNote(QString());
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
    item->setData(RowRole, view.IndexOrder);
    item->setFlags(Qt::ItemIsEnabled);
    lbCart->setItemWidget(item, tile);
    // The list's spacing puts half the gap between entries on each side of an entry.
    const int width =
        (lbCart->viewport()->width() > 0 ? lbCart->viewport()->width() : OrderColumnWidth - 24) -
        2 * lbCart->spacing();
    item->setSizeHint(QSize(width, tile->HeightFor(width)));
    lbCart->scrollToItem(item);
}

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

void TFOrders::btnTCAddClick(int indexOrder, int step)
{
    if (FCart->ChangeQuantity(indexOrder, step) <= 0)
        return;
    if (TCartEntryTile* tile = CartEntryTile(indexOrder))
        if (const std::optional<TCartEntryView> view = FCart->Entry(indexOrder))
            tile->ShowEntry(*view);
    CalculateTotal();
    ShowCartJSON();
}

void TFOrders::btnTCDeleteClick(int indexOrder)
{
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
        if (!self || self->FCart->RemoveEntry(indexOrder) == 0)
            return;
        for (int i = 0; i < self->lbCart->count(); ++i)
            if (self->lbCart->item(i)->data(RowRole).toInt() == indexOrder) {
                delete self->lbCart->takeItem(i);
                break;
            }
        self->CalculateTotal();
        self->ShowCartJSON();
    });
}

void TFOrders::btnTCEditClick(int indexOrder)
{
    const std::optional<TCartEntryView> view = FCart->StartEdit(indexOrder);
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
    LoadModifier(view->ItemID, view->LineIds);
}
