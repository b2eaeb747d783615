// The payment frame against the seeded back-office on the offscreen platform: Confirm and Skip,
// what the back-office then holds, a send that fails, a double press, and the receipt with its
// print into a picture.

#include "LoopbackPrinter.h"
#include "PrintCheck.h"
#include "QtTestPrint.h"
#include "ReceiptRows.h"
#include "ScreenHarness.h"
#include "StoredBills.h"
#include "StubHttpServer.h"
#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderJournal.h"
#include "order/OrderSender.h"
#include "order/PaymentFlow.h"
#include "printing/OrvHelperPrint.h"
#include "printing/ReceiptListView.h"
#include "printing/SystemPrintModule.h"
#include "printing/frSettingPrinter.h"
#include "sales/frPayment.h"
#include "server/ServerApi.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/SlidingStack.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

namespace
{
// Two entries: a dish with two extras and a note, and a drink.
QString OrderLines(const QString& restoId)
{
    const auto line = [&](const char* id, const char* name, const char* price, const char* modifierClass,
                          const char* type, const char* parent, const char* quantity, const char* index,
                          const char* note) {
        return QString(
                   R"({"item_id":"%1","resto_id":"%2","item_name":"%3","description":"","small_description":"",)"
                   R"("price":"%4","description_modifier":"%5","item_type":"%6","parent_item_id":"%7",)"
                   R"("special_note":"%8","quantity":"%9","identifier":"","index_order":"%10","image_name":""})")
            .arg(id, restoId, name, price, modifierClass, type, parent, note, quantity)
            .arg(index);
    };
    return "[" + line("dish-1", "Nasi Goreng", "20000", "", "MAIN", "dish-1", "2", "0", "no chili") + "," +
           line("mod-1", "Egg", "3000", "Extras", "MODIFIER", "dish-1", "2", "0", "no chili") + "," +
           line("mod-2", "Krupuk", "2000", "Extras", "MODIFIER", "dish-1", "2", "0", "no chili") + "," +
           line("drink-1", "Es Teh", "5000", "", "MAIN", "drink-1", "1", "1", "") + "]";
}

// Stands in for the system's picture viewer.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened << url; }
};

class PaymentTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        GlobalFunction::CreateBaseDirectory();
        TSlidingStack::DurationMs = 0;
        TFPayment::SendPauseMs = 50;
        Server = std::make_unique<BackofficeServer>();
        ASSERT_TRUE(Server->Running()) << Server->Output().toStdString();
        Server->ApplyToConfig();
        ASSERT_TRUE(LoadFromJSON(Lines, OrderLines(Server->RestoID()), false));

        Order.SetIdentity([this] { return TTillIdentity{Server->RestoID(), QString(), 12}; });
        MakeFrame(nullptr);
    }
    // The frame on an order of two entries that the back-office does not have yet, sending
    // through `journal` when given.
    void MakeFrame(TOrderJournal* journal)
    {
        Frame.reset();
        Sender = std::make_unique<TOrderSender>(journal);
        TransactionID = GlobalFunction::GenerateGUID();
        TRecordSet header;
        ASSERT_TRUE(
            LoadFromJSON(header,
                         QStringLiteral(R"([{"transaction_id":"%1","invoice":"%2","customer_name":"Ana",)"
                                        R"("order_type":"Take Away","order_progress":"Queue",)"
                                        R"("total_amount":55000,"tax_amount":6600,"grand_amount":61600}])")
                             .arg(TransactionID, Invoice),
                         false));
        header.First();
        QString error;
        ASSERT_TRUE(Order.LoadStored(header, Lines, error)) << error.toStdString();
        Frame = std::make_unique<TFPayment>(nullptr, &Order, Sender.get(), &Printer);
        Frame->resize(360, 640);
        Frame->show();
        Frame->ShowOrder(true, QStringLiteral("1"));
        Frame->OnOrderSent = [this](bool skipped) { Sent << skipped; };
    }
    void TearDown() override
    {
        WaitForTasks();
        Frame.reset();
        Server.reset();
        TFPayment::SendPauseMs = 1000;
        TSlidingStack::DurationMs = 220;
        ScreenTest::TearDown();
    }

    void ChooseMethod(const QString& label)
    {
        const auto items = Frame->lbPaymentMethod->findItems(label, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        const QRect rect = Frame->lbPaymentMethod->visualItemRect(items.front());
        QTest::mouseClick(Frame->lbPaymentMethod->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // "Confirm" on the methods page, then on the amount page (with `received` cash typed, if any).
    void Pay(const QString& received = {})
    {
        QTest::mouseClick(Frame->btnPay, Qt::LeftButton);
        ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageAmount);
        if (!received.isEmpty()) {
            Frame->edTendered->clear();
            QTest::keyClicks(Frame->edTendered, received);
        }
        QTest::mouseClick(Frame->btnConfirmPayment, Qt::LeftButton);
    }
    // The caption and value rows of the receipt shown, from its total down.
    QStringList ReceiptRowsFromTotal() const { return ::ReceiptRowsFromTotal(Frame->lbReceipt); }
    // The order as the back-office holds it: header and lines; empty when it holds none.
    std::pair<nlohmann::json, nlohmann::json> Stored()
    {
        TRecordSet detail;
        const ServerApi api = ServerApi::Configured();
        if (!api.TransactionGetTransactionDetail(detail, TransactionID) || detail.RecordCount() == 0)
            return {};
        return {nlohmann::json::parse(detail.FieldByName("transaction").AsString().toStdString()),
                nlohmann::json::parse(detail.FieldByName("transaction_detail").AsString().toStdString())};
    }

    std::unique_ptr<BackofficeServer> Server;
    TOrvBluetoothPrint Printer;
    TRecordSet Lines;
    const QString Invoice = QStringLiteral("INV.20261216.101500.1");
    QString TransactionID;
    TOpenOrder Order;
    std::unique_ptr<TOrderSender> Sender;
    std::unique_ptr<TFPayment> Frame;
    QList<bool> Sent;
};
} // namespace

