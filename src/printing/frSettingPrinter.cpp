/*
 * Builds and runs the printer settings screen: one tab chooses the printer and its paper, cutter
 * and drawer options, the other edits and test-prints the receipt layout. Each row of the device
 * list carries a number and a kind, from which the connect button works out what to connect to.
 * Slow connects run in a background task that hands back a step for messages and settings. The
 * printer object holds the settings in use and may be shared with other screens, so the screen
 * gives it its own receipt list again before working on the layout.
 */
#include "printing/frSettingPrinter.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "printing/OrvHelperPrint.h"
#include "printing/PrinterTransport.h"
#include "printing/ReceiptListView.h"
#include "printing/TestReceipt.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h" // completes TMainHelper for the QPointer in OrvControlFrame.h
#include "shell/OrvControlFrame.h"
#include "shell/OrvControlPermission.h"
#include "shell/RowButtons.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSysInfo>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
constexpr int HeaderHeight = 56;
constexpr int GroupRowHeight = 40;
// Rows a finger taps: at least 44 high.
constexpr int DeviceRowHeight = 48;
// Fits an input field of 44 with the editor's margins of 6 above and below, 56 in all.
constexpr int TargetRowHeight = 60;
const QString Config = QStringLiteral("config");
// Kept in the second data slot of a row and compared again when connecting, to tell which of the
// two Bluetooth lists the row's number belongs to.
const QString DetailPaired = QStringLiteral("paired");
const QString DetailDiscovered = QStringLiteral("discovered");

QFont RowFont(bool bold)
{
    QFont font;
    font.setPixelSize(bold ? 17 : 16);
    font.setBold(bold);
    return font;
}
} // namespace

// Uses the printer passed in, which the caller keeps alive, or makes and owns one when it is null.
// FPrinter is read from FOwnPrinter in that case, so FOwnPrinter has to be declared before it in
// the class: members are initialised in the order of their declaration.
TFSettingPrinter::TFSettingPrinter(QWidget* parent, TOrvBluetoothPrint* printer)
    : TFrame(parent), FOwnPrinter(printer ? nullptr : std::make_unique<TOrvBluetoothPrint>()),
      FPrinter(printer ? printer : FOwnPrinter.get()), FConnectTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FSettingPrinter"));
    resize(360, 720);

    loMain = new QWidget(this);
    loMain->setObjectName(QStringLiteral("loMain"));
    auto* column = new QVBoxLayout(loMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    loHeader = new QWidget(loMain);
    loHeader->setObjectName(QStringLiteral("loHeader"));
    loHeader->setAttribute(Qt::WA_StyledBackground);
    loHeader->setFixedHeight(HeaderHeight);
    auto* header = new QHBoxLayout(loHeader);
    header->setContentsMargins(8, 4, 16, 4);
    btnSideBar = new QPushButton(QStringLiteral("‹"), loHeader);
    btnSideBar->setObjectName(QStringLiteral("btnBack"));
    btnSideBar->setAccessibleName(tr("Back"));
    btnSideBar->setFixedSize(48, 48);
    lblTitle = new QLabel(tr("Setting Printer"), loHeader);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    header->addWidget(btnSideBar);
    header->addWidget(lblTitle, 1);
    column->addWidget(loHeader);

    TabControl1 = new QTabWidget(loMain);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    tiDevice = new QWidget();
    tiDevice->setObjectName(QStringLiteral("tiDevice"));
    tiConfig = new QWidget();
    tiConfig->setObjectName(QStringLiteral("tiConfig"));
    TabControl1->addTab(tiDevice, tr("DEVICES"));
    TabControl1->addTab(tiConfig, tr("Setting Format"));
    column->addWidget(TabControl1, 1);

    // Both pages come before the connections below, because they create the buttons that are
    // connected there.
    BuildDevicePage();
    BuildConfigPage();

    connect(btnSideBar, &QPushButton::clicked, this, &TFSettingPrinter::btnSideBarClick);
    connect(btnSetup, &QPushButton::clicked, this, &TFSettingPrinter::btnSetupClick);
    connect(btnConnect, &QPushButton::clicked, this, &TFSettingPrinter::btnConnectClick);
    connect(btnCreate, &QPushButton::clicked, this, &TFSettingPrinter::btnCreateClick);
    connect(btnLoad, &QPushButton::clicked, this, &TFSettingPrinter::btnLoadClick);
    connect(btnSave, &QPushButton::clicked, this, &TFSettingPrinter::btnSaveClick);
    connect(btnTestPrint, &QPushButton::clicked, this, &TFSettingPrinter::btnTestPrintClick);
}

