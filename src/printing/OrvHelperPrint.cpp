/*
 * Composes receipts in the list box of a screen, lets their layout be edited in place, and hands
 * finished documents, pictures or text to the print service under one printer name. Each composing
 * call makes a short-lived composer over the list view's document, so the receipt's state lives in
 * that document and not in a composer. FShowsLayout links editing to storage: only while it is set
 * do ticks, texts and logos changed in the list also reach the layout editor, which SaveConfig
 * writes to disk. SetListBox has to come before the calls that work on the list; the overloads
 * that take a document work without one.
 */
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
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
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

// Looks the text up in the class's own translation context, so the free functions here share its
// translations. Without a translation, Qt returns the source text itself.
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
    // Drops the folders first, then replaces what file systems reject: "../logos/a?b.png" becomes
    // "a?b.png", then "a_b.png".
    QString name = QFileInfo(fileName).fileName();
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    // Leading dots go too, so ".." cannot name a folder and no hidden file is made. ".." ends up
    // empty here and falls back to receipt.png, as does a path ending in a slash.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("receipt.png") : name;
}

// The text editor's caption for a layout line of `type`.
QString EditCaption(const QString& type)
{
    if (type == ReceiptType::HeaderName)
        return Tr("The restaurant's name. %s prints the name the back-office knows.");
    if (type == ReceiptType::HeaderAddress)
        return Tr("The restaurant's address. %s prints the address the back-office knows.");
    if (type == ReceiptType::InvoiceDetail)
        return Tr("The line about the invoice. %s prints the invoice number.");
    if (type == ReceiptType::EmployeeDetail)
        return Tr("The line about the cashier. %s prints the cashier's name.");
    if (type == ReceiptType::FooterNote)
        return Tr("The note at the end of every receipt.");
    return Tr("The text of this line.");
}
} // namespace

// --- the object ---

TOrvBluetoothPrint::TOrvBluetoothPrint(TPrintService& service, const QString& printerName, QObject* parent)
    : QObject(parent), FService(&service),
      FPrinterName(printerName.isEmpty() ? TPrintService::ReceiptPrinter() : printerName)
{
    // The service may serve several printers and reports them all through one signal, so results
    // for other printer names are filtered out here. With this object as the context, Qt drops the
    // connection when it is destroyed.
    connect(FService, &TPrintService::PrintFinished, this,
            [this](const QString& printer, bool ok, const QString& error) {
                if (printer == FPrinterName)
                    emit PrintFinished(ok, error);
            });
}

// The delegated constructor needs a reference before FOwnService exists, so the service is created
// bare and FOwnService takes it over in the body. With the other constructor FOwnService stays
// empty and the caller's service must outlive this object.
TOrvBluetoothPrint::TOrvBluetoothPrint(std::unique_ptr<IBluetoothPlatform> bluetooth, QObject* parent)
    : TOrvBluetoothPrint(*new TPrintService(std::move(bluetooth)), {}, parent)
{
    FOwnService.reset(FService);
}

TOrvBluetoothPrint::~TOrvBluetoothPrint()
{
    // The editor layer is a child of a screen's widget, not of this object, so it would otherwise
    // stay on screen after its owner is gone. The QPointer is already null if the screen deleted
    // the layer first.
    if (FEditorLayer)
        delete FEditorLayer;
}

QPrinter* TOrvBluetoothPrint::SystemPrinter()
{
    return FService->SystemPrinter();
}

TReceiptListView* TOrvBluetoothPrint::View() const
{
    return TReceiptListView::Of(FListBox);
}

TReceiptDocument* TOrvBluetoothPrint::Document() const
{
    // The document belongs to the view, so this pointer is good only as long as the list box is.
    // It is null when no receipt view is found for the list box.
    TReceiptListView* view = View();
    return view ? &view->Document() : nullptr;
}