TEST_F(PaymentTest, ConfirmWithoutAMethodSendsNothing)
{
    QTest::mouseClick(Frame->btnPay, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Please select payment method first!"), 1);
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageMethod);
    EXPECT_TRUE(Sent.isEmpty());
    EXPECT_TRUE(Stored().first.is_null());
}

TEST_F(PaymentTest, ConfirmPaysTheOrderAndShowsItsReceipt)
{
    ChooseMethod("Cash");
    EXPECT_EQ(Frame->GetValuePaymentMethod(), "Cash");
    Pay();
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageWaiting);
    EXPECT_TRUE(Frame->IsWait);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    EXPECT_EQ(Sent, QList<bool>({false}));
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_FALSE(Frame->IsWait);

    const auto [order, lines] = Stored();
    ASSERT_FALSE(order.is_null());
    EXPECT_EQ(order.at("status"), "Paid");
    EXPECT_EQ(order.at("payment_method"), "Cash");
    EXPECT_EQ(order.at("invoice"), Invoice.toStdString());
    EXPECT_EQ(order.at("customer_name"), "Ana");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].at("special_note"), "no chili");
    EXPECT_EQ(lines[2].at("item_name"), "Krupuk");

    // The receipt: both entries, the extras priced one by one, the invoice filled in.
    TReceiptDocument& receipt = TReceiptListView::Of(Frame->lbReceipt)->Document();
    QStringList entries, details;
    for (int i = 0; i < receipt.LineCount(); ++i) {
        const TReceiptLine& line = receipt.Line(i);
        if (line.Kind == TReceiptLine::TKind::Entry) {
            QStringList texts;
            for (const TReceiptLabel& label : line.Labels)
                texts << label.Text;
            entries << texts.join("|");
        }
        if (const TReceiptLabel* invoice = line.FindLabel("Invoice"))
            details << invoice->Text;
        if (const TReceiptLabel* method = line.FindLabel("MethodText"))
            details << method->Text;
    }
    // The invoice and how it was paid are printed once, in their own rows.
    EXPECT_EQ(details, QStringList({Invoice, "Cash"}));
    EXPECT_EQ(entries,
              QStringList({"2|x|Nasi Goreng|40,000.00|\u2022 Egg|6,000.00|\u2022 Krupuk|4,000.00|Note: no "
                           "chili|",
                           "1|x|Es Teh|5,000.00"}));
}

TEST_F(PaymentTest, SkipLeavesTheOrderUnpaidWithWhateverMethodWasChosen)
{
    struct Case {
        const char* Method;
        const char* Sent;
    };
    for (const Case& c : {Case{"", ""}, Case{"Scan QRIS", "QRIS"}}) {
        SCOPED_TRACE(c.Method);
        Frame->SetDefaultValuePaymentMethod();
        Frame->ShowPage(TFPayment::PageMethod);
        Sent.clear();
        if (*c.Method)
            ChooseMethod(c.Method);
        QTest::mouseClick(Frame->CornerButton1, Qt::LeftButton);
        ASSERT_TRUE(WaitForTasks());
        EXPECT_EQ(Sent, QList<bool>({true}));
        // A skip stays on the waiting page: the host closes the overlay.
        EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageWaiting);
        const auto [order, lines] = Stored();
        ASSERT_FALSE(order.is_null());
        EXPECT_EQ(order.at("status"), "Unpaid");
        EXPECT_EQ(order.at("payment_method"), c.Sent);
        EXPECT_EQ(lines.size(), 4u);
    }
}

