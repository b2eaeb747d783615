#pragma once

// The till's printers by name: the receipt printer today, kitchen and bar stations next. The
// service is owned by the app and handed to the screens that print. It keeps each printer's
// settings and its one queue of jobs; a screen hands it a document, which is laid out at that
// printer's paper width, encoded and sent in the background, and the service says when the job
// printed or why not (PrintFinished, and an Error toast).

#include "printing/BluetoothPlatform.h"
#include "printing/EscPosEncoder.h"
#include "printing/PrinterPort.h"
#include "printing/PrinterSettings.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QPrinter;
class QWidget;
class TReceiptDocument;

// What a select reports; the message is shown by whoever runs on the UI thread.
struct TSelectResult {
    bool Ok = false;
    QString Message;
};

class TPrintService : public QObject
{
    Q_OBJECT
public:
    // `bluetooth`: the adapter (Qt Bluetooth when none is given).
    explicit TPrintService(std::unique_ptr<IBluetoothPlatform> bluetooth = {}, QObject* parent = nullptr);
    // Drops the waiting jobs and waits for the running ones.
    ~TPrintService() override;

    static QString ReceiptPrinter() { return TPrinterSettings::ReceiptPrinter(); }

    // --- settings (UI thread); a printer is made on first use ---
    QStringList Names() const;
    const TPrinterSettings& Settings(const QString& printer);
    // Takes `settings` as they are; the printer named in them is connected on the next print.
    void SetSettings(const QString& printer, const TPrinterSettings& settings);
    // The stored settings: the first print after start uses the stored printer.
    void UseStoredSettings(const QString& printer);
    // Takes `settings` and stores them; false (the printer still uses them) when the settings file
    // could not be written.
    bool ChangeSettings(const QString& printer, const TPrinterSettings& settings);
    // Jobs go to the printer's link (Bluetooth, network, serial); otherwise to the system printer.
    bool UsesLink(const QString& printer);
    void SetUsesLink(const QString& printer, bool on);

    // --- jobs (UI thread) ---
    // Prints `document`, laid out again at the printer's paper width when it is not at it. A
    // payment by a method that opens the drawer pulses it first. The picture is also saved at
    // `savePath` when one is given. False (and an Error toast) when there is nothing to print.
    bool PrintDocument(const QString& printer, const TReceiptDocument& document,
                       const QString& paymentMethod = {}, const QString& savePath = {});
    void PrintPicture(const QString& printer, const QImage& picture);
    // Text as it is; on the system printer in `fontFamily` when one is given.
    void PrintText(const QString& printer, const QString& text, const QString& fontFamily = {});
    // Printer commands as they are.
    void SendRaw(const QString& printer, const QByteArray& bytes);
    // A kitchen ticket's bytes as they are, quietly (no overlay, no toast: its owner reports the
    // outcome); `done` gets it on the UI thread: printed, or why not.
    void PrintTicket(const QString& printer, const QByteArray& bytes,
                     std::function<void(bool printed, const QString& error)> done);
    // Saves `picture` at `path` (in the printer's queue, after the jobs before it) and opens it.
    void SavePicture(const QString& printer, const QImage& picture, const QString& path);
    // Jobs still waiting or running: of `printer`, or of every printer when none is named.
    int PendingPrints(const QString& printer = {}) const;
    // Runs the event loop until every job has ended, or `timeoutMs` passed (tests, tools).
    void WaitForPrints(int timeoutMs = 60000);
    // Stops the jobs running now and drops the waiting ones (the program is closing).
    void CancelPrints();

    // --- devices (a select blocks while it connects: not on the UI thread) ---
    // Looks for Bluetooth devices; a Bluetooth link of `printer` is let go meanwhile.
    void ScanDevices(const QString& printer);
    QList<TBluetoothDevice> PairedDevices() const;
    QList<TBluetoothDevice> DiscoveredDevices() const;
    TSelectResult TrySelectDevice(const QString& printer, bool paired, int index);
    // A network or serial printer: attaches it; `connectNow` checks that it answers.
    TSelectResult TrySelectTarget(const QString& printer, const TPrinterTarget& target, bool connectNow);
    TPrinterTarget Target(const QString& printer) const;
    int PairedIndex(const QString& printer) const;
    int DiscoveredIndex(const QString& printer) const;
    bool Connected(const QString& printer) const;
    // A printer link (socket or network / serial target) is attached.
    bool HasSocket(const QString& printer) const;
    TPrinterPort& Port(const QString& printer);

    // The system printer, made when first needed with the system-print module (null when that
    // cannot be loaded: printing on it then fails, saying why); its dialog over `parent`.
    QPrinter* SystemPrinter();
    void SetupSystemPrinter(QWidget* parent);

    // The job's bytes for a picture: grayscale, scaled to the paper, in bands.
    static QList<QByteArray> EncodeBitmap(const QImage& picture, int paperWidth, QString& error,
                                          const TEscPosEncoder::TJobFraming& framing = {});

signals:
    // A job of `printer` finished: ok, and the reason when not.
    void PrintFinished(const QString& printer, bool ok, const QString& error);

private:
    struct TJob;
    struct TPrinter;
    // Gives the system printer back to the module that made it.
    struct TSystemPrinterFree {
        void operator()(QPrinter* printer) const;
    };

    std::unique_ptr<IBluetoothPlatform> FBluetooth;
    mutable std::mutex FDeviceLock; // the device lists and targets are read by connect tasks
    QList<TBluetoothDevice> FListDevice;
    QList<TBluetoothDevice> FListDeviceDiscovered;
    mutable std::mutex FPrintersLock;                       // a scan task looks a printer up too
    std::map<QString, std::unique_ptr<TPrinter>> FPrinters; // entries never move
    std::unique_ptr<QPrinter, TSystemPrinterFree> FSystemPrinter;

    TPrinter& Entry(const QString& printer);
    const TPrinter* Find(const QString& printer) const;
    TSelectResult SelectDevice(TPrinter& entry, bool paired, int index);
    TSelectResult SelectTarget(TPrinter& entry, const TPrinterTarget& target, bool connectNow);
    void Enqueue(TPrinter& entry, TJob job);
    void StartNext(TPrinter& entry);
};
