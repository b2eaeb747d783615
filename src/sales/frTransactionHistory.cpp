/*
 * Lists the transactions of a date range and keyword, and opens a clicked one in the payment
 * overlay. A background task fetches the rows into FTransactions; FillData turns them into list
 * rows a batch at a time, more being added as the list is scrolled to its end. A click goes
 * through LoadDetail, which fetches the transaction into the open order and then shows the
 * overlay. FLoadedID and FLoadedPayments remember what was loaded, so that ForgetLoadedOrder can
 * release the order afterwards and refresh the list if a payment was made.
 */
#include "sales/frTransactionHistory.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderSender.h"
#include "sales/OpenOrderGuard.h"
#include "sales/OrderTiles.h"
#include "sales/OrdersFlow.h"
#include "sales/PartPayment.h"
#include "sales/PaymentOverlay.h"
#include "sales/frPayment.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/BatchList.h"
#include "shell/OrvControlFrame.h"
#include "shell/OverlayCard.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"
#include "shell/frCalender.h"
#include "shell/frListMenu.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace OrderTiles;

namespace
{
// AddTransactionRow gives the height both to the row widget and to the item's size hint. The two
// must agree, because the list sizes a row by its hint and not by the widget in it.
constexpr int RowHeight = 64;
constexpr int PartlyPaidRowHeight = 84; // one line more: what remains
constexpr int ViewWidth = 830;

// Kind points at a string literal, so a badge can be copied freely and frees nothing.
struct TBadge {
    int Width;
    const char* Kind; // the style's name for the badge's colours
};

// The status badge: its width and colours by status; any other status keeps the default look.
TBadge BadgeOf(const QString& status)
{
    if (status == QLatin1String("Cancelled"))
        return {76, "cancelled"};
    if (status == QLatin1String("Unpaid"))
        return {66, "unpaid"};
    if (status == QLatin1String("Paid"))
        return {45, "paid"};
    if (status == QLatin1String("Pending"))
        return {76, "pending"};
    // The comparisons above are exact, so "paid" in small letters ends here. The width is used as
    // a minimum, and a longer status text can still widen its badge.
    return {45, "other"};
}

// The header and every row share the columns' widths.
void SetColumnStretches(QGridLayout* grid)
{
    // The stretches add up to 16, so apart from spacing the columns share the width in sixteenths:
    // 480 pixels would give 120, 150, 60, 60 and 90.
    int column = 0;
    for (const int stretch : {4, 5, 2, 2, 3})
        grid->setColumnStretch(column++, stretch);
}

QLabel* Column(QWidget* parent, QGridLayout* grid, int column, const QString& name, int size, bool bold)
{
    QLabel* label = MakeLabel(parent, name, QString(), size, bold);
    // The text's own width is ignored, so a long invoice number can't widen its column and push
    // the row out of line with the header.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(label, 0, column);
    return label;
}
} // namespace

