// The print service with two named printers on loopback network printers: each keeps its own
// settings and queue, a stalled one holds up nobody else, and every job's end is told with the
// printer's name.

#include "EscPosDecoder.h"
#include "FakeBluetooth.h"
#include "LoopbackPrinter.h"
#include "TestSupport.h"
#include "foundation/OrvGlobalFunc.h"
#include "printing/PrintService.h"
#include "printing/ReceiptComposer.h"
#include "printing/ReceiptDocument.h"

#include <QSignalSpy>

namespace
{
class PrintServiceTest : public WorkDirTest
{
protected:
    void SetUp() override { GlobalFunction::CreateBaseDirectory(); }

    // A network printer at `device`, on `paper`, set up for `name` and stored.
    void SetUpPrinter(const QString& name, const TLoopbackPrinter& device, TSizePrint paper)
    {
        TPrinterSettings settings;
        settings.Link = TPrinterSettings::TLink::Network;
        settings.Target.Kind = TPrinterTarget::TKind::Network;
        settings.Target.Host = "127.0.0.1";
        settings.Target.Port = device.Port();
        settings.Paper = paper;
        settings.Cutter = name == TPrintService::ReceiptPrinter();
        ASSERT_TRUE(Service.ChangeSettings(name, settings));
    }
    static std::unique_ptr<TReceiptDocument> Ticket(const QString& text)
    {
        auto document = std::make_unique<TReceiptDocument>();
        document->SetWidth(200); // any screen's width: the service lays it out at the paper's
        TReceiptComposer(*document).AddReceiptText(text, Qt::AlignLeft);
        return document;
    }

    TPrintService Service{std::make_unique<TFakeBluetoothPlatform>()};
};
} // namespace

TEST_F(PrintServiceTest, EachPrinterKeepsItsOwnSettingsQueueAndPaper)
{
    TLoopbackPrinter receipt;
    TLoopbackPrinter kitchen({.ReceiveBuffer = 4096});
    SetUpPrinter(TPrintService::ReceiptPrinter(), receipt, TSizePrint::a58);
    SetUpPrinter("kitchen", kitchen, TSizePrint::a80);

    // The kitchen's settings are stored under its own name; the receipt printer's stay its own.
    EXPECT_EQ(TPrinterSettings::Load("kitchen").Paper, TSizePrint::a80);
    EXPECT_EQ(TPrinterSettings::Load("kitchen").Target.Port, kitchen.Port());
    EXPECT_EQ(TPrinterSettings::Load().Target.Port, receipt.Port());

    // A kitchen printer that takes nothing holds up only its own queue.
    kitchen.Hold();
    QSignalSpy finished(&Service, &TPrintService::PrintFinished);
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QString("%1 x Nasi Goreng, extra pedas").arg(i + 1);
    const auto ticket = Ticket(lines.join('\n'));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Service.PrintDocument("kitchen", *ticket));
    ASSERT_TRUE(Service.PrintDocument(TPrintService::ReceiptPrinter(), *Ticket("Total 161,280"), "Cash"));
    EXPECT_EQ(Service.PendingPrints("kitchen"), 3);
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.front().at(0).toString(), TPrintService::ReceiptPrinter());
    EXPECT_TRUE(finished.front().at(1).toBool()) << finished.front().at(2).toString().toStdString();
    EXPECT_GT(Service.PendingPrints("kitchen"), 0);
    const TEscPosDecoded paid = DecodeEscPosBitmap(receipt.Received());
    EXPECT_TRUE(paid.Error.isEmpty()) << paid.Error.toStdString();
    EXPECT_EQ(paid.Width, TReceiptDocument::Paper58Dots);
    EXPECT_EQ(paid.DrawerPulses, 1);
    EXPECT_TRUE(paid.Cut);

    // Once the kitchen printer reads again, its tickets come out one after the other, whole.
    kitchen.Release();
    Service.WaitForPrints(30000);
    ASSERT_EQ(finished.size(), 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(finished[i].at(0).toString(), "kitchen");
        EXPECT_TRUE(finished[i].at(1).toBool()) << finished[i].at(2).toString().toStdString();
    }
    EXPECT_EQ(kitchen.Connections(), 3);
    // Without the status requests (DLE EOT n): the first job asks, a silent printer is not asked
    // again. The picture's own bytes never hold such a run.
    QByteArray received = kitchen.Received();
    for (qsizetype at = received.indexOf("\x10\x04"); at >= 0; at = received.indexOf("\x10\x04", at))
        received.remove(at, 3);
    ASSERT_EQ(received.size() % 3, 0);
    const QByteArray one = received.left(received.size() / 3);
    EXPECT_EQ(received, one + one + one);
    const TEscPosDecoded tickets = DecodeEscPosBitmap(one);
    EXPECT_TRUE(tickets.Error.isEmpty()) << tickets.Error.toStdString();
    EXPECT_EQ(tickets.Width, TReceiptDocument::Paper80Dots);
    EXPECT_EQ(tickets.DrawerPulses, 0); // a ticket is no payment: no drawer
    EXPECT_FALSE(tickets.Cut);
    EXPECT_EQ(Service.Names(), QStringList({"kitchen", "receipt"}));
}

TEST_F(PrintServiceTest, AJobThatCannotPrintSaysSoForItsPrinterAndTheNextOneGoesOn)
{
    TLoopbackPrinter kitchen;
    TPrinterSettings gone;
    gone.Link = TPrinterSettings::TLink::Network;
    gone.Target = TPrinterTarget::Parse(QString("tcp://127.0.0.1:%1").arg(TLoopbackPrinter::UnusedPort()));
    Service.SetSettings("bar", gone);
    SetUpPrinter("kitchen", kitchen, TSizePrint::a58);

    QSignalSpy finished(&Service, &TPrintService::PrintFinished);
    ASSERT_TRUE(Service.PrintDocument("bar", *Ticket("2 Es Teh")));
    ASSERT_TRUE(Service.PrintDocument("bar", *Ticket("1 Kopi")));
    ASSERT_TRUE(Service.PrintDocument("kitchen", *Ticket("1 Sate")));
    Service.WaitForPrints(20000);
    ASSERT_EQ(finished.size(), 3);
    int barFailures = 0;
    for (const QList<QVariant>& end : finished) {
        if (end.at(0).toString() == "bar") {
            EXPECT_FALSE(end.at(1).toBool());
            EXPECT_TRUE(end.at(2).toString().startsWith("The receipt did not print: "))
                << end.at(2).toString().toStdString();
            ++barFailures;
        } else {
            EXPECT_TRUE(end.at(1).toBool());
        }
    }
    EXPECT_EQ(barFailures, 2);
    EXPECT_FALSE(kitchen.Received().isEmpty());

    // An empty document is refused at once: printing an older picture would hand out a wrong bill.
    EXPECT_FALSE(Service.PrintDocument("kitchen", TReceiptDocument()));
    EXPECT_EQ(Service.PendingPrints(), 0);
}
