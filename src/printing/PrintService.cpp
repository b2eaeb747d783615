/*
 * Queues print jobs per named printer and runs them one at a time on that printer's background
 * task, sending each to its attached port or to the system printer. The print calls fill a job and
 * pass it to Enqueue; StartNext takes the front one, copies the settings it needs and starts the
 * task. The task's Finished signal clears the printer's busy flag and starts the next job, so one
 * printer keeps its order while several can work side by side. Queues and settings belong to the
 * UI thread; the device lists and targets are shared with the tasks under a lock. Entry makes a
 * printer on first use, whereas Find only looks one up.
 */
#include "printing/PrintService.h"

#include "foundation/HelperFunction.h"
#include "printing/ColorToGray.h"
#include "printing/ReceiptDocument.h"
#include "printing/ReceiptPainter.h"
#include "printing/SystemPrintModule.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvOpenUrl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <atomic>

namespace
{
// The context name is part of the key under which Qt looks a translation up, so changing it would
// leave these texts untranslated.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TOrvBluetoothPrint", text);
}

// Writes to a neighbouring file first ("r.png" goes through "r.png.part"), so a picture that fails
// to save leaves the file already at `path` as it was.
bool SaveAtomically(const QImage& picture, const QString& path)
{
    const QString temporary = path + QStringLiteral(".part");
    // The format is named because Qt would otherwise go by the suffix, and ".part" tells it
    // nothing.
    if (!picture.save(temporary, "PNG"))
        return false;
    // QFile::rename does not overwrite, so an existing file has to go first. The result is ignored
    // because there is often no file to remove.
    QFile::remove(path);
    return QFile::rename(temporary, path);
}

QString NoSystemPrinter()
{
    return Tr("No printer is set up. Connect a receipt printer in Printer settings or choose a system "
              "printer.");
}
} // namespace

// A self-contained unit of work: it is moved through the queue and copied into the task, so
// nothing in it refers back to the screen that asked for it.
struct TPrintService::TJob {
    enum class TKind { Bitmap, Text, SaveOnly, Raw };
    // PrintDocument and PrintPicture leave this unset and rely on Bitmap being the default.
    TKind Kind = TKind::Bitmap;
    QImage Picture;
    QString Text;
    QString FontFamily; // a text job's on the system printer
    QString SavePath;   // the picture is saved here first
    QByteArray Bytes;   // a raw job's bytes
    // Fixed when the job is queued, so a later change of UsesLink does not reroute jobs already
    // waiting.
    bool ToPort = false;
    // Reaches the printer through the framing of an encoded picture; text and raw jobs are written
    // without framing.
    bool OpenDrawer = false;
    // A quiet job tells `Done` alone how it went.
    std::function<void(bool, const QString&)> Done;
};

// One printer: its settings and link (UI thread), and its queue, run one job at a time by its
// own background task. Connect tasks set the device state, read on the UI thread.
struct TPrintService::TPrinter {
    QString Name;
    TPrinterSettings Settings;
    // SetSettings switches this on for a configured link but does not switch it off again; that
    // takes SetUsesLink.
    bool UsesLink = false;
    std::unique_ptr<TPrinterPort> Port = std::make_unique<TPrinterPort>();
    // Kind None stands both for "nothing attached" and for a Bluetooth device, which is identified
    // by the indexes below instead.
    TPrinterTarget Target; // guarded by the service's device lock
    // -1 means no device is selected from that list. Atomic because a select inside a task writes
    // it while the UI thread reads it.
    std::atomic<int> PairedIndex{-1};
    std::atomic<int> DiscoveredIndex{-1};
    std::atomic<bool> Connected{false};
    QList<TJob> Queue;
    // True from StartNext until the task's Finished signal; it keeps a second job from being given
    // to a busy task.
    bool Printing = false;
    TBackgroundTask* Task = nullptr;
};