void TOrvBluetoothPrint::SetListBox(QListWidget* listBox)
{
    // The list box is held by a QPointer: when its screen is destroyed it turns null by itself,
    // and later calls act as if none had been set.
    FListBox = listBox;
    if (TReceiptListView* view = View()) {
        // Font and paper width may have been chosen before there was a list box, so the new
        // document is brought up to date here.
        view->Document().SetFontFamily(FFontFamily);
        view->Document().SetWidth(GetPaperWidth());
        // A screen may set the same list box each time it is shown. The unique connection keeps
        // one tap from being handled twice.
        connect(view, &TReceiptListView::LineTapped, this, &TOrvBluetoothPrint::ReceiptItemClick,
                Qt::UniqueConnection);
        connect(view, &TReceiptListView::LineTicked, this, &TOrvBluetoothPrint::ReceiptItemTicked,
                Qt::UniqueConnection);
    }
}

void TOrvBluetoothPrint::SetFontFamily(const QString& family)
{
    // Kept even without a list box: SetListBox applies it later, and the documents composed apart
    // from the list and the plain text prints use it too.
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

// Precondition: Document() is not null, as it is dereferenced here. The composer gets a copy of
// the tax rate, so a rate that composing changes is lost unless the caller reads it back, as
// ComposeTestReceipt does.
TReceiptComposer TOrvBluetoothPrint::Composer()
{
    TReceiptComposer composer(*Document());
    composer.PPN = FPPN;
    return composer;
}

// Speaks only for the two results named here; a built receipt passes without a message.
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
    // Editing mode is what lets ReceiptItemClick react to a tap on a line; the calls that compose
    // a receipt for printing turn it off.
    View()->SetEditing(true);
    // Composes into the editor's own layout, not a local one, so that later edits and SaveConfig
    // work on what was read here.
    const auto result = Composer().CreateReceipt(FEditor.Layout());
    FEditor.DropChosenLogos();
    // Set only on success. After a failed build the list does not show the edited layout, so ticks
    // and edits made in it must not be passed to the editor.
    FShowsLayout = result == TReceiptComposer::TResult::Built;
    if (FShowsLayout)
        FIsPrintHeader = FIsPrintFooter = true;
    ShowBuild(result);
}

// Runs the same steps as CreateReceipt, with the composer's LoadReceipt as the source of the
// lines.
void TOrvBluetoothPrint::LoadReceipt()
{
    if (!RequireListBox())
        return;
    View()->SetEditing(true);
    const auto result = Composer().LoadReceipt(FEditor.Layout());
    FEditor.DropChosenLogos();
    FShowsLayout = result == TReceiptComposer::TResult::Built;
    if (FShowsLayout)
        FIsPrintHeader = FIsPrintFooter = true;
    ShowBuild(result);
}

void TOrvBluetoothPrint::AddHeader()
{
    if (!RequireListBox())
        return;
    View()->SetEditing(false);
    // Cleared before composing, so that from here on a tick in the list cannot change the layout
    // being edited.
    FShowsLayout = false;
    // A local layout receives what the composer reads. Passing FEditor.Layout() instead would
    // overwrite unsaved edits.
    TReceiptLayout stored;
    const auto result = Composer().AddHeader(stored);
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
    // As in AddHeader, the list leaves editing mode and a local layout is used, so the edited one
    // stays as it is.
    View()->SetEditing(false);
    FShowsLayout = false;
    TReceiptLayout stored;
    const auto result = Composer().AddFooter(stored);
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
    if (!FEditor.Layout().IsRead()) {
        // Nothing was read since start-up: there is no layout to save, and the stored one stays.
        HelperFunction::ShowMessage(Tr("Create or load a receipt layout before saving it."));
        return;
    }
    // The layout as edited is saved, whatever the list shows now: a test receipt's sample values
    // never become the layout.
    QString error;
    if (!FEditor.Save(TReceiptLayout::FilePath(), error)) {
        HelperFunction::ShowMessage(error);
        return;
    }
    HelperFunction::ShowMessage(Tr("Success save config"));
}

