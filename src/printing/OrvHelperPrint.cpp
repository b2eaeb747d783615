#include "printing/OrvHelperPrint.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "printing/EscPosEncoder.h"
#include "printing/ReceiptDocument.h"
#include "printing/ReceiptListView.h"
#include "printing/ReceiptPainter.h"
#include "printing/TestReceipt.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlPermission.h"
#include "shell/OrvOpenUrl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSysInfo>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
const QString ImageNotFound = QStringLiteral("Image not found");

QString Tr(const char* text)
{
    return QCoreApplication::translate("TOrvBluetoothPrint", text);
}

QString PleaseSetListBox()
{
    return Tr("Please set ListBox first");
}

// A picture's file name may come from an order the server sent: keep it a plain name inside the
// image folder.
QString SafeFileName(const QString& fileName)
{
    QString name = QFileInfo(fileName).fileName();
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("receipt.png") : name;
}

bool SaveAtomically(const QImage& picture, const QString& path)
{
    const QString temporary = path + QStringLiteral(".part");
    if (!picture.save(temporary, "PNG"))
        return false;
    QFile::remove(path);
    return QFile::rename(temporary, path);
}

// The system printer is usable when it names a printer or prints into a file.
bool SystemPrinterReady(const QPrinter& printer)
{
    return !printer.outputFileName().isEmpty() || !printer.printerName().isEmpty();
}

QString NoSystemPrinter()
{
    return Tr("No printer is set up. Connect a receipt printer in Printer settings or choose a system "
              "printer.");
}
} // namespace

// --- the object ---

TOrvBluetoothPrint::TOrvBluetoothPrint(std::unique_ptr<IBluetoothPlatform> bluetooth, QObject* parent)
    : QObject(parent), FBluetooth(std::move(bluetooth)), FPort(std::make_unique<TPrinterPort>()),
      FPrintTask(new TBackgroundTask(this))
{
    try {
        if (!FBluetooth)
            FBluetooth = CreateQtBluetoothPlatform();
    } catch (const std::exception& error) {
        HelperFunction::ShowMessage(QString::fromUtf8(error.what()));
    }
    connect(FPrintTask, &TBackgroundTask::Finished, this, [this] {
        FPrinting = false;
        StartNext();
    });
}

TOrvBluetoothPrint::~TOrvBluetoothPrint()
{
    FQueue.clear();
    FPrintTask->Wait();
    if (FEditorLayer)
        delete FEditorLayer;
}

QPrinter& TOrvBluetoothPrint::SystemPrinter()
{
    // Made when first needed: asking the print system for its default printer (CUPS, a
    // connection of its own) is no work for start-up.
    if (!FPrinter) {
        try {
            FPrinter = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
        } catch (const std::exception& error) {
            HelperFunction::ShowMessage(QString::fromUtf8(error.what()));
        }
        if (!FPrinter)
            FPrinter = std::make_unique<QPrinter>();
    }
    return *FPrinter;
}

TReceiptListView* TOrvBluetoothPrint::View() const
{
    return TReceiptListView::Of(FListBox);
}

TReceiptDocument* TOrvBluetoothPrint::Document() const
{
    TReceiptListView* view = View();
    return view ? &view->Document() : nullptr;
}

void TOrvBluetoothPrint::SetListBox(QListWidget* listBox)
{
    FListBox = listBox;
    if (TReceiptListView* view = View()) {
        view->Document().SetFontFamily(FFontFamily);
        view->Document().SetWidth(GetPaperWidth());
        connect(view, &TReceiptListView::LineTapped, this, &TOrvBluetoothPrint::ReceiptItemClick,
                Qt::UniqueConnection);
    }
}

void TOrvBluetoothPrint::SetFontFamily(const QString& family)
{
    FFontFamily = family;
    if (TReceiptDocument* document = Document())
        document->SetFontFamily(family);
}

bool TOrvBluetoothPrint::RequireListBox()
{
    if (FListBox)
        return true;
    HelperFunction::ShowMessage(PleaseSetListBox());
    return false;
}