// If the Bluetooth platform cannot be created, the message is shown and FBluetooth stays null. The
// service still works for network, serial and system printers, so later uses of FBluetooth have to
// allow for null.
TPrintService::TPrintService(std::unique_ptr<IBluetoothPlatform> bluetooth, QObject* parent)
    : QObject(parent), FBluetooth(std::move(bluetooth))
{
    try {
        if (!FBluetooth)
            FBluetooth = CreateQtBluetoothPlatform();
    } catch (const std::exception& error) {
        HelperFunction::ShowMessage(QString::fromUtf8(error.what()));
    }
}

TPrintService::~TPrintService()
{
    for (auto& [name, entry] : FPrinters) {
        // Emptied before the wait, so that a Finished signal handled meanwhile finds no further
        // job to start.
        entry->Queue.clear();
        // The running work holds plain pointers to this service and to the entry, so both must
        // outlive it.
        entry->Task->Wait();
    }
}

// Finds the printer or makes it; an empty name means the receipt printer. The returned reference
// stays valid after the lock is released, because the map holds pointers and entries are not
// erased while the service lives.
TPrintService::TPrinter& TPrintService::Entry(const QString& printer)
{
    const QString name = printer.isEmpty() ? ReceiptPrinter() : printer;
    std::lock_guard lock(FPrintersLock);
    auto found = FPrinters.find(name);
    if (found != FPrinters.end())
        return *found->second;
    auto entry = std::make_unique<TPrinter>();
    entry->Name = name;
    entry->Task = new TBackgroundTask(this);
    // Taken before the unique_ptr moves into the map. The object itself stays where it is, so the
    // lambda below can keep this pointer.
    TPrinter* made = entry.get();
    // The only place that clears Printing: a task that ended without Finished would leave this
    // printer's queue standing still.
    connect(made->Task, &TBackgroundTask::Finished, this, [this, made] {
        made->Printing = false;
        StartNext(*made);
    });
    FPrinters.emplace(name, std::move(entry));
    return *made;
}

// Unlike Entry, does not create anything, so the const getters can answer with a default for a
// printer that was never used.
const TPrintService::TPrinter* TPrintService::Find(const QString& printer) const
{
    std::lock_guard lock(FPrintersLock);
    const auto found = FPrinters.find(printer.isEmpty() ? ReceiptPrinter() : printer);
    return found == FPrinters.end() ? nullptr : found->second.get();
}

// --- settings ---

QStringList TPrintService::Names() const
{
    // Comes in the map's sorted order and includes printers whose entry was made merely by asking
    // for their settings.
    QStringList names;
    for (const auto& [name, entry] : FPrinters)
        names << name;
    return names;
}

// Returns the live settings, not a copy: a later SetSettings for the same printer shows through
// the reference.
const TPrinterSettings& TPrintService::Settings(const QString& printer)
{
    return Entry(printer).Settings;
}

// A running job keeps the copy it started with; waiting jobs get the new settings when StartNext
// reaches them, although a document's picture was already laid out at the earlier width.
void TPrintService::SetSettings(const QString& printer, const TPrinterSettings& settings)
{
    TPrinter& entry = Entry(printer);
    entry.Settings = settings;
    // A printer that was set up is used; it is connected when the first job goes to it.
    if (settings.Link != TPrinterSettings::TLink::None)
        entry.UsesLink = true;
}

void TPrintService::UseStoredSettings(const QString& printer)
{
    // The name is taken from the entry, so that an empty `printer` loads the receipt printer's
    // stored settings.
    SetSettings(printer, TPrinterSettings::Load(Entry(printer).Name));
}

bool TPrintService::ChangeSettings(const QString& printer, const TPrinterSettings& settings)
{
    SetSettings(printer, settings);
    return settings.Save(Entry(printer).Name);
}

bool TPrintService::UsesLink(const QString& printer)
{
    return Entry(printer).UsesLink;
}

void TPrintService::SetUsesLink(const QString& printer, bool on)
{
    Entry(printer).UsesLink = on;
}

// --- jobs ---

QList<QByteArray> TPrintService::EncodeBitmap(const QImage& picture, int paperWidth, QString& error,
                                              const TEscPosEncoder::TJobFraming& framing)
{
    // A null picture is the sign of failure. `error` is written only in that case, and callers
    // test it rather than the list, so it must be passed in empty.
    const QImage paper = TEscPosEncoder::PaperPicture(picture, paperWidth);
    if (paper.isNull()) {
        error = Tr("Failed convert to grayscale");
        return {};
    }
    return TEscPosEncoder::JobWrites(paper, framing);
}