// Lays out the device tab and creates the input fields for the network and serial rows. The rows
// themselves come from FillDeviceList, which also runs for later scans, so everything that has to
// outlast a rebuild of the list is created here.
void TFSettingPrinter::BuildDevicePage()
{
    auto* column = new QVBoxLayout(tiDevice);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    btnSetup = HelperWidget::MakeButton(tiDevice, QStringLiteral("btnSetup"), tr("Scan / Setup"),
                                        QStringLiteral("btnGray"));
    lbDevices = new QListWidget(tiDevice);
    lbDevices->setObjectName(QStringLiteral("lbDevices"));
    lbDevices->setAlternatingRowColors(true);
    lbDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    lbDevices->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    btnConnect = HelperWidget::MakeButton(tiDevice, QStringLiteral("btnConnect"), tr("Connect"),
                                          QStringLiteral("btnMain"));
    column->addWidget(btnSetup);
    column->addWidget(lbDevices, 1);

    auto* options = new QWidget(tiDevice);
    options->setObjectName(QStringLiteral("loPrinterOptions"));
    auto* optionRows = new QVBoxLayout(options);
    optionRows->setContentsMargins(0, 0, 0, 0);
    optionRows->setSpacing(2);
    auto* paper = new QHBoxLayout();
    auto* paperCaption = new QLabel(tr("Paper"), options);
    paperCaption->setFont(RowFont(true));
    rbPaper58 = new TRowRadioButton(tr("58 mm"), options);
    rbPaper58->setObjectName(QStringLiteral("rbPaper58"));
    rbPaper80 = new TRowRadioButton(tr("80 mm"), options);
    rbPaper80->setObjectName(QStringLiteral("rbPaper80"));
    paper->addWidget(paperCaption);
    paper->addWidget(rbPaper58, 1);
    paper->addWidget(rbPaper80, 1);
    optionRows->addLayout(paper);
    cbCutter = new TRowCheckBox(tr("Cut the paper after each receipt"), options);
    cbCutter->setObjectName(QStringLiteral("cbCutter"));
    cbCashDrawer = new TRowCheckBox(tr("Open the cash drawer on cash payments"), options);
    cbCashDrawer->setObjectName(QStringLiteral("cbCashDrawer"));
    optionRows->addWidget(cbCutter);
    optionRows->addWidget(cbCashDrawer);
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(rbPaper58), static_cast<QAbstractButton*>(rbPaper80),
          static_cast<QAbstractButton*>(cbCutter), static_cast<QAbstractButton*>(cbCashDrawer)}) {
        button->setMinimumHeight(44);
        button->setFont(RowFont(false));
        // A change is stored at once; there is no save button for these options. The slot reads
        // all four buttons instead of asking which one changed, so it does not matter that a
        // switch of paper can toggle two of them.
        connect(button, &QAbstractButton::toggled, this, &TFSettingPrinter::PrinterOptionsChanged);
    }
    column->addWidget(options);
    column->addWidget(btnConnect);

    // Created without a parent: FillDeviceList, called at the end of this method, puts the four
    // fields into their rows.
    edPrinterHost = new QLineEdit();
    edPrinterHost->setObjectName(QStringLiteral("edPrinterHost"));
    edPrinterHost->setPlaceholderText(tr("Printer address, e.g. 192.168.1.50"));
    edPrinterPort = new QLineEdit(QStringLiteral("9100"));
    edPrinterPort->setObjectName(QStringLiteral("edPrinterPort"));
    // Limits what can be typed, but the field can still be empty; TypedTarget and the check in
    // btnConnectClick deal with that.
    edPrinterPort->setValidator(new QIntValidator(1, 65535, edPrinterPort));
    edPrinterPort->setFixedWidth(90);
    cbPrinterDevice = new QComboBox();
    cbPrinterDevice->setObjectName(QStringLiteral("cbPrinterDevice"));
    cbPrinterDevice->setEditable(true);
    cbPrinterDevice->lineEdit()->setPlaceholderText(tr("Device, e.g. /dev/usb/lp0 or COM3"));
    cbPrinterDevice->lineEdit()->setObjectName(QStringLiteral("edPrinterDevice"));
    // Kept so that eventFilter can compare against it without calling into the combo box, which
    // may already be going away.
    FDeviceEdit = cbPrinterDevice->lineEdit();
    // The typing area is the finger's target: as high as the box.
    cbPrinterDevice->lineEdit()->setMinimumHeight(44);
    cbBaudRate = new QComboBox();
    cbBaudRate->setObjectName(QStringLiteral("cbBaudRate"));
    for (int baud : {9600, 19200, 38400, 57600, 115200})
        cbBaudRate->addItem(QString::number(baud));
    cbBaudRate->setFixedWidth(110);
    for (QWidget* field : {static_cast<QWidget*>(edPrinterHost), static_cast<QWidget*>(edPrinterPort),
                           static_cast<QWidget*>(cbPrinterDevice), static_cast<QWidget*>(cbBaudRate)})
        field->setMinimumHeight(44);
    // The fields need their rows before the stored values are filled in. At this point the list
    // holds just the network and serial rows, as nothing has been looked up yet.
    FillDeviceList();
    LoadStoredTarget();
}