TReceiptComposer TOrvBluetoothPrint::Composer()
{
    TReceiptComposer composer(*Document());
    composer.PPN = FPPN;
    return composer;
}

void TOrvBluetoothPrint::ShowBuild(TReceiptComposer::TResult result)
{
    if (result == TReceiptComposer::TResult::InvalidJson)
        HelperFunction::ShowMessage(Tr("Invalid JSON"));
    else if (result == TReceiptComposer::TResult::NoStoredLayout)
        HelperFunction::ShowMessage(Tr("Config receipt not set"));
}

void TOrvBluetoothPrint::CreateReceipt()
{
    if (!RequireListBox())
        return;
    View()->SetEditing(true);
    const auto result = Composer().CreateReceipt(FData);
    if (result == TReceiptComposer::TResult::Built)
        FIsPrintHeader = FIsPrintFooter = true;
    ShowBuild(result);
}

void TOrvBluetoothPrint::LoadReceipt()
{
    if (!RequireListBox())
        return;
    View()->SetEditing(true);
    const auto result = Composer().LoadReceipt(FData);
    if (result == TReceiptComposer::TResult::Built)
        FIsPrintHeader = FIsPrintFooter = true;
    ShowBuild(result);
}

void TOrvBluetoothPrint::AddHeader()
{
    if (!RequireListBox())
        return;
    View()->SetEditing(false);
    const auto result = Composer().AddHeader(FData);
    if (result == TReceiptComposer::TResult::Built) {
        FIsPrintHeader = true;
        FIsPrintFooter = false;
    }
    ShowBuild(result);
}

void TOrvBluetoothPrint::AddFooter()
{
    if (!RequireListBox())
        return;
    View()->SetEditing(false);
    const auto result = Composer().AddFooter(FData);
    if (result == TReceiptComposer::TResult::Built) {
        FIsPrintHeader = false;
        FIsPrintFooter = true;
    }
    ShowBuild(result);
}

void TOrvBluetoothPrint::SaveConfig()
{
    if (!RequireListBox())
        return;
    if (!FData.IsRead()) {
        // Nothing was read since start-up: there is no layout to save, and the stored one stays.
        HelperFunction::ShowMessage(Tr("Create or load a receipt layout before saving it."));
        return;
    }
    QString error;
    TReceiptLayout edited = FData;
    if (!Composer().ApplyToLayout(edited, error) || !edited.Save(TReceiptLayout::FilePath(), error)) {
        HelperFunction::ShowMessage(error);
        return;
    }
    FData = edited;
    HelperFunction::ShowMessage(Tr("Success save config"));
}

const TReceiptLabel* TOrvBluetoothPrint::SendDetail(const QString& type, const QString& text)
{
    if (!FListBox)
        return nullptr;
    return Composer().SendDetail(type, text);
}

void TOrvBluetoothPrint::AddGap()
{
    if (RequireListBox())
        Composer().AddGap();
}

void TOrvBluetoothPrint::ComposeTestReceipt()
{
    if (!RequireListBox())
        return;
    View()->SetEditing(false);
    TReceiptComposer composer = Composer();
    ShowBuild(TTestReceipt::Compose(composer, FData, TTestReceipt::SampleCartPath()));
    FPPN = composer.PPN;
    FIsPrintHeader = false;
    FIsPrintFooter = true;
}

void TOrvBluetoothPrint::ComposeSale(const TSaleReceipt& sale)
{
    if (!RequireListBox())
        return;
    View()->SetEditing(false);
    const auto result = Composer().ComposeSale(FData, sale);
    if (result == TReceiptComposer::TResult::Built)
        FIsPrintHeader = FIsPrintFooter = true;
    ShowBuild(result);
}

void TOrvBluetoothPrint::ClearReceipt()
{
    if (TReceiptDocument* document = Document())
        document->Clear();
}

const TReceiptLabel* TOrvBluetoothPrint::AddReceiptText(const QString& text, Qt::Alignment textAlign)
{
    if (!RequireListBox())
        return nullptr;
    return Composer().AddReceiptText(text, textAlign);
}