// Lays the document out and renders it before queueing, so the caller may change or drop the
// document afterwards. True means the job was queued; whether it printed comes later through
// PrintFinished.
bool TPrintService::PrintDocument(const QString& printer, const TReceiptDocument& document,
                                  const QString& paymentMethod, const QString& savePath)
{
    TPrinter& entry = Entry(printer);
    // Refuses only when nothing is attached and no stored link could be attached later. With a
    // stored Bluetooth link and no socket yet, the job goes ahead and its task makes the
    // connection.
    if (entry.UsesLink && !HasSocket(entry.Name) && entry.Settings.Link == TPrinterSettings::TLink::None) {
        HelperFunction::ShowMessage(Tr("Print not connected"));
        return false;
    }
    // Laid out at the paper's width in dots: what is printed never depends on the screen that
    // showed the document.
    const int paperWidth = entry.Settings.PaperDots();
    QImage picture;
    if (document.Width() == paperWidth) {
        picture = TReceiptPainter::Render(document);
    } else {
        // Rebuilt line by line because `document` must stay unchanged: one laid out 400 wide for
        // 576-dot paper, say, is wrapped afresh at 576 rather than stretched.
        TReceiptDocument atPaper;
        atPaper.SetFontFamily(document.FontFamily());
        atPaper.SetWidth(paperWidth);
        for (int i = 0; i < document.LineCount(); ++i)
            atPaper.Append(document.Line(i));
        picture = TReceiptPainter::Render(atPaper);
    }
    if (picture.isNull()) {
        // Printing the previous receipt's picture instead would hand a customer someone else's bill.
        HelperFunction::ShowToastMessage(Tr("The receipt is empty: there is nothing to print."),
                                         TTypeMessage::Error);
        return false;
    }
    TJob job;
    job.Picture = picture;
    job.ToPort = entry.UsesLink;
    job.SavePath = savePath;
    job.OpenDrawer = entry.Settings.OpensDrawerFor(paymentMethod);
    Enqueue(entry, std::move(job));
    return true;
}

// A null picture is dropped without a message or a PrintFinished. Others are fitted to the paper
// only when the job runs, and they neither open the drawer nor save a file.
void TPrintService::PrintPicture(const QString& printer, const QImage& picture)
{
    if (picture.isNull())
        return;
    TPrinter& entry = Entry(printer);
    TJob job;
    job.Picture = picture;
    job.ToPort = entry.UsesLink;
    Enqueue(entry, std::move(job));
}

// Over a link only the text is encoded and `fontFamily` has no effect; the system printer receives
// both.
void TPrintService::PrintText(const QString& printer, const QString& text, const QString& fontFamily)
{
    TPrinter& entry = Entry(printer);
    TJob job;
    job.Kind = TJob::TKind::Text;
    job.Text = text;
    job.FontFamily = fontFamily;
    job.ToPort = entry.UsesLink;
    Enqueue(entry, std::move(job));
}

// Goes to the port even when UsesLink is off, since the system printer has no use for printer
// commands. With nothing attached and no link to attach, the job fails.
void TPrintService::SendRaw(const QString& printer, const QByteArray& bytes)
{
    TJob job;
    job.Kind = TJob::TKind::Raw;
    job.Bytes = bytes;
    job.ToPort = true;
    Enqueue(Entry(printer), std::move(job));
}

void TPrintService::PrintTicket(const QString& printer, const QByteArray& bytes,
                                std::function<void(bool printed, const QString& error)> done)
{
    TJob job;
    job.Kind = TJob::TKind::Raw;
    job.Bytes = bytes;
    job.ToPort = true;
    // Whether Done is set is what marks a job as quiet, so a caller without a callback gets an
    // empty one; otherwise the ticket would show the overlay and toasts.
    job.Done = done ? std::move(done) : [](bool, const QString&) {};
    Enqueue(Entry(printer), std::move(job));
}