void TFSettingPrinter::BuildConfigPage()
{
    auto* column = new QVBoxLayout(tiConfig);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* buttons = new QHBoxLayout();
    btnCreate = HelperWidget::MakeButton(tiConfig, QStringLiteral("btnCreate"), tr("Create"),
                                         QStringLiteral("btnGray"));
    btnLoad =
        HelperWidget::MakeButton(tiConfig, QStringLiteral("btnLoad"), tr("Load"), QStringLiteral("btnGray"));
    btnSave =
        HelperWidget::MakeButton(tiConfig, QStringLiteral("btnSave"), tr("Save"), QStringLiteral("btnMain"));
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnSave);
    column->addLayout(buttons);

    // AddPaper also sets vsReceipt, the scroll area around the list, so it has to run before
    // vsReceipt is placed in the layout below.
    lbReceipt = TReceiptListView::AddPaper(tiConfig, vsReceipt);

    auto* centre = new QHBoxLayout();
    centre->addStretch(1);
    centre->addWidget(vsReceipt);
    centre->addStretch(1);
    column->addLayout(centre, 1);
    btnTestPrint = HelperWidget::MakeButton(tiConfig, QStringLiteral("btnTestPrint"), tr("Test Print"),
                                            QStringLiteral("btnMain"));
    column->addWidget(btnTestPrint);
}

// Members are destroyed after this body but before child objects such as the task. Without the
// wait, FOwnPrinter could be gone while the task still connects through it.
TFSettingPrinter::~TFSettingPrinter()
{
    // A connect still running uses the printer object, which may be this screen's own.
    FConnectTask->Wait();
}

TOrvBluetoothPrint& TFSettingPrinter::Printer() const
{
    return *FPrinter;
}

// Prepares the screen each time it comes up. The flag is set before the list is filled because
// FillDeviceList reads it to decide whether to ask the system for devices. Later calls leave the
// list as it is; the scan button refreshes it.
void TFSettingPrinter::Show()
{
    if (!FDevicesListed) {
        FDevicesListed = true;
        FillDeviceList();
    }
    Printer().SetListBox(lbReceipt);
    ShowPrinterOptions();
    loMainResized();
}

