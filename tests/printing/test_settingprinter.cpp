// The printer settings screen with a fake Bluetooth adapter, a TCP listener standing in for a
// network printer, and the layout tab: scanning, connecting and what is remembered, test prints
// on every path, and their failures.

#include "FakeBluetooth.h"
#include "LoopbackPrinter.h"
#include "PrintCheck.h"
#include "PtyPrinter.h"
#include "QtTestPrint.h"
#include "ScreenHarness.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "printing/OrvHelperPrint.h"
#include "printing/ReceiptListView.h"
#include "printing/SystemPrintModule.h"
#include "printing/frSettingPrinter.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace
{
const QString Section = "config";

// Printer, Screen and Bluetooth describe the current run of the program. MakePrinter starts the
// next run by replacing Printer and Screen, while the earlier printers and screens stay alive
// until the test ends.
class SettingPrinterTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        GlobalFunction::CreateBaseDirectory();
        // The raw pointer is taken before the move: the printer object takes over the platform,
        // and the tests keep steering and questioning it through Bluetooth.
        auto fake = std::make_unique<TFakeBluetoothPlatform>();
        Bluetooth = fake.get();
        // Paired: RPP02N, Kitchen, Bar. Discovered: Stranger, RPP02N, Bar.
        Bluetooth->AddDevice("Stranger", "00:11:22:33:44:09", false, true);
        Bluetooth->AddDevice("RPP02N", "00:11:22:33:44:01", true, true);
        Bluetooth->AddDevice("Kitchen", "00:11:22:33:44:02", true);
        // RPP02N and Bar carry both flags, so they are listed in both groups with an index for
        // each: RPP02N is paired 0 but discovered 1, while Bar is 2 in both.
        Bluetooth->AddDevice("Bar", "00:11:22:33:44:03", true, true);
        MakePrinter(std::move(fake));
    }
    void TearDown() override
    {
        // The order matters here. Prints and tasks end while the screens they may report to still
        // exist, then the screens go, and the printer goes last because the screens were built
        // with a raw pointer to it.
        if (Printer)
            Printer->WaitForPrints();
        WaitForTasks();
        NextRuns.clear();
        ScreenTest::TearDown();
        Printer.reset();
    }

    // A printer object as start-up makes it, and the printer screen over it; a second call stands
    // for the next run of the program.
    void MakePrinter(std::unique_ptr<TFakeBluetoothPlatform> fake)
    {
        // The run being replaced finishes its prints and tasks first, so nothing of it reports
        // into the next run or adds bytes to what a test measures there.
        if (Printer)
            Printer->WaitForPrints();
        WaitForTasks();
        auto printer = std::make_unique<TOrvBluetoothPrint>(std::move(fake));
        // When the system print module did not load, the failure shows the module's own reason
        // instead of a crash on the next line.
        ASSERT_NE(printer->SystemPrinter(), nullptr) << TSystemPrintModule::Shared().Error().toStdString();
        // Writing a PDF into the work directory lets a test see that the system printer was used
        // by looking at a file, with no real printer involved.
        printer->SystemPrinter()->setOutputFormat(QPrinter::PdfFormat);
        printer->SystemPrinter()->setOutputFileName(WorkDir->File("system.pdf"));
        printer->UseStoredSettings(); // as start-up does
        // A plain pointer is needed for the screen because `printer` itself is moved into the
        // member further down.
        TOrvBluetoothPrint* handed = printer.get();
        // The screen registered on the first call captured the first printer's pointer, so a later
        // run cannot reuse it and gets a screen of its own, built directly without a parent.
        if (!Screen) {
            RegisterScreen("PRINTER", [handed](QWidget* parent) -> TFrame* {
                return new TFSettingPrinter(parent, handed);
            });
            SignedIn();
            Go("PRINTER");
            // The qualified name is needed because the member variable Screen hides the base
            // class's function template of the same name.
            Screen = this->ScreenTest::Screen<TFSettingPrinter>("PRINTER");
        } else {
            // The next run's printer screen, over the next run's printer object.
            NextRuns.push_back(std::make_unique<TFSettingPrinter>(nullptr, handed));
            Screen = NextRuns.back().get();
            // This screen has no parent that would give it a size, so it gets one before it is
            // shown.
            Screen->resize(360, 720);
            Screen->show();
        }
        // The replaced printer is kept, not destroyed, since the earlier screen still points to
        // it. It has to be parked before the next line overwrites Printer; on the first call this
        // stores a null entry.
        OldPrinters.push_back(std::move(Printer));
        Printer = std::move(printer);
        Screen->Show();
    }

    // The device list's rows as "text|detail|tag".
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < Screen->lbDevices->count(); ++i) {
            QListWidgetItem* item = Screen->lbDevices->item(i);
            // UserRole holds the tag and UserRole + 1 the detail. A heading has tag -1 and no
            // detail, giving "Paired Devices||-1"; a device row gives "RPP02N|paired|0".
            rows << QString("%1|%2|%3")
                        .arg(item->text(), item->data(Qt::UserRole + 1).toString())
                        .arg(item->data(Qt::UserRole).toInt());
        }
        return rows;
    }
    void Choose(const QString& detail, int tag)
    {
        // Rows are found by group and index because the text is not unique: RPP02N appears among
        // the paired and the discovered devices. Headings cannot match a tag of 0 or more.
        for (int i = 0; i < Screen->lbDevices->count(); ++i) {
            QListWidgetItem* item = Screen->lbDevices->item(i);
            if (item->data(Qt::UserRole + 1).toString() == detail &&
                item->data(Qt::UserRole).toInt() == tag) {
                Screen->lbDevices->setCurrentItem(item);
                return;
            }
        }
        FAIL() << "no row " << detail.toStdString() << " " << tag;
    }
    void Click(QPushButton* button)
    {
        // The click may start background work, so the helper waits for it to end; the caller can
        // then check messages, settings and sockets on its next line.
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(WaitForTasks());
    }
    // Runs "Test Print" and waits for its print to end; false when none started.
    bool TestPrint()
    {
        // The spy is attached before the click, so a print that ends while Click is still waiting
        // is recorded too.
        QSignalSpy finished(Printer.get(), &TOrvBluetoothPrint::PrintFinished);
        Click(Screen->btnTestPrint);
        // Nothing pending and no signal means no print was started. Checking the pending count
        // alone would mistake a print that has already ended for one that never began.
        if (Printer->PendingPrints() == 0 && finished.isEmpty())
            return false;
        // A signal that already came must be looked for first, because wait() would hold out for
        // another one. True says that the print ended, not that it succeeded; success is the
        // signal's first argument.
        return !finished.isEmpty() || finished.wait(15000);
    }
    int MessageBoxes(const QString& text) const { return Capture->Count(CapturedMessage::MessageBox, text); }
    QString Stored(const QString& key) const
    {
        // The default tells a key that was never saved from one saved as an empty text.
        return GlobalFunction::LoadSettingString(Section, key, "<none>");
    }
    // The picture the last print encoded (saved beside the print).
    static QImage Captured()
    {
        // Converting gives the comparisons one pixel format, whatever depth the PNG was read back
        // with.
        return QImage(GlobalFunction::LoadFile("orvprintreceipt.png")).convertToFormat(QImage::Format_RGB32);
    }
    // The bytes a whole job of `picture` takes on the paper, framed as a receipt printer's job.
    static qsizetype JobSize(const QImage& picture)
    {
        // The picture goes through the encoder's own steps, so the size follows changes in the
        // encoding. The framing is the default one; a job that opens the drawer is measured with a
        // framing of its own in the restart test.
        return TEscPosEncoder::JobWrites(TEscPosEncoder::PaperPicture(picture, Paper), {}).join().size();
    }
    static constexpr int Paper = TReceiptDocument::Paper58Dots;

    // Not owned: the fake belongs to the printer object it was moved into. MakePrinter does not
    // update this pointer, so a test that wants to question a later run's fake has to set it
    // itself. The first fake stays valid after that, as its printer is kept in OldPrinters.
    TFakeBluetoothPlatform* Bluetooth = nullptr;
    std::unique_ptr<TOrvBluetoothPrint> Printer;
    std::vector<std::unique_ptr<TOrvBluetoothPrint>> OldPrinters; // the earlier runs' screens use them
    // Declared after OldPrinters, so these screens would be destroyed before the printers they
    // point to even without the clear() in TearDown.
    std::vector<std::unique_ptr<TFSettingPrinter>> NextRuns;
    // Not owned either: it points to the registered screen during the first run and to the last
    // entry of NextRuns afterwards.
    TFSettingPrinter* Screen = nullptr;
};