TEST_F(PaymentTest, AFailedSendKeepsTheOrderAndSaysWhy)
{
    const QString before = Order.Cart().LinesJSON();
    Server->Stop();
    ChooseMethod("Credit");
    Pay();
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_FALSE(Capture->Errors().front().Text.trimmed().isEmpty());
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageMethod);
    EXPECT_FALSE(Frame->IsWait);
    EXPECT_TRUE(Sent.isEmpty());
    EXPECT_EQ(Order.Cart().LinesJSON(), before);
    EXPECT_TRUE(Order.Header().Version.isEmpty());
    EXPECT_EQ(Frame->GetValuePaymentMethod(), "Credit");
}

TEST_F(PaymentTest, APaymentWhileTheServerIsAwayIsKeptOnTheTillAndSentLater)
{
    TOrderJournal journal(WorkDir->File(QStringLiteral("order_journal.json")));
    MakeFrame(&journal);
    Globals::ConfigApp->Server().Host =
        QStringLiteral("http://127.0.0.1:%1/").arg(StubHttpServer::ClosedPort());

    ChooseMethod("Cash");
    Pay();
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty());
    EXPECT_TRUE(Capture->Toasts().contains(TPaymentFlow::KeptOnTill()));
    // The customer has paid: the receipt as always, the order and its cash payment kept.
    EXPECT_EQ(Sent, QList<bool>({false}));
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    ASSERT_EQ(journal.WaitingCount(), 2);
    EXPECT_EQ(journal.Entries().front().Invoice, Invoice);

    Server->ApplyToConfig();
    EXPECT_TRUE(Stored().first.is_null());
    EXPECT_EQ(journal.SendWaiting(ServerApi::Configured()), 2);
    const auto [order, lines] = Stored();
    ASSERT_FALSE(order.is_null());
    EXPECT_EQ(order.at("status"), "Paid");
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(PaymentTest, APressDuringASendSendsNothingMore)
{
    TFPayment::SendPauseMs = 300;
    ChooseMethod("Cash");
    Pay();
    Frame->ShowPage(TFPayment::PageAmount); // as if the cashier could still reach the button
    QTest::mouseClick(Frame->btnConfirmPayment, Qt::LeftButton);
    Frame->ShowPage(TFPayment::PageMethod);
    QTest::mouseClick(Frame->CornerButton1, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(Sent, QList<bool>({false}));
    EXPECT_EQ(Stored().first.at("status"), "Paid");
}

// A bill of 61,600 paid in two: 20,000 by card, then the rest in cash from a 50,000 note, picked
// from the quick buttons; too little cash is refused before anything is sent.
TEST_F(PaymentTest, ABillIsPaidInPartsAndCashGivesChange)
{
    ChooseMethod("Credit");
    QTest::mouseClick(Frame->btnPay, Qt::LeftButton);
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageAmount);
    EXPECT_EQ(Frame->edAmount->text(), "61,600.00");
    EXPECT_FALSE(Frame->edTendered->isVisible()); // no cash, no money received
    Frame->edAmount->clear();
    QTest::keyClicks(Frame->edAmount, "20,000");
    QTest::mouseClick(Frame->btnConfirmPayment, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    EXPECT_TRUE(Sent.isEmpty()); // not paid yet
    // The guest who paid the part gets a receipt that says what remains; then the next payment.
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_EQ(ReceiptRowsFromTotal(), QStringList({"Total | 61,600", "Credit | 20,000",
                                                   "Paid so far | 20,000", "Remaining | 41,600"}));
    ASSERT_TRUE(Frame->btnNextPayment->isVisible());
    QTest::mouseClick(Frame->btnNextPayment, Qt::LeftButton);
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageMethod);
    EXPECT_TRUE(Frame->lblRemaining->isVisible());
    EXPECT_EQ(Frame->lblPaid->text(), HelperFormat::Currency(20000.0, true));
    EXPECT_EQ(Frame->lblRemaining->text(), HelperFormat::Currency(41600.0, true));
    EXPECT_NE(Stored().first.at("status"), "Paid");
    // The payment taken is listed with what it paid.
    ASSERT_TRUE(Frame->loPayments->isVisible());
    const QList<QLabel*> paidRows = Frame->loPayments->findChildren<QLabel*>("lblPaymentAmount");
    ASSERT_EQ(paidRows.size(), 1);
    EXPECT_EQ(paidRows.front()->text(), HelperFormat::Currency(20000.0, true));
    // The bill shown again between its payments (as the dashboard does to print it) says what
    // was paid and what is left.
    Frame->ShowOrder(true, QStringLiteral("1"));
    EXPECT_EQ(ReceiptRowsFromTotal(), QStringList({"Total | 61,600", "Credit | 20,000",
                                                   "Paid so far | 20,000", "Remaining | 41,600"}));

    ChooseMethod("Cash");
    QTest::mouseClick(Frame->btnPay, Qt::LeftButton);
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageAmount);
    EXPECT_EQ(Frame->edAmount->text(), "41,600.00");
    QStringList quick;
    for (QPushButton* button : Frame->loQuickTenders->findChildren<QPushButton*>())
        quick << button->text();
    EXPECT_EQ(quick, QStringList({"Exact", "50,000.00", "100,000.00"}));
    QTest::keyClicks(Frame->edTendered, "40,000");
    EXPECT_FALSE(Frame->btnConfirmPayment->isEnabled());
    EXPECT_TRUE(Frame->lblAmountError->text().contains("less than"))
        << Frame->lblAmountError->text().toStdString();
    QTest::mouseClick(Frame->loQuickTenders->findChild<QPushButton*>("btnTender1"), Qt::LeftButton);
    EXPECT_EQ(Frame->lblChange->text(), "Change " + HelperFormat::Currency(8400.0, true));
    ASSERT_TRUE(Frame->btnConfirmPayment->isEnabled());
    QTest::mouseClick(Frame->btnConfirmPayment, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    EXPECT_EQ(Sent, QList<bool>({false}));
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    EXPECT_EQ(Stored().first.at("status"), "Paid");
    // Both payments listed; the cash one with the money received and the change.
    EXPECT_EQ(Frame->loPayments->findChildren<QLabel*>("lblPaymentAmount").size(), 2);
    const QList<QLabel*> tendered = Frame->loPayments->findChildren<QLabel*>("lblPaymentTendered");
    const QList<QLabel*> change = Frame->loPayments->findChildren<QLabel*>("lblPaymentChange");
    ASSERT_EQ(tendered.size(), 1);
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(tendered.front()->text(), HelperFormat::Currency(50000.0, true));
    EXPECT_EQ(change.front()->text(), HelperFormat::Currency(8400.0, true));

    EXPECT_EQ(StoredPayments(ServerApi::Configured(), TransactionID),
              QStringList({"Credit 20000 0 0", "Cash 41600 50000 8400"}));

    // The receipt lists both payments, the cash with what was handed over and the change; the
    // bill is settled, so nothing remains.
    EXPECT_EQ(ReceiptRowsFromTotal(), QStringList({"Total | 61,600", "Credit | 20,000", "Cash | 41,600",
                                                   "Cash | 50,000", "Change | 8,400"}));
    // Printed on a network printer: the drawer opens although the card paid first, and the
    // paper shows the receipt as composed.
    TLoopbackPrinter device;
    TPrinterTarget target;
    target.Kind = TPrinterTarget::TKind::Network;
    target.Host = QStringLiteral("127.0.0.1");
    target.Port = device.Port();
    ASSERT_TRUE(Printer.TrySelectTarget(target, false).Ok);
    Printer.SetIsBluetoothPrint(true);
    QSignalSpy finished(&Printer, &TOrvBluetoothPrint::PrintFinished);
    QTest::mouseClick(Frame->btnPrint, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_TRUE(finished.front().at(0).toBool()) << finished.front().at(1).toString().toStdString();
    const QImage captured =
        QImage(GlobalFunction::LoadFile("orvprintreceipt.png")).convertToFormat(QImage::Format_RGB32);
    const int paper = Printer.GetPaperWidth();
    TEscPosEncoder::TJobFraming withDrawer;
    withDrawer.OpenDrawer = true;
    ASSERT_TRUE(device.WaitForBytes(
        TEscPosEncoder::JobWrites(TEscPosEncoder::PaperPicture(captured, paper), withDrawer).join().size(),
        5000));
    EXPECT_EQ(DecodeEscPosBitmap(device.Received()).DrawerPulses, 1);
    EXPECT_EQ(DotsDifferent(device.Received(), captured, paper), 0);
}

TEST_F(PaymentTest, PrintImageOnlySavesTheReceiptUnderItsInvoice)
{
    ChooseMethod("Cash");
    Pay();
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    // A new till prints on paper; the check box is remembered.
    EXPECT_FALSE(Frame->cbOnlyImage->isChecked());
    Frame->cbOnlyImage->setChecked(true);
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "printer_print", ""), "1");
    EXPECT_TRUE(Printer.Settings().SaveImageOnly);
    QSignalSpy finished(&Printer, &TOrvBluetoothPrint::PrintFinished);
    UrlRecorder viewer;
    QDesktopServices::setUrlHandler("file", &viewer, "Open");
    QTest::mouseClick(Frame->btnPrint, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    QDesktopServices::unsetUrlHandler("file");
    const QString saved = GlobalFunction::LoadFile("receipt_INV.20261216.101500.1.png");
    EXPECT_TRUE(QFile::exists(saved));
    ASSERT_EQ(viewer.Opened.size(), 1);
    EXPECT_EQ(viewer.Opened.front().toLocalFile(), saved);

    // "Printer" opens the settings in the frame; their back button returns to the receipt.
    QTest::mouseClick(Frame->btnSave, Qt::LeftButton);
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageSettingPrinter);
    ASSERT_TRUE(Frame->FSettingPrinter);
    QTest::mouseClick(Frame->FSettingPrinter->btnSideBar, Qt::LeftButton);
    EXPECT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
}