// Copies the printer's settings into the buttons with their signals blocked. Otherwise the first
// button to change would call PrinterOptionsChanged while the others still show old values: with
// 80 mm and the cutter both stored, ticking 80 mm would save the cutter as off before its box is
// set.
void TFSettingPrinter::ShowPrinterOptions()
{
    const TPrinterSettings& settings = Printer().Settings();
    const QSignalBlocker quiet58(rbPaper58), quiet80(rbPaper80), quietCutter(cbCutter),
        quietDrawer(cbCashDrawer);
    rbPaper58->setChecked(settings.Paper == TSizePrint::a58);
    rbPaper80->setChecked(settings.Paper == TSizePrint::a80);
    cbCutter->setChecked(settings.Cutter);
    cbCashDrawer->setChecked(settings.OpensDrawerFor(QStringLiteral("Cash")));
}

// Starts from a copy of the current settings, so the target and the other fields this page does
// not show keep their values when the whole set is saved.
void TFSettingPrinter::PrinterOptionsChanged()
{
    TPrinterSettings settings = Printer().Settings();
    settings.Paper = rbPaper80->isChecked() ? TSizePrint::a80 : TSizePrint::a58;
    settings.Cutter = cbCutter->isChecked();
    // Removes the entry in any letter case before adding it back, so it is there at most once and
    // other methods stay: "cash", "Card" becomes "Card", "Cash" when the box is ticked and "Card"
    // when it is not.
    settings.DrawerMethods.removeIf([](const QString& method) {
        return method.compare(QLatin1String("Cash"), Qt::CaseInsensitive) == 0;
    });
    if (cbCashDrawer->isChecked())
        settings.DrawerMethods.append(QStringLiteral("Cash"));
    if (!Printer().ChangeSettings(settings))
        HelperFunction::ShowToastMessage(tr("The printer's settings could not be saved."),
                                         TTypeMessage::Error);
}

void TFSettingPrinter::Back()
{
    if (Globals::Frame)
        Globals::Frame->Back();
}

void TFSettingPrinter::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    loMain->setGeometry(rect());
    loMainResized();
}

// Keeps the paper readable on wide and narrow windows: a main area of 700 gives 620, one of 360
// gives 340, and one of 200 would give 180 but is held at 200.
void TFSettingPrinter::loMainResized()
{
    const int width = loMain->width() > 680 ? 620 : loMain->width() - 20;
    vsReceipt->setFixedWidth(std::max(200, width));
}

// --- device list ---

QListWidgetItem* TFSettingPrinter::AddGroupHeader(QListWidget* owner, const QString& text)
{
    auto* item = new QListWidgetItem(text, owner);
    // The negative number marks a row that is no printer, and btnConnectClick refuses it. With
    // just the enabled flag below, the row cannot be selected either.
    item->setData(Qt::UserRole, -1);
    item->setFlags(Qt::ItemIsEnabled);
    item->setFont(RowFont(true));
    item->setSizeHint(QSize(0, GroupRowHeight));
    return item;
}

QListWidgetItem* TFSettingPrinter::AddDeviceItem(QListWidget* owner, const QString& text, int tag,
                                                 const QString& detail)
{
    auto* item = new QListWidgetItem(text, owner);
    // The position in the paired or the discovered list. Both start at 0, so the number means
    // nothing without the detail stored next to it.
    item->setData(Qt::UserRole, tag);
    item->setData(Qt::UserRole + 1, detail);
    item->setFont(RowFont(false));
    item->setSizeHint(QSize(0, DeviceRowHeight));
    return item;
}