void TOrvBluetoothPrint::AddItem(const QString& itemName, int totalItem, double price, double totalPrice)
{
    if (RequireListBox())
        Composer().AddItem(itemName, totalItem, price, totalPrice);
}

void TOrvBluetoothPrint::AddItem(const QString& itemName, int totalItem, double price, double discount,
                                 double totalPrice)
{
    if (RequireListBox())
        Composer().AddItem(itemName, totalItem, price, discount, totalPrice);
}

const TReceiptLine* TOrvBluetoothPrint::AddOrderEntry(const QString& quantity, const QString& itemName,
                                                      const QString& price,
                                                      const QList<QPair<QString, QString>>& rows)
{
    if (!RequireListBox())
        return nullptr;
    return &Composer().AddOrderEntry(quantity, itemName, price, rows);
}

const TReceiptLine* TOrvBluetoothPrint::SendTotal(double subTotal, bool isPPN)
{
    if (!RequireListBox())
        return nullptr;
    return &Composer().SendTotal(subTotal, isPPN);
}

const TReceiptLine* TOrvBluetoothPrint::SendTotal(double subTotal, double cash, bool isPPN)
{
    if (!RequireListBox())
        return nullptr;
    return &Composer().SendTotal(subTotal, cash, isPPN);
}

int TOrvBluetoothPrint::GetPaperWidth() const
{
    return FSettings.PaperDots();
}

void TOrvBluetoothPrint::SetSizePaper(TSizePrint size)
{
    FSettings.Paper = size;
    if (TReceiptDocument* document = Document())
        document->SetWidth(GetPaperWidth());
}

void TOrvBluetoothPrint::SetSettings(const TPrinterSettings& settings)
{
    FSettings = settings;
    SetSizePaper(settings.Paper);
    // A printer that was set up is used; it is connected when the first receipt goes to it.
    if (settings.Link != TPrinterSettings::TLink::None)
        FIsBluetoothPrint = true;
}

void TOrvBluetoothPrint::UseStoredSettings()
{
    SetSettings(TPrinterSettings::Load());
}

bool TOrvBluetoothPrint::ChangeSettings(const TPrinterSettings& settings)
{
    SetSettings(settings);
    return settings.Save();
}

QImage TOrvBluetoothPrint::ConvertToBitmap(QListWidget* control) const
{
    TReceiptListView* view = TReceiptListView::Of(control);
    return view ? TReceiptPainter::Render(view->Document()) : QImage();
}

// --- editing ---

void TOrvBluetoothPrint::ReceiptItemClick(int index)
{
    TReceiptDocument* document = Document();
    if (!document || !View()->Editing() || index < 0 || index >= document->LineCount())
        return;
    const QString type = document->Line(index).Detail;
    if (ReceiptType::IsLogo(type))
        UpdateImage(type);
    else if (ReceiptType::IsText(type))
        EditText(type);
}

void TOrvBluetoothPrint::EditText(const QString& type)
{
    const QList<int> lines = Composer().LinesOf(type);
    for (int index : lines)
        if (!Document()->Line(index).Labels.isEmpty()) {
            ShowTextEditor(index);
            return;
        }
}

void TOrvBluetoothPrint::ShowTextEditor(int line)
{
    if (FEditorLayer)
        delete FEditorLayer;
    FEditLine = line;
    FEditBefore = Document()->Line(line).Labels.front().Text;

    // Over the part of the receipt that is on screen: the scroll box around the list when there
    // is one, the list itself otherwise.
    QWidget* covered = FListBox;
    for (QWidget* up = FListBox->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            covered = scroll;
            break;
        }
    QWidget* host = covered->parentWidget() ? covered->parentWidget() : covered;
    auto* layer = new QFrame(host);
    layer->setObjectName(QStringLiteral("loTextEditor"));
    layer->setGeometry(covered == host ? host->rect() : covered->geometry());
    auto* column = new QVBoxLayout(layer);
    column->setContentsMargins(8, 8, 8, 8);
    auto* memo = new QPlainTextEdit(layer);
    memo->setObjectName(QStringLiteral("TransMemo"));
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memo->setPlainText(FEditBefore);
    column->addWidget(memo, 1);
    auto* buttons = new QHBoxLayout();
    auto* save = new QPushButton(Tr("Save"), layer);
    save->setObjectName(QStringLiteral("btnSaveEdit"));
    auto* cancel = new QPushButton(Tr("Cancel"), layer);
    cancel->setObjectName(QStringLiteral("btnCancelEdit"));
    for (QPushButton* button : {save, cancel}) {
        button->setMinimumHeight(44);
        QFont font = button->font();
        font.setPixelSize(15);
        button->setFont(font);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TOrvBluetoothPrint::SaveEditClick);
    connect(cancel, &QPushButton::clicked, this, &TOrvBluetoothPrint::CancelEditClick);
    FEditorLayer = layer;
    TransMemo = memo;
    layer->show();
    layer->raise();
    memo->setFocus();
}