void TPrintService::SavePicture(const QString& printer, const QImage& picture, const QString& path)
{
    TJob job;
    job.Kind = TJob::TKind::SaveOnly;
    job.Picture = picture;
    job.SavePath = path;
    Enqueue(Entry(printer), std::move(job));
}

// Two waiting jobs and one running count as 3. An empty name means every printer here, not the
// receipt printer as it does in Entry and Find.
int TPrintService::PendingPrints(const QString& printer) const
{
    int pending = 0;
    for (const auto& [name, entry] : FPrinters)
        if (printer.isEmpty() || name == printer)
            pending += entry->Queue.size() + (entry->Printing ? 1 : 0);
    return pending;
}

void TPrintService::WaitForPrints(int timeoutMs)
{
    // Runs the event loop rather than waiting on the tasks: each job hands its end back to the
    // UI thread, which then starts the next one.
    const QDeadlineTimer deadline(timeoutMs);
    // When the deadline passes, jobs may still be running: nothing is cancelled. A negative
    // timeout never expires.
    while (PendingPrints() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

void TPrintService::CancelPrints()
{
    for (auto& [name, entry] : FPrinters) {
        // Cleared before the cancel, so that the end of the stopped job does not start the next
        // one. Jobs dropped here end without a PrintFinished.
        entry->Queue.clear();
        entry->Task->Cancel(); // the running send sees it and stops at once
    }
}

void TPrintService::Enqueue(TPrinter& entry, TJob job)
{
    entry.Queue.append(std::move(job));
    StartNext(entry);
}

// Called when a job is queued and when one ends; does nothing while the printer is busy or has no
// jobs. What the work needs is copied here on the UI thread, so it does not read settings that a
// screen may be changing.
void TPrintService::StartNext(TPrinter& entry)
{
    if (entry.Printing || entry.Queue.isEmpty())
        return;
    TJob job = entry.Queue.takeFirst();
    entry.Printing = true;
    const TPrinterSettings settings = entry.Settings;
    TEscPosEncoder::TJobFraming framing;
    framing.Cut = settings.Cutter;
    framing.OpenDrawer = job.OpenDrawer;
    // The stored printer, not attached since start (or since it was changed): attached in the
    // job's own task, so that a slow link never holds the screen.
    const bool attachStored = job.ToPort && !entry.Port->HasTransport();
    // At most one of these two is filled: a Bluetooth printer is found by its place in the paired
    // list, the other links by their target.
    TPrinterTarget attach;
    int pairedIndex = -1;
    if (attachStored && settings.Link == TPrinterSettings::TLink::Bluetooth)
        pairedIndex = settings.BluetoothIndex;
    else if (attachStored)
        attach = settings.Target;
    // Made here on the UI thread and handed to the task as a pointer. Port and save jobs get null,
    // so they do not load the system-print module.
    QPrinter* system = job.ToPort || job.Kind == TJob::TKind::SaveOnly ? nullptr : SystemPrinter();
    const QString name = entry.Name;
    TPrinter* printer = &entry;
    // The closures that report the outcome may run after the service is gone, so they test this
    // before emitting.
    QPointer<TPrintService> self(this);
    const QString waiting = job.Kind == TJob::TKind::SaveOnly ? Tr("Saving receipt") : Tr("Printing receipt");
    const auto done = job.Done;
    // The work ends in one of two ways: it throws ETaskError with the reason, or returns a closure
    // that reports success. The first argument holds the status text, the overlay choice and the
    // handler for a failure.
    entry.Task->Run(
        {waiting, !done,
         [self, name, done](const QString& error) {
             if (done)
                 done(false, error);
             else
                 HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
             if (self)
                 emit self->PrintFinished(name, false, error);
         }},
        [self, owner = this, printer, name, job, settings, system, waiting, framing, attach,
         pairedIndex](TTaskContext& context) -> TBackgroundTask::TUiStep {
            // Comes before printing, so a picture that cannot be saved stops the job while nothing
            // is on paper yet.
            if (!job.SavePath.isEmpty() && !SaveAtomically(job.Picture, job.SavePath))
                throw ETaskError(Tr("The receipt picture could not be saved in %1.")
                                     .arg(QFileInfo(job.SavePath).absolutePath()));
            if (job.Kind == TJob::TKind::SaveOnly) {
                const QString path = job.SavePath;
                return [self, name, path] {
                    TURLOpen::OpenUrl(path);
                    if (self)
                        emit self->PrintFinished(name, true, QString());
                };
            }
            if (job.ToPort) {
                // The service outlives this work: its destructor waits for it.
                TSelectResult attached{true, {}};
                // Attaches without a connection check, because the send below opens the connection
                // anyway and reports a printer that does not answer.
                if (attach.Kind != TPrinterTarget::TKind::None)
                    attached = owner->SelectTarget(*printer, attach, false);
                else if (pairedIndex >= 0) {
                    // The adapter is asked for its devices here, off the UI thread: it may be slow.
                    owner->ScanDevices(name);
                    // The stored index is a position in the paired list, which is empty until a
                    // scan has run; without the scan above, any index would be out of range.
                    attached = owner->SelectDevice(*printer, true, pairedIndex);
                }
                // A quiet job passes on the bare reason, for its owner to word; otherwise the
                // reason is wrapped in a sentence for the toast.
                if (!attached.Ok)
                    throw ETaskError(job.Done ? attached.Message
                                              : Tr("The receipt did not print: %1").arg(attached.Message));
                QString error;
                QList<QByteArray> writes;
                // Raw bytes and text go out as a single write, without the cut or drawer pulse
                // that EncodeBitmap adds from the framing.
                if (job.Kind == TJob::TKind::Raw)
                    writes = {job.Bytes};
                else if (job.Kind == TJob::TKind::Text)
                    writes = {TEscPosEncoder::Text(job.Text)};
                else
                    writes = EncodeBitmap(job.Picture, settings.PaperDots(), error, framing);
                if (!error.isEmpty())
                    throw ETaskError(error);
                // Blocks until the port's worker is done, which is why the callbacks may hold
                // `context` by reference. Progress is called on the port's thread, while the
                // cancel check is polled on this one.
                const TPortResult sent = printer->Port->Send(
                    writes,
                    [&context, waiting](qint64 done, qint64 total) {
                        // Whole percent, rounded down: 1500 of 6000 bytes shows 25%, and 999 of
                        // 1000 shows 99%. The test above keeps the division from a zero total.
                        if (total > 0)
                            context.SetStatus(QStringLiteral("%1 %2%").arg(waiting).arg(done * 100 / total));
                    },
                    [&context] { return context.IsCancelled(); });
                if (!sent.Ok) {
                    const QString failure =
                        job.Done ? sent.Error : Tr("The receipt did not print: %1").arg(sent.Error);
                    if (context.IsCancelled() && !job.Done) {
                        // "Cancel" on the overlay stopped the print: a cancelled task shows nothing,
                        // so the service says itself that this job is not on paper.
                        QMetaObject::invokeMethod(
                            owner,
                            [self, name, failure] {
                                if (!self)
                                    return;
                                HelperFunction::ShowToastMessage(failure, TTypeMessage::Error);
                                emit self->PrintFinished(name, false, failure);
                            },
                            Qt::QueuedConnection);
                    }
                    // Thrown after a cancel as well, so that the success step below is not
                    // returned for a job that was cut short.
                    throw ETaskError(failure);
                }
            } else {
                // The system printer was made, so the module that made it is there.
                if (!system)
                    throw ETaskError(TSystemPrintModule::Shared().UnavailableMessage());
                const KarvelSystemPrint::TLibrary& library = *TSystemPrintModule::Shared().Library();
                if (!library.Ready(*system))
                    throw ETaskError(NoSystemPrinter());
                // PrintPage takes a picture and a text together: a text job passes a null picture,
                // and a picture job leaves its text empty.
                const QImage gray =
                    job.Kind == TJob::TKind::Text
                        ? QImage()
                        : TColorToGray::ConvertToGrayscale(job.Picture, TAlgorithm::algluminosity);
                switch (
                    library.PrintPage(*system, gray, job.Text, job.FontFamily, settings.PaperMillimetres())) {
                case KarvelSystemPrint::TOutcome::Printed:
                    break;
                case KarvelSystemPrint::TOutcome::NotStarted:
                    throw ETaskError(
                        Tr("The printer %1 could not start printing.").arg(library.PrinterName(*system)));
                case KarvelSystemPrint::TOutcome::NotTaken:
                    throw ETaskError(
                        Tr("The printer %1 did not take the receipt.").arg(library.PrinterName(*system)));
                }
            }
            // The callback runs even if the service is gone by then, since it belongs to the job's
            // owner; only the signal needs the service.
            return [self, name, done = job.Done] {
                if (done)
                    done(true, QString());
                if (self)
                    emit self->PrintFinished(name, true, QString());
            };
        });
}

// --- devices ---

void TPrintService::ScanDevices(const QString& printer)
{
    // A Bluetooth socket is let go while the adapter looks for devices; a network or serial
    // printer has nothing to do with the scan and stays attached.
    TPrinter& entry = Entry(printer);
    if (Target(entry.Name).Kind == TPrinterTarget::TKind::None)
        entry.Port->Detach();
    // The adapter is asked outside the lock, so that the list getters do not wait for a slow
    // search; only the exchange of the finished lists is locked. Without a platform both lists
    // become empty.
    const QList<TBluetoothDevice> paired =
        FBluetooth ? FBluetooth->PairedDevices() : QList<TBluetoothDevice>();
    const QList<TBluetoothDevice> discovered =
        FBluetooth ? FBluetooth->DiscoveredDevices() : QList<TBluetoothDevice>();
    std::lock_guard lock(FDeviceLock);
    FListDevice = paired;
    FListDeviceDiscovered = discovered;
}

QList<TBluetoothDevice> TPrintService::PairedDevices() const
{
    // Returns a copy made under the lock, so a scan that replaces the list does not disturb the
    // caller.
    std::lock_guard lock(FDeviceLock);
    return FListDevice;
}

QList<TBluetoothDevice> TPrintService::DiscoveredDevices() const
{
    std::lock_guard lock(FDeviceLock);
    return FListDeviceDiscovered;
}

TSelectResult TPrintService::TrySelectDevice(const QString& printer, bool paired, int index)
{
    return SelectDevice(Entry(printer), paired, index);
}

// Both indexes are reset first, so a failed select leaves no device marked as chosen. An attach
// also drops the previous transport before making the new one, so a failure does not bring the
// former printer back.
TSelectResult TPrintService::SelectDevice(TPrinter& entry, bool paired, int index)
{
    entry.PairedIndex = -1;
    entry.DiscoveredIndex = -1;
    const QList<TBluetoothDevice> devices = paired ? PairedDevices() : DiscoveredDevices();
    // The index counts within the last scan's list: with two devices found, 0 and 1 are accepted
    // and 2 is refused.
    if (index < 0 || index >= devices.size())
        return {false, Tr("Index out of bound. (Please select devices correctly)")};
    const TBluetoothDevice device = devices[index];
    if (!device.Paired)
        return {false, Tr("Devices %1 not paired").arg(device.Name)};
    IBluetoothPlatform* platform = FBluetooth.get();
    // The port keeps this factory and calls it again on its own thread after a stopped send, hence
    // the device is captured by value. The last argument keeps the Bluetooth connection open
    // between jobs.
    const TPortResult attached = entry.Port->Attach(
        [platform, device]() -> std::unique_ptr<IPrinterTransport> {
            return platform ? platform->CreateSocket(device, QString::fromLatin1(SerialPortProfileUuid), true)
                            : nullptr;
        },
        true);
    if (!attached.Ok)
        return {false, Tr("Fail Create Socket")};
    {
        std::lock_guard lock(FDeviceLock);
        // Clears an earlier network or serial target; otherwise ScanDevices would take this link
        // for one of those and not release the socket.
        entry.Target = {};
    }
    // An offline device stays attached: HasSocket is then true, and the next job tries to open it
    // again instead of attaching anew.
    if (!entry.Port->IsOpen() && !entry.Port->Open().Ok)
        return {false, Tr("Device %1 Offline").arg(device.Name)};
    entry.Connected = true;
    (paired ? entry.PairedIndex : entry.DiscoveredIndex) = index;
    return {true, {}};
}

TSelectResult TPrintService::TrySelectTarget(const QString& printer, const TPrinterTarget& target,
                                             bool connectNow)
{
    return SelectTarget(Entry(printer), target, connectNow);
}

// The last argument of the attach is false here, so the connection is closed after each send,
// unlike a Bluetooth socket.
TSelectResult TPrintService::SelectTarget(TPrinter& entry, const TPrinterTarget& target, bool connectNow)
{
    entry.PairedIndex = -1;
    entry.DiscoveredIndex = -1;
    if (target.Kind == TPrinterTarget::TKind::None)
        return {false, Tr("Choose a network or serial printer first.")};
    const TPortResult attached = entry.Port->Attach(
        [target]() -> std::unique_ptr<IPrinterTransport> {
            // None was refused above, so whatever is not a network target is treated as serial.
            if (target.Kind == TPrinterTarget::TKind::Network)
                return CreateTcpTransport(target.Host, target.Port);
            return CreateSerialTransport(target.Device, target.BaudRate);
        },
        false);
    if (!attached.Ok)
        return {false, attached.Error.isEmpty() ? Tr("Fail Create Socket") : attached.Error};
    {
        std::lock_guard lock(FDeviceLock);
        entry.Target = target;
    }
    if (connectNow) {
        // Nothing is sent: the port opens the printer and closes it again.
        const TPortResult check = entry.Port->Send({});
        // A failed check leaves the target attached, so a later job still tries this printer; only
        // Connected is not set.
        if (!check.Ok)
            return {false, check.Error};
    }
    // Without `connectNow` this says that the printer is attached, not that it has answered.
    entry.Connected = true;
    return {true, {}};
}

TPrinterTarget TPrintService::Target(const QString& printer) const
{
    // Looked up before the device lock is taken, so the two locks are held one after the other and
    // not nested.
    const TPrinter* entry = Find(printer);
    std::lock_guard lock(FDeviceLock);
    return entry ? entry->Target : TPrinterTarget{};
}

int TPrintService::PairedIndex(const QString& printer) const
{
    const TPrinter* entry = Find(printer);
    return entry ? entry->PairedIndex.load() : -1;
}

int TPrintService::DiscoveredIndex(const QString& printer) const
{
    const TPrinter* entry = Find(printer);
    return entry ? entry->DiscoveredIndex.load() : -1;
}

bool TPrintService::Connected(const QString& printer) const
{
    const TPrinter* entry = Find(printer);
    return entry && entry->Connected;
}

// Reports the state the port publishes: false as soon as a detach is asked for, even while a job
// queued before it still uses the transport.
bool TPrintService::HasSocket(const QString& printer) const
{
    const TPrinter* entry = Find(printer);
    return entry && entry->Port->HasTransport();
}

// Makes the printer when it is not known yet; the reference is good for as long as the service
// lives.
TPrinterPort& TPrintService::Port(const QString& printer)
{
    return *Entry(printer).Port;
}

// When the module cannot be loaded the pointer stays null, so the next call tries again.
QPrinter* TPrintService::SystemPrinter()
{
    // Made when first needed: asking the print system for its default printer (CUPS, a
    // connection of its own) is no work for start-up, nor is loading Qt PrintSupport.
    if (!FSystemPrinter)
        if (const KarvelSystemPrint::TLibrary* library = TSystemPrintModule::Shared().Library())
            FSystemPrinter.reset(library->CreatePrinter());
    return FSystemPrinter.get();
}

void TPrintService::SetupSystemPrinter(QWidget* parent)
{
    if (QPrinter* printer = SystemPrinter())
        TSystemPrintModule::Shared().Library()->ShowDialog(*printer, parent);
    else
        HelperFunction::ShowMessage(TSystemPrintModule::Shared().UnavailableMessage());
}

void TPrintService::TSystemPrinterFree::operator()(QPrinter* printer) const
{
    // unique_ptr calls this only for a non-null printer, and such a printer came from the library,
    // so the library is there to dereference.
    TSystemPrintModule::Shared().Library()->DestroyPrinter(printer);
}