// Adds a row that shows an editor widget instead of text. The fields must already be children of
// the editor, as the event filter is put on the children found at this moment. Installing it again
// on a later rebuild does no harm: Qt keeps one entry for the same filter object.
QListWidgetItem* TFSettingPrinter::AddTargetRow(QListWidget* owner, const QString& detail, QWidget* editor)
{
    auto* item = new QListWidgetItem(owner);
    // Not used as an index: it just has to be 0 or more to pass the check in btnConnectClick,
    // which reads the typed fields for these rows.
    item->setData(Qt::UserRole, 0);
    item->setData(Qt::UserRole + 1, detail);
    item->setSizeHint(QSize(0, TargetRowHeight));
    // From here on the list owns the editor and deletes it together with the row.
    owner->setItemWidget(item, editor);
    // Typing in the row chooses it, so "Connect" takes what was typed.
    for (QWidget* field : editor->findChildren<QWidget*>())
        field->installEventFilter(this);
    return item;
}

// Rebuilds the list from top to bottom: paired devices, discovered devices, the network row and
// the serial row, with a header above each group. An empty Bluetooth group is left out with its
// header. The constructor, the first Show and each finished scan call it, and text typed into the
// fields survives because the fields are moved, not made again.
void TFSettingPrinter::FillDeviceList()
{
    // The fields of the network and serial rows live on: take them out before the list clears
    // and deletes the rows.
    for (QWidget* field : {static_cast<QWidget*>(edPrinterHost), static_cast<QWidget*>(edPrinterPort),
                           static_cast<QWidget*>(cbPrinterDevice), static_cast<QWidget*>(cbBaudRate)})
        field->setParent(this);
    lbDevices->clear();
    // The rows are deleted by now, and eventFilter selects through these pointers, so they stay
    // null until the new rows exist.
    FNetworkRow = FSerialRow = nullptr;

    // The screen is made at start-up; what the system offers is asked for when it is first shown.
    const bool lookUp = FDevicesListed;
    const QList<TBluetoothDevice> paired = lookUp ? Printer().PairedDevices() : QList<TBluetoothDevice>();
    if (!paired.isEmpty()) {
        AddGroupHeader(lbDevices, tr("Paired Devices"));
        // The loop index becomes the row's number and is later handed back to the printer to pick
        // the device, so the rows must keep the order of the printer's own list.
        for (int i = 0; i < paired.size(); ++i)
            AddDeviceItem(lbDevices, paired[i].Name, i, DetailPaired);
    }
    const QList<TBluetoothDevice> discovered =
        lookUp ? Printer().DiscoveredDevices() : QList<TBluetoothDevice>();
    if (!discovered.isEmpty()) {
        AddGroupHeader(lbDevices, tr("Discovered Devices"));
        for (int i = 0; i < discovered.size(); ++i)
            AddDeviceItem(lbDevices, discovered[i].Name, i, DetailDiscovered);
    }

    AddGroupHeader(lbDevices, tr("Network Printer"));
    auto* network = new QWidget();
    network->setObjectName(QStringLiteral("loNetworkPrinter"));
    auto* networkRow = new QHBoxLayout(network);
    networkRow->setContentsMargins(8, 6, 8, 6);
    // The fields move into the new editor before AddTargetRow, which looks for them among its
    // children.
    edPrinterHost->setParent(network);
    edPrinterPort->setParent(network);
    networkRow->addWidget(edPrinterHost, 1);
    networkRow->addWidget(edPrinterPort);
    FNetworkRow = AddTargetRow(lbDevices, DetailNetwork, network);

    AddGroupHeader(lbDevices, tr("Serial / USB Printer"));
    auto* serial = new QWidget();
    serial->setObjectName(QStringLiteral("loSerialPrinter"));
    auto* serialRow = new QHBoxLayout(serial);
    serialRow->setContentsMargins(8, 6, 8, 6);
    cbPrinterDevice->setParent(serial);
    cbBaudRate->setParent(serial);
    serialRow->addWidget(cbPrinterDevice, 1);
    serialRow->addWidget(cbBaudRate);
    FSerialRow = AddTargetRow(lbDevices, DetailSerial, serial);

    // Skipped when the constructor builds the list, so start-up does not wait for the port search.
    if (FDevicesListed)
        FillPortList();
}