void TOrvBluetoothPrint::SaveEditClick()
{
    TReceiptDocument* document = Document();
    if (document && TransMemo && FEditLine >= 0 && FEditLine < document->LineCount() &&
        !document->Line(FEditLine).Labels.isEmpty()) {
        document->Line(FEditLine).Labels.front().Text = TransMemo->toPlainText().trimmed();
        document->Changed(FEditLine);
    }
    FEditLine = -1;
    if (FEditorLayer)
        FEditorLayer->deleteLater();
}

void TOrvBluetoothPrint::CancelEditClick()
{
    TReceiptDocument* document = Document();
    if (document && FEditLine >= 0 && FEditLine < document->LineCount() &&
        !document->Line(FEditLine).Labels.isEmpty()) {
        document->Line(FEditLine).Labels.front().Text = FEditBefore;
        document->Changed(FEditLine);
    }
    FEditLine = -1;
    if (FEditorLayer)
        FEditorLayer->deleteLater();
}

void TOrvBluetoothPrint::UpdateImage(const QString& type)
{
    const QStringList permissions =
        QSysInfo::productType() == QLatin1String("android") &&
                QSysInfo::productVersion().section('.', 0, 0).toInt() >= 13
            ? QStringList{QStringLiteral("android.permission.READ_MEDIA_IMAGES")}
            : QStringList{QStringLiteral("android.permission.READ_EXTERNAL_STORAGE"),
                          QStringLiteral("android.permission.WRITE_EXTERNAL_STORAGE"),
                          QStringLiteral("android.permission.CAMERA")};
    QPointer<TOrvBluetoothPrint> self(this);
    HelperPermission::setPermission(permissions, [self, type] {
        if (self)
            self->ChooseImage(type);
    });
}

void TOrvBluetoothPrint::ChooseImage(const QString& type)
{
    TReceiptDocument* document = Document();
    if (!document)
        return;
    int target = -1;
    for (int index : Composer().LinesOf(type))
        if (document->Line(index).Kind == TReceiptLine::TKind::Image)
            target = index;
    if (target < 0)
        return;
    const QString file = ChooseImageFile
                             ? ChooseImageFile()
                             : QFileDialog::getOpenFileName(FListBox, Tr("Choose a logo"), QString(),
                                                            Tr("Image Files (*.jpg *.jpeg *.bmp *.png)"));
    if (file.isEmpty())
        return;
    QImage picture;
    if (!picture.load(file)) {
        HelperFunction::ShowMessage(
            Tr("The file %1 is not a picture that can be read.").arg(QFileInfo(file).fileName()));
        return;
    }
    picture.save(GlobalFunction::LoadFile(QStringLiteral("orvprinttempimage.png")), "PNG");
    TReceiptLine& line = document->Line(target);
    line.Picture = picture;
    line.ImageFile = file;
    line.OwnText.clear();
    document->Changed(target);
}

// --- devices ---

void TOrvBluetoothPrint::ScanDevices()
{
    // A Bluetooth socket is let go while the adapter looks for devices; a network or serial
    // printer has nothing to do with the scan and stays attached.
    if (Target().Kind == TPrinterTarget::TKind::None)
        FPort->Detach();
    const QList<TBluetoothDevice> paired =
        FBluetooth ? FBluetooth->PairedDevices() : QList<TBluetoothDevice>();
    const QList<TBluetoothDevice> discovered =
        FBluetooth ? FBluetooth->DiscoveredDevices() : QList<TBluetoothDevice>();
    std::lock_guard lock(FDeviceLock);
    FListDevice = paired;
    FListDeviceDiscovered = discovered;
}

