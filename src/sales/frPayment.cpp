#include "sales/frPayment.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvLog.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "printing/OrvHelperPrint.h"
#include "printing/PrintGlobals.h"
#include "printing/ReceiptLayout.h"
#include "printing/ReceiptListView.h"
#include "printing/frSettingPrinter.h"
#include "order/DetailOrder.h"
#include "sales/OrdersFlow.h"
#include "order/OrderJournal.h"
#include "order/PaymentFlow.h"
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
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

namespace
{
const QString Config = QStringLiteral("config");
const QString PrinterPrint = QStringLiteral("printer_print");
constexpr int MethodRowHeight = 52;

// The payment frame's labels wrap: a long method name or amount takes a second line.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold)
{
    QLabel* label = HelperWidget::MakeLabel(parent, name, text, pixelSize, bold);
    label->setWordWrap(true);
    return label;
}

// A caption on the left and its amount on the right.
QLabel* AddAmountRow(QVBoxLayout* column, QWidget* parent, const QString& caption, const QString& name)
{
    auto* row = new QHBoxLayout();
    row->addWidget(MakeLabel(parent, name + QStringLiteral("Caption"), caption, 15, false), 1);
    QLabel* value = MakeLabel(parent, name, HelperFormat::Currency(0.0, true), 15, true);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setProperty("hint", QStringLiteral("0"));
    row->addWidget(value);
    column->addLayout(row);
    return value;
}
} // namespace

TFPayment::TFPayment(QWidget* parent, TOrvBluetoothPrint* printer)
    : QWidget(parent), FPrinter(printer), FSendTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FPayment"));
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
    tiSettingPrinter = new QWidget();
    tiSettingPrinter->setObjectName(QStringLiteral("tiSettingPrinter"));
    auto* printerColumn = new QVBoxLayout(tiSettingPrinter);
    printerColumn->setContentsMargins(0, 0, 0, 0);
    loSettingPrinter = new QWidget(tiSettingPrinter);
    loSettingPrinter->setObjectName(QStringLiteral("loSettingPrinter"));
    printerColumn->addWidget(loSettingPrinter);
    new QVBoxLayout(loSettingPrinter);
    loSettingPrinter->layout()->setContentsMargins(0, 0, 0, 0);
    for (QWidget* page : {tiChooseMethod, tiWaitingPayment, tiReceipt, tiSettingPrinter})
        tcMain->addWidget(page);
    tcMain->setCurrentIndex(PageMethod);
    // The busy state ends with every send, whatever came of it.
    connect(FSendTask, &TBackgroundTask::Finished, this, [this] { Wait(false); });
}