void TFSettingPrinter::FillPortList()
{
    // Devices the system offers: serial ports and printer character devices. Listing the serial
    // ports reads hundreds of files under /sys.
    const QString typed = cbPrinterDevice->currentText();
    cbPrinterDevice->clear();
    QStringList devices;
    devices << SerialPortLocations();
    // Device nodes are neither regular files nor folders, so QDir lists them just with the System
    // filter. A missing folder gives an empty list.
    for (const QString& name :
         QDir(QStringLiteral("/dev/usb")).entryList({QStringLiteral("lp*")}, QDir::System))
        devices << QStringLiteral("/dev/usb/") + name;
    devices.removeDuplicates();
    cbPrinterDevice->addItems(devices);
    cbPrinterDevice->setCurrentText(typed);
}

// Puts the stored values into the fields without checking them; they are parsed when the user
// connects.
void TFSettingPrinter::LoadStoredTarget()
{
    edPrinterHost->setText(GlobalFunction::LoadSettingString(Config, KeyHost, QString()));
    edPrinterPort->setText(GlobalFunction::LoadSettingString(Config, KeyPort, QStringLiteral("9100")));
    cbPrinterDevice->setCurrentText(GlobalFunction::LoadSettingString(Config, KeyDevice, QString()));
    // This box is not editable, so a stored rate that is not in its list changes nothing and the
    // current choice stays.
    cbBaudRate->setCurrentText(GlobalFunction::LoadSettingString(Config, KeyBaud, QStringLiteral("9600")));
}

// Reads the saved settings again instead of the fields, so text typed but not yet connected does
// not count as the stored printer.
TPrinterTarget TFSettingPrinter::StoredTarget()
{
    return TPrinterSettings::Load().Target;
}

TPrinterTarget TFSettingPrinter::TypedTarget(const QString& detail) const
{
    if (detail == DetailNetwork)
        return TPrinterTarget::Parse(
            QStringLiteral("tcp://%1:%2")
                .arg(edPrinterHost->text().trimmed(), edPrinterPort->text().trimmed()));
    return TPrinterTarget::Parse(
        QStringLiteral("serial:%1@%2")
            .arg(cbPrinterDevice->currentText().trimmed(), cbBaudRate->currentText()));
}

// Makes the row of a field current when the field gets the focus or a press. The event is passed
// on to the base class and not swallowed, so the field still takes the click and the typing.
bool TFSettingPrinter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        const bool network = watched == edPrinterHost || watched == edPrinterPort;
        // Pointers compared only: focus moves while the screen is being destroyed too.
        const bool serial = watched == cbPrinterDevice || watched == cbBaudRate || watched == FDeviceEdit;
        if (network && FNetworkRow)
            lbDevices->setCurrentItem(FNetworkRow);
        else if (serial && FSerialRow)
            lbDevices->setCurrentItem(FSerialRow);
    }
    return TFrame::eventFilter(watched, event);
}

// --- events ---

void TFSettingPrinter::btnSideBarClick()
{
    Back();
}

// Asks for the permissions the Android version knows and passes on what to do next. That step may
// run later, so the callers hold the screen in a QPointer and check it first.
void TFSettingPrinter::AskBluetoothPermissions(std::function<void()> then)
{
    // The text before the first dot is the main version: "12.1" gives 12 and the newer pair of
    // permissions, "11" the older three. Systems other than Android take the older list as well.
    const bool android12 = QSysInfo::productType() == QLatin1String("android") &&
                           QSysInfo::productVersion().section(QLatin1Char('.'), 0, 0).toInt() >= 12;
    const QStringList permissions =
        android12 ? QStringList{QStringLiteral("android.permission.BLUETOOTH_SCAN"),
                                QStringLiteral("android.permission.BLUETOOTH_CONNECT")}
                  : QStringList{QStringLiteral("android.permission.BLUETOOTH"),
                                QStringLiteral("android.permission.BLUETOOTH_ADMIN"),
                                QStringLiteral("android.permission.ACCESS_FINE_LOCATION")};
    HelperPermission::setPermission(permissions, std::move(then));
}

