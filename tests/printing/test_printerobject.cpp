// The receipt printer object with real list boxes on the offscreen platform: its messages, the
// capture of the whole receipt, in-place editing of the layout, and printing on the system
// printer (into a PDF file) and into a picture file.

#include "QtTestPrint.h"
#include "TestSupport.h"
#include "foundation/OrvGlobalFunc.h"
#include "printing/OrvHelperPrint.h"
#include "printing/ReceiptListView.h"
#include "printing/SystemPrintModule.h"
#include "shell/BackgroundTask.h"

#include <QDesktopServices>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
// Stands in for the system's file viewer.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // Must be a slot under Q_OBJECT: setUrlHandler finds it by the name "Open" at run time, which
    // is also why the moc output is included at the end.
    void Open(const QUrl& url) { Opened << url; }
};

// Fixture with a live list box in a shown window. Tests tap and inspect the list, the captured
// messages and the files in the work folder, never the printer's internals.
class PrinterObjectTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        GlobalFunction::CreateBaseDirectory();
        // Kept small on purpose: a test receipt has to be taller than the visible list, which the
        // capture test asserts before it relies on it.
        Window.resize(420, 300);
        auto* column = new QVBoxLayout(&Window);
        List = new QListWidget(&Window);
        List->setObjectName("lbReceipt");
        column->addWidget(List);
        // Showing the window activates the layout, so the list has its real size before the
        // printer gets it and before any tap is aimed at a line.
        Window.show();
        Printer.SetListBox(List);
        // From here on QDesktopServices hands file URLs to Viewer instead of the desktop. The
        // handler is global to the process, so TearDown has to unset it before Viewer is
        // destroyed.
        QDesktopServices::setUrlHandler("file", &Viewer, "Open");
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    // Counts exact matches since the test began, so totals add up over a test: two failing calls
    // in LayoutMessages give 2, not 1 and 1.
    int MessageBoxes(const QString& text) const
    {
        int count = 0;
        for (const CapturedMessage& m : Capture.Messages())
            count += m.What == CapturedMessage::MessageBox && m.Text == text;
        return count;
    }
    QStringList ErrorToasts() const
    {
        QStringList errors;
        for (const CapturedMessage& m : Capture.Messages())
            if (m.What == CapturedMessage::Toast && m.Type == TTypeMessage::Error)
                errors << m.Text;
        return errors;
    }
    TReceiptDocument& Document() { return TReceiptListView::Of(List)->Document(); }
    // Returns the first line whose Detail equals `type`, or -1 when there is none. The index
    // doubles as the list row in Tap, so document lines and list items must stay one to one.
    int LineOf(const QString& type)
    {
        for (int i = 0; i < Document().LineCount(); ++i)
            if (Document().Line(i).Detail == type)
                return i;
        return -1;
    }
    // Taps a line of the receipt, `x` from the list's left edge.
    void Tap(int line, int x)
    {
        QListWidgetItem* item = List->item(line);
        // Scroll first: visualItemRect is in viewport coordinates, and a line out of view would
        // put the click outside the viewport.
        List->scrollToItem(item);
        const QRect rect = List->visualItemRect(item);
        // Item views take mouse events on their viewport, not on the list itself. In these tests x
        // = 10 hits the tick column and x = 200 the line's content.
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    }
    static QByteArray ReadFile(const QString& path)
    {
        // A file that cannot be opened reads as empty, so the content checks that look for text
        // fail with a message.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    MessageCapture Capture;
    UrlRecorder Viewer;
    QWidget Window;
    QListWidget* List = nullptr;
    // Declared last so that it is destroyed first, while the window and the list box it was given
    // still exist.
    TOrvBluetoothPrint Printer;
};
} // namespace

TEST_F(PrinterObjectTest, WithoutAListBoxNothingIsBuiltOrPrinted)
{
    // A printer of its own, because SetUp has already given the fixture's one a list box.
    TOrvBluetoothPrint printer;
    const std::function<void()> calls[] = {
        [&] { printer.CreateReceipt(); },
        [&] { printer.LoadReceipt(); },
        [&] { printer.AddHeader(); },
        [&] { printer.AddFooter(); },
        [&] { printer.SaveConfig(); },
        [&] { printer.AddGap(); },
        [&] { EXPECT_EQ(printer.PrintReceipt(false), QString()); },
    };
    for (const auto& call : calls)
        call();
    // One message per call, seven in all: a call that stayed silent or complained twice would
    // change the sum.
    EXPECT_EQ(MessageBoxes("Please set ListBox first"), int(std::size(calls)));
    EXPECT_EQ(printer.PendingPrints(), 0);
    EXPECT_FALSE(QFile::exists(TReceiptLayout::FilePath()));
}

