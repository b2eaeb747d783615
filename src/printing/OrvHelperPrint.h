#pragma once

// The receipt printer object: one for the whole run. It composes receipts in the list box of the
// screen that shows one (layout header and footer, items, totals) and lets the layout be edited
// in place and saved. Printing and the printer's link are the print service's: the object hands
// it documents for its printer (the receipt printer unless told otherwise). Messages go to the
// user as plain message boxes; a print that fails says why in an Error toast.

#include "printing/BluetoothPlatform.h"
#include "printing/ColorToGray.h"
#include "printing/EscPosEncoder.h"
#include "printing/PrintService.h"
#include "printing/PrinterSettings.h"
#include "printing/ReceiptComposer.h"
#include "printing/ReceiptLayout.h"
#include "printing/ReceiptLayoutEditor.h"

#include <QImage>
#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QWidget;
class TBackgroundTask;
class TReceiptDocument;
class TReceiptListView;

enum class TTypeFile { aText, aImage };

class TOrvBluetoothPrint : public QObject
{
    Q_OBJECT
public:
    // Prints through `service` (the app's), to its printer `printerName`.
    explicit TOrvBluetoothPrint(TPrintService& service, const QString& printerName = {},
                                QObject* parent = nullptr);
    // Prints through a service of its own over `bluetooth` (Qt Bluetooth when none is given):
    // tools and tests.
    explicit TOrvBluetoothPrint(std::unique_ptr<IBluetoothPlatform> bluetooth = {},
                                QObject* parent = nullptr);
    ~TOrvBluetoothPrint() override;

    // --- layout (UI thread) ---
    QListWidget* ListBox() const { return FListBox; }
    void SetListBox(QListWidget* listBox);
    // The layout being edited (read by Create or Load, saved by SaveConfig).
    TReceiptLayout& Data() { return FEditor.Layout(); }
    QString FontFamily() const { return FFontFamily; }
    void SetFontFamily(const QString& family);
    void CreateReceipt();
    void LoadReceipt();
    void AddHeader();
    void AddFooter();
    void SaveConfig();
    const TReceiptLabel* SendDetail(const QString& type, const QString& text);
    void AddGap();
    // The test receipt: the stored layout around tempcart.json or four sample items, with 11 %
    // tax and cash (cleared first).
    void ComposeTestReceipt();

    // A customer's receipt of `sale` in the list box, around the stored layout.
    void ComposeSale(const TSaleReceipt& sale);

    // --- composition ---
    void ClearReceipt();
    const TReceiptLabel* AddReceiptText(const QString& text, Qt::Alignment textAlign);
    void AddItem(const QString& itemName, int totalItem, double price, double totalPrice);
    void AddItem(const QString& itemName, int totalItem, double price, double discount, double totalPrice);
    const TReceiptLine* AddOrderEntry(const QString& quantity, const QString& itemName, const QString& price,
                                      const QList<QPair<QString, QString>>& rows);
    const TReceiptLine* SendTotal(double subTotal, bool isPPN);
    const TReceiptLine* SendTotal(double subTotal, double cash, bool isPPN);
    double PPN() const { return FPPN; }
    void SetPPN(double ppn) { FPPN = ppn; }
    TSizePrint SizePaper() const { return Settings().Paper; }
    void SetSizePaper(TSizePrint size);
    // The paper's printable width in dots: receipts are laid out at it.
    int GetPaperWidth() const;

    // --- settings (kept here, not by a screen) ---
    const TPrinterSettings& Settings() const { return FService->Settings(FPrinterName); }
    // Takes `settings` as they are; the printer named in them is connected on the next print.
    void SetSettings(const TPrinterSettings& settings);
    // The stored receipt printer's settings: the first print after start uses its printer.
    void UseStoredSettings();
    // Takes `settings` and stores them; false (the printer still uses them) when the settings
    // file could not be written.
    bool ChangeSettings(const TPrinterSettings& settings);
    // The whole receipt of the list box as a picture, whatever part of it is scrolled into view.
    QImage ConvertToBitmap(QListWidget* control) const;
    // Captures the receipt to orvprintreceipt.png and prints it; returns the file's full path
    // (empty when nothing was started). The print runs in the background.
    QString PrintReceipt(bool onlySave);
    // Prints `document` (laid out again at the paper's width when it is not). A payment by a
    // method that opens the drawer pulses it first. Returns the saved picture's path, or empty
    // when nothing was started (an empty receipt).
    QString PrintDocument(const TReceiptDocument& document, const QString& paymentMethod = {});
    // The same for a bill paid by several methods: the drawer opens when any of them opens it.
    QString PrintDocument(const TReceiptDocument& document, const QStringList& paymentMethods);
    // The test receipt (the stored layout around sample items), composed apart from any screen's
    // layout: a test print never changes what the layout editor shows or saves.
    void PrintTestReceipt();
    // Stops the print running now and drops the waiting ones (the program is closing).
    void CancelPrints();
    // Captures the receipt into the image folder under `fileName` and opens it.
    void SaveImage(const QString& fileName);
    // The same for `document`, shown by any screen.
    void SaveImage(const TReceiptDocument& document, const QString& fileName);
    // Lays `document` out for this printer (its paper's width, the receipt font) and composes the
    // customer's receipt of `sale` in it, around the stored layout.
    void ComposeSale(TReceiptDocument& document, const TSaleReceipt& sale);