QList<TBluetoothDevice> TOrvBluetoothPrint::PairedDevices() const
{
    std::lock_guard lock(FDeviceLock);
    return FListDevice;
}

QList<TBluetoothDevice> TOrvBluetoothPrint::DiscoveredDevices() const
{
    std::lock_guard lock(FDeviceLock);
    return FListDeviceDiscovered;
}

TSelectResult TOrvBluetoothPrint::TrySelect(bool paired, int index)
{
    FPairedIndexDevice = -1;
    FDiscoveredIndexDevice = -1;
    const QList<TBluetoothDevice> devices = paired ? PairedDevices() : DiscoveredDevices();
    if (index < 0 || index >= devices.size())
        return {false, Tr("Index out of bound. (Please select devices correctly)")};
    const TBluetoothDevice device = devices[index];
    if (!device.Paired)
        return {false, Tr("Devices %1 not paired").arg(device.Name)};
    IBluetoothPlatform* platform = FBluetooth.get();
    const TPortResult attached = FPort->Attach(
        [platform, device]() -> std::unique_ptr<IPrinterTransport> {
            return platform ? platform->CreateSocket(device, QString::fromLatin1(SerialPortProfileUuid), true)
                            : nullptr;
        },
        true);
    if (!attached.Ok)
        return {false, Tr("Fail Create Socket")};
    {
        std::lock_guard lock(FDeviceLock);
        FTarget = {};
    }
    if (!FPort->IsOpen() && !FPort->Open().Ok)
        return {false, Tr("Device %1 Offline").arg(device.Name)};
    FConnected = true;
    (paired ? FPairedIndexDevice : FDiscoveredIndexDevice) = index;
    return {true, {}};
}

TSelectResult TOrvBluetoothPrint::TrySelectPairedDevice(int index)
{
    return TrySelect(true, index);
}

TSelectResult TOrvBluetoothPrint::TrySelectDiscoveredDevice(int index)
{
    return TrySelect(false, index);
}

bool TOrvBluetoothPrint::Select(bool paired, int index)
{
    const TSelectResult result = TrySelect(paired, index);
    if (!result.Message.isEmpty())
        HelperFunction::ShowMessage(result.Message);
    return result.Ok;
}

bool TOrvBluetoothPrint::SelectPairedDevice(int index)
{
    return Select(true, index);
}

bool TOrvBluetoothPrint::SelectDiscoveredDevice(int index)
{
    return Select(false, index);
}

TSelectResult TOrvBluetoothPrint::TrySelectTarget(const TPrinterTarget& target, bool connectNow)
{
    FPairedIndexDevice = -1;
    FDiscoveredIndexDevice = -1;
    if (target.Kind == TPrinterTarget::TKind::None)
        return {false, Tr("Choose a network or serial printer first.")};
    const TPortResult attached = FPort->Attach(
        [target]() -> std::unique_ptr<IPrinterTransport> {
            if (target.Kind == TPrinterTarget::TKind::Network)
                return CreateTcpTransport(target.Host, target.Port);
            return CreateSerialTransport(target.Device, target.BaudRate);
        },
        false);
    if (!attached.Ok)
        return {false, attached.Error.isEmpty() ? Tr("Fail Create Socket") : attached.Error};
    {
        std::lock_guard lock(FDeviceLock);
        FTarget = target;
    }
    if (connectNow) {
        // Nothing is sent: the port opens the printer and closes it again.
        const TPortResult check = FPort->Send({});
        if (!check.Ok)
            return {false, check.Error};
    }
    FConnected = true;
    return {true, {}};
}

TPrinterTarget TOrvBluetoothPrint::Target() const
{
    std::lock_guard lock(FDeviceLock);
    return FTarget;
}