const TReceiptLabel* TOrvBluetoothPrint::SendDetail(const QString& type, const QString& text)
{
    // Returns null without a message when there is no list box, unlike AddReceiptText, which tells
    // the user.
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
    FShowsLayout = false;
    // Named rather than temporary, because its tax rate is read back after composing.
    TReceiptComposer composer = Composer();
    TReceiptLayout stored;
    ShowBuild(TTestReceipt::Compose(composer, stored, TTestReceipt::SampleCartPath()));
    // Takes over the rate the test receipt was composed with, so totals added afterwards use the
    // same one. PrintTestReceipt leaves FPPN alone.
    FPPN = composer.PPN;
    FIsPrintHeader = false;
    FIsPrintFooter = true;
}

void TOrvBluetoothPrint::ComposeSale(const TSaleReceipt& sale)
{
    if (!RequireListBox())
        return;
    View()->SetEditing(false);
    FShowsLayout = false;
    TReceiptLayout stored;
    const auto result = Composer().ComposeSale(stored, sale);
    if (result == TReceiptComposer::TResult::Built)
        FIsPrintHeader = FIsPrintFooter = true;
    ShowBuild(result);
}

void TOrvBluetoothPrint::ClearReceipt()
{
    // An empty list no longer shows the layout. The layout held by the editor is not cleared and
    // can still be saved.
    FShowsLayout = false;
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

// The result points to the line just added, or is null without a list box. Don't keep it across a
// ClearReceipt or a new composition.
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
    return Settings().PaperDots();
}

void TOrvBluetoothPrint::SetSizePaper(TSizePrint size)
{
    // Changes a copy and sends it through SetSettings, so the other settings stay and the receipt
    // in the list follows the new width.
    TPrinterSettings settings = Settings();
    settings.Paper = size;
    SetSettings(settings);
}

void TOrvBluetoothPrint::SetSettings(const TPrinterSettings& settings)
{
    FService->SetSettings(FPrinterName, settings);
    FollowPaper();
}

void TOrvBluetoothPrint::UseStoredSettings()
{
    FService->UseStoredSettings(FPrinterName);
    FollowPaper();
}

bool TOrvBluetoothPrint::ChangeSettings(const TPrinterSettings& settings)
{
    const bool stored = FService->ChangeSettings(FPrinterName, settings);
    // Done whether or not storing worked: the printer uses the new settings even when the file
    // could not be written, so the receipt must match them.
    FollowPaper();
    return stored;
}

void TOrvBluetoothPrint::FollowPaper()
{
    // The receipt in the list box is laid out at the printer's paper width.
    if (TReceiptDocument* document = Document())
        document->SetWidth(GetPaperWidth());
}

QImage TOrvBluetoothPrint::ConvertToBitmap(QListWidget* control) const
{
    // Works on the list passed in, which need not be the one set by SetListBox. A list without a
    // receipt view gives a null picture.
    TReceiptListView* view = TReceiptListView::Of(control);
    return view ? TReceiptPainter::Render(view->Document()) : QImage();
}

// --- editing ---

void TOrvBluetoothPrint::ReceiptItemClick(int index)
{
    TReceiptDocument* document = Document();
    // The index comes from the view and is checked against the document before use. Outside
    // editing mode a tap does nothing, so a composed sale cannot be altered by touching it.
    if (!document || !View()->Editing() || index < 0 || index >= document->LineCount())
        return;
    const QString type = document->Line(index).Detail;
    if (ReceiptType::IsLogo(type))
        UpdateImage(type);
    else if (ReceiptType::IsText(type))
        EditText(type);
}

void TOrvBluetoothPrint::ReceiptItemTicked(int index)
{
    TReceiptDocument* document = Document();
    // The tick is read from the document's line, not from the signal, so the line must already
    // hold its new state when the signal arrives.
    if (FShowsLayout && document && index >= 0 && index < document->LineCount())
        FEditor.SetTicked(document->Line(index).Detail, document->Line(index).Checked);
}