// These must equal the addresses SetUp gives to RPP02N and Bar, because the fake is asked by
// address what it received and how it was opened.
const QString Rpp = "00:11:22:33:44:01";
const QString Bar = "00:11:22:33:44:03";
} // namespace

TEST_F(SettingPrinterTest, TheSystemsDevicesAreAskedForWhenTheScreenIsFirstShownNotWhenBuilt)
{
    auto fake = std::make_unique<TFakeBluetoothPlatform>();
    fake->AddDevice("RPP02N", "00:11:22:33:44:01", true, true);
    // This test builds its own printer and screen, since the fixture's screen has already been
    // shown by the time a test body starts.
    TOrvBluetoothPrint printer(std::move(fake));
    // The printer object knows its devices before the screen exists, so the missing device rows
    // below show that the constructor does not list them, not that there were none to list.
    printer.ScanDevices();
    TFSettingPrinter screen(nullptr, &printer);
    const auto rows = [&screen] {
        QStringList texts;
        for (int i = 0; i < screen.lbDevices->count(); ++i)
            texts << screen.lbDevices->item(i)->text();
        return texts;
    };
    EXPECT_EQ(rows(), QStringList({"Network Printer", "", "Serial / USB Printer", ""}));
    EXPECT_EQ(screen.cbPrinterDevice->count(), 0);

    // Both fields are filled before the first Show, which fills the device list and the port
    // choices and could easily overwrite them.
    screen.edPrinterHost->setText("10.0.0.7");
    screen.cbPrinterDevice->setCurrentText("/dev/typed");
    screen.Show();
    // One device gives two rows here because it was added as both paired and discovered.
    EXPECT_EQ(rows(), QStringList({"Paired Devices", "RPP02N", "Discovered Devices", "RPP02N",
                                   "Network Printer", "", "Serial / USB Printer", ""}));
    QStringList offered;
    for (int i = 0; i < screen.cbPrinterDevice->count(); ++i)
        offered << screen.cbPrinterDevice->itemText(i);
    // These are the real ports of the machine running the test. With no ports the loop checks
    // nothing, so the test passes there as well.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        EXPECT_TRUE(offered.contains(port.systemLocation())) << port.systemLocation().toStdString();
    // What was typed before stays.
    EXPECT_EQ(screen.edPrinterHost->text(), "10.0.0.7");
    EXPECT_EQ(screen.cbPrinterDevice->currentText(), "/dev/typed");
}