TEST_F(PrinterObjectTest, LayoutMessages)
{
    Printer.LoadReceipt();
    EXPECT_EQ(MessageBoxes("Config receipt not set"), 1);
    // Nothing read yet: saving would write a layout that is not there.
    Printer.SaveConfig();
    EXPECT_FALSE(QFile::exists(TReceiptLayout::FilePath()));
    EXPECT_EQ(MessageBoxes("Success save config"), 0);

    QFile file(TReceiptLayout::FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Parses as JSON but holds no layout, and is still reported as invalid: once by AddHeader and
    // once by LoadReceipt, hence 2 below.
    file.write("{}");
    file.close();
    Printer.AddHeader();
    Printer.LoadReceipt();
    EXPECT_EQ(MessageBoxes("Invalid JSON"), 2);
    EXPECT_EQ(List->count(), 0);

    Printer.CreateReceipt();
    Printer.SaveConfig();
    EXPECT_EQ(MessageBoxes("Success save config"), 1);
    EXPECT_TRUE(ReadFile(TReceiptLayout::FilePath()).contains("header-name"));
}

TEST_F(PrinterObjectTest, TheCaptureHoldsTheWholeReceiptWhereverTheListIsScrolled)
{
    Printer.ComposeTestReceipt();
    const int content = Document().ContentHeight(true);
    ASSERT_GT(content, List->viewport()->height()); // more than the list shows
    const QRect geometry = List->geometry();

    const QImage top = Printer.ConvertToBitmap(List);
    List->verticalScrollBar()->setValue(List->verticalScrollBar()->maximum());
    // Lets the event loop deal with the scrolling and repainting before the second capture.
    QTest::qWait(20);
    const QImage bottom = Printer.ConvertToBitmap(List);
    EXPECT_EQ(top.size(), QSize(Document().Width(), content));
    EXPECT_EQ(top, bottom);
    EXPECT_EQ(List->geometry(), geometry);
}

TEST_F(PrinterObjectTest, TextLinesAreEditedInPlace)
{
    Printer.CreateReceipt();
    const int name = LineOf("header-name");
    ASSERT_GE(name, 0);
    Tap(name, 200);
    auto* memo = Window.findChild<QPlainTextEdit*>("TransMemo");
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->toPlainText(), "%s");
    // The blanks and the line break around the name must be gone once it is saved, while the space
    // inside it stays.
    memo->setPlainText("  Warung Karvel \n");
    QTest::mouseClick(Window.findChild<QPushButton*>("btnSaveEdit"), Qt::LeftButton);
    // Objects released with deleteLater() live on until the event loop deletes them. Delivering
    // those events here lets findChild tell whether the editor is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Document().Line(name).Labels.front().Text, "Warung Karvel");
    EXPECT_FALSE(Window.findChild<QWidget*>("loTextEditor"));

    Tap(name, 200);
    Window.findChild<QPlainTextEdit*>("TransMemo")->setPlainText("typo");
    QTest::mouseClick(Window.findChild<QPushButton*>("btnCancelEdit"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Document().Line(name).Labels.front().Text, "Warung Karvel");

    // The tick column switches the entry off; the saved layout says so.
    Tap(name, 10);
    EXPECT_FALSE(Document().Line(name).Checked);
    EXPECT_FALSE(Window.findChild<QWidget*>("loTextEditor"));
    // What is saved is the layout as edited, even when the list shows a test receipt by then:
    // its sample invoice and cashier never become the layout.
    Printer.ComposeTestReceipt();
    Printer.SaveConfig();
    const QByteArray stored = ReadFile(TReceiptLayout::FilePath());
    // Matching value and status as one piece ties the "0" to this entry and not to some other one.
    // It also depends on the key order and the indentation of the stored file.
    EXPECT_TRUE(stored.contains("\"value\": \"Warung Karvel\",\n        \"status\": \"0\""))
        << stored.toStdString();
    EXPECT_FALSE(stored.contains("INV.")) << stored.toStdString();

    // A printed receipt is not edited by a tap.
    Printer.ClearReceipt();
    Printer.AddHeader();
    Tap(LineOf("header-address"), 200);
    EXPECT_FALSE(Window.findChild<QWidget*>("loTextEditor"));
}

TEST_F(PrinterObjectTest, ALogoIsChosenFromAPictureFile)
{
    Printer.CreateReceipt();
    const int logo = LineOf("footer-logo");
    ASSERT_EQ(Document().Line(logo).OwnText, "Image not found");

    const QString notAPicture = WorkDir->File("notes.png");
    QFile text(notAPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    // Replaces the file choice with a fixed path, so the tap runs through without waiting for a
    // user.
    Printer.ChooseImageFile = [&] { return notAPicture; };
    Tap(logo, 200);
    // A failed choice leaves the line as it was, and the message gives the file name without its
    // folder.
    EXPECT_EQ(Document().Line(logo).OwnText, "Image not found");
    EXPECT_EQ(MessageBoxes("The file notes.png is not a picture that can be read."), 1);

    const QString picture = WorkDir->File("shop.png");
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    ASSERT_TRUE(image.save(picture));
    Printer.ChooseImageFile = [&] { return picture; };
    Tap(logo, 200);
    EXPECT_TRUE(Document().Line(logo).OwnText.isEmpty());
    EXPECT_EQ(Document().Line(logo).Picture.size(), QSize(120, 40));
    // The chosen picture is first kept under a temporary name. Only SaveConfig gives it the
    // lasting one, built from "logo" and the line's Detail, and that name goes into the layout.
    EXPECT_TRUE(QFile::exists(GlobalFunction::LoadFile("orvprinttempimage.png")));
    Printer.SaveConfig();
    EXPECT_TRUE(QFile::exists(GlobalFunction::LoadFile("logofooter-logo.png")));
    EXPECT_TRUE(ReadFile(TReceiptLayout::FilePath()).contains("logofooter-logo.png"));
}

TEST_F(PrinterObjectTest, TheSystemPrinterPrintsTheReceiptIntoAPdfPage)
{
    const QString pdf = WorkDir->File("receipt.pdf");
    // Asserted rather than expected, since the next lines dereference the pointer.
    ASSERT_NE(Printer.SystemPrinter(), nullptr) << TSystemPrintModule::Shared().Error().toStdString();
    Printer.SystemPrinter()->setOutputFormat(QPrinter::PdfFormat);
    Printer.SystemPrinter()->setOutputFileName(pdf);
    Printer.ComposeTestReceipt();
    // The spy records only signals sent after it is made, so it has to exist before printing
    // starts.
    QSignalSpy finished(&Printer, &TOrvBluetoothPrint::PrintFinished);
    // Returns the path of the captured picture at once; the outcome comes later with
    // PrintFinished, as a success flag and a message.
    const QString captured = Printer.PrintReceipt(false);
    EXPECT_EQ(captured, GlobalFunction::LoadFile("orvprintreceipt.png"));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.front().at(0).toBool()) << finished.front().at(1).toString().toStdString();
    EXPECT_TRUE(ReadFile(pdf).startsWith("%PDF"));
    QImage saved(captured);
    // QImage equality also compares the pixel format, and a loaded PNG may come back in another
    // one, so it is converted first.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), Printer.ConvertToBitmap(List));
    EXPECT_TRUE(ErrorToasts().isEmpty());
}

TEST_F(PrinterObjectTest, PrintingWithoutAnyPrinterSaysSo)
{
    ASSERT_NE(Printer.SystemPrinter(), nullptr) << TSystemPrintModule::Shared().Error().toStdString();
    // An empty file name turns off printing to a file, so the job would go to a real printer if
    // there were one.
    Printer.SystemPrinter()->setOutputFileName(QString());
    // With a printer present the job could succeed and use paper, so the failure cannot be tested
    // there.
    if (!Printer.SystemPrinter()->printerName().isEmpty())
        GTEST_SKIP() << "this machine has a system printer";
    Printer.ComposeTestReceipt();
    QSignalSpy finished(&Printer, &TOrvBluetoothPrint::PrintFinished);
    Printer.PrintReceipt(false);
    // Failure is reported through the same signal as success, with false as its first argument.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.front().at(0).toBool());
    ASSERT_EQ(ErrorToasts().size(), 1);
    EXPECT_TRUE(ErrorToasts().front().startsWith("No printer is set up."));

    // Receipt printing switched on without a printer attached: not even a capture.
    Printer.SetIsBluetoothPrint(true);
    EXPECT_EQ(Printer.PrintReceipt(false), QString());
    EXPECT_EQ(MessageBoxes("Print not connected"), 1);
    EXPECT_EQ(Printer.PendingPrints(), 0);
}

TEST_F(PrinterObjectTest, SaveImageKeepsThePictureInsideTheImageFolderAndOpensIt)
{
    Printer.ComposeTestReceipt();
    QSignalSpy finished(&Printer, &TOrvBluetoothPrint::PrintFinished);
    // Only the last part of the name counts: "../../receipt_INV/1.png" ends up as 1.png in the
    // folder LoadFile points to, and no receipt_INV folder appears in the work folder.
    Printer.SaveImage("../../receipt_INV/1.png");
    ASSERT_TRUE(finished.wait(10000));
    const QString expected = GlobalFunction::LoadFile("1.png");
    EXPECT_TRUE(QFile::exists(expected));
    ASSERT_EQ(Viewer.Opened.size(), 1);
    EXPECT_EQ(Viewer.Opened.front().toLocalFile(), expected);
    EXPECT_FALSE(QFile::exists(WorkDir->File("receipt_INV")));
}

#include "test_printerobject.moc"