bool TOrvBluetoothPrint::HasSocket() const
{
    return FPort->HasTransport();
}

// --- printing ---

QList<QByteArray> TOrvBluetoothPrint::EncodeBitmap(const QImage& picture, int paperWidth, QString& error,
                                                   const TEscPosEncoder::TJobFraming& framing)
{
    const QImage paper = TEscPosEncoder::PaperPicture(picture, paperWidth);
    if (paper.isNull()) {
        error = Tr("Failed convert to grayscale");
        return {};
    }
    return TEscPosEncoder::JobWrites(paper, framing);
}

QString TOrvBluetoothPrint::PrintReceipt(bool onlySave)
{
    (void)onlySave; // saving without printing is SaveImage
    if (!FListBox) {
        HelperFunction::ShowMessage(PleaseSetListBox());
        return QString();
    }
    return PrintDocument(*Document());
}

QString TOrvBluetoothPrint::PrintDocument(const TReceiptDocument& document, const QString& paymentMethod)
{
    if (FIsBluetoothPrint && !HasSocket() && FSettings.Link == TPrinterSettings::TLink::None) {
        HelperFunction::ShowMessage(Tr("Print not connected"));
        return QString();
    }
    QImage picture;
    if (document.Width() == GetPaperWidth()) {
        picture = TReceiptPainter::Render(document);
    } else {
        TReceiptDocument atPaper;
        atPaper.SetFontFamily(document.FontFamily());
        atPaper.SetWidth(GetPaperWidth());
        for (int i = 0; i < document.LineCount(); ++i)
            atPaper.Append(document.Line(i));
        picture = TReceiptPainter::Render(atPaper);
    }
    if (picture.isNull()) {
        // Printing the previous receipt's picture instead would hand a customer someone else's bill.
        HelperFunction::ShowToastMessage(Tr("The receipt is empty: there is nothing to print."),
                                         TTypeMessage::Error);
        return QString();
    }
    const QString path = GlobalFunction::LoadFile(QStringLiteral("orvprintreceipt.png"));
    TPrintJob job;
    job.Picture = picture;
    job.ToPort = FIsBluetoothPrint;
    job.SavePath = path;
    job.OpenDrawer = FSettings.OpensDrawerFor(paymentMethod);
    Enqueue(std::move(job));
    return path;
}

void TOrvBluetoothPrint::PrintTestReceipt()
{
    TReceiptDocument document;
    document.SetFontFamily(FFontFamily);
    document.SetWidth(GetPaperWidth());
    TReceiptComposer composer(document);
    composer.PPN = FPPN;
    TReceiptLayout layout = FData;
    const auto result = TTestReceipt::Compose(composer, layout, TTestReceipt::SampleCartPath());
    ShowBuild(result);
    if (result == TReceiptComposer::TResult::Built)
        PrintDocument(document);
}

void TOrvBluetoothPrint::CancelPrints()
{
    FQueue.clear();
    FPrintTask->Cancel(); // the running send sees it and stops at once
}

void TOrvBluetoothPrint::SaveImage(const QString& fileName)
{
    if (!RequireListBox())
        return;
    const QImage picture = ConvertToBitmap(FListBox);
    if (picture.isNull()) {
        HelperFunction::ShowToastMessage(Tr("The receipt is empty: there is nothing to save."),
                                         TTypeMessage::Error);
        return;
    }
    TPrintJob job;
    job.Kind = TPrintJob::TKind::SaveOnly;
    job.Picture = picture;
    job.SavePath = GlobalFunction::LoadFile(SafeFileName(fileName));
    Enqueue(std::move(job));
}

void TOrvBluetoothPrint::Print(const QImage& bitmap)
{
    if (bitmap.isNull())
        return;
    TPrintJob job;
    job.Picture = bitmap;
    job.ToPort = FIsBluetoothPrint;
    Enqueue(std::move(job));
}