void TFSettingPrinter::btnSetupClick()
{
    LoadDevices();
}

void TFSettingPrinter::LoadDevices()
{
    QPointer<TFSettingPrinter> self(this);
    AskBluetoothPermissions([self] {
        if (!self)
            return;
        self->Printer().ScanDevices();
        // Set before the refill: if it were still false, FillDeviceList would leave out the
        // devices just scanned.
        self->FDevicesListed = true;
        self->FillDeviceList();
        self->lbDevices->setEnabled(true);
    });
}

// Connects to the selected row. The number and the kind are read from the row here, before the
// task starts, because the list can be rebuilt while the connect is running. Network and serial
// input is parsed first, so a typing mistake is answered without starting a task.
void TFSettingPrinter::btnConnectClick()
{
    QListWidgetItem* row = lbDevices->currentItem();
    // The current row of a list need not be selected, so both are checked, and the number rules
    // out the group headers.
    if (!row || !row->isSelected() || row->data(Qt::UserRole).toInt() < 0) {
        HelperFunction::ShowToastMessage(tr("Silahkan pilih device printer terlebih dahulu"),
                                         TTypeMessage::Error);
        return;
    }
    const int tag = row->data(Qt::UserRole).toInt();
    const QString detail = row->data(Qt::UserRole + 1).toString();
    TOrvBluetoothPrint* printer = &Printer();
    TPrinterTarget target;
    if (detail == DetailNetwork || detail == DetailSerial) {
        target = TypedTarget(detail);
        if (target.Kind == TPrinterTarget::TKind::None) {
            HelperFunction::ShowToastMessage(detail == DetailNetwork
                                                 ? tr("Type the printer's address and port first.")
                                                 : tr("Choose the printer's device first."),
                                             TTypeMessage::Information);
            return;
        }
    }
    // The outer function does the slow connect and returns a second one that stores the choice and
    // shows the outcome. Both capture the printer and plain values, not the screen.
    FConnectTask->Run({tr("Connecting to the printer")},
                      [printer, tag, detail, target](TTaskContext&) -> TBackgroundTask::TUiStep {
                          TSelectResult result;
                          // For Bluetooth the number picks a device from the matching list. For
                          // the two typed kinds the number is ignored and the parsed target is
                          // used; true asks for a check that the printer answers.
                          if (detail == DetailPaired)
                              result = printer->TrySelectPairedDevice(tag);
                          else if (detail == DetailDiscovered)
                              result = printer->TrySelectDiscoveredDevice(tag);
                          else
                              result = printer->TrySelectTarget(target, true);
                          return [printer, result, tag, target] {
                              // The choice is remembered whatever came of it, by the printer and in the
                              // settings.
                              TPrinterSettings settings = printer->Settings();
                              // Target and Bluetooth index exclude each other. Paired row 2 leaves
                              // the target's kind at None and stores index 2; a network printer
                              // stores its target and index -1. CheckConnection relies on this
                              // when it looks for the stored printer.
                              settings.Target = target;
                              settings.BluetoothIndex = target.Kind == TPrinterTarget::TKind::None ? tag : -1;
                              settings.Link = target.Kind == TPrinterTarget::TKind::Network
                                                  ? TPrinterSettings::TLink::Network
                                              : target.Kind == TPrinterTarget::TKind::Serial
                                                  ? TPrinterSettings::TLink::Serial
                                                  : TPrinterSettings::TLink::Bluetooth;
                              if (!printer->ChangeSettings(settings))
                                  HelperFunction::ShowToastMessage(
                                      tr("The printer's settings could not be saved."), TTypeMessage::Error);
                              if (result.Ok) {
                                  HelperFunction::ShowMessage(tr("Connected"));
                                  printer->SetIsBluetoothPrint(true);
                              } else if (!result.Message.isEmpty()) {
                                  HelperFunction::ShowMessage(result.Message);
                              }
                          };
                      });
}