// Works on the caller's order and sender, which it doesn't own, or on its own when given null.
// Members are initialised in the order of their declaration, so FOwnOrder and FOwnSender have to
// be declared before FOrder and FSender, which read them.
TFTransactionHistory::TFTransactionHistory(QWidget* parent, TOpenOrder* order, const TOrderSender* sender,
                                           TOrvBluetoothPrint* printer)
    : TFrame(parent), FTransactions(std::make_shared<TRecordSet>()), FOwnOrder(TOrdersFlow::OwnOrder(order)),
      FOwnSender(sender ? nullptr : std::make_unique<TOrderSender>()),
      FOrder(order ? order : FOwnOrder.get()), FSender(sender ? sender : FOwnSender.get()), FPrinter(printer),
      FTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FTransactionHistory"));
    setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("loView"));
    view->setMaximumWidth(ViewWidth);
    outer->addWidget(view, 1, Qt::AlignHCenter);
    auto* rows = new QVBoxLayout(view);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    lblTitle = MakeLabel(view, QStringLiteral("lblTitle"), tr("Transaction"), 26, true);
    lblDate = MakeLabel(view, QStringLiteral("lblDate"), QString(), 14, false);
    rows->addWidget(lblTitle);
    rows->addWidget(lblDate);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(8);
    edSearch = new QLineEdit(view);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(tr("Find Referee..."));
    edSearch->setFixedHeight(48);
    edSearch->setClearButtonEnabled(true);
    // The keyword takes effect with "Load" (or Enter), not while typing.
    connect(edSearch, &QLineEdit::returnPressed, this, &TFTransactionHistory::btnReloadDataClick);
    filters->addWidget(edSearch, 1);
    const auto dateButton = [&](const QString& name) {
        QPushButton* button = HelperWidget::MakeButton(view, name, QString(), QStringLiteral("btnGray"));
        button->setMinimumWidth(136);
        // Both date buttons share one handler; the captured button tells PickDate which end of the
        // range is being changed.
        connect(button, &QPushButton::clicked, this, [this, button] { PickDate(button); });
        filters->addWidget(button);
        return button;
    };
    dtStart = dateButton(QStringLiteral("dtStart"));
    filters->addWidget(MakeLabel(view, QStringLiteral("lblTo"), tr("To"), 14, true));
    dtEnd = dateButton(QStringLiteral("dtEnd"));
    btnReloadData = HelperWidget::MakeButton(view, QStringLiteral("btnReloadData"), tr("Load"),
                                             QStringLiteral("btnMain"));
    btnReloadData->setMinimumWidth(96);
    connect(btnReloadData, &QPushButton::clicked, this, &TFTransactionHistory::btnReloadDataClick);
    filters->addWidget(btnReloadData);
    rows->addLayout(filters);

    auto* card = new QFrame(view);
    card->setObjectName(QStringLiteral("loList"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardRows = new QVBoxLayout(card);
    cardRows->setContentsMargins(12, 8, 12, 8);
    auto* heads = new QGridLayout();
    int column = 0;
    for (const QString& head : {tr("AMOUNT"), tr("INVOICE NUMBER"), tr("PAYMENT"), tr("TYPE"), tr("CREATED")})
        heads->addWidget(MakeLabel(card, QStringLiteral("lblHead%1").arg(column), head, 12, true), 0,
                         column++);
    heads->setContentsMargins(8, 0, 8, 0);
    SetColumnStretches(heads);
    cardRows->addLayout(heads);
    lbData = HelperWidget::MakeRowList(card, QStringLiteral("lbData"));
    connect(lbData, &QListWidget::itemClicked, this, &TFTransactionHistory::lbDataItemClick);
    // Scrolling drives the loading of further rows: each move of the bar checks whether the end of
    // the list is reached.
    connect(lbData->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TFTransactionHistory::lbDataViewportPositionChange);
    cardRows->addWidget(lbData, 1);
    rows->addWidget(card, 1);

    BuildPaymentOverlay();
    // The date buttons were made without text; this writes the starting range on them.
    SetDates(FStart, FEnd);
}

TFTransactionHistory::~TFTransactionHistory()
{
    // The loads fill this screen's record sets: they end before the screen goes.
    FTask->Wait();
}

void TFTransactionHistory::BuildPaymentOverlay()
{
    loPayment = new TPaymentOverlay(this, FOrder, FSender, FPrinter);
    FPayment = loPayment->Payment();
    // The order is released as soon as it is sent, not only when the overlay hides. The later call
    // on hiding finds FLoadedID empty and so doesn't reload the list a second time.
    FPayment->OnOrderSent = [this](bool) { ForgetLoadedOrder(); };
    // A split or merge puts another bill in the open order. The remembered id follows it, say from
    // "17" to "18"; otherwise ForgetLoadedOrder would no longer recognise the order as the one
    // loaded here. An order already forgotten is left alone.
    FPayment->OnBillReplaced = [this](const QString& previousId) {
        if (FLoadedID == previousId)
            FLoadedID = FOrder->Header().TransactionID;
    };
    connect(loPayment, &TPaymentOverlay::Hidden, this, &TFTransactionHistory::ForgetLoadedOrder);
}

void TFTransactionHistory::ForgetLoadedOrder()
{
    // A payment taken here shows on the list at once, without closing the receipt.
    const bool paidHere = !FLoadedID.isEmpty() && FOrder->Header().TransactionID == FLoadedID &&
                          FOrder->Payments().size() != FLoadedPayments;
    // paidHere has to be worked out before this call, which may clear the order it reads. An order
    // loaded with one payment and now holding two counts as paid here; an order with another id
    // doesn't, whatever its payments.
    FOrder->ClearIfUnchanged(FLoadedID);
    FLoadedID.clear();
    // A running task is left to finish and no refresh is added. The refresh passes false, so no
    // loading display covers the receipt.
    if (paidHere && !FTask->IsBusy())
        LoadData(false);
}

// Keeps the dates and the button texts in step, so the range should be changed through here. It
// doesn't check that start comes before end; PickDate sees to that.
void TFTransactionHistory::SetDates(const QDate& start, const QDate& end)
{
    FStart = start;
    FEnd = end;
    dtStart->setText(start.toString(QStringLiteral("yyyy-MM-dd")));
    dtEnd->setText(end.toString(QStringLiteral("yyyy-MM-dd")));
}

// Shows a calendar over the whole window, opened at the date the button stands for. Choosing a
// date changes the range alone; the list stays as it is until "Load" is pressed.
void TFTransactionHistory::PickDate(QPushButton* button)
{
    auto* calendar = new TFCalender(window());
    calendar->SetDateTimeSelected((button == dtStart ? FStart : FEnd).startOfDay());
    calendar->setGeometry(window()->rect());
    connect(calendar, &TFCalender::DateSelected, this, [this, calendar, button](const QDate& date) {
        // The end just chosen wins and the other one is moved along if the range would turn round.
        // From the 5th to the 10th, a start on the 12th gives the 12th to the 12th, and an end on
        // the 3rd gives the 3rd to the 3rd.
        if (button == dtStart)
            SetDates(date, std::max(date, FEnd));
        else
            SetDates(std::min(FStart, date), date);
        calendar->hide();
        // The calendar is still emitting its signal here, so it is deleted later, from the event
        // loop; deleting it at once would pull it away under its own code.
        calendar->deleteLater();
    });
    calendar->show();
    calendar->raise();
}

void TFTransactionHistory::Show()
{
    lblDate->setText(HelperFormat::LongDate(QDateTime::currentDateTime()));
    if (Globals::Sidebar)
        Globals::Sidebar->SetVisibleSidebar(true);
    loPayment->hide();
    // Coming back keeps the list as it was.
    if (lbData->count() == 0)
        LoadData();
}

// An open payment overlay takes the first press and returns to the list; the next one leaves the
// screen.
void TFTransactionHistory::Back()
{
    if (loPayment->isVisible()) {
        rePaymentClick();
        return;
    }
    if (Globals::Frame)
        Globals::Frame->Back();
}

void TFTransactionHistory::rePaymentClick()
{
    loPayment->Close();
}

void TFTransactionHistory::btnReloadDataClick()
{
    // Show() loads only when the list is empty, so emptying it is what forces the new load. The
    // rows are replaced first: if clearing moves the scroll bar, its handler finds no old records
    // to add.
    FTransactions = std::make_shared<TRecordSet>();
    lbData->clear();
    Show();
}

// The dates and keyword are copied here, because the worker must not read widgets and the user may
// change them meanwhile. The worker fills a separate record set, and the member is replaced only
// in the step that also rebuilds the list.
void TFTransactionHistory::LoadData(bool showLoading)
{
    const ServerApi api = ServerApi::Configured();
    const QDate start = FStart;
    const QDate end = FEnd;
    const QString keyword = edSearch->text();
    FTask->Run({tr("Load Transaction"), showLoading,
                [this](const QString& error) {
                    // After a failed refresh the old rows can still be on the list, but no records
                    // stand behind them; the range check in lbDataItemClick then ignores clicks on
                    // them.
                    FTransactions = std::make_shared<TRecordSet>();
                    HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                }},
               [this, api, start, end, keyword](TTaskContext&) -> TBackgroundTask::TUiStep {
                   auto rows = std::make_shared<TRecordSet>();
                   if (!api.TransactionGetData(*rows, start, end, keyword))
                       throw ETaskError(TOrdersFlow::ReplyMessage(*rows));
                   return [this, rows] {
                       FTransactions = rows;
                       lbData->clear();
                       FillData(BatchList::FirstBatch);
                   };
               });
}

// Adds the next batch below the rows already shown, so the list's row count is also the count of
// records used so far. It does nothing without active data or when RowsToAdd finds none left.
void TFTransactionHistory::FillData(int total)
{
    TRecordSet& data = *FTransactions;
    if (!data.Active())
        return;
    const int count = BatchList::RowsToAdd(lbData->count(), data.RecordCount(), total);
    if (count == 0)
        return;
    lbData->setUpdatesEnabled(false);
    for (int i = 0; i < count; ++i) {
        // Record numbers start at 1 and the count grows with each row added: with 20 rows shown,
        // this reads record 21, then 22.
        data.SetRecNo(lbData->count() + 1);
        AddTransactionRow();
    }
    lbData->setUpdatesEnabled(true);
}

// Builds one list row from the record FTransactions stands on, so the caller must set the record
// number first. The cursor isn't moved here.
void TFTransactionHistory::AddTransactionRow()
{
    TRecordSet& data = *FTransactions;
    const auto text = [&data](const char* field) { return TOrdersFlow::FieldText(data, field); };
    const TPartPayment part = TPartPayment::OfRow(data);
    const int height = part.PartlyPaid ? PartlyPaidRowHeight : RowHeight;
    QFrame* row = MakeTile(QStringLiteral("loTempHistory"));
    row->setFixedHeight(height);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(8, 4, 8, 4);
    // The amount starts at 0 and the result of the conversion isn't checked, so the label has a
    // defined value to show even if the text gives none.
    double amount = 0;
    ProcessFormat::TextToFloat(text("grand_amount"), amount);
    // The amount with its status badge under it; the other columns beside.
    auto* money = new QVBoxLayout();
    money->setSpacing(2);
    QLabel* amountLabel =
        MakeLabel(row, QStringLiteral("lblTempAmount"), HelperFormat::Currency(amount, true), 14, true);
    amountLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    money->addWidget(amountLabel);
    const QString status = text("status");
    const TBadge badge = BadgeOf(status);
    QLabel* statusLabel = MakeLabel(row, QStringLiteral("lblTempStatus"), status, 12, true);
    statusLabel->setAlignment(Qt::AlignCenter);
    statusLabel->setMinimumWidth(badge.Width);
    statusLabel->setFixedHeight(22);
    StyleBook::SetStyleProperty(statusLabel, "badge", QString::fromLatin1(badge.Kind));
    money->addWidget(statusLabel, 0, Qt::AlignLeft);
    grid->addLayout(money, 0, 0);
    Column(row, grid, 1, QStringLiteral("lblTempInvoice"), 13, false)->setText(text("invoice"));
    // A long method name ("Credit Card") wraps rather than losing its end.
    QLabel* method = Column(row, grid, 2, QStringLiteral("lblTempPaymentMethod"), 13, false);
    method->setText(text("payment_method"));
    method->setWordWrap(true);
    Column(row, grid, 3, QStringLiteral("lblTempTransactionType"), 13, false)
        ->setText(text("transaction_type"));
    const QDateTime created = ProcessFormat::TextToDateTime(text("cdt"));
    QLabel* createdLabel = Column(row, grid, 4, QStringLiteral("lblTempCreated"), 13, false);
    // A creation time that can't be read as a date is shown as the text the server sent.
    createdLabel->setText(created.isValid()
                              ? ProcessFormat::FormatDateTime(QStringLiteral("dddd, dd mmm yyyy"), created)
                              : text("cdt"));
    createdLabel->setWordWrap(true);
    // A partly paid order says what remains on a line of its own, under the columns, so that they
    // stay in line with the header.
    if (part.PartlyPaid) {
        auto* line = new QHBoxLayout();
        line->setSpacing(8);
        QLabel* mark =
            MakeLabel(row, QStringLiteral("lblTempPartlyPaid"), TPartPayment::MarkText(), 12, true);
        mark->setAlignment(Qt::AlignCenter);
        mark->setFixedHeight(22);
        StyleBook::SetStyleLookup(mark, QStringLiteral("partlyPaidMark"));
        line->addWidget(mark);
        line->addWidget(MakeLabel(row, QStringLiteral("lblTempRemaining"), part.RemainingText(), 13, true),
                        1);
        // The line sits in the grid's second row and spans all five columns, so its length doesn't
        // weigh on a single one.
        grid->addLayout(line, 1, 0, 1, 5);
    }
    SetColumnStretches(grid);

    auto* item = new QListWidgetItem(lbData);
    // The record number is kept on the item, counted from 1, and is what a click later uses to
    // find the record.
    item->setData(RowRole, data.RecNo());
    // Enabled without being selectable: the row still reports clicks but never shows a selection.
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(QSize(lbData->viewport()->width(), height));
    // The list takes over the row widget and deletes it with the item, so clearing the list needs
    // no other clean-up.
    lbData->setItemWidget(item, row);
}

void TFTransactionHistory::lbDataViewportPositionChange()
{
    // The count is checked as well as the position, so that reaching the end with every record
    // shown adds nothing.
    if (FTransactions->Active() && lbData->count() < FTransactions->RecordCount() && BatchList::AtEnd(lbData))
        FillData(BatchList::NextBatch);
}

void TFTransactionHistory::lbDataItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    const int row = item->data(RowRole).toInt();
    // An item without a stored number reads as 0 and is turned away, as is a number beyond the
    // present records: with 50 records, 1 to 50 pass.
    if (row < 1 || row > FTransactions->RecordCount())
        return;
    LoadDetail(row);
}