TEST_F(SettingPrinterTest, ScanListsEveryGroupWithFingerSizedRows)
{
    EXPECT_EQ(Screen->TabControl1->tabText(0), "DEVICES");
    EXPECT_EQ(Screen->TabControl1->tabText(1), "Setting Format");
    // Before a scan: the groups that need none.
    EXPECT_EQ(Rows(),
              QStringList({"Network Printer||-1", "|network|0", "Serial / USB Printer||-1", "|serial|0"}));
    Click(Screen->btnSetup);
    // Tags count from 0 again in each group, so a tag names a device only together with its
    // detail: "paired" 1 is Kitchen, "discovered" 1 is RPP02N.
    EXPECT_EQ(Rows(), QStringList({"Paired Devices||-1", "RPP02N|paired|0", "Kitchen|paired|1",
                                   "Bar|paired|2", "Discovered Devices||-1", "Stranger|discovered|0",
                                   "RPP02N|discovered|1", "Bar|discovered|2", "Network Printer||-1",
                                   "|network|0", "Serial / USB Printer||-1", "|serial|0"}));
    EXPECT_TRUE(Screen->lbDevices->isEnabled());
    for (int i = 0; i < Screen->lbDevices->count(); ++i) {
        QListWidgetItem* item = Screen->lbDevices->item(i);
        // A row that can be chosen has to be at least 44 high for a finger. Headings, with tag -1,
        // must not be selectable, or Connect could be pressed with no device behind the row.
        if (item->data(Qt::UserRole).toInt() >= 0)
            EXPECT_GE(item->sizeHint().height(), 44) << i;
        else
            EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
    }
    // The fields of the network row survive a second scan.
    Screen->edPrinterHost->setText("10.0.0.5");
    Click(Screen->btnSetup);
    EXPECT_EQ(Screen->edPrinterHost->text(), "10.0.0.5");
}