void TOrvBluetoothPrint::Print(const QString& text)
{
    if (FIsBluetoothPrint) {
        if (!HasSocket()) {
            HelperFunction::ShowMessage(Tr("Socket not assign"));
            return;
        }
        if (Target().Kind == TPrinterTarget::TKind::None && !FPort->IsOpen()) {
            HelperFunction::ShowMessage(Tr("Socket not connect"));
            return;
        }
    }
    TPrintJob job;
    job.Kind = TPrintJob::TKind::Text;
    job.Text = text;
    job.ToPort = FIsBluetoothPrint;
    Enqueue(std::move(job));
}

void TOrvBluetoothPrint::SetLineSpacing(int dots)
{
    TPrintJob job;
    job.Kind = TPrintJob::TKind::Raw;
    job.Bytes = TEscPosEncoder::LineSpacing(dots);
    job.ToPort = true;
    Enqueue(std::move(job));
}

void TOrvBluetoothPrint::SendRaw(const QString& text)
{
    TPrintJob job;
    job.Kind = TPrintJob::TKind::Raw;
    job.Bytes.reserve(text.size());
    for (QChar c : text)
        job.Bytes.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    job.ToPort = true;
    Enqueue(std::move(job));
}

void TOrvBluetoothPrint::PrintFromFile(const QString& fileName, TTypeFile type)
{
    if (type == TTypeFile::aImage) {
        QImage picture;
        if (picture.load(fileName))
            Print(picture);
        else
            HelperFunction::ShowToastMessage(
                Tr("The picture %1 could not be read.").arg(QFileInfo(fileName).fileName()),
                TTypeMessage::Error);
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        HelperFunction::ShowToastMessage(
            Tr("The file %1 could not be read.").arg(QFileInfo(fileName).fileName()), TTypeMessage::Error);
        return;
    }
    QTextStream in(&file);
#ifdef Q_OS_WIN
    const QString lineBreak = QStringLiteral("\r\n");
#else
    const QString lineBreak = QStringLiteral("\n");
#endif
    QString text;
    while (!in.atEnd())
        text += in.readLine() + lineBreak;
    if (FIsBluetoothPrint)
        text += QStringLiteral("\r\n\r\n");
    Print(text);
}

void TOrvBluetoothPrint::SetupPrinter()
{
    QPrintDialog dialog(&SystemPrinter(), FListBox ? FListBox->window() : nullptr);
    dialog.exec();
}

void TOrvBluetoothPrint::Enqueue(TPrintJob job)
{
    FQueue.append(std::move(job));
    StartNext();
}

