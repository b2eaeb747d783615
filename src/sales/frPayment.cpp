/*
 * Takes the cashier through the payment of one open order: choose a method, enter the amount,
 * send, then show and print the receipt. Each step is a page of a sliding stack, and the amounts
 * are read from the shared TOpenOrder whenever they are shown. ShowOrder prepares the frame for an
 * order. btnPayClick or PayShare then lead to the amount page, and Send passes copies of the data
 * to a background task whose finish step updates the order and picks the next page. FSharePreset
 * carries a split share from the split page through the amount page to that finish step. IsWait
 * and the task's busy state keep a second send from starting.
 */
#include "sales/frPayment.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvLog.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderSender.h"
#include "order/PaymentFlow.h"
#include "printing/OrvHelperPrint.h"
#include "printing/ReceiptLayout.h"
#include "printing/ReceiptListView.h"
#include "printing/frSettingPrinter.h"
#include "sales/OrdersFlow.h"
#include "sales/frSplitBill.h"
#include "server/ServerApi.h"
#include "shell/ActivityIndicator.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlPermission.h"
#include "shell/ShellGlobals.h"
#include "shell/SlidingStack.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>

namespace
{
constexpr int MethodRowHeight = 52;

// A caption on the left and its amount on the right.
QLabel* AddAmountRow(QVBoxLayout* column, QWidget* parent, const QString& caption, const QString& name)
{
    auto* row = new QHBoxLayout();
    row->addWidget(
        HelperWidget::MakeWrappedLabel(parent, name + QStringLiteral("Caption"), caption, 15, false), 1);
    QLabel* value = HelperWidget::MakeWrappedLabel(parent, name, HelperFormat::Currency(0.0, true), 15, true);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    column->addLayout(row);
    return value;
}
} // namespace

// The order, sender and printer are kept as plain pointers and are not created here, so they must
// outlive the frame. The printer may be null: the receipt methods test for it. FOrder and FSender
// have to be set before the body runs, because BuildSplitPage hands both to the split frame.
TFPayment::TFPayment(QWidget* parent, TOpenOrder* order, const TOrderSender* sender,
                     TOrvBluetoothPrint* printer)
    : QWidget(parent), FOrder(order), FSender(sender), FPrinter(printer), FSendTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FPayment"));
    // A subclass of QWidget does not paint a style sheet background by itself; this attribute
    // makes Qt draw it.
    setAttribute(Qt::WA_StyledBackground);
    resize(360, 600);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    tcMain = new TSlidingStack(this);
    tcMain->setObjectName(QStringLiteral("tcMain"));
    column->addWidget(tcMain);

    BuildMethodPage();
    BuildWaitingPage();
    BuildReceiptPage();
    BuildAmountPage();
    BuildSplitPage();
    // This page starts as an empty holder. btnSaveClick creates the settings frame inside
    // loSettingPrinter the first time it is opened.
    tiSettingPrinter = new QWidget();
    tiSettingPrinter->setObjectName(QStringLiteral("tiSettingPrinter"));
    auto* printerColumn = new QVBoxLayout(tiSettingPrinter);
    printerColumn->setContentsMargins(0, 0, 0, 0);
    loSettingPrinter = new QWidget(tiSettingPrinter);
    loSettingPrinter->setObjectName(QStringLiteral("loSettingPrinter"));
    printerColumn->addWidget(loSettingPrinter);
    new QVBoxLayout(loSettingPrinter);
    loSettingPrinter->layout()->setContentsMargins(0, 0, 0, 0);
    for (QWidget* page : {tiChooseMethod, tiWaitingPayment, tiReceipt, tiSettingPrinter, tiAmount, tiSplit})
        tcMain->addWidget(page);
    // TPage values are used directly as stack indexes, here and in ShowPage and SlideTo. The order
    // in which the loop above adds the pages must therefore match the enum, or every later jump
    // lands on the wrong page.
    tcMain->setCurrentIndex(PageMethod);
    // The busy state ends with every send, whatever came of it.
    connect(FSendTask, &TBackgroundTask::Finished, this, [this] { Wait(false); });
    // The amounts and payments follow the open order, whichever screen changed it.
    connect(FOrder, &TOpenOrder::Changed, this, &TFPayment::ShowAmounts);
    connect(FOrder, &TOpenOrder::Replaced, this, &TFPayment::ShowAmounts);
}