void TFTransactionHistory::LoadDetail(int row)
{
    // The chosen row travels with the request: a reload meanwhile replaces the list, not this row.
    const std::shared_ptr<TRecordSet> rows = FTransactions;
    rows->SetRecNo(row);
    const QString transactionId = TOrdersFlow::FieldText(*rows, "transaction_id");
    const ServerApi api = ServerApi::Configured();
    QPointer<TFTransactionHistory> self(this);
    // The request is handed to the guard as a callback, so the open order isn't replaced until the
    // guard runs it. The screen may be gone by then, hence the guarded pointer, tested again once
    // the reply is in.
    OpenOrderGuard::Replace(this, *FOrder, [self, api, transactionId] {
        if (!self)
            return;
        self->FTask->Run({tr("Load Transaction")},
                         [self, api, transactionId](TTaskContext&) -> TBackgroundTask::TUiStep {
                             auto reply = std::make_shared<TRecordSet>();
                             if (!api.TransactionGetTransactionDetail(*reply, transactionId))
                                 throw ETaskError(TOrdersFlow::ReplyMessage(*reply));
                             return [self, reply] {
                                 if (!self)
                                     return;
                                 QString error;
                                 // If the reply can't be loaded, the message is shown and the
                                 // overlay stays closed; the remembered id and payment count are
                                 // left as they were.
                                 if (!self->FOrder->LoadDetailReply(*reply, error)) {
                                     HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                                     return;
                                 }
                                 TOpenOrder& order = *self->FOrder;
                                 // Both are noted before the payment page gets the order, as they
                                 // are the state ForgetLoadedOrder later compares with. The id is
                                 // taken from the loaded order itself, not from the clicked row.
                                 self->FLoadedID = order.Header().TransactionID;
                                 self->FLoadedPayments = order.Payments().size();
                                 // An unpaid transaction, or one partly paid, is paid on from here; any other
                                 // shows its receipt. A payment from here never seats the order at its table
                                 // again.
                                 self->FPayment->ShowOrder(
                                     TPartPayment::PaysOnFromHistory(order.Header().Status,
                                                                     order.PaidAmount(), order.Remaining()),
                                     QStringLiteral("0"));
                                 self->loPayment->show();
                                 self->loPayment->raise();
                             };
                         });
    });
}