void TOrvBluetoothPrint::EditText(const QString& type)
{
    const QList<int> lines = Composer().LinesOf(type);
    // Several lines can share one type. The editor opens on the first that has a label, because
    // ShowTextEditor reads the front label without checking.
    for (int index : lines)
        if (!Document()->Line(index).Labels.isEmpty()) {
            ShowTextEditor(index);
            return;
        }
}

void TOrvBluetoothPrint::ShowTextEditor(int line)
{
    // Only one editor is open at a time. Opening another discards the text typed in the first, and
    // deleting it at once leaves no second set of buttons acting on the new FEditLine.
    if (FEditorLayer)
        delete FEditorLayer;
    // The line is remembered by its index, so the save and cancel handlers check it again: the
    // receipt may have become shorter while the editor was open.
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
    // The layer becomes a sibling of the covered widget, so scrolling the list does not move it.
    // Without a parent, the covered widget hosts the layer itself.
    QWidget* host = covered->parentWidget() ? covered->parentWidget() : covered;
    auto* layer = new QFrame(host);
    layer->setObjectName(QStringLiteral("loTextEditor"));
    // geometry() is in the parent's coordinates and fits a sibling; a layer inside the covered
    // widget needs rect(), which starts at 0,0.
    layer->setGeometry(covered == host ? host->rect() : covered->geometry());
    auto* column = new QVBoxLayout(layer);
    column->setContentsMargins(8, 8, 8, 8);
    // What the line is, and what "%s" stands for: a manager reads no format codes.
    auto* caption = new QLabel(EditCaption(Document()->Line(line).Detail), layer);
    caption->setObjectName(QStringLiteral("lblEditCaption"));
    caption->setWordWrap(true);
    QFont captionFont = caption->font();
    captionFont.setPixelSize(15);
    caption->setFont(captionFont);
    column->addWidget(caption);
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
    // A child added to a parent that is already visible stays hidden until shown, and raise() puts
    // it above its siblings.
    layer->show();
    layer->raise();
    memo->setFocus();
}

void TOrvBluetoothPrint::SaveEditClick()
{
    TReceiptDocument* document = Document();
    if (document && TransMemo && FEditLine >= 0 && FEditLine < document->LineCount() &&
        !document->Line(FEditLine).Labels.isEmpty()) {
        const QString text = TransMemo->toPlainText().trimmed();
        // Only the first label is edited; other labels of the line keep their text. Surrounding
        // blanks and line breaks were trimmed before this.
        document->Line(FEditLine).Labels.front().Text = text;
        document->Changed(FEditLine);
        // A line edited while the list shows something else, such as a sale, changes on screen
        // only and stays out of the layout.
        if (FShowsLayout)
            FEditor.SetText(document->Line(FEditLine).Detail, text);
    }
    FEditLine = -1;
    // Deleted later, not at once: this runs inside the click of a button that is a child of the
    // layer.
    if (FEditorLayer)
        FEditorLayer->deleteLater();
}