// Builds the first page with its amounts at zero and the payment rows empty; ShowAmounts fills
// them in later. The method list is filled once, here, so its rows stay the same for the life of
// the frame.
void TFPayment::BuildMethodPage()
{
    tiChooseMethod = new QWidget();
    tiChooseMethod->setObjectName(QStringLiteral("tiChooseMethod"));
    auto* column = new QVBoxLayout(tiChooseMethod);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(HelperWidget::MakeWrappedLabel(tiChooseMethod, QStringLiteral("lblTitle"),
                                                     tr("Payments Method"), 22, true));
    column->addWidget(HelperWidget::MakeWrappedLabel(
        tiChooseMethod, QStringLiteral("lblDescription"),
        tr("Select payment method below. Please double check before finishing your "
           "payment"),
        14, false));

    // The amounts on a slip of receipt paper.
    auto* slip = new QFrame(tiChooseMethod);
    slip->setObjectName(QStringLiteral("imgNota"));
    auto* amounts = new QVBoxLayout(slip);
    amounts->setContentsMargins(16, 12, 16, 12);
    lblSubTotal = AddAmountRow(amounts, slip, tr("Subtotal"), QStringLiteral("lblSubTotal"));
    lblTax = AddAmountRow(amounts, slip, tr("Tax"), QStringLiteral("lblTax"));
    auto* dashes = new QFrame(slip);
    dashes->setObjectName(QStringLiteral("lnDashed"));
    dashes->setFixedHeight(2);
    amounts->addWidget(dashes);
    lblTotal = AddAmountRow(amounts, slip, tr("Total"), QStringLiteral("lblTotal"));
    // The payments taken so far, one row each (filled by ShowAmounts).
    loPayments = new QWidget(slip);
    loPayments->setObjectName(QStringLiteral("loPayments"));
    auto* payments = new QVBoxLayout(loPayments);
    payments->setContentsMargins(0, 4, 0, 4);
    payments->setSpacing(2);
    amounts->addWidget(loPayments);
    // A bill paid in parts: what was paid and what is left, as long as something was paid.
    lblPaid = AddAmountRow(amounts, slip, tr("Paid so far"), QStringLiteral("lblPaid"));
    lblRemaining = AddAmountRow(amounts, slip, tr("Remaining"), QStringLiteral("lblRemaining"));
    column->addWidget(slip);

    lbPaymentMethod = new QListWidget(tiChooseMethod);
    lbPaymentMethod->setObjectName(QStringLiteral("lbPaymentMethod"));
    lbPaymentMethod->setSelectionMode(QAbstractItemView::SingleSelection);
    lbPaymentMethod->setFocusPolicy(Qt::NoFocus);
    lbPaymentMethod->setSpacing(3);
    for (const TPaymentMethod& method : TPaymentFlow::Methods()) {
        auto* item = new QListWidgetItem(method.Label, lbPaymentMethod);
        // Two data roles are used on each row: UserRole holds the value that is sent, and UserRole
        // + 1 holds the mark of the chosen row, which MarkPaymentMethod sets.
        item->setData(Qt::UserRole, method.Value); // the hidden text: what is sent
        item->setSizeHint(QSize(0, MethodRowHeight));
        item->setBackground(Qt::white);
    }
    column->addWidget(lbPaymentMethod, 1);
    connect(lbPaymentMethod, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lbPaymentMethodItemClick(lbPaymentMethod->row(item)); });

    auto* buttons = new QHBoxLayout();
    CornerButton1 = HelperWidget::MakeButton(tiChooseMethod, QStringLiteral("CornerButton1"), tr("Skip"),
                                             QStringLiteral("btnGray"));
    // Both buttons call btnPayClick, which reads this property to tell them apart. The text is
    // compared literally and "Unpaid" also goes out as the order's status, so it must not be
    // translated like the caption.
    CornerButton1->setProperty("hint", QStringLiteral("Unpaid"));
    btnPay = HelperWidget::MakeButton(tiChooseMethod, QStringLiteral("btnPay"), tr("Confirm"),
                                      QStringLiteral("btnMain"));
    btnPay->setProperty("hint", QStringLiteral("Paid"));
    btnSplitBill = HelperWidget::MakeButton(tiChooseMethod, QStringLiteral("btnSplitBill"), tr("Split Bill"),
                                            QStringLiteral("btnGray"));
    buttons->addWidget(CornerButton1);
    buttons->addWidget(btnSplitBill);
    buttons->addWidget(btnPay, 1);
    column->addLayout(buttons);
    connect(btnSplitBill, &QPushButton::clicked, this, [this] {
        if (IsWait || FSendTask->IsBusy())
            return;
        // A share picked earlier but never paid is dropped, so that it does not turn up as the
        // amount of a later payment.
        FSharePreset.reset();
        FSplitBill->Open();
        tcMain->SlideTo(PageSplit);
    });
    connect(btnPay, &QPushButton::clicked, this, [this] { btnPayClick(btnPay); });
    connect(CornerButton1, &QPushButton::clicked, this, [this] { btnPayClick(CornerButton1); });
}