TEST(PaymentFlowTest, OnlyAnOrderNotPaidYetOpensOnTheMethodPage)
{
    EXPECT_TRUE(TPaymentFlow::OpensOnMethodPage("Unpaid"));
    EXPECT_TRUE(TPaymentFlow::OpensOnMethodPage("Pending"));
    EXPECT_FALSE(TPaymentFlow::OpensOnMethodPage("Paid"));
}

// The receipt names a payment's method as the method list does; a method this till does not
// offer (another till's, an older one) keeps the name it was stored with.
TEST(PaymentFlowTest, AReceiptNamesAMethodAsTheMethodListShowsIt)
{
    const QList<QPair<QString, QString>> cases = {{"MasterCard", "Master Card"},
                                                  {"QRIS", "Scan QRIS"},
                                                  {"cash", "Cash"},
                                                  {"Voucher", "Voucher"},
                                                  {"", ""}};
    for (const auto& [value, label] : cases)
        EXPECT_EQ(TPaymentFlow::MethodLabel(value), label) << value.toStdString();
}

#include "test_payment.moc"

// The receipt printed after a payment, then printed again: the second print says "COPY" and is
// the same sale, although the till has moved on to an empty order meanwhile.
TEST_F(PaymentTest, APrintedReceiptIsPrintedAgainAsACopyOfTheSameSale)
{
    ASSERT_NE(Printer.SystemPrinter(), nullptr) << TSystemPrintModule::Shared().Error().toStdString();
    Printer.SystemPrinter()->setOutputFormat(QPrinter::PdfFormat);
    Printer.SystemPrinter()->setOutputFileName(WorkDir->File("receipt.pdf"));
    // The dashboard clears its open order once the payment is stored.
    Frame->OnOrderSent = [this](bool skipped) {
        Sent << skipped;
        Order.Clear();
    };
    ChooseMethod("Cash");
    Pay();
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Frame->CurrentPage(), TFPayment::PageReceipt);
    const auto receiptText = [this] {
        QStringList texts;
        const TReceiptDocument& receipt = TReceiptListView::Of(Frame->lbReceipt)->Document();
        for (int i = 0; i < receipt.LineCount(); ++i)
            if (!receipt.Line(i).Hidden)
                for (const TReceiptLabel& label : receipt.Line(i).Labels)
                    texts << label.Text;
        return texts;
    };
    const QStringList original = receiptText();
    EXPECT_FALSE(original.contains("COPY"));
    EXPECT_TRUE(original.contains(Invoice));
    EXPECT_TRUE(original.contains("Take Away"));

    QSignalSpy finished(&Printer, &TOrvBluetoothPrint::PrintFinished);
    QTest::mouseClick(Frame->btnPrint, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.front().at(0).toBool()) << finished.front().at(1).toString().toStdString();
    QStringList copy = receiptText();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(copy.takeFirst(), "COPY");
    EXPECT_EQ(copy, original);
}