// Puts back the text noted when the editor opened, under the same index checks as saving. The
// layout editor is not told, since nothing changed for it.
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
    // Android 13 replaced the storage read permission with one for images. Only the major number
    // counts: "8.1.0" gives 8 and takes the second list, as do the other systems.
    const QStringList permissions =
        QSysInfo::productType() == QLatin1String("android") &&
                QSysInfo::productVersion().section('.', 0, 0).toInt() >= 13
            ? QStringList{QStringLiteral("android.permission.READ_MEDIA_IMAGES")}
            : QStringList{QStringLiteral("android.permission.READ_EXTERNAL_STORAGE"),
                          QStringLiteral("android.permission.WRITE_EXTERNAL_STORAGE"),
                          QStringLiteral("android.permission.CAMERA")};
    // The answer may come after the user has left and this object is gone. The guarded pointer
    // then reads null and the callback does nothing.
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
    // Runs through all lines of the type without stopping, so with several picture lines the last
    // one receives the logo.
    for (int index : Composer().LinesOf(type))
        if (document->Line(index).Kind == TReceiptLine::TKind::Image)
            target = index;
    if (target < 0)
        return;
    const QString file = ChooseImageFile
                             ? ChooseImageFile()
                             : QFileDialog::getOpenFileName(FListBox, Tr("Choose a logo"), QString(),
                                                            Tr("Image Files (*.jpg *.jpeg *.bmp *.png)"));
    // An empty name means the choice was cancelled, so the present logo stays.
    if (file.isEmpty())
        return;
    QImage picture;
    // The picture is loaded before the line is touched, so an unreadable file leaves the old logo
    // in place.
    if (!picture.load(file)) {
        HelperFunction::ShowMessage(
            Tr("The file %1 is not a picture that can be read.").arg(QFileInfo(file).fileName()));
        return;
    }
    picture.save(GlobalFunction::LoadFile(QStringLiteral("orvprinttempimage.png")), "PNG");
    // The picture, its source file and the line's own text are changed together, and only then is
    // the document told, so that the line is not redrawn half updated.
    TReceiptLine& line = document->Line(target);
    line.Picture = picture;
    line.ImageFile = file;
    line.OwnText.clear();
    document->Changed(target);
    if (FShowsLayout)
        FEditor.SetLogo(type, picture);
}

// --- devices ---

void TOrvBluetoothPrint::ScanDevices()
{
    FService->ScanDevices(FPrinterName);
}

QList<TBluetoothDevice> TOrvBluetoothPrint::PairedDevices() const
{
    return FService->PairedDevices();
}

QList<TBluetoothDevice> TOrvBluetoothPrint::DiscoveredDevices() const
{
    return FService->DiscoveredDevices();
}

TSelectResult TOrvBluetoothPrint::TrySelectPairedDevice(int index)
{
    return FService->TrySelectDevice(FPrinterName, true, index);
}

TSelectResult TOrvBluetoothPrint::TrySelectDiscoveredDevice(int index)
{
    return FService->TrySelectDevice(FPrinterName, false, index);
}

bool TOrvBluetoothPrint::Select(bool paired, int index)
{
    const TSelectResult result = FService->TrySelectDevice(FPrinterName, paired, index);
    // The message decides whether a box is shown, not Ok, so a successful result that carries a
    // message is shown as well.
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
    return FService->TrySelectTarget(FPrinterName, target, connectNow);
}

TPrinterTarget TOrvBluetoothPrint::Target() const
{
    return FService->Target(FPrinterName);
}

bool TOrvBluetoothPrint::HasSocket() const
{
    return FService->HasSocket(FPrinterName);
}

// --- printing ---

QList<QByteArray> TOrvBluetoothPrint::EncodeBitmap(const QImage& picture, int paperWidth, QString& error,
                                                   const TEscPosEncoder::TJobFraming& framing)
{
    return TPrintService::EncodeBitmap(picture, paperWidth, error, framing);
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
    // The picture has one fixed name, so its path tells where the last receipt is, not a
    // particular one. It is returned only when the service reports that the print was started.
    const QString path = GlobalFunction::LoadFile(QStringLiteral("orvprintreceipt.png"));
    return FService->PrintDocument(FPrinterName, document, paymentMethod, path) ? path : QString();
}

QString TOrvBluetoothPrint::PrintDocument(const TReceiptDocument& document, const QStringList& paymentMethods)
{
    // The first method that opens the drawer is passed on alone, so the drawer is asked for once.
    // With "Card" and "Cash" and a drawer set for "Cash" only, the document is printed as paid by
    // "Cash"; with no match it goes out with an empty method.
    for (const QString& method : paymentMethods)
        if (Settings().OpensDrawerFor(method))
            return PrintDocument(document, method);
    return PrintDocument(document, QString());
}