// Builds the page shown during a send. It has no buttons: Send's finish step, its error handler or
// the host moves the frame on. The indicator runs only between Wait(true) and Wait(false).
void TFPayment::BuildWaitingPage()
{
    tiWaitingPayment = new QWidget();
    tiWaitingPayment->setObjectName(QStringLiteral("tiWaitingPayment"));
    auto* column = new QVBoxLayout(tiWaitingPayment);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    aniLoad = new TActivityIndicator(tiWaitingPayment);
    aniLoad->setObjectName(QStringLiteral("aniLoad"));
    column->addWidget(aniLoad, 0, Qt::AlignHCenter);
    QLabel* title = HelperWidget::MakeWrappedLabel(tiWaitingPayment, QStringLiteral("lblWaitTitle"),
                                                   tr("Sending Data"), 20, true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* text = HelperWidget::MakeWrappedLabel(tiWaitingPayment, QStringLiteral("lblWaitText"),
                                                  tr("Data is being sent. Please wait a moment."), 15, false);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
}

void TFPayment::BuildReceiptPage()
{
    tiReceipt = new QWidget();
    tiReceipt->setObjectName(QStringLiteral("tiReceipt"));
    auto* column = new QVBoxLayout(tiReceipt);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(HelperWidget::MakeWrappedLabel(tiReceipt, QStringLiteral("lblReceiptTitle"),
                                                     tr("Print Receipt"), 22, true));
    cbOnlyImage = new QCheckBox(tr("Print Image Only"), tiReceipt);
    cbOnlyImage->setObjectName(QStringLiteral("cbOnlyImage"));
    cbOnlyImage->setMinimumHeight(44);
    column->addWidget(cbOnlyImage);
    connect(cbOnlyImage, &QCheckBox::toggled, this, &TFPayment::cbOnlyImageChange);

    // AddPaper returns the receipt list and sets vsReceipt through its second argument, so it has
    // to run before vsReceipt is added to the column.
    lbReceipt = TReceiptListView::AddPaper(tiReceipt, vsReceipt);
    column->addWidget(vsReceipt, 1);

    auto* buttons = new QHBoxLayout();
    btnSave = HelperWidget::MakeButton(tiReceipt, QStringLiteral("btnSave"), tr("Printer"),
                                       QStringLiteral("btnGray"));
    btnPrint = HelperWidget::MakeButton(tiReceipt, QStringLiteral("btnPrint"), tr("Print Receipt"),
                                        QStringLiteral("btnMain"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnPrint, 1);
    column->addLayout(buttons);
    // After a part of the bill is paid: its guest's receipt first, then the next payment.
    btnNextPayment = HelperWidget::MakeButton(tiReceipt, QStringLiteral("btnNextPayment"), tr("Next Payment"),
                                              QStringLiteral("btnGray"));
    btnNextPayment->hide();
    column->addWidget(btnNextPayment);
    connect(btnPrint, &QPushButton::clicked, this, &TFPayment::btnPrintClick);
    connect(btnSave, &QPushButton::clicked, this, &TFPayment::btnSaveClick);
    // Send shows this button after a part payment and sets FNextPage beforehand. The method is
    // cleared here so that the next guest chooses one afresh instead of paying by the last guest's
    // method.
    connect(btnNextPayment, &QPushButton::clicked, this, [this] {
        btnNextPayment->hide();
        SetDefaultValuePaymentMethod();
        ShowAmounts();
        tcMain->SlideTo(FNextPage);
    });
}

TOrvBluetoothPrint* TFPayment::Printer() const
{
    return FPrinter;
}

// Gives access to the document held by the receipt list on screen. GenerateInvoice composes into
// it and btnPrintClick prints or saves from it, so the paper shows what the cashier sees.
TReceiptDocument& TFPayment::ReceiptDocument() const
{
    return TReceiptListView::Of(lbReceipt)->Document();
}

void TFPayment::ShowPage(TPage page)
{
    tcMain->setCurrentIndex(page);
}

int TFPayment::CurrentPage() const
{
    return tcMain->currentIndex();
}

// Reads every figure again from FOrder and keeps none itself, so it can be called at any time, as
// the order's signals do. With 40.00 paid and 60.00 remaining, the "Paid so far" and "Remaining"
// rows appear with those amounts; with nothing paid, both rows are hidden.
void TFPayment::ShowAmounts()
{
    const TCartTotals totals = FOrder->Totals();
    lblSubTotal->setText(HelperFormat::Currency(totals.SubTotal, true));
    lblTax->setText(HelperFormat::Currency(totals.Tax, true));
    lblTotal->setText(HelperFormat::Currency(totals.Total, true));
    // Splitting needs something to divide, so the button shows only while the cart has lines and
    // part of the bill is still open.
    btnSplitBill->setVisible(!FOrder->Cart().Lines().isEmpty() && FOrder->Remaining() > 0);
    const bool partly = FOrder->PaidAmount() > 0;
    lblPaid->setText(HelperFormat::Currency(FOrder->PaidAmount(), true));
    lblRemaining->setText(HelperFormat::Currency(FOrder->Remaining(), true));
    for (QLabel* label : {lblPaid, lblRemaining}) {
        label->setVisible(partly);
        // The caption is a separate label that AddAmountRow names after its value plus "Caption",
        // for example "lblPaidCaption". Changing that suffix in one place only would leave the
        // captions standing without their amounts.
        if (QWidget* caption = label->parentWidget()->findChild<QWidget*>(label->objectName() + "Caption"))
            caption->setVisible(partly);
    }
    ShowPayments();
}

void TFPayment::ShowPayments()
{
    // Each payment of the bill on its own row: the method and what it paid, and for cash what was
    // handed over and given back, so that the cashier sees how the bill was settled so far.
    auto* rows = static_cast<QVBoxLayout*>(loPayments->layout());
    // takeAt passes the layout item to the caller but leaves its widget alive as a child of
    // loPayments. Without deleting the widget, the old rows would stay visible beneath the new
    // ones.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    const QList<TOrderPayment> payments = FOrder->Payments();
    int at = 0;
    for (const TOrderPayment& payment : payments) {
        auto* row = new QWidget(loPayments);
        row->setObjectName(QStringLiteral("rowPayment%1").arg(at));
        auto* line = new QGridLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setHorizontalSpacing(8);
        line->setVerticalSpacing(0);
        QString caption = TPaymentFlow::MethodLabel(payment.Method);
        if (payment.Kept)
            caption = tr("%1 (kept on this till)").arg(caption);
        line->addWidget(
            HelperWidget::MakeWrappedLabel(row, QStringLiteral("lblPaymentMethod"), caption, 14, false), 0,
            0);
        QLabel* amount = HelperWidget::MakeWrappedLabel(
            row, QStringLiteral("lblPaymentAmount"), HelperFormat::Currency(payment.Amount, true), 14, false);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(amount, 0, 1);
        // A cash payment of 30,000 with 50,000 handed over gets two more grid rows: "Received"
        // 50,000 in row 1 and "Change" 20,000 in row 2. The change comes from the payment and is
        // not worked out here. With nothing recorded as tendered, only the method row appears.
        if (payment.Tendered > 0 && TPaymentRules::IsCash(payment.Method)) {
            // Beneath a cash payment, indented: the money received and the change given.
            const QList<QPair<QString, double>> cash = {{tr("Received"), payment.Tendered},
                                                        {tr("Change"), payment.Change}};
            int under = 1;
            for (const auto& [caption, value] : cash) {
                const QString name =
                    under == 1 ? QStringLiteral("lblPaymentTendered") : QStringLiteral("lblPaymentChange");
                QLabel* what =
                    HelperWidget::MakeWrappedLabel(row, name + QStringLiteral("Caption"), caption, 14, false);
                what->setIndent(14);
                line->addWidget(what, under, 0);
                QLabel* amountLabel =
                    HelperWidget::MakeWrappedLabel(row, name, HelperFormat::Currency(value, true), 14, false);
                amountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                line->addWidget(amountLabel, under, 1);
                ++under;
            }
        }
        // The caption column takes all the spare width, which lines the amounts up at the right
        // edge.
        line->setColumnStretch(0, 1);
        rows->addWidget(row);
        ++at;
    }
    loPayments->setVisible(!payments.isEmpty());
}

// Prepares the frame for the order now in FOrder, on the method page or directly on the receipt.
// Leftovers of the previous order (the method, the share, the split state and the "Next Payment"
// button) are cleared first. FReceiptIsCopy must be set before GenerateInvoice, which copies it
// into the receipt.
void TFPayment::ShowOrder(bool methodPage, const QString& updateTable)
{
    // Kept for the life of this order, because each later Send passes it on in the order's body.
    FUpdateTable = updateTable;
    // A paid order's receipt shown again (the dashboard's "Print Receipt") is a copy.
    FReceiptIsCopy = !methodPage && FOrder->Header().Status == QLatin1String("Paid");
    btnNextPayment->hide();
    SetDefaultValuePaymentMethod();
    // Opened anew: the shares are worked out again from what remains.
    FSharePreset.reset();
    FSplitBill->Reset();
    ShowAmounts();
    GenerateInvoice();
    ShowPage(methodPage ? PageMethod : PageReceipt);
}

// --- payment methods ---

void TFPayment::ClearPaymentMethodMarks()
{
    // The selection only affects how a row looks. The choice itself is the mark in UserRole + 1,
    // which GetValuePaymentMethod reads, so both have to be cleared together.
    lbPaymentMethod->clearSelection();
    for (int i = 0; i < lbPaymentMethod->count(); ++i) {
        lbPaymentMethod->item(i)->setBackground(Qt::white);
        lbPaymentMethod->item(i)->setData(Qt::UserRole + 1, false);
    }
}

void TFPayment::MarkPaymentMethod(int row)
{
    // Clearing first keeps at most one row marked. A row outside the list has no item, so the call
    // then just leaves nothing chosen.
    ClearPaymentMethodMarks();
    if (QListWidgetItem* item = lbPaymentMethod->item(row)) {
        item->setBackground(QColor::fromRgba(0xFFFDE5B9));
        item->setData(Qt::UserRole + 1, true);
        // The style sheet draws the chosen row from the selection.
        item->setSelected(true);
    }
}

void TFPayment::lbPaymentMethodItemClick(int row)
{
    MarkPaymentMethod(row);
    lbPaymentMethod->setCurrentRow(row);
}

void TFPayment::SetDefaultValuePaymentMethod()
{
    lbPaymentMethod->setCurrentRow(-1);
    ClearPaymentMethodMarks();
}

// Returns the stored value of the marked row, not its visible label. An empty string means that no
// method is chosen; btnPayClick and PayShare test for that before they open the amount page.
QString TFPayment::GetValuePaymentMethod() const
{
    for (int i = 0; i < lbPaymentMethod->count(); ++i)
        if (lbPaymentMethod->item(i)->data(Qt::UserRole + 1).toBool())
            return lbPaymentMethod->item(i)->data(Qt::UserRole).toString();
    return {};
}

// --- sending ---

void TFPayment::Wait(bool waiting)
{
    // IsWait is also what blocks the buttons, as the click handlers test it. One send can call
    // Wait(false) more than once, from the finish step or error handler and again from the task's
    // Finished signal, so ending the wait must stay harmless to repeat.
    IsWait = waiting;
    if (waiting)
        aniLoad->Start();
    else
        aniLoad->Stop();
}

void TFPayment::LoadOnlyImageSetting()
{
    // setChecked emits toggled, which would run cbOnlyImageChange and write the settings just read
    // back to the printer. The blocker keeps the signal quiet until the method ends.
    const QSignalBlocker quiet(cbOnlyImage);
    // A new till prints on paper: saving a picture instead is a choice someone makes.
    TOrvBluetoothPrint* printer = Printer();
    cbOnlyImage->setChecked(printer && printer->Settings().SaveImageOnly);
}

// Handles both "Confirm" and "Skip". "Confirm" sends nothing itself: it requires a method and
// opens the amount page, where btnConfirmPaymentClick starts the send. "Skip" sends at once, with
// no tender.
void TFPayment::btnPayClick(QPushButton* sender)
{
    // One send at a time: a second press, or a press during a slow reply, sends nothing more.
    if (IsWait || FSendTask->IsBusy())
        return;
    const QString status = sender->property("hint").toString();
    if (status == QLatin1String("Paid")) {
        if (GetValuePaymentMethod().isEmpty()) {
            HelperFunction::ShowToastMessage(tr("Please select payment method first!"),
                                             TTypeMessage::Information);
            return;
        }
        // How much, and for cash how much was handed over, is asked on the amount page first.
        ShowAmountPage(FSharePreset);
        return;
    }
    IsSkip = true;
    Send(status, {});
}

// Sends the order, a payment, or both. With 100.00 remaining, a method without cash that pays
// 100.00 sends only the order as "Paid"; the same method paying 40.00, or cash of any amount,
// becomes a payment of its own. An empty tender, as from "Skip", never becomes a payment. All that
// the background job needs is worked out here first, so the job itself does not read the open
// order or the widgets.
void TFPayment::Send(const QString& status, const std::optional<TTender>& tender)
{
    LoadOnlyImageSetting();
    const QString method = GetValuePaymentMethod();
    // A payment of the whole remainder by a method without cash is the order's "Paid" send, as
    // ever (the back-office takes it as one payment). Cash (its tendered amount and change are
    // kept) and a part of the bill are payments of their own, after the order is stored.
    const bool asPayment = tender && (TPaymentRules::IsCash(method) || tender->Amount < FOrder->Remaining());
    // A payment needs the order stored as it is, with a version to go on.
    const bool sendOrder =
        !asPayment || !FOrder->IsStored() || FOrder->HasUnsentChanges() || FOrder->Header().Version.isEmpty();
    // Before a payment of its own, an order not stored yet is stored as not paid (as "Skip" does);
    // a stored one keeps its status.
    const bool pending = FOrder->Header().Status == QLatin1String("Pending");
    const QString orderStatus =
        !asPayment ? status : (pending ? QStringLiteral("Pending") : QStringLiteral("Unpaid"));
    // For a payment of its own the order's body carries no method, since the method travels in the
    // payment's body. When sendOrder is false the body is still built, but the job does not send
    // it.
    const TOrderBody body = FOrder->Body(orderStatus, asPayment ? QString() : method, FUpdateTable);
    const std::optional<TPaymentBody> payment =
        asPayment ? std::optional<TPaymentBody>(FOrder->PaymentBody(method, *tender)) : std::nullopt;
    const ServerApi api = ServerApi::Configured();
    // The job uses a copy of the pointer, not of the sender, so the sender must live until the job
    // has ended.
    const TOrderSender* orderSender = FSender;
    Wait(true);
    tcMain->SlideTo(PageWaiting);
    // Copied so that the finish step acts on the button that started this send, whatever IsSkip
    // holds by then.
    const bool skipped = IsSkip;
    const bool started = FSendTask->Run(
        {tr("Send order"), false,
         [this](const QString& error) {
             // The marked method and FSharePreset are left as they were, so pressing "Confirm"
             // again offers the same method and, for a split bill, the same share. ShowAmounts
             // comes before the slide so that the method page shows the order's present state.
             HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
             Wait(false);
             ShowAmounts();
             tcMain->SlideTo(PageMethod);
         }},
        [this, body, payment, sendOrder, api, orderSender,
         skipped](TTaskContext& context) -> TBackgroundTask::TUiStep {
            // The cashier sees the waiting page for a moment before the order goes.
            for (int waited = 0; waited < SendPauseMs && !context.IsCancelled(); waited += 20)
                QThread::msleep(20);
            // Stays at its defaults when the order does not need sending. The code below therefore
            // tests sendOrder before it uses this result.
            TSendResult sent;
            if (sendOrder) {
                sent = orderSender->Send(api, body);
                // Throwing ends the job before the payment, so no payment goes out for an order
                // that was not accepted. The message reaches the cashier through the error handler
                // above.
                if (!sent.Ok())
                    throw ETaskError(sent.Message);
            }
            // Values captured by a lambda are constant, so a copy is needed to change the version.
            // If the body was built on version 7 and the order's send returned 8, the payment goes
            // out with 8. Without an order send it keeps the version it was built with.
            std::optional<TPaymentBody> paid = payment;
            TPaymentResult taken;
            if (paid) {
                // The payment goes on the version the order's send just got.
                if (sendOrder && !sent.Version.isEmpty())
                    paid->Version = sent.Version;
                taken = orderSender->SendPayment(api, *paid);
                if (!taken.Ok()) {
                    // The order itself was stored: the open order says so before the failure shows.
                    if (sendOrder)
                        QMetaObject::invokeMethod(
                            this, [this, body, sent] { FOrder->Sent(body, sent.Version); },
                            Qt::QueuedConnection);
                    // The throw skips the finish step, so PaymentSent is not called and the open
                    // order does not count this payment as taken.
                    throw ETaskError(taken.Message);
                }
            }
            // The finish step passes the results to the open order and chooses the next page. Sent
            // comes before PaymentSent because the payment was made on the version that the
            // order's send returned. Remaining is read only after both, so it already counts this
            // payment.
            return [this, skipped, body, sendOrder, sent, paid, taken] {
                if (sendOrder)
                    FOrder->Sent(body, sent.Version);
                if (paid)
                    FOrder->PaymentSent(*paid, taken);
                Wait(false);
                // The order and its payment have separate results and either can be Kept, so both
                // are checked, and each one kept shows its own message.
                for (const TSendResult& result : {TSendResult(sent), TSendResult(taken)})
                    if (result.Outcome == TSendResult::TOutcome::Kept)
                        HelperFunction::ShowToastMessage(result.Message, TTypeMessage::Information);
                if (!skipped && FOrder->Remaining() > 0) {
                    // Part of the bill is paid: the next payment starts from what remains.
                    HelperFunction::ShowToastMessage(
                        tr("%1 paid. %2 remains to be paid.")
                            .arg(HelperFormat::Currency(paid ? paid->Amount : 0.0, true),
                                 HelperFormat::Currency(FOrder->Remaining(), true)),
                        TTypeMessage::Information);
                    // The guest who paid gets a receipt that says what remains; "Next Payment"
                    // goes on, a share paid to the shares.
                    FNextPage = FSharePreset ? PageSplit : PageMethod;
                    // Cleared only after FNextPage is chosen, because that choice tests it. If it
                    // stayed set, the next payment would start with the amount of the share just
                    // paid.
                    FSharePreset.reset();
                    FReceiptIsCopy = false;
                    GenerateInvoice();
                    btnNextPayment->show();
                    tcMain->SlideTo(PageReceipt);
                    // Returning here leaves out OnOrderSent: the host does not hear of a part
                    // payment, only of a settled or skipped order.
                    return;
                }
                if (!skipped) {
                    // A receipt made right after paying is an original. The flag has to be set
                    // before GenerateInvoice, which copies it into the receipt.
                    FReceiptIsCopy = false;
                    GenerateInvoice();
                    btnNextPayment->hide();
                    tcMain->SlideTo(PageReceipt);
                }
                // The host is told last, when the receipt is already composed, so it may put
                // another order in place of this one. After "Skip" no page is chosen here, and
                // what happens next is up to the host.
                if (OnOrderSent)
                    OnOrderSent(skipped);
            };
        });
    if (!started)
        Wait(false);
}

// --- the amount page ---

void TFPayment::BuildAmountPage()
{
    tiAmount = new QWidget();
    tiAmount->setObjectName(QStringLiteral("tiAmount"));
    auto* column = new QVBoxLayout(tiAmount);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    lblAmountTitle =
        HelperWidget::MakeWrappedLabel(tiAmount, QStringLiteral("lblAmountTitle"), QString(), 22, true);
    column->addWidget(lblAmountTitle);
    lblAmountDue =
        HelperWidget::MakeWrappedLabel(tiAmount, QStringLiteral("lblAmountDue"), QString(), 16, false);
    column->addWidget(lblAmountDue);

    // Builds a caption and its entry field. The caption's name is the field's name plus "Caption",
    // which ShowAmountPage uses to find and hide the cash caption.
    const auto addField = [this, column](const QString& name, const QString& caption) {
        column->addWidget(
            HelperWidget::MakeWrappedLabel(tiAmount, name + QStringLiteral("Caption"), caption, 15, false));
        auto* edit = new QLineEdit(tiAmount);
        edit->setObjectName(name);
        edit->setMinimumHeight(48);
        // This only suggests a number keyboard on touch devices and does not stop other
        // characters. The text is judged by TPaymentRules in CurrentTender.
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        QFont font = edit->font();
        font.setPixelSize(20);
        edit->setFont(font);
        column->addWidget(edit);
        // textEdited fires when the user types but not on setText. Code that fills a field must
        // therefore call RefreshTender itself, as ShowAmountPage and the quick buttons do.
        connect(edit, &QLineEdit::textEdited, this, [this] { RefreshTender(); });
        return edit;
    };
    edAmount = addField(QStringLiteral("edAmount"), tr("Amount of this payment"));
    // The quick buttons depend on the amount to pay, so editing it rebuilds them as well. Editing
    // the cash received only updates the change and the error.
    connect(edAmount, &QLineEdit::textEdited, this, [this] { RefreshQuickTenders(); });
    edTendered = addField(QStringLiteral("edTendered"), tr("Cash received"));

    loQuickTenders = new QWidget(tiAmount);
    loQuickTenders->setObjectName(QStringLiteral("loQuickTenders"));
    auto* quick = new QGridLayout(loQuickTenders);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(8);
    column->addWidget(loQuickTenders);

    lblChange = HelperWidget::MakeWrappedLabel(tiAmount, QStringLiteral("lblChange"), QString(), 28, true);
    lblChange->setAlignment(Qt::AlignCenter);
    column->addWidget(lblChange);
    lblAmountError =
        HelperWidget::MakeWrappedLabel(tiAmount, QStringLiteral("lblAmountError"), QString(), 15, true);
    StyleBook::SetStyleProperty(lblAmountError, "role", QStringLiteral("error"));
    column->addWidget(lblAmountError);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    btnAmountBack = HelperWidget::MakeButton(tiAmount, QStringLiteral("btnAmountBack"), tr("Back"),
                                             QStringLiteral("btnGray"));
    btnConfirmPayment = HelperWidget::MakeButton(tiAmount, QStringLiteral("btnConfirmPayment"), tr("Confirm"),
                                                 QStringLiteral("btnMain"));
    buttons->addWidget(btnAmountBack);
    buttons->addWidget(btnConfirmPayment, 1);
    column->addLayout(buttons);
    // Goes back to where the amount came from: the shares if one is being paid, otherwise the
    // methods.
    connect(btnAmountBack, &QPushButton::clicked, this,
            [this] { tcMain->SlideTo(FSharePreset ? PageSplit : PageMethod); });
    connect(btnConfirmPayment, &QPushButton::clicked, this, &TFPayment::btnConfirmPaymentClick);
}

// Fills the amount page for the marked method. The amount starts at the share if there is one,
// otherwise at the whole remainder: with 90.00 open and a share of 30.00 the field shows 30.00,
// without a share 90.00. The cash field, the quick buttons and the change are shown for cash only.
void TFPayment::ShowAmountPage(std::optional<double> preset)
{
    const QString method = GetValuePaymentMethod();
    const bool cash = TPaymentRules::IsCash(method);
    lblAmountTitle->setText(TPaymentFlow::MethodLabel(method));
    lblAmountDue->setText(tr("To pay: %1").arg(HelperFormat::Currency(FOrder->Remaining(), true)));
    edAmount->setText(HelperFormat::Currency(preset.value_or(FOrder->Remaining())));
    edTendered->clear();
    edTendered->setPlaceholderText(tr("Exact amount"));
    for (QWidget* part :
         {static_cast<QWidget*>(edTendered), loQuickTenders, static_cast<QWidget*>(lblChange)})
        part->setVisible(cash);
    if (QWidget* caption = tiAmount->findChild<QWidget*>(QStringLiteral("edTenderedCaption")))
        caption->setVisible(cash);
    // Setting the fields in code does not emit textEdited, so both refreshes are called by hand.
    // Without them the page would keep the buttons, change and error of the previous payment.
    RefreshQuickTenders();
    RefreshTender();
    tcMain->SlideTo(PageAmount);
}

// Works the tender out anew from the fields and the present remainder, and nothing is stored
// between calls. The live display and the final confirmation therefore follow the same rules.
TTender TFPayment::CurrentTender()
{
    const int decimals = FOrder->Money().Decimals;
    return TPaymentRules::IsCash(GetValuePaymentMethod())
               ? TPaymentRules::Cash(FOrder->Remaining(), edAmount->text(), edTendered->text(), decimals)
               : TPaymentRules::Other(FOrder->Remaining(), edAmount->text(), decimals);
}

// Shows either the change or the error, never both, and enables "Confirm" only for a valid tender.
void TFPayment::RefreshTender()
{
    const TTender tender = CurrentTender();
    lblAmountError->setText(tender.Ok ? QString() : tender.Error);
    lblAmountError->setVisible(!tender.Ok);
    lblChange->setText(tender.Ok ? tr("Change %1").arg(HelperFormat::Currency(tender.Change, true))
                                 : QString());
    btnConfirmPayment->setEnabled(tender.Ok);
}

void TFPayment::RefreshQuickTenders()
{
    // The exact amount and the next notes up, for what this payment pays.
    qDeleteAll(loQuickTenders->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly));
    // The rule for methods without cash is used even here, because only the amount to pay matters
    // and not what the cash field holds. An amount that is not valid leaves the page without quick
    // buttons.
    const TTender amount =
        TPaymentRules::Other(FOrder->Remaining(), edAmount->text(), FOrder->Money().Decimals);
    if (!amount.Ok)
        return;
    auto* grid = static_cast<QGridLayout*>(loQuickTenders->layout());
    int at = 0;
    for (double tendered : TPaymentRules::QuickTenders(amount.Amount)) {
        // The first entry is labelled "Exact" purely by its position, so QuickTenders must return
        // the exact amount first.
        const QString text = at == 0 ? tr("Exact") : HelperFormat::Currency(tendered);
        auto* button = HelperWidget::MakeButton(loQuickTenders, QStringLiteral("btnTender%1").arg(at), text,
                                                QStringLiteral("btnGray"));
        // Two a row: a 100,000.00 stays whole on a phone-sized frame.
        grid->addWidget(button, at / 2, at % 2);
        // The button fills in the cash received and then refreshes the change itself. It must not
        // call RefreshQuickTenders, which deletes these buttons, including the one whose click is
        // still being handled.
        connect(button, &QPushButton::clicked, this, [this, tendered] {
            edTendered->setText(HelperFormat::Currency(tendered));
            RefreshTender();
        });
        ++at;
    }
}

void TFPayment::btnConfirmPaymentClick()
{
    if (IsWait || FSendTask->IsBusy())
        return;
    // The tender is worked out again although the button was enabled. A change to the open order
    // refreshes the method page but not this one, so the remainder may differ from the one last
    // checked.
    const TTender tender = CurrentTender();
    if (!tender.Ok) {
        RefreshTender();
        return;
    }
    // Must be cleared before Send, which copies it. It may still be true from an earlier "Skip".
    IsSkip = false;
    Send(QStringLiteral("Paid"), tender);
}

// --- the split page ---

void TFPayment::BuildSplitPage()
{
    tiSplit = new QWidget();
    tiSplit->setObjectName(QStringLiteral("tiSplit"));
    auto* column = new QVBoxLayout(tiSplit);
    column->setContentsMargins(0, 0, 0, 0);
    // The split frame works on the same open order and sender as this one. It reports back only
    // through the callbacks set below, which move the pages and inform the host.
    FSplitBill = new TFSplitBill(tiSplit, FOrder, FSender);
    column->addWidget(FSplitBill);
    FSplitBill->OnBack = [this] { tcMain->SlideTo(PageMethod); };
    // Work in the split frame blocks this frame's buttons through the same flag. Wait is not used,
    // so the waiting page's indicator does not run.
    FSplitBill->OnBusy = [this](bool busy) { IsWait = busy; };
    FSplitBill->OnPayShare = [this](double amount) { PayShare(amount); };
    FSplitBill->OnBillOpened = [this](const QString& previousId, const QString& message) {
        HelperFunction::ShowToastMessage(message, TTypeMessage::Information);
        // The frame is reset for the newly opened bill before the host hears of the change. The
        // table update is passed through unchanged, so it still goes out with the next send.
        ShowOrder(true, FUpdateTable);
        if (OnBillReplaced)
            OnBillReplaced(previousId);
    };
    // The bill is on the back-office but not on this till any more: the host closes as after "Skip".
    FSplitBill->OnBillGone = [this] {
        if (OnOrderSent)
            OnOrderSent(true);
    };
}

// Starts the payment of one share of a split bill. The share is stored first because the way may
// lead over the method page: "Confirm" there passes FSharePreset to the amount page. If a method
// is already marked, the amount page opens at once.
void TFPayment::PayShare(double amount)
{
    FSharePreset = amount;
    if (GetValuePaymentMethod().isEmpty()) {
        HelperFunction::ShowToastMessage(tr("Choose how this share of %1 is paid, then Confirm.")
                                             .arg(HelperFormat::Currency(amount, true)),
                                         TTypeMessage::Information);
        ShowAmounts();
        tcMain->SlideTo(PageMethod);
        return;
    }
    ShowAmountPage(amount);
}

// --- the receipt ---

void TFPayment::GenerateInvoice()
{
    // Composes the receipt from the open order as it stands now, both into the document on screen
    // and into FReceiptSale, which printing uses later. Without a printer object it stops early
    // and leaves the earlier receipt as it was.
    LoadOnlyImageSetting();
    TOrvBluetoothPrint* printer = Printer();
    if (!printer)
        return;
    const TOrderHeader& header = FOrder->Header();
    const TCartTotals totals = FOrder->Totals();
    TSaleReceipt sale;
    QString username, position;
    // The user record is read only while it is open, and each field only if it exists. A missing
    // one leaves its text empty on the receipt.
    if (Globals::ConfigApp && Globals::ConfigApp->User().Active()) {
        TRecordSet& user = Globals::ConfigApp->User();
        if (user.HasField(QStringLiteral("username")))
            username = user.FieldByName(QStringLiteral("username")).AsString();
        if (user.HasField(QStringLiteral("position_name")))
            position = user.FieldByName(QStringLiteral("position_name")).AsString();
        if (user.HasField(QStringLiteral("resto_name")))
            sale.RestaurantName = user.FieldByName(QStringLiteral("resto_name")).AsString();
    }
    // The order's own time is preferred, so a receipt shown again later carries the time of the
    // order and not of the reprint.
    sale.When = header.Changed.isValid() ? header.Changed : QDateTime::currentDateTime();
    // A user "till1" with the position "Cashier" prints as "till1 (Cashier)"; without a position
    // just "till1" is printed, with no empty brackets.
    sale.Cashier = position.isEmpty() ? username : QStringLiteral("%1 (%2)").arg(username, position);
    sale.Till = QSysInfo::machineHostName();
    sale.Invoice = header.Invoice;
    sale.Table = header.TableNumber.isEmpty() ? tr("Take Away") : tr("Table %1").arg(header.TableNumber);
    for (const TReceiptEntry& entry : TPaymentFlow::ReceiptEntries(FOrder->Cart().QTransaction()))
        sale.Lines.append({entry.Quantity, entry.Name, entry.Price, entry.Rows});
    sale.SubTotal = totals.SubTotal;
    sale.Tax = totals.Tax;
    sale.TaxName = QStringLiteral("PPN");
    sale.TaxRate = Globals::ConfigApp ? Globals::ConfigApp->Tax : 0;
    sale.Total = totals.Total;
    for (const TOrderPayment& payment : FOrder->Payments())
        sale.Payments.append({payment.Method, TPaymentFlow::MethodLabel(payment.Method), payment.Amount,
                              payment.Tendered, payment.Change, payment.Tip});
    // A bill paid in part says where it stands (the dashboard prints one between payments).
    if (!sale.Payments.isEmpty() && FOrder->Remaining() > 0) {
        // Set only for a bill paid in part. btnPrintClick also relies on Remaining: above zero it
        // means that more payments follow and the frame must stay open.
        sale.PaidSoFar = FOrder->PaidAmount();
        sale.Remaining = FOrder->Remaining();
    }
    sale.Copy = FReceiptIsCopy;
    printer->ComposeSale(ReceiptDocument(), sale);
    // The sale is kept because the host may replace the open order before the cashier prints.
    // Printing works from this copy and does not read FOrder.
    FReceiptSale = sale;
}

void TFPayment::btnPrintClick()
{
    // The answer to the permission request may arrive after the frame is gone. QPointer turns null
    // when the frame is destroyed, so the callback can tell and stop.
    QPointer<TFPayment> self(this);
    HelperPermission::setPermission(
        {QStringLiteral("android.permission.BLUETOOTH"), QStringLiteral("android.permission.BLUETOOTH_ADMIN"),
         QStringLiteral("android.permission.ACCESS_FINE_LOCATION")},
        [self] {
            if (!self || !self->Printer())
                return;
            TOrvBluetoothPrint* printer = self->Printer();
            if (self->cbOnlyImage->isChecked()) {
                printer->SaveImage(self->ReceiptDocument(), QStringLiteral("receipt_") +
                                                                self->FReceiptSale.Invoice +
                                                                QStringLiteral(".png"));
                // Saving a picture ends here: it opens no drawer, does not turn the receipt into a
                // copy and does not call OnPrinted.
                return;
            }
            // A reference and not a copy, so that the copy mark set below stays in FReceiptSale
            // for the next press.
            TSaleReceipt& sale = self->FReceiptSale;
            // The drawer opens for the first print of a sale that took cash, whichever payment did.
            QStringList methods;
            if (!sale.Copy)
                for (const TSalePayment& payment : sale.AllPayments())
                    methods << payment.Method;
            printer->PrintDocument(self->ReceiptDocument(), methods);
            // What is printed from here on is a copy, and says so; the drawer opens once. The
            // sale is kept as it was shown: the open order may already be the next one.
            if (!sale.Copy) {
                // Set after the print is handed over, so the first one goes out without the mark.
                // FReceiptIsCopy is not touched: the next GenerateInvoice starts again from that
                // flag.
                sale.Copy = true;
                printer->ComposeSale(self->ReceiptDocument(), sale);
            }
            // A part's receipt leaves the frame open for the next payment.
            if (self->OnPrinted && sale.Remaining <= 0)
                self->OnPrinted();
        });
}

void TFPayment::cbOnlyImageChange()
{
    TOrvBluetoothPrint* printer = Printer();
    if (!printer)
        return;
    // One field is changed in the full set of settings, so the printer's other settings are handed
    // back as they were.
    TPrinterSettings settings = printer->Settings();
    settings.SaveImageOnly = cbOnlyImage->isChecked();
    if (!printer->ChangeSettings(settings))
        HelperFunction::ShowToastMessage(tr("The printer's settings could not be saved."),
                                         TTypeMessage::Error);
}

void TFPayment::btnSaveClick()
{
    // The settings frame is created once and then reused. Its parent is loSettingPrinter, so Qt
    // deletes it together with this frame.
    if (!FSettingPrinter) {
        FSettingPrinter = new TFSettingPrinter(loSettingPrinter, Printer());
        loSettingPrinter->layout()->addWidget(FSettingPrinter);
        // Back from the settings returns to the receipt, not to another screen.
        disconnect(FSettingPrinter->btnSideBar, nullptr, nullptr, nullptr);
        // The disconnect above removes every connection of this button, including those the
        // settings frame made itself. This one must therefore come after it, or it would be
        // removed too.
        connect(FSettingPrinter->btnSideBar, &QPushButton::clicked, this, &TFPayment::btnBackSettingPrinter);
    }
    FSettingPrinter->Show();
    tcMain->SlideTo(PageSettingPrinter);
}

void TFPayment::btnBackSettingPrinter()
{
    tcMain->SlideTo(PageReceipt);
}