void TFPayment::BuildMethodPage()
{
    tiChooseMethod = new QWidget();
    tiChooseMethod->setObjectName(QStringLiteral("tiChooseMethod"));
    auto* column = new QVBoxLayout(tiChooseMethod);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(MakeLabel(tiChooseMethod, QStringLiteral("lblTitle"), tr("Payments Method"), 22, true));
    column->addWidget(MakeLabel(tiChooseMethod, QStringLiteral("lblDescription"),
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
    column->addWidget(slip);

    lbPaymentMethod = new QListWidget(tiChooseMethod);
    lbPaymentMethod->setObjectName(QStringLiteral("lbPaymentMethod"));
    lbPaymentMethod->setSelectionMode(QAbstractItemView::SingleSelection);
    lbPaymentMethod->setFocusPolicy(Qt::NoFocus);
    lbPaymentMethod->setSpacing(3);
    for (const TPaymentMethod& method : TPaymentFlow::Methods()) {
        auto* item = new QListWidgetItem(method.Label, lbPaymentMethod);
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
    CornerButton1->setProperty("hint", QStringLiteral("Unpaid"));
    btnPay = HelperWidget::MakeButton(tiChooseMethod, QStringLiteral("btnPay"), tr("Confirm"),
                                      QStringLiteral("btnMain"));
    btnPay->setProperty("hint", QStringLiteral("Paid"));
    buttons->addWidget(CornerButton1);
    buttons->addWidget(btnPay, 1);
    column->addLayout(buttons);
    connect(btnPay, &QPushButton::clicked, this, [this] { btnPayClick(btnPay); });
    connect(CornerButton1, &QPushButton::clicked, this, [this] { btnPayClick(CornerButton1); });
}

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
    QLabel* title = MakeLabel(tiWaitingPayment, QStringLiteral("lblWaitTitle"), tr("Sending Data"), 20, true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* text = MakeLabel(tiWaitingPayment, QStringLiteral("lblWaitText"),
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
    column->addWidget(MakeLabel(tiReceipt, QStringLiteral("lblReceiptTitle"), tr("Print Receipt"), 22, true));
    cbOnlyImage = new QCheckBox(tr("Print Image Only"), tiReceipt);
    cbOnlyImage->setObjectName(QStringLiteral("cbOnlyImage"));
    cbOnlyImage->setMinimumHeight(44);
    column->addWidget(cbOnlyImage);
    connect(cbOnlyImage, &QCheckBox::toggled, this, &TFPayment::cbOnlyImageChange);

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
    connect(btnPrint, &QPushButton::clicked, this, &TFPayment::btnPrintClick);
    connect(btnSave, &QPushButton::clicked, this, &TFPayment::btnSaveClick);
}

TOrvBluetoothPrint* TFPayment::Printer() const
{
    return FPrinter ? FPrinter : Globals::Printer;
}

void TFPayment::ShowPage(TPage page)
{
    tcMain->setCurrentIndex(page);
}

int TFPayment::CurrentPage() const
{
    return tcMain->currentIndex();
}

void TFPayment::SetAmounts(const QString& subTotal, const QString& subTotalHint, const QString& tax,
                           const QString& taxHint, const QString& total, const QString& totalHint)
{
    lblSubTotal->setText(subTotal);
    lblSubTotal->setProperty("hint", subTotalHint);
    lblTax->setText(tax);
    lblTax->setProperty("hint", taxHint);
    lblTotal->setText(total);
    lblTotal->setProperty("hint", totalHint);
}

// --- payment methods ---

void TFPayment::ClearPaymentMethodMarks()
{
    lbPaymentMethod->clearSelection();
    for (int i = 0; i < lbPaymentMethod->count(); ++i) {
        lbPaymentMethod->item(i)->setBackground(Qt::white);
        lbPaymentMethod->item(i)->setData(Qt::UserRole + 1, false);
    }
}

void TFPayment::MarkPaymentMethod(int row)
{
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

QString TFPayment::GetValuePaymentMethod() const
{
    for (int i = 0; i < lbPaymentMethod->count(); ++i)
        if (lbPaymentMethod->item(i)->data(Qt::UserRole + 1).toBool())
            return lbPaymentMethod->item(i)->data(Qt::UserRole).toString();
    return {};
}

// --- sending ---

TNameValueList TFPayment::PrepareOrder(const QString& status)
{
    TDetailOrder empty;
    TDetailOrder& header = DetailOrder ? *DetailOrder : empty;
    header.TransactionID = TransactionID;
    header.Version = Version;
    header.OrderType = OrderType;
    header.OrderProgress = OrderProgress;
    header.UpdateTable = UpdateTable;
    header.Status = status;
    header.PaymentMethod = GetValuePaymentMethod();
    TRecordSet none;
    const TNameValueList body = TPaymentFlow::OrderBody(header, LDataset ? *LDataset : none);
    if (Globals::Log)
        Globals::Log->Debug(HelperJSONRequest::toJSON(body));
    return body;
}

bool TFPayment::PostOrder(const ServerApi& api, const TNameValueList& body, QString& message,
                          QString* version, bool* kept)
{
    if (kept)
        *kept = false;
    if (TOrderJournal* journal = TOrderJournal::Shared()) {
        try {
            switch (journal->Send(api, body, message, version)) {
            case TOrderJournal::TOutcome::Stored:
                return true;
            case TOrderJournal::TOutcome::Kept:
                if (kept)
                    *kept = true;
                message = TPaymentFlow::KeptOnTill();
                return true;
            case TOrderJournal::TOutcome::Refused:
                return false;
            }
        } catch (const EJournalError& e) {
            message = e.Message();
            return false;
        }
    }
    TRecordSet reply;
    if (api.TransactionInsertBody(reply, body)) {
        if (version) {
            reply.First();
            *version = TOrdersFlow::FieldText(reply, "version");
        }
        return true;
    }
    message = reply.Active() && reply.HasField(QStringLiteral("messages")) && reply.RecordCount() > 0
                  ? reply.FieldByName(QStringLiteral("messages")).AsString().trimmed()
                  : QString();
    if (message.isEmpty())
        message = TPaymentFlow::SendFailed();
    return false;
}

void TFPayment::Wait(bool waiting)
{
    IsWait = waiting;
    if (waiting)
        aniLoad->Start();
    else
        aniLoad->Stop();
}

void TFPayment::LoadOnlyImageSetting()
{
    const QSignalBlocker quiet(cbOnlyImage);
    cbOnlyImage->setChecked(GlobalFunction::LoadSettingString(Config, PrinterPrint, QStringLiteral("1")) ==
                            QLatin1String("1"));
}

void TFPayment::btnPayClick(QPushButton* sender)
{
    // One send at a time: a second press, or a press during a slow reply, sends nothing more.
    if (IsWait || FSendTask->IsBusy())
        return;
    const QString status = sender->property("hint").toString();
    IsSkip = true;
    if (status == QLatin1String("Paid")) {
        if (GetValuePaymentMethod().isEmpty()) {
            HelperFunction::ShowToastMessage(tr("Please select payment method first!"),
                                             TTypeMessage::Information);
            return;
        }
        IsSkip = false;
    }
    LoadOnlyImageSetting();
    const TNameValueList body = PrepareOrder(status);
    const ServerApi api = ServerApi::Configured();
    Wait(true);
    tcMain->SlideNext();
    const bool skipped = IsSkip;
    const bool started =
        FSendTask->Run({tr("Send order"), false,
                        [this](const QString& error) {
                            HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                            Wait(false);
                            tcMain->SlideTo(PageMethod);
                        }},
                       [this, body, api, skipped](TTaskContext& context) -> TBackgroundTask::TUiStep {
                           // The cashier sees the waiting page for a moment before the order goes.
                           for (int waited = 0; waited < SendPauseMs && !context.IsCancelled(); waited += 20)
                               QThread::msleep(20);
                           QString message, version;
                           bool kept = false;
                           if (!PostOrder(api, body, message, &version, &kept))
                               throw ETaskError(message);
                           return [this, skipped, version, kept, message] {
                               Version = version;
                               Wait(false);
                               if (kept)
                                   HelperFunction::ShowToastMessage(message, TTypeMessage::Information);
                               if (!skipped) {
                                   GenerateInvoice();
                                   tcMain->SlideTo(PageReceipt);
                               }
                               if (OnOrderSent)
                                   OnOrderSent(skipped);
                           };
                       });
    if (!started)
        Wait(false);
}

void TFPayment::OpenStoredOrder(TRecordSet& header, TRecordSet& lines, const QString& updateTable,
                                bool methodPage)
{
    const auto text = [&header](const char* field) { return TOrdersFlow::FieldText(header, field); };
    const auto number = [&text](const char* field) {
        double value = 0;
        return ProcessFormat::TextToFloat(text(field), value) ? value : 0.0;
    };
    SetDefaultValuePaymentMethod();
    SetAmounts(HelperFormat::Currency(number("total_amount"), true), text("total_amount"),
               HelperFormat::Currency(number("tax_amount"), true), text("tax_amount"),
               HelperFormat::Currency(number("grand_amount"), true), text("grand_amount"));
    UpdateTable = updateTable;
    // The order's own id: a payment from here updates that order and never stores a second one.
    TransactionID = text("transaction_id");
    Version = text("version");
    OrderType = text("order_type");
    OrderProgress = text("order_progress");
    if (DetailOrder) {
        TDetailOrder& order = *DetailOrder;
        order.ClearStrings();
        order.RestoID = Globals::ConfigApp ? Globals::ConfigApp->Server().RestoID : QString();
        order.UserID = text("user_id");
        order.CustomerID = text("customer_id");
        order.CustomerName = text("customer_name");
        order.TableID = text("table_id");
        order.TableNumber = text("table_number");
        order.Invoice = text("invoice");
        order.TransactionType = text("transaction_type");
        order.Status = text("status");
        order.TotalAmount = number("total_amount");
        order.DiscountAmount = number("discount_amount");
        order.TaxAmount = number("tax_amount");
        order.GrandAmount = number("grand_amount");
    }
    LDataset = &lines;
    TransInvoice = text("invoice");
    GenerateInvoice();
    ShowPage(methodPage ? PageMethod : PageReceipt);
}

// --- the receipt ---

void TFPayment::GenerateInvoice()
{
    LoadOnlyImageSetting();
    TOrvBluetoothPrint* printer = Printer();
    if (!printer)
        return;
    printer->SetListBox(lbReceipt);
    printer->ClearReceipt();
    printer->SetPPN(Globals::ConfigApp ? Globals::ConfigApp->Tax : 0);
    printer->AddHeader();
    if (LDataset)
        for (const TReceiptEntry& entry : TPaymentFlow::ReceiptEntries(*LDataset))
            printer->AddOrderEntry(entry.Quantity, entry.Name, entry.Price, entry.Rows);
    printer->AddGap();
    double subTotal = 0;
    if (!ProcessFormat::TextToFloat(lblSubTotal->property("hint").toString(), subTotal))
        subTotal = 0;
    printer->SendTotal(subTotal, true);
    printer->AddGap();
    printer->AddFooter();
    printer->SendDetail(ReceiptType::InvoiceDetail, TransInvoice);
    QString username, position;
    if (Globals::ConfigApp && Globals::ConfigApp->User().Active()) {
        TRecordSet& user = Globals::ConfigApp->User();
        if (user.HasField(QStringLiteral("username")))
            username = user.FieldByName(QStringLiteral("username")).AsString();
        if (user.HasField(QStringLiteral("position_name")))
            position = user.FieldByName(QStringLiteral("position_name")).AsString();
    }
    printer->SendDetail(ReceiptType::EmployeeDetail, TPaymentFlow::EmployeeDetail(username, position));
    printer->SendDetail(ReceiptType::FooterNote, QStringLiteral("Thank you for your shoping."));
}

void TFPayment::btnPrintClick()
{
    QPointer<TFPayment> self(this);
    HelperPermission::setPermission(
        {QStringLiteral("android.permission.BLUETOOTH"), QStringLiteral("android.permission.BLUETOOTH_ADMIN"),
         QStringLiteral("android.permission.ACCESS_FINE_LOCATION")},
        [self] {
            if (!self || !self->Printer())
                return;
            TOrvBluetoothPrint* printer = self->Printer();
            printer->SetListBox(self->lbReceipt);
            if (self->cbOnlyImage->isChecked()) {
                printer->SaveImage(QStringLiteral("receipt_") + self->TransInvoice + QStringLiteral(".png"));
                return;
            }
            printer->PrintReceipt(false);
            if (self->OnPrinted)
                self->OnPrinted();
        });
}

void TFPayment::cbOnlyImageChange()
{
    GlobalFunction::SaveSettingString(Config, PrinterPrint,
                                      cbOnlyImage->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TFPayment::btnSaveClick()
{
    if (!FSettingPrinter) {
        FSettingPrinter = new TFSettingPrinter(loSettingPrinter, Printer());
        loSettingPrinter->layout()->addWidget(FSettingPrinter);
        // Back from the settings returns to the receipt, not to another screen.
        disconnect(FSettingPrinter->btnSideBar, nullptr, nullptr, nullptr);
        connect(FSettingPrinter->btnSideBar, &QPushButton::clicked, this, &TFPayment::btnBackSettingPrinter);
    }
    FSettingPrinter->Show();
    tcMain->SlideTo(PageSettingPrinter);
}

void TFPayment::btnBackSettingPrinter()
{
    // The settings screen took the printer's list box for its layout: the receipt takes it back.
    if (Printer())
        Printer()->SetListBox(lbReceipt);
    tcMain->SlideTo(PageReceipt);
}
