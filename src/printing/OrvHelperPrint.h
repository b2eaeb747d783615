#pragma once

// The receipt printer object: one for the whole run. It composes receipts in the list box of the
// screen that shows one (layout header and footer, items, totals), lets the layout be edited in
// place and saved, captures the receipt as a picture and prints it: as ESC/POS bit-image bands to
// a receipt printer (Bluetooth, network or serial, through one queue per printer), or on the
// system printer, or into a PNG file. Messages go to the user as plain message boxes; a print
// that fails says why in an Error toast.

#include "printing/BluetoothPlatform.h"
#include "printing/ColorToGray.h"
#include "printing/EscPosEncoder.h"
#include "printing/PrinterPort.h"
#include "printing/PrinterSettings.h"
#include "printing/ReceiptComposer.h"
#include "printing/ReceiptLayout.h"

#include <QImage>
#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>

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

// What a select reports; the message is shown by whoever runs on the UI thread.
struct TSelectResult {
    bool Ok = false;
    QString Message;
};

class TOrvBluetoothPrint : public QObject
{
    Q_OBJECT
public:
    // `bluetooth`: the adapter (Qt Bluetooth when none is given).
    explicit TOrvBluetoothPrint(std::unique_ptr<IBluetoothPlatform> bluetooth = {},
                                QObject* parent = nullptr);
    ~TOrvBluetoothPrint() override;

    // --- layout (UI thread) ---
    QListWidget* ListBox() const { return FListBox; }
    void SetListBox(QListWidget* listBox);
    TReceiptLayout& Data() { return FData; }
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
    TSizePrint SizePaper() const { return FSettings.Paper; }
    void SetSizePaper(TSizePrint size);
    // The paper's printable width in dots: receipts are laid out at it.
    int GetPaperWidth() const;

    // --- settings (kept here, not by a screen) ---
    const TPrinterSettings& Settings() const { return FSettings; }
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
    // The test receipt (the stored layout around sample items), composed apart from any screen's
    // layout: a test print never changes what the layout editor shows or saves.
    void PrintTestReceipt();
    // Stops the print running now and drops the waiting ones (the program is closing).
    void CancelPrints();
    // Captures the receipt into the image folder under `fileName` and opens it.
    void SaveImage(const QString& fileName);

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
    int PairedIndexDevice() const { return FPairedIndexDevice; }
    int DiscoveredIndexDevice() const { return FDiscoveredIndexDevice; }
    bool Connected() const { return FConnected; }
    bool IsBluetoothPrint() const { return FIsBluetoothPrint; }
    void SetIsBluetoothPrint(bool on) { FIsBluetoothPrint = on; }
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
    QPrinter& SystemPrinter();

    // Prints still waiting or running.
    int PendingPrints() const { return FQueue.size() + (FPrinting ? 1 : 0); }
    // Runs the event loop until every print has ended, or `timeoutMs` passed (tests, tools).
    void WaitForPrints(int timeoutMs = 60000);

    // --- the pieces below work without any screen ---
    // The job's bytes for a receipt picture: grayscale, scaled to the paper, in bands.
    static QList<QByteArray> EncodeBitmap(const QImage& picture, int paperWidth, QString& error,
                                          const TEscPosEncoder::TJobFraming& framing = {});
    TPrinterPort& Port() { return *FPort; }

    // Tests replace the file dialog of the logo choice.
    std::function<QString()> ChooseImageFile;

signals:
    // A print finished: ok, and the reason when not.
    void PrintFinished(bool ok, const QString& error);

private:
    struct TPrintJob {
        enum class TKind { Bitmap, Text, SaveOnly, Raw };
        TKind Kind = TKind::Bitmap;
        QImage Picture;
        QString Text;
        QString SavePath; // the picture is saved here first (the captured receipt)
        QByteArray Bytes; // a raw job's bytes
        bool ToPort = false;
        bool OpenDrawer = false;
    };

    QPointer<QListWidget> FListBox;
    TReceiptLayout FData;
    QString FFontFamily;
    double FPPN = 0;
    TPrinterSettings FSettings;
    bool FIsPrintHeader = false;
    bool FIsPrintFooter = false;

    std::unique_ptr<IBluetoothPlatform> FBluetooth;
    std::unique_ptr<TPrinterPort> FPort;
    mutable std::mutex FDeviceLock; // the lists are read by connect tasks
    QList<TBluetoothDevice> FListDevice;
    QList<TBluetoothDevice> FListDeviceDiscovered;
    // Set by connect tasks, read on the UI thread.
    std::atomic<int> FPairedIndexDevice{-1};
    std::atomic<int> FDiscoveredIndexDevice{-1};
    std::atomic<bool> FConnected{false};
    bool FIsBluetoothPrint = false;
    TPrinterTarget FTarget; // guarded by FDeviceLock
    std::unique_ptr<QPrinter> FPrinter;

    QList<TPrintJob> FQueue;
    bool FPrinting = false;
    TBackgroundTask* FPrintTask;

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
    void EditText(const QString& type);
    void ShowTextEditor(int line);
    void SaveEditClick();
    void CancelEditClick();
    void UpdateImage(const QString& type);
    void ChooseImage(const QString& type);
    TSelectResult TrySelect(bool paired, int index);
    bool Select(bool paired, int index);
    void Enqueue(TPrintJob job);
    void StartNext();
};