TEST_F(SettingPrinterTest, ConnectingRemembersTheChoiceWhateverTheOutcome)
{
    // No row is selected yet, so Connect has to answer with one error and go no further.
    Click(Screen->btnConnect);
    EXPECT_EQ(Capture->Errors().size(), 1);
    EXPECT_EQ(Capture->Errors().front().Text, "Silahkan pilih device printer terlebih dahulu");

    Click(Screen->btnSetup);
    struct Case {
        QString Detail;
        int Tag;
        QString Message;
        bool Ok;
    };
    Bluetooth->SetOffline("00:11:22:33:44:02", true);
    // The order matters: the last case leaves RPP02N connected, and the checks after the loop
    // describe that connection.
    const Case cases[] = {
        {"discovered", 0, "Devices Stranger not paired", false},
        {"paired", 1, "Device Kitchen Offline", false},
        {"discovered", 2, "Connected", true},
        {"paired", 0, "Connected", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        Capture->Clear();
        Choose(c.Detail, c.Tag);
        Click(Screen->btnConnect);
        EXPECT_EQ(MessageBoxes(c.Message), 1);
        // The index is stored for the failures too: Stranger leaves "0" and Kitchen "1", although
        // neither got a connection.
        EXPECT_EQ(Stored("indexprinter"), QString::number(c.Tag));
        // Stranger is refused as not paired before a socket exists, so HasSocket is false. Kitchen
        // is paired but offline: its open fails, yet the socket is kept, so the expectation is
        // true although Ok is false.
        EXPECT_EQ(Printer->HasSocket(), c.Ok || c.Detail == "paired"); // an offline socket stays
    }
    EXPECT_TRUE(Printer->IsBluetoothPrint());
    EXPECT_TRUE(Printer->Connected());
    EXPECT_EQ(Printer->PairedIndexDevice(), 0);
    EXPECT_EQ(Bluetooth->LastServiceUuid(Rpp), "{00001101-0000-1000-8000-00805F9B34FB}");
    EXPECT_TRUE(Bluetooth->LastSecure(Rpp));
}

TEST_F(SettingPrinterTest, ATestPrintReachesTheBluetoothPrinterAsTheComposedReceipt)
{
    Click(Screen->btnSetup);
    Choose("paired", 2);
    Click(Screen->btnConnect);
    ASSERT_TRUE(TestPrint());
    EXPECT_TRUE(Capture->Errors().isEmpty());
    const QByteArray received = Bluetooth->Received(Bar);
    ASSERT_FALSE(received.isEmpty());
    // The received bytes are compared as a picture, dot by dot, with the image saved beside the
    // print, so the check does not depend on how the picture was cut into commands.
    EXPECT_EQ(DotsDifferent(received, Captured(), Paper), 0);
    // The connection stays for the next receipt.
    ASSERT_TRUE(TestPrint());
    // One socket for two prints shows that the connection was reused. The doubled byte count below
    // shows that the second job was sent whole and has the same length as the first.
    EXPECT_EQ(Bluetooth->SocketsOpened(Bar), 1);
    EXPECT_EQ(Bluetooth->Received(Bar).size(), 2 * received.size());
}

TEST_F(SettingPrinterTest, AStoredIndexReconnectsToThatPairedDevice)
{
    Click(Screen->btnSetup);
    // Bar is chosen from the discovered group, but what is stored is its bare index. The next run
    // reads that index as a place in its paired list.
    Choose("discovered", 2);
    Click(Screen->btnConnect);
    ASSERT_EQ(Stored("indexprinter"), "2");

    // The next run: a new printer object, not connected yet.
    auto fake = std::make_unique<TFakeBluetoothPlatform>();
    Bluetooth = fake.get();
    // None of these devices existed in the first run, so a match can come from the stored index
    // alone: 2 is C, whose address ends in 0C. The name doubles as the last hex digit of the
    // address.
    for (const char* name : {"A", "B", "C"})
        Bluetooth->AddDevice(name, QString("AA:00:00:00:00:0%1").arg(name), true);
    MakePrinter(std::move(fake));
    // Nobody pressed Connect in this run, so the print itself has to open the connection.
    ASSERT_TRUE(TestPrint());
    EXPECT_EQ(Bluetooth->SocketsOpened("AA:00:00:00:00:0C"), 1);
    EXPECT_FALSE(Bluetooth->Received("AA:00:00:00:00:0C").isEmpty());
}

TEST_F(SettingPrinterTest, TestPrintsWithoutAConnectedPrinter)
{
    // A scan closes the Bluetooth connection: the next print connects to the stored device again.
    Click(Screen->btnSetup);
    Choose("paired", 0);
    Click(Screen->btnConnect);
    Click(Screen->btnSetup);
    EXPECT_FALSE(Printer->HasSocket());
    Capture->Clear();
    EXPECT_TRUE(TestPrint());
    EXPECT_TRUE(Capture->Errors().isEmpty());
    // One socket came from Connect and the second from the print, after the scan had closed the
    // first.
    EXPECT_EQ(Bluetooth->SocketsOpened(Rpp), 2);
    EXPECT_EQ(DotsDifferent(Bluetooth->Received(Rpp), Captured(), Paper), 0);

    // No paired device at all.
    MakePrinter(std::make_unique<TFakeBluetoothPlatform>());
    Capture->Clear();
    // With no paired device, and so nothing to connect to, no print starts and TestPrint returns
    // false at once instead of waiting out its 15 seconds.
    EXPECT_FALSE(TestPrint());
    const auto messages = Capture->Messages();
    ASSERT_EQ(messages.size(), 2u);
    // The order is part of the check: first the hint on what to do, then the error that the print
    // had no printer.
    EXPECT_EQ(messages[0].Text, "Please connect to device printer");
    EXPECT_EQ(messages[0].Type, TTypeMessage::Information);
    EXPECT_EQ(messages[1].Text, "Print not connected");
    EXPECT_EQ(messages[1].Type, TTypeMessage::Error);

    // Paired devices but nothing chosen: the system printer takes the receipt.
    auto fake = std::make_unique<TFakeBluetoothPlatform>();
    fake->AddDevice("RPP02N", Rpp, true);
    MakePrinter(std::move(fake));
    // "-1" stands for no device chosen. It has to be written here because the connection made at
    // the start of this test stored index 0, which would select RPP02N again.
    GlobalFunction::SaveSettingString(Section, "indexprinter", "-1");
    Capture->Clear();
    ASSERT_TRUE(TestPrint());
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Please connect to device printer"), 1);
    EXPECT_FALSE(Printer->IsBluetoothPrint());
    QFile pdf(WorkDir->File("system.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with this mark, so finding it shows that the system printer really wrote a
    // document to the file set in MakePrinter.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(SettingPrinterTest, ANetworkPrinterIsTypedConnectedRememberedAndPrintedTo)
{
    TLoopbackPrinter device;
    Screen->edPrinterHost->setText("127.0.0.1");
    Screen->edPrinterPort->setText(QString::number(device.Port()));
    Choose("network", 0);
    Click(Screen->btnConnect);
    EXPECT_EQ(MessageBoxes("Connected"), 1);
    EXPECT_EQ(Stored("printer_kind"), "network");
    EXPECT_EQ(Stored("printer_port"), QString::number(device.Port()));

    ASSERT_TRUE(TestPrint());
    EXPECT_TRUE(Capture->Errors().isEmpty());
    // The end of the print and the listener's reading are not in step, so the comparison is
    // repeated until the whole picture has arrived or 5 seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(DotsDifferent(device.Received(), Captured(), Paper) == 0, 5000);

    // The next run reconnects to the stored address by itself.
    MakePrinter(std::make_unique<TFakeBluetoothPlatform>());
    // MakePrinter has already let the old run's prints end, so this is the size of exactly one
    // job. The same sample printed again must bring the total to twice that.
    const int before = device.Received().size();
    ASSERT_TRUE(TestPrint());
    QTRY_COMPARE_WITH_TIMEOUT(device.Received().size(), 2 * before, 5000);
}

TEST_F(SettingPrinterTest, ASerialPrinterTakesTheSamePicture)
{
    TPtyPrinter device;
    ASSERT_TRUE(device.Ready());
    // Reading has to begin before the print: a pseudo-terminal holds only so much, and a job
    // larger than that would stall with nobody taking the bytes.
    device.StartReading();
    Screen->cbPrinterDevice->setCurrentText(device.Path());
    Screen->cbBaudRate->setCurrentText("115200");
    Choose("serial", 0);
    Click(Screen->btnConnect);
    EXPECT_EQ(MessageBoxes("Connected"), 1);
    EXPECT_EQ(Stored("printer_kind"), "serial");
    EXPECT_EQ(Stored("printer_device"), device.Path());
    EXPECT_EQ(Stored("printer_baud"), "115200");
    ASSERT_TRUE(TestPrint());
    EXPECT_TRUE(Capture->Errors().isEmpty());
    // Waiting for the computed size of the whole job keeps the comparison from running on a
    // half-received picture.
    ASSERT_TRUE(device.WaitForBytes(JobSize(Captured()), 5000));
    EXPECT_EQ(DotsDifferent(device.Received(), Captured(), Paper), 0);

    // A device that is not there.
    Screen->cbPrinterDevice->setCurrentText("/dev/no-such-printer");
    Capture->Clear();
    // The serial row is still selected from before, so changing the device text is enough to try
    // another path.
    Click(Screen->btnConnect);
    EXPECT_EQ(
        MessageBoxes("No such device: /dev/no-such-printer. Check that the printer is connected and switched "
                     "on."),
        1);
}

TEST_F(SettingPrinterTest, APrinterThatIsGoneOrDropsThePrintSaysWhy)
{
    // Nothing listens on this port, so the connection is refused at once and the message can be
    // checked word for word.
    const quint16 refused = TLoopbackPrinter::UnusedPort();
    Screen->edPrinterHost->setText("127.0.0.1");
    Screen->edPrinterPort->setText(QString::number(refused));
    Choose("network", 0);
    Click(Screen->btnConnect);
    EXPECT_EQ(MessageBoxes("Connected"), 0);
    EXPECT_EQ(
        MessageBoxes(QString("Printer 127.0.0.1:%1 refused the connection. Check that it is switched on and "
                             "that the port is right.")
                         .arg(refused)),
        1);

    // A printer that hangs up half-way through the receipt.
    TLoopbackPrinter device({0, 1000});
    Screen->edPrinterPort->setText(QString::number(device.Port()));
    Click(Screen->btnConnect);
    ASSERT_EQ(MessageBoxes("Connected"), 1);
    Capture->Clear();
    // TestPrint returns true for a failed print as well, so a second spy is needed here to read
    // the outcome from the signal's first argument.
    QSignalSpy finished(Printer.get(), &TOrvBluetoothPrint::PrintFinished);
    ASSERT_TRUE(TestPrint());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.front().at(0).toBool());
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_TRUE(Capture->Errors().front().Text.startsWith("The receipt did not print: "));

    // The same on Bluetooth.
    Click(Screen->btnSetup);
    // The limit is set before connecting, and 2000 bytes are less than the receipt needs, so the
    // connection drops during the print and not while it is being opened.
    Bluetooth->SetCloseAfter(Rpp, 2000);
    Choose("paired", 0);
    Click(Screen->btnConnect);
    Capture->Clear();
    ASSERT_TRUE(TestPrint());
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_TRUE(Capture->Errors().front().Text.startsWith("The receipt did not print: "));
}

TEST_F(SettingPrinterTest, PrintsWaitTheirTurnOnASlowPrinter)
{
    Click(Screen->btnSetup);
    // The speed limit keeps the first print running long enough for the second to be queued behind
    // it; without it the count of two pending prints could not be relied on.
    Bluetooth->SetBytesPerSecond(Rpp, 400000);
    Choose("paired", 0);
    Click(Screen->btnConnect);
    // The button's own click() is used because the Click helper waits for tasks, and the first
    // print could be over before the second was made.
    Screen->btnTestPrint->click();
    Printer->SetListBox(Screen->lbReceipt);
    Printer->ClearReceipt();
    Printer->AddReceiptText("second receipt", Qt::AlignCenter);
    // The expected picture of the second receipt is taken before it is printed, to be compared
    // with what comes out after the queue has run.
    const QImage second = Printer->ConvertToBitmap(Screen->lbReceipt);
    Printer->PrintReceipt(false);
    EXPECT_EQ(Printer->PendingPrints(), 2);
    Printer->WaitForPrints();
    ASSERT_TRUE(WaitForTasks());
    const QByteArray received = Bluetooth->Received(Rpp);
    // The jobs are split by size from the end: the last JobSize(second) bytes belong to the second
    // receipt and what comes before them to the first. Mixed jobs would fail the picture check or
    // the decoding below.
    const QByteArray first = received.left(received.size() - JobSize(second));
    // Two whole receipts one after the other, the second as it was when it was printed.
    EXPECT_EQ(DotsDifferent(received.mid(first.size()), second, Paper), 0);
    EXPECT_EQ(DecodeEscPosBitmap(first).Error, QString());
}

TEST_F(SettingPrinterTest, TheLayoutTabCreatesLoadsAndSaves)
{
    Screen->TabControl1->setCurrentWidget(Screen->tiConfig);
    Click(Screen->btnLoad);
    // Nothing has been saved in this work directory yet, so Load has no layout to show and says
    // so.
    EXPECT_EQ(MessageBoxes("Config receipt not set"), 1);
    Click(Screen->btnCreate);
    TReceiptDocument& document = TReceiptListView::Of(Screen->lbReceipt)->Document();
    EXPECT_GT(document.LineCount(), 10);
    EXPECT_TRUE(TReceiptListView::Of(Screen->lbReceipt)->Editing());
    Click(Screen->btnSave);
    EXPECT_EQ(MessageBoxes("Success save config"), 1);
    EXPECT_TRUE(QFile::exists(TReceiptLayout::FilePath()));
    Click(Screen->btnLoad);
    // `document` is a reference into the list view, so after Load it shows the lines read back
    // from the file and not a copy made earlier.
    EXPECT_EQ(document.LineCount(), 17);
    // The receipt keeps the width of the paper column on a wide screen.
    Host->resize(1080, 720);
    // A short wait with events running lets the new size reach the layout before the width is
    // read.
    QTest::qWait(20);
    EXPECT_EQ(Screen->vsReceipt->width(), 620);
}

TEST_F(SettingPrinterTest, PrinterCommandsGoOutAsBytesInOrder)
{
    Click(Screen->btnSetup);
    Choose("paired", 0);
    Click(Screen->btnConnect);
    Printer->SetLineSpacing(24);
    // The two characters take different paths: é exists in Latin-1 and goes out as the byte E9,
    // while the euro sign does not and becomes a question mark.
    Printer->SendRaw(QString::fromUtf8("A\u00e9\u20ac"));
    Printer->SetLineSpacing(0);
    Printer->Print(QString::fromUtf8("Caf\u00e9"));
    Printer->WaitForPrints();
    // Spacing 24 becomes ESC 3 with the byte 18 hex, and spacing 0 becomes ESC 2, the printer's
    // default. Print, unlike SendRaw, replaces é with a question mark and ends the line with ESC,
    // CR, LF. The literal is split because A and C are hex digits and would be read as part of the
    // escape before them.
    EXPECT_EQ(Bluetooth->Received(Rpp), QByteArray("\x1b\x33\x18"
                                                   "A\xe9?"
                                                   "\x1b\x32"
                                                   "Caf?\x1b\r\n"));
}

// The next run of the program prints its first receipt on the printer set up before, with no
// visit to this screen; a scan for Bluetooth devices leaves that printer attached. A cash
// receipt kicks the drawer, and every job starts with ESC @ and ends with the cut.
TEST_F(SettingPrinterTest, AfterARestartTheStoredPrinterTakesTheFirstReceipt)
{
    TLoopbackPrinter device;
    Screen->edPrinterHost->setText("127.0.0.1");
    Screen->edPrinterPort->setText(QString::number(device.Port()));
    Choose("network", 0);
    Click(Screen->btnConnect);
    ASSERT_EQ(MessageBoxes("Connected"), 1);
    // Connect has already opened connections of its own, so their number is noted here; the next
    // run's start-up must not add to it.
    const int checks = device.Connections();

    MakePrinter(std::make_unique<TFakeBluetoothPlatform>());
    EXPECT_FALSE(Printer->HasSocket()); // start-up connects to nothing
    EXPECT_EQ(device.Connections(), checks);
    EXPECT_FALSE(Printer->Settings().SaveImageOnly); // a till prints on paper unless told otherwise

    TReceiptDocument receipt;
    // The width comes from the printer object, so the receipt is composed for the same paper it
    // will be encoded for.
    receipt.SetWidth(Printer->GetPaperWidth());
    TReceiptComposer(receipt).AddReceiptText("Table 5", Qt::AlignCenter);
    QSignalSpy finished(Printer.get(), &TOrvBluetoothPrint::PrintFinished);
    Printer->PrintDocument(receipt, "Cash");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.front().at(0).toBool()) << finished.front().at(1).toString().toStdString();
    // The print can end before the listener has read the last bytes, and decoding a partial job
    // would report an error or miss the cut.
    ASSERT_TRUE(device.WaitForBytes(JobSize(Captured()), 5000));
    TEscPosDecoded decoded = DecodeEscPosBitmap(device.Received());
    EXPECT_TRUE(decoded.Error.isEmpty()) << decoded.Error.toStdString();
    EXPECT_TRUE(decoded.Initialised);
    EXPECT_EQ(decoded.DrawerPulses, 1);
    EXPECT_TRUE(decoded.Cut);
    EXPECT_EQ(decoded.Width, Paper);

    // "Scan / Setup" looks for Bluetooth devices; the network printer stays set up.
    Click(Screen->btnSetup);
    EXPECT_TRUE(Printer->HasSocket());
    // The listener collects the bytes of both jobs together. Noting where the second begins allows
    // it to be decoded alone; otherwise the first job's drawer pulse would be counted again.
    const qsizetype before = device.Received().size();
    finished.clear();
    Printer->PrintDocument(receipt, "QRIS");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.front().at(0).toBool());
    ASSERT_TRUE(device.WaitForBytes(before + JobSize(Captured()), 5000));
    EXPECT_EQ(DecodeEscPosBitmap(device.Received().mid(before)).DrawerPulses, 0); // no cash, no drawer

    // A bill paid by several methods opens the drawer once when any of them took cash.
    struct Case {
        QStringList Methods;
        int Pulses;
    };
    // The cases cover a cash entry in lower case standing second in the list, two methods without
    // cash, and a bill with no method at all, which leaves the drawer shut.
    for (const Case& c : {Case{{"Credit", "cash"}, 1}, Case{{"QRIS", "MasterCard"}, 0}, Case{{}, 0}}) {
        SCOPED_TRACE(c.Methods.join(",").toStdString());
        const qsizetype start = device.Received().size();
        finished.clear();
        Printer->PrintDocument(receipt, c.Methods);
        ASSERT_TRUE(finished.wait(10000));
        TEscPosEncoder::TJobFraming framing;
        // Opening the drawer adds bytes to the job, so the expected size has to be worked out with
        // the same framing, or the wait could end before the job is complete.
        framing.OpenDrawer = c.Pulses > 0;
        ASSERT_TRUE(device.WaitForBytes(
            start + TEscPosEncoder::JobWrites(TEscPosEncoder::PaperPicture(Captured(), Paper), framing)
                        .join()
                        .size(),
            5000));
        EXPECT_EQ(DecodeEscPosBitmap(device.Received().mid(start)).DrawerPulses, c.Pulses);
    }
}

// "Test Print" composes its sample receipt apart from the layout being edited: saving the layout
// afterwards stores what the manager typed, never the sample invoice or cashier.
TEST_F(SettingPrinterTest, ATestPrintNeverChangesTheLayoutBeingEdited)
{
    Screen->TabControl1->setCurrentWidget(Screen->tiConfig);
    Click(Screen->btnCreate);
    TReceiptDocument& edited = TReceiptListView::Of(Screen->lbReceipt)->Document();
    const int lines = edited.LineCount();
    // `edited` refers to the live document, so the texts have to be copied before the test print
    // to have something to compare with. A line without labels is noted as an empty text.
    QStringList before;
    for (int i = 0; i < lines; ++i)
        before << (edited.Line(i).Labels.isEmpty() ? QString() : edited.Line(i).Labels.front().Text);

    ASSERT_TRUE(TestPrint());
    ASSERT_EQ(edited.LineCount(), lines);
    for (int i = 0; i < lines; ++i)
        EXPECT_EQ(edited.Line(i).Labels.isEmpty() ? QString() : edited.Line(i).Labels.front().Text,
                  before[i]);
    EXPECT_TRUE(TReceiptListView::Of(Screen->lbReceipt)->Editing());

    Click(Screen->btnSave);
    QFile saved(TReceiptLayout::FilePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray layout = saved.readAll();
    EXPECT_FALSE(layout.contains("INV.")) << layout.toStdString();
    // The placeholder must still be in the saved layout: a sample value written in its place would
    // then be printed on real receipts.
    EXPECT_TRUE(layout.contains("\"%s\""));
}

// A print stalled on a printer that takes nothing: "Cancel" stops it at once and says it did
// not print; the next print connects afresh and goes through.
TEST_F(SettingPrinterTest, CancellingAStalledPrintStopsItAndSaysSo)
{
    // A small receive buffer makes the held printer fill up quickly, so the job stalls instead of
    // disappearing into the connection's buffers.
    TLoopbackPrinter device({4096, -1});
    device.Hold();
    Screen->edPrinterHost->setText("127.0.0.1");
    Screen->edPrinterPort->setText(QString::number(device.Port()));
    Choose("network", 0);
    Click(Screen->btnConnect);
    Capture->Clear();

    TReceiptDocument receipt;
    receipt.SetWidth(Printer->GetPaperWidth());
    TReceiptComposer composer(receipt);
    for (int i = 0; i < 120; ++i) // far more than the loopback buffers hold
        composer.AddReceiptText(QString("line %1 of a long bill").arg(i), Qt::AlignLeft);
    QSignalSpy finished(Printer.get(), &TOrvBluetoothPrint::PrintFinished);
    Printer->PrintDocument(receipt);
    // The wait runs events while the job fills the buffers. If the print had ended by now there
    // would be nothing to cancel, and the check below says so.
    QTest::qWait(300);
    ASSERT_TRUE(finished.isEmpty()) << "the held printer took the whole job";
    QElapsedTimer stopping;
    stopping.start();
    Printer->CancelPrints();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_LT(stopping.elapsed(), 5000); // not the 30 s write time-out
    EXPECT_FALSE(finished.front().at(0).toBool());
    EXPECT_EQ(finished.front().at(1).toString(), "The receipt did not print: The print was stopped.");
    ASSERT_EQ(Capture->Errors().size(), 1);
    // The user sees the same sentence the signal carries, and sees it once: cancelling must not
    // add a second error for the broken connection.
    EXPECT_EQ(Capture->Errors().front().Text, "The receipt did not print: The print was stopped.");

    // From here the printer reads again, so the next print shows that the cancel left neither the
    // queue nor the printer object stuck.
    device.Release();
    const qsizetype before = device.Received().size();
    finished.clear();
    TReceiptDocument small;
    small.SetWidth(Printer->GetPaperWidth());
    TReceiptComposer(small).AddReceiptText("after the cancel", Qt::AlignLeft);
    Printer->PrintDocument(small);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.front().at(0).toBool()) << finished.front().at(1).toString().toStdString();
    EXPECT_TRUE(device.WaitForBytes(before + JobSize(Captured()), 5000));
}