void TOrvBluetoothPrint::PrintTestReceipt()
{
    // A document of its own needs no list box. Font and width are set before composing, as
    // SetListBox does for the list's document.
    TReceiptDocument document;
    document.SetFontFamily(FFontFamily);
    document.SetWidth(GetPaperWidth());
    TReceiptComposer composer(document);
    composer.PPN = FPPN;
    TReceiptLayout layout;
    const auto result = TTestReceipt::Compose(composer, layout, TTestReceipt::SampleCartPath());
    ShowBuild(result);
    // A receipt that was not built has only its message; nothing goes to the printer. Without a
    // payment method, no method is named that could open the drawer.
    if (result == TReceiptComposer::TResult::Built)
        PrintDocument(document);
}

void TOrvBluetoothPrint::CancelPrints()
{
    FService->CancelPrints();
}

void TOrvBluetoothPrint::SaveImage(const QString& fileName)
{
    if (RequireListBox())
        SaveImage(*Document(), fileName);
}

void TOrvBluetoothPrint::SaveImage(const TReceiptDocument& document, const QString& fileName)
{
    const QImage picture = TReceiptPainter::Render(document);
    // An empty receipt renders to a null picture. It is stopped here, before any file is written.
    if (picture.isNull()) {
        HelperFunction::ShowToastMessage(Tr("The receipt is empty: there is nothing to save."),
                                         TTypeMessage::Error);
        return;
    }
    FService->SavePicture(FPrinterName, picture, GlobalFunction::LoadFile(SafeFileName(fileName)));
}

void TOrvBluetoothPrint::ComposeSale(TReceiptDocument& document, const TSaleReceipt& sale)
{
    // Leaves the list box, FShowsLayout and the edited layout alone, so any screen can have a
    // receipt composed while another is editing.
    document.SetFontFamily(FFontFamily);
    document.SetWidth(GetPaperWidth());
    TReceiptComposer composer(document);
    composer.PPN = FPPN;
    // The stored layout, not the one being edited on the printer screen.
    TReceiptLayout layout;
    ShowBuild(composer.ComposeSale(layout, sale));
}

void TOrvBluetoothPrint::Print(const QImage& bitmap)
{
    FService->PrintPicture(FPrinterName, bitmap);
}

void TOrvBluetoothPrint::Print(const QString& text)
{
    // These checks concern the receipt printer's link only; text for a system printer goes
    // straight to the service.
    if (IsBluetoothPrint()) {
        if (!HasSocket()) {
            HelperFunction::ShowMessage(Tr("Socket not assign"));
            return;
        }
        // Without a network or serial target the port must already be open. With such a target the
        // print goes on even if the port is closed.
        if (Target().Kind == TPrinterTarget::TKind::None && !Port().IsOpen()) {
            HelperFunction::ShowMessage(Tr("Socket not connect"));
            return;
        }
    }
    FService->PrintText(FPrinterName, text, FFontFamily);
}

void TOrvBluetoothPrint::SetLineSpacing(int dots)
{
    // Queued with the prints, so it takes its place among them in the order of the calls.
    FService->SendRaw(FPrinterName, TEscPosEncoder::LineSpacing(dots));
}

void TOrvBluetoothPrint::SendRaw(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    FService->SendRaw(FPrinterName, bytes);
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
    // readLine() strips the line ending and the platform's own is added back, so mixed files come
    // out uniform. The last line gets one too: "a\nb" becomes "a\nb\n" outside Windows.
    while (!in.atEnd())
        text += in.readLine() + lineBreak;
    // On the receipt printer's link two more line breaks follow the text, moving its last line
    // further out.
    if (IsBluetoothPrint())
        text += QStringLiteral("\r\n\r\n");
    Print(text);
}

void TOrvBluetoothPrint::SetupPrinter()
{
    // The list's window, when there is one, is passed along for the setup; without a list box it
    // is null.
    FService->SetupSystemPrinter(FListBox ? FListBox->window() : nullptr);
}

void TOrvBluetoothPrint::WaitForPrints(int timeoutMs)
{
    FService->WaitForPrints(timeoutMs);
}