void TOrvBluetoothPrint::WaitForPrints(int timeoutMs)
{
    // Runs the event loop rather than waiting on the task: each print hands its end back to the
    // UI thread, which then starts the next one.
    const QDeadlineTimer deadline(timeoutMs);
    while (PendingPrints() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

void TOrvBluetoothPrint::StartNext()
{
    if (FPrinting || FQueue.isEmpty())
        return;
    TPrintJob job = FQueue.takeFirst();
    FPrinting = true;
    const int paperWidth = GetPaperWidth();
    const int paperMm = FSettings.PaperMillimetres();
    TEscPosEncoder::TJobFraming framing;
    framing.Cut = FSettings.Cutter;
    framing.OpenDrawer = job.OpenDrawer;
    // The stored printer, not attached since start (or since it was changed): attached in the
    // print's own task, so that a slow link never holds the screen.
    TPrinterTarget attach;
    if (job.ToPort && !HasSocket() && FSettings.Link != TPrinterSettings::TLink::Bluetooth)
        attach = FSettings.Target;
    int pairedIndex = -1;
    if (job.ToPort && !HasSocket() && FSettings.Link == TPrinterSettings::TLink::Bluetooth) {
        ScanDevices();
        pairedIndex = FSettings.BluetoothIndex;
    }
    TPrinterPort* port = FPort.get();
    QPrinter* printer = &SystemPrinter();
    const QString fontFamily = FFontFamily;
    QPointer<TOrvBluetoothPrint> self(this);
    const QString waiting =
        job.Kind == TPrintJob::TKind::SaveOnly ? Tr("Saving receipt") : Tr("Printing receipt");
    FPrintTask->Run(
        {waiting, true,
         [self](const QString& error) {
             HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
             if (self)
                 emit self->PrintFinished(false, error);
         }},
        [self, owner = this, job, paperWidth, paperMm, port, printer, fontFamily, waiting, framing, attach,
         pairedIndex](TTaskContext& context) -> TBackgroundTask::TUiStep {
            if (!job.SavePath.isEmpty() && !SaveAtomically(job.Picture, job.SavePath))
                throw ETaskError(Tr("The receipt picture could not be saved in %1.")
                                     .arg(QFileInfo(job.SavePath).absolutePath()));
            if (job.Kind == TPrintJob::TKind::SaveOnly) {
                const QString path = job.SavePath;
                return [self, path] {
                    TURLOpen::OpenUrl(path);
                    if (self)
                        emit self->PrintFinished(true, QString());
                };
            }
            if (job.ToPort) {
                // The owner outlives this work: its destructor waits for it.
                if (attach.Kind != TPrinterTarget::TKind::None) {
                    const TSelectResult attached = owner->TrySelectTarget(attach, false);
                    if (!attached.Ok)
                        throw ETaskError(Tr("The receipt did not print: %1").arg(attached.Message));
                } else if (pairedIndex >= 0) {
                    const TSelectResult attached = owner->TrySelectPairedDevice(pairedIndex);
                    if (!attached.Ok)
                        throw ETaskError(Tr("The receipt did not print: %1").arg(attached.Message));
                }
                QString error;
                QList<QByteArray> writes;
                if (job.Kind == TPrintJob::TKind::Raw)
                    writes = {job.Bytes};
                else if (job.Kind == TPrintJob::TKind::Text)
                    writes = {TEscPosEncoder::Text(job.Text)};
                else
                    writes = EncodeBitmap(job.Picture, paperWidth, error, framing);
                if (!error.isEmpty())
                    throw ETaskError(error);
                const TPortResult sent = port->Send(
                    writes,
                    [&context, waiting](qint64 done, qint64 total) {
                        if (total > 0)
                            context.SetStatus(QStringLiteral("%1 %2%").arg(waiting).arg(done * 100 / total));
                    },
                    [&context] { return context.IsCancelled(); });
                if (!sent.Ok) {
                    const QString failure = Tr("The receipt did not print: %1").arg(sent.Error);
                    if (context.IsCancelled()) {
                        // "Cancel" on the overlay stopped the print: a cancelled task shows nothing,
                        // so the printer says itself that this receipt is not on paper.
                        QMetaObject::invokeMethod(
                            owner,
                            [self, failure] {
                                if (!self)
                                    return;
                                HelperFunction::ShowToastMessage(failure, TTypeMessage::Error);
                                emit self->PrintFinished(false, failure);
                            },
                            Qt::QueuedConnection);
                    }
                    throw ETaskError(failure);
                }
            } else {
                if (!SystemPrinterReady(*printer))
                    throw ETaskError(NoSystemPrinter());
                QPainter painter;
                if (!painter.begin(printer))
                    throw ETaskError(
                        Tr("The printer %1 could not start printing.").arg(printer->printerName()));
                // The receipt keeps its paper width on a page, whatever the resolution.
                const qreal width = paperMm / 25.4 * printer->resolution();
                if (job.Kind == TPrintJob::TKind::Text) {
                    QFont font = painter.font();
                    if (!fontFamily.isEmpty())
                        font.setFamilies({fontFamily, font.defaultFamily()});
                    font.setPointSizeF(15 * 72.0 / 96.0);
                    painter.setFont(font);
                    const QRectF area(0, 0, width,
                                      printer->pageLayout().paintRectPixels(printer->resolution()).height());
                    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, job.Text);
                } else {
                    const QImage gray =
                        TColorToGray::ConvertToGrayscale(job.Picture, TAlgorithm::algluminosity);
                    const qreal height = gray.height() * width / gray.width();
                    painter.drawImage(QRectF(0, 0, width, height), gray);
                }
                if (!painter.end())
                    throw ETaskError(
                        Tr("The printer %1 did not take the receipt.").arg(printer->printerName()));
            }
            return [self] {
                if (self)
                    emit self->PrintFinished(true, QString());
            };
        });
}