    // --- printers ---
    void ScanDevices();
    QList<TBluetoothDevice> PairedDevices() const;
    QList<TBluetoothDevice> DiscoveredDevices() const;
    // Connect to the device at `index`: shows the failure's message box and returns the result.
    // Blocks while connecting: for the UI thread use TrySelect... in a background task.
    bool SelectPairedDevice(int index);
    bool SelectDiscoveredDevice(int index);
    // The same without any message box, safe on a worker thread.
    TSelectResult TrySelectPairedDevice(int index);
    TSelectResult TrySelectDiscoveredDevice(int index);
    // A network or serial receipt printer: attaches it; `connectNow` checks that it answers.
    TSelectResult TrySelectTarget(const TPrinterTarget& target, bool connectNow);
    TPrinterTarget Target() const;
    int PairedIndexDevice() const { return FService->PairedIndex(FPrinterName); }
    int DiscoveredIndexDevice() const { return FService->DiscoveredIndex(FPrinterName); }
    bool Connected() const { return FService->Connected(FPrinterName); }
    bool IsBluetoothPrint() const { return FService->UsesLink(FPrinterName); }
    void SetIsBluetoothPrint(bool on) { FService->SetUsesLink(FPrinterName, on); }
    // A receipt printer (socket or network / serial target) is attached.
    bool HasSocket() const;

    void Print(const QImage& bitmap);
    void Print(const QString& text);
    // Printer commands through the same queue: ESC 2 for 0, ESC 3 n otherwise; and characters
    // 0-255 as single bytes (others as '?').
    void SetLineSpacing(int dots);
    void SendRaw(const QString& text);
    void PrintFromFile(const QString& fileName, TTypeFile type);
    void SetupPrinter();
    // Null when the system-print module cannot be loaded (TPrintService::SystemPrinter).
    QPrinter* SystemPrinter();

    // Prints still waiting or running.
    int PendingPrints() const { return FService->PendingPrints(FPrinterName); }
    // Runs the event loop until every print has ended, or `timeoutMs` passed (tests, tools).
    void WaitForPrints(int timeoutMs = 60000);

    // --- the pieces below work without any screen ---
    // The job's bytes for a receipt picture: grayscale, scaled to the paper, in bands.
    static QList<QByteArray> EncodeBitmap(const QImage& picture, int paperWidth, QString& error,
                                          const TEscPosEncoder::TJobFraming& framing = {});
    TPrinterPort& Port() { return FService->Port(FPrinterName); }
    TPrintService& Service() { return *FService; }
    const QString& PrinterName() const { return FPrinterName; }

    // Tests replace the file dialog of the logo choice.
    std::function<QString()> ChooseImageFile;

signals:
    // A print finished: ok, and the reason when not.
    void PrintFinished(bool ok, const QString& error);

private:
    std::unique_ptr<TPrintService> FOwnService;
    TPrintService* FService;
    QString FPrinterName;

    QPointer<QListWidget> FListBox;
    TReceiptLayoutEditor FEditor;
    bool FShowsLayout = false; // the list box shows the layout being edited
    QString FFontFamily;
    double FPPN = 0;
    bool FIsPrintHeader = false;
    bool FIsPrintFooter = false;

    // The text editor over the list box.
    QPointer<QWidget> FEditorLayer;
    QPointer<QPlainTextEdit> TransMemo;
    int FEditLine = -1;
    QString FEditBefore;

    TReceiptListView* View() const;
    TReceiptDocument* Document() const;
    bool RequireListBox();
    void ShowBuild(TReceiptComposer::TResult result);
    TReceiptComposer Composer();
    void ReceiptItemClick(int index);
    void ReceiptItemTicked(int index);
    void FollowPaper();
    void EditText(const QString& type);
    void ShowTextEditor(int line);
    void SaveEditClick();
    void CancelEditClick();
    void UpdateImage(const QString& type);
    void ChooseImage(const QString& type);
    bool Select(bool paired, int index);
};