// The list is set first because the two calls after it work on the list the printer was given
// last, and another screen sharing the printer may have set its own. The old receipt is cleared so
// that the new one does not add to it.
void TFSettingPrinter::btnCreateClick()
{
    Printer().SetListBox(lbReceipt);
    Printer().ClearReceipt();
    Printer().CreateReceipt();
}

void TFSettingPrinter::btnLoadClick()
{
    Printer().SetListBox(lbReceipt);
    Printer().ClearReceipt();
    Printer().LoadReceipt();
}

// Does not clear the receipt, unlike Create and Load: what the list shows is what there is to
// save.
void TFSettingPrinter::btnSaveClick()
{
    Printer().SetListBox(lbReceipt);
    Printer().SaveConfig();
}

// Runs three steps one after the other: permissions, connection, print. Both callbacks can come
// after the screen has been closed, so each checks the pointer before it uses the screen.
void TFSettingPrinter::btnTestPrintClick()
{
    QPointer<TFSettingPrinter> self(this);
    AskBluetoothPermissions([self] {
        if (!self)
            return;
        self->CheckConnection([self](bool connected) {
            if (!self)
                return;
            if (!connected) {
                HelperFunction::ShowToastMessage(tr("Print not connected"), TTypeMessage::Error);
                return;
            }
            self->Printer().PrintTestReceipt();
        });
    });
}

// Finds a connection for a print and reports through the callback, at once or after a task. An
// open connection is used first, then a stored network or serial printer, then the stored
// Bluetooth device. After a connect attempt the callback gets true even if it failed: the message
// has been shown by then, and the print goes ahead and reports its own errors.
void TFSettingPrinter::CheckConnection(std::function<void(bool)> then)
{
    TOrvBluetoothPrint* printer = &Printer();
    if (printer->Connected()) {
        then(true);
        return;
    }
    const TPrinterTarget stored = StoredTarget();
    // A stored network or serial printer is used without a Bluetooth scan.
    if (stored.Kind != TPrinterTarget::TKind::None) {
        printer->SetIsBluetoothPrint(true);
        FConnectTask->Run({tr("Connecting to the printer")},
                          [printer, stored, then](TTaskContext&) -> TBackgroundTask::TUiStep {
                              // Attached without a check: the print itself reports a printer that
                              // does not answer.
                              const TSelectResult result = printer->TrySelectTarget(stored, false);
                              return [result, then] {
                                  if (!result.Message.isEmpty())
                                      HelperFunction::ShowMessage(result.Message);
                                  then(true);
                              };
                          });
        return;
    }
    // The scan comes before the test so that the test, and the index used further down, work on
    // the current list of paired devices.
    printer->ScanDevices();
    if (printer->PairedDevices().isEmpty()) {
        HelperFunction::ShowToastMessage(tr("Please connect to device printer"), TTypeMessage::Information);
        then(false);
        return;
    }
    // This is the row number stored by the last connect; it is -1 when a network or serial printer
    // was chosen.
    const int index = TPrinterSettings::Load().BluetoothIndex;
    if (index < 0) {
        HelperFunction::ShowToastMessage(tr("Please connect to device printer"), TTypeMessage::Information);
        printer->SetIsBluetoothPrint(false);
        then(true);
        return;
    }
    printer->SetIsBluetoothPrint(true);
    FConnectTask->Run({tr("Connecting to the printer")},
                      [printer, index, then](TTaskContext&) -> TBackgroundTask::TUiStep {
                          // The index is a position, not an address, so it picks whatever device
                          // now stands at that place in the paired list.
                          const TSelectResult result = printer->TrySelectPairedDevice(index);
                          return [result, then] {
                              if (!result.Message.isEmpty())
                                  HelperFunction::ShowMessage(result.Message);
                              then(true);
                          };
                      });
}
