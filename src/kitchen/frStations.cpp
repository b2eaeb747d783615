/*
 * Shows the kitchen stations as a list and edits one at a time in a form, the two pages of one
 * stack. Loading and saving share a single background task: its work talks to the back-office, and
 * the step it returns puts the result in FStations and on the screen. Opening the form copies a
 * station into FEditing; saving lays the controls over that copy, checks it, sends it and reads
 * the list again. While the task is busy, a new load, form or save is dropped, not queued.
 */
#include "kitchen/frStations.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "printing/PrintService.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFrame.h"
#include "shell/ReplyText.h"
#include "shell/RowButtons.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/ToggleSwitch.h"
#include "shell/WidgetHelpers.h"
#include "shell/frListMenu.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <memory>

namespace
{
constexpr int ViewWidth = 900;
constexpr int RowHeight = 92;
constexpr int FieldHeight = 48;

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int pixelSize, bool bold)
{
    return HelperWidget::MakeLabel(parent, name, text, pixelSize, bold);
}

QLabel* Caption(QWidget* parent, const QString& name, const QString& text)
{
    QLabel* label = MakeLabel(parent, name, text, 14, true);
    StyleBook::SetStyleLookup(label, QStringLiteral("stationCaption"));
    return label;
}

QLineEdit* Edit(QWidget* parent, const QString& name, const QString& prompt)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(prompt);
    edit->setFixedHeight(FieldHeight);
    return edit;
}

// The validator limits the kind and number of characters, not the value: with digits 5 it takes an
// empty field and 99999 alike. A range has to be judged later, on the text read from the field.
QLineEdit* NumberEdit(QWidget* parent, const QString& name, const QString& prompt, int digits)
{
    QLineEdit* edit = Edit(parent, name, prompt);
    // QLineEdit does not take ownership of a validator, so the edit is made its parent and the two
    // go together.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    return edit;
}

// Radio buttons with the same parent exclude each other, so each group of choices needs a parent
// of its own; BuildForm gives it one with Section.
QRadioButton* Radio(QWidget* parent, const QString& name, const QString& text)
{
    auto* radio = new TRowRadioButton(text, parent);
    radio->setObjectName(name);
    radio->setMinimumHeight(44);
    return radio;
}

QComboBox* Combo(QWidget* parent, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumHeight(FieldHeight);
    return combo;
}

// A switch with its caption beside it, a finger high.
TToggleSwitch* Switch(QWidget* parent, QVBoxLayout* column, const QString& name, const QString& caption)
{
    auto* row = new QHBoxLayout();
    auto* toggle = new TToggleSwitch(parent);
    toggle->setObjectName(name);
    toggle->setAccessibleName(caption);
    row->addWidget(toggle);
    // The label's name is the switch's with its first two letters replaced: swActive gets
    // lblActive.
    QLabel* label = MakeLabel(parent, QStringLiteral("lbl") + name.mid(2), caption, 15, false);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    column->addLayout(row);
    return toggle;
}
} // namespace

// printers may be null and tillId may be empty; TillBluetoothAddress and TillID test them before
// use. Both pages have to be built before the last line, which chooses the one shown first.
TFStations::TFStations(QWidget* parent, TPrintService* printers, std::function<QString()> tillId)
    : TFrame(parent), FPrinters(printers), FTillID(std::move(tillId)), FTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FStations"));
    setAttribute(Qt::WA_StyledBackground, true);
    StyleBook::SetStyleLookup(this, QStringLiteral("catalogue"));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    tcStations = new QStackedWidget(this);
    tcStations->setObjectName(QStringLiteral("tcStations"));
    // The stack takes nearly all the width, 1000 parts against 1 on each side, until it reaches
    // this maximum. What is left over then goes evenly to the two stretches, which keeps the page
    // in the middle of a wide window.
    tcStations->setMaximumWidth(ViewWidth);
    outer->addStretch(1);
    outer->addWidget(tcStations, 1000);
    outer->addStretch(1);
    BuildList();
    BuildForm();
    tcStations->setCurrentWidget(tiList);
}

// FTask is a child of this widget and would be deleted only by a base class's destructor, when
// FStations and FCategories are already gone. Waiting here, while the members still exist, keeps
// the work from outliving them.
TFStations::~TFStations()
{
    // The work fills this screen's lists: it ends before they go.
    FTask->Wait();
}

void TFStations::BuildList()
{
    tiList = new QWidget(tcStations);
    tiList->setObjectName(QStringLiteral("tiList"));
    auto* rows = new QVBoxLayout(tiList);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    lblTitle = MakeLabel(tiList, QStringLiteral("lblTitle"), tr("Stations"), 26, true);
    lblSubtitle = HelperWidget::MakeWrappedLabel(
        tiList, QStringLiteral("lblSubtitle"),
        tr("Where each order's dishes are cooked: a station's printer or kitchen screen gets a ticket of "
           "its dishes."),
        14, false);
    StyleBook::SetStyleLookup(lblSubtitle, QStringLiteral("stationMuted"));
    titles->addWidget(lblTitle);
    titles->addWidget(lblSubtitle);
    header->addLayout(titles, 1);
    btnAddStation = HelperWidget::MakeButton(tiList, QStringLiteral("btnAddStation"), tr("Add Station"),
                                             QStringLiteral("btnMain"));
    btnAddStation->setMinimumWidth(160);
    connect(btnAddStation, &QPushButton::clicked, this, &TFStations::btnAddStationClick);
    header->addWidget(btnAddStation, 0, Qt::AlignTop);
    rows->addLayout(header);

    auto* card = new QFrame(tiList);
    card->setObjectName(QStringLiteral("loList"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardRows = new QVBoxLayout(card);
    cardRows->setContentsMargins(12, 8, 12, 8);
    lblEmpty = HelperWidget::MakeWrappedLabel(
        card, QStringLiteral("lblEmpty"),
        tr("No stations yet. Without a station no kitchen ticket is made: add the kitchen, then the bar."),
        15, false);
    lblEmpty->setAlignment(Qt::AlignCenter);
    // Hidden until ShowStations has run, because a list not yet read is not the same as having no
    // stations.
    lblEmpty->hide();
    cardRows->addWidget(lblEmpty);
    lbStations = HelperWidget::MakeRowList(card, QStringLiteral("lbStations"));
    cardRows->addWidget(lbStations, 1);
    rows->addWidget(card, 1);
    tcStations->addWidget(tiList);
}

// Adds a captioned block to the given column and returns it; callers put their fields into the
// block's own layout, which is a QVBoxLayout. As a separate widget it is also the parent that
// keeps the printer radios and the owner radios from unchecking each other. The caption's name
// comes from the block's: loPrinter gives lblCaptionPrinter.
QWidget* TFStations::Section(QWidget* parent, QVBoxLayout* column, const QString& name,
                             const QString& caption)
{
    auto* section = new QWidget(parent);
    section->setObjectName(name);
    auto* column_ = new QVBoxLayout(section);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    column_->addWidget(Caption(section, QStringLiteral("lblCaption") + name.mid(2), caption));
    column->addWidget(section);
    return section;
}

// Builds the form once, without a station's values: OpenForm fills the controls each time. The
// object names matter beyond styling, since btnSaveClick finds the field to focus by its name.
void TFStations::BuildForm()
{
    tiForm = new QWidget(tcStations);
    tiForm->setObjectName(QStringLiteral("tiForm"));
    auto* rows = new QVBoxLayout(tiForm);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    lblFormTitle = MakeLabel(tiForm, QStringLiteral("lblFormTitle"), tr("Add Station"), 24, true);
    rows->addWidget(lblFormTitle);

    vsForm = new QScrollArea(tiForm);
    vsForm->setObjectName(QStringLiteral("vsForm"));
    vsForm->setWidgetResizable(true);
    vsForm->setFrameShape(QFrame::NoFrame);
    vsForm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget, further down, hands the card to the scroll area,
    // which then owns it.
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("loFormCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* columns = new QHBoxLayout(card);
    columns->setContentsMargins(20, 16, 20, 16);
    columns->setSpacing(24);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    for (QVBoxLayout* column : {left, right}) {
        column->setSpacing(16);
        columns->addLayout(column, 1);
    }

    // Left: what the station is and where it prints.
    QWidget* name = Section(card, left, QStringLiteral("loName"), tr("Station Name"));
    edName = Edit(name, QStringLiteral("edName"), tr("Kitchen, Bar"));
    edName->setMaxLength(TStationForm::MaxName);
    name->layout()->addWidget(edName);

    QWidget* printer = Section(card, left, QStringLiteral("loPrinter"), tr("Printer"));
    // The cast gets back the column Section made, as addLayout for the address and port row is a
    // box layout's method and not one of QWidget::layout()'s type.
    auto* printerColumn = qobject_cast<QVBoxLayout*>(printer->layout());
    rbNoPrinter = Radio(printer, QStringLiteral("rbNoPrinter"), tr("None (kitchen screen only)"));
    rbNetwork = Radio(printer, QStringLiteral("rbNetwork"), tr("Network printer"));
    rbSerial = Radio(printer, QStringLiteral("rbSerial"), tr("Serial device"));
    rbBluetooth = Radio(printer, QStringLiteral("rbBluetooth"), tr("This till's Bluetooth printer"));
    printerColumn->addWidget(rbNoPrinter);
    printerColumn->addWidget(rbNetwork);
    auto* network = new QHBoxLayout();
    edHost = Edit(printer, QStringLiteral("edHost"), tr("Address, such as 192.168.1.50"));
    edHost->setMaxLength(190);
    edPort = NumberEdit(printer, QStringLiteral("edPort"), tr("Port"), 5);
    edPort->setFixedWidth(96);
    network->addWidget(edHost, 1);
    network->addWidget(edPort);
    printerColumn->addLayout(network);
    printerColumn->addWidget(rbSerial);
    edDevice = Edit(printer, QStringLiteral("edDevice"), tr("Device, such as /dev/ttyUSB0 or COM3"));
    edDevice->setMaxLength(190);
    printerColumn->addWidget(edDevice);
    printerColumn->addWidget(rbBluetooth);
    lblBluetooth =
        HelperWidget::MakeWrappedLabel(printer, QStringLiteral("lblBluetooth"), QString(), 13, false);
    StyleBook::SetStyleLookup(lblBluetooth, QStringLiteral("stationMuted"));
    printerColumn->addWidget(lblBluetooth);
    // Switching sends toggled twice, for the radio going off and for the one coming on. Only the
    // second is used; by then the old radio is already unchecked, so PrinterKindChanged sees a
    // single choice. That method also touches the owner radios and hints made further down, which
    // works because no radio is checked while the form is being built.
    for (QRadioButton* radio : {rbNoPrinter, rbNetwork, rbSerial, rbBluetooth})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                PrinterKindChanged();
        });

    QWidget* owner = Section(card, left, QStringLiteral("loOwner"), tr("Who Prints"));
    rbOwnerBackoffice = Radio(owner, QStringLiteral("rbOwnerBackoffice"), tr("The back-office"));
    rbOwnerTill = Radio(owner, QStringLiteral("rbOwnerTill"), tr("This till"));
    lblOwnerHint =
        HelperWidget::MakeWrappedLabel(owner, QStringLiteral("lblOwnerHint"), QString(), 13, false);
    StyleBook::SetStyleLookup(lblOwnerHint, QStringLiteral("stationMuted"));
    owner->layout()->addWidget(rbOwnerBackoffice);
    owner->layout()->addWidget(rbOwnerTill);
    owner->layout()->addWidget(lblOwnerHint);

    // Right: what it cooks and what happens when its printer fails.
    QWidget* categories = Section(card, right, QStringLiteral("loCategoryList"), tr("Categories It Cooks"));
    loCategories = new QWidget(categories);
    loCategories->setObjectName(QStringLiteral("loCategories"));
    // Stays empty here; FillCategories makes the boxes anew for each station opened.
    FCategoryGrid = new QGridLayout(loCategories);
    FCategoryGrid->setContentsMargins(0, 0, 0, 0);
    FCategoryGrid->setVerticalSpacing(0);
    categories->layout()->addWidget(loCategories);
    lblCategoriesHint = HelperWidget::MakeWrappedLabel(
        categories, QStringLiteral("lblCategoriesHint"),
        tr("None checked: this station takes every dish no other station takes."), 13, false);
    StyleBook::SetStyleLookup(lblCategoriesHint, QStringLiteral("stationMuted"));
    categories->layout()->addWidget(lblCategoriesHint);

    QWidget* failing = Section(card, right, QStringLiteral("loFailing"), tr("When Its Printer Fails"));
    auto* failingColumn = qobject_cast<QVBoxLayout*>(failing->layout());
    failingColumn->addWidget(
        MakeLabel(failing, QStringLiteral("lblFallback"), tr("Fallback station"), 13, false));
    cbFallback = Combo(failing, QStringLiteral("cbFallback"));
    failingColumn->addWidget(cbFallback);
    auto* divert = new QHBoxLayout();
    divert->addWidget(
        MakeLabel(failing, QStringLiteral("lblDivert"), tr("Divert after (seconds)"), 13, false), 1);
    // The 120 is only a prompt: a field left empty reaches the station as empty text, not as 120.
    edDivert = NumberEdit(failing, QStringLiteral("edDivert"), tr("120"), 5);
    edDivert->setFixedWidth(110);
    divert->addWidget(edDivert);
    failingColumn->addLayout(divert);
    failingColumn->addWidget(MakeLabel(failing, QStringLiteral("lblBuzzer"), tr("Buzzer"), 13, false));
    cbBuzzer = Combo(failing, QStringLiteral("cbBuzzer"));
    // The second argument is the code kept in the station; OpenForm matches it and FormStation
    // stores it, so the captions can be translated freely. The first entry also stands in for a
    // code that is not in this list.
    cbBuzzer->addItem(tr("None"), QStringLiteral("none"));
    cbBuzzer->addItem(tr("ESC B (most printers)"), QStringLiteral("escb"));
    cbBuzzer->addItem(tr("Star"), QStringLiteral("star"));
    failingColumn->addWidget(cbBuzzer);
    swCheckStatus = Switch(failing, failingColumn, QStringLiteral("swCheckStatus"),
                           tr("The printer answers status requests (online, paper)"));
    swActive =
        Switch(failing, failingColumn, QStringLiteral("swActive"), tr("Active: the station gets tickets"));
    left->addStretch(1);
    right->addStretch(1);

    // The scroll area wants its widget to have a layout by now, so this comes after the columns
    // are filled.
    vsForm->setWidget(card);
    rows->addWidget(vsForm, 1);

    lblFormError =
        HelperWidget::MakeWrappedLabel(tiForm, QStringLiteral("lblFormError"), QString(), 14, true);
    StyleBook::SetStyleLookup(lblFormError, QStringLiteral("stationError"));
    lblFormError->hide();
    rows->addWidget(lblFormError);
    auto* buttons = new QHBoxLayout();
    btnCancel = HelperWidget::MakeButton(tiForm, QStringLiteral("btnCancel"), tr("Cancel"),
                                         QStringLiteral("btnGray"));
    btnSave =
        HelperWidget::MakeButton(tiForm, QStringLiteral("btnSave"), tr("Save"), QStringLiteral("btnMain"));
    btnCancel->setMinimumWidth(160);
    btnSave->setMinimumWidth(200);
    connect(btnCancel, &QPushButton::clicked, this, &TFStations::btnCancelClick);
    connect(btnSave, &QPushButton::clicked, this, &TFStations::btnSaveClick);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    rows->addLayout(buttons);
    tcStations->addWidget(tiForm);
}

// --- showing and loading ---

void TFStations::Show()
{
    if (Globals::Sidebar) {
        Globals::Sidebar->SetSelectedMenu(QStringLiteral("STATIONS"));
        Globals::Sidebar->SetVisibleSidebar(true);
    }
    // A form being filled in is left as it is.
    if (!FormShown())
        LoadData();
}

// The first Back closes an open form without saving; the next one, from the list, leaves the
// screen.
void TFStations::Back()
{
    if (FormShown()) {
        btnCancelClick();
        return;
    }
    if (Globals::Frame)
        Globals::Frame->Back();
}

bool TFStations::FormShown() const
{
    return tcStations->currentWidget() == tiForm;
}

// The function given to the constructor goes before the till's settings. With neither, the result
// is empty, which is why OpenForm tests the owner for empty before comparing: a station without an
// owner would otherwise count as this till's.
QString TFStations::TillID() const
{
    if (FTillID)
        return FTillID();
    return Globals::ConfigApp ? Globals::ConfigApp->TillID : QString();
}

// Finds the Bluetooth address of the printer this till uses for receipts, or an empty string when
// there is none. The index the print service reports comes first; if that is negative, the one in
// the settings is used, but only when the settings say Bluetooth.
QString TFStations::TillBluetoothAddress() const
{
    if (!FPrinters)
        return {};
    const QString receipt = TPrintService::ReceiptPrinter();
    int index = FPrinters->PairedIndex(receipt);
    if (index < 0) {
        const TPrinterSettings& settings = FPrinters->Settings(receipt);
        if (settings.Link == TPrinterSettings::TLink::Bluetooth)
            index = settings.BluetoothIndex;
    }
    const QList<TBluetoothDevice> devices = FPrinters->PairedDevices();
    // A stored index can point past the devices paired now: with two devices, index 2 gives an
    // empty address instead of reading beyond the list.
    return index >= 0 && index < devices.size() ? devices[index].Address : QString();
}

// Reads the stations, then the categories, and replaces both lists only when both reads succeeded.
// A failure throws before the step is returned, so the lists and rows on screen stay as they were.
void TFStations::LoadData()
{
    // A load asked for while a save runs can be dropped, since the save reads the stations again
    // itself.
    if (FTask->IsBusy())
        return;
    const ServerApi api = ServerApi::Configured();
    FTask->Run(
        {tr("Load Stations"), FStations.isEmpty()}, [this, api](TTaskContext&) -> TBackgroundTask::TUiStep {
            // Shared, because the returned step still reads the record sets after this lambda has
            // ended.
            auto stations = std::make_shared<TRecordSet>();
            if (!api.StationGetData(*stations))
                throw ETaskError(ReplyText::Message(*stations));
            auto categories = std::make_shared<TRecordSet>();
            if (!api.CategoryGetDataForOrder(*categories))
                throw ETaskError(ReplyText::Message(*categories));
            return [this, stations, categories] {
                FStations = TStationForm::FromRows(*stations);
                // Sent after FStations is replaced, as AnyActive counts from that list.
                emit StationsRead(AnyActive());
                FCategories.clear();
                // A reply without a category_id column leaves the list empty. Otherwise only the
                // exact text "0" in active keeps a category out; an empty value counts as active.
                if (categories->Active() && categories->HasField(QStringLiteral("category_id")))
                    for (categories->First(); !categories->Eof(); categories->Next())
                        if (ReplyText::Field(*categories, QStringLiteral("active")) != QLatin1String("0"))
                            FCategories << TCategoryName{
                                ReplyText::Field(*categories, QStringLiteral("category_id")),
                                ReplyText::Field(*categories, QStringLiteral("category_name"))};
                ShowStations();
            };
        });
}

// Makes all rows again from FStations. The rows also name categories and fallback stations, so
// both lists have to be up to date before this is called. Painting is held back until the last row
// is in, so the half-built list is not drawn.
void TFStations::ShowStations()
{
    lbStations->setUpdatesEnabled(false);
    lbStations->clear();
    for (const TStation& station : std::as_const(FStations)) {
        auto* item = new QListWidgetItem(lbStations);
        // Enabled but not selectable: a tap on a row marks nothing, and the row's Edit button does
        // the work.
        item->setFlags(Qt::ItemIsEnabled);
        // The item does not take its size from the widget set on it, so the height is given here.
        // A width of 0 asks for no more than the view already has.
        item->setSizeHint(QSize(0, RowHeight));
        lbStations->setItemWidget(item, MakeRow(station));
    }
    lbStations->setUpdatesEnabled(true);
    lblEmpty->setVisible(FStations.isEmpty());
    lbStations->setVisible(!FStations.isEmpty());
}

// Returns a row without a parent; setItemWidget hands it to the list, and clearing the list
// deletes it. Column 0 holds three lines of text, column 1 the unprinted count above the Edit
// button.
QWidget* TFStations::MakeRow(const TStation& station)
{
    auto* row = new QFrame();
    row->setObjectName(QStringLiteral("loTemp"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setProperty("stationId", station.StationID);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    // With the Ignored policy a label may be narrower than its text, so a long name or category
    // list is cut at the column's edge instead of pushing the count and the button out of the row.
    const auto shrinking = [](QLabel* label) {
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return label;
    };
    QString name = station.Name;
    if (!station.Active)
        name += tr(" (inactive)");
    grid->addWidget(shrinking(MakeLabel(row, QStringLiteral("lblStationName"), name, 17, true)), 0, 0);
    const QString tillId = TillID();
    grid->addWidget(shrinking(MakeLabel(row, QStringLiteral("lblStationPrinter"),
                                        TStationForm::PrinterDescription(station) + QStringLiteral(" · ") +
                                            TStationForm::OwnerDescription(station, tillId),
                                        13, false)),
                    1, 0);
    QLabel* cooks =
        shrinking(MakeLabel(row, QStringLiteral("lblStationCategories"),
                            TStationForm::CategoriesDescription(station, FCategories) +
                                QStringLiteral(" · ") + TStationForm::FallbackDescription(station, FStations),
                            13, false));
    StyleBook::SetStyleLookup(cooks, QStringLiteral("stationMuted"));
    grid->addWidget(cooks, 2, 0);
    // The count is passed as the plural number, so a translation can choose its form: 3 gives "3
    // not printed", 0 gives "All printed".
    QLabel* unprinted = MakeLabel(row, QStringLiteral("lblStationUnprinted"),
                                  station.Unprinted > 0 ? tr("%n not printed", nullptr, station.Unprinted)
                                                        : tr("All printed"),
                                  13, true);
    StyleBook::SetStyleLookup(unprinted, station.Unprinted > 0 ? QStringLiteral("stationUnprinted")
                                                               : QStringLiteral("stationPrinted"));
    grid->addWidget(unprinted, 0, 1, Qt::AlignRight);
    QPushButton* edit = HelperWidget::MakeButton(row, QStringLiteral("btnEditStation"), tr("Edit"),
                                                 QStringLiteral("btnGray"));
    edit->setMinimumWidth(96);
    // The id is copied because station refers to an element of FStations, which the next load
    // replaces. The click looks the station up again by this id.
    const QString id = station.StationID;
    connect(edit, &QPushButton::clicked, this, [this, id] { btnEditClick(id); });
    // Spans rows 1 and 2, under the count in row 0.
    grid->addWidget(edit, 1, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    return row;
}

// --- the form ---

void TFStations::btnAddStationClick()
{
    if (FTask->IsBusy())
        return;
    // StationID stays empty, and that marks a new station from here on: OpenForm picks its title
    // by it and btnSaveClick sends an insert instead of an update.
    TStation station;
    station.PrintOwner = TStationForm::BackofficeOwner();
    OpenForm(station);
}

// Opens the station as last read. An id no longer in FStations does nothing.
void TFStations::btnEditClick(const QString& stationId)
{
    if (FTask->IsBusy())
        return;
    for (const TStation& station : std::as_const(FStations))
        if (station.StationID == stationId) {
            OpenForm(station);
            return;
        }
}

// Fills each control from the station and shows the form. The whole station is kept in FEditing
// first, so that FormStation can carry over what has no control of its own, such as StationID.
void TFStations::OpenForm(const TStation& station)
{
    FEditing = station;
    lblFormTitle->setText(station.StationID.isEmpty() ? tr("Add Station")
                                                      : tr("Edit Station %1").arg(station.Name));
    edName->setText(station.Name);
    edHost->setText(station.Host);
    // An empty port shows as 9100 for any printer kind, so it is already there when the user
    // changes to a network printer. FormStation reads the field back, so the number is then part
    // of the station.
    edPort->setText(station.Port.isEmpty() ? QStringLiteral("9100") : station.Port);
    edDevice->setText(station.Device);
    switch (station.Kind) {
    case TStation::TPrinterKind::None:
        rbNoPrinter->setChecked(true);
        break;
    case TStation::TPrinterKind::Network:
        rbNetwork->setChecked(true);
        break;
    case TStation::TPrinterKind::Serial:
        rbSerial->setChecked(true);
        break;
    case TStation::TPrinterKind::Bluetooth:
        rbBluetooth->setChecked(true);
        break;
    }
    // The owner as stored; neither choice is marked when another till prints it.
    for (QRadioButton* radio : {rbOwnerBackoffice, rbOwnerTill})
        radio->setAutoExclusive(false), radio->setChecked(false), radio->setAutoExclusive(true);
    // Both owner radios are off at this point. That took lifting their exclusivity for a moment,
    // because Qt does not let the checked button of an exclusive group be unchecked by itself.
    if (station.PrintOwner == TStationForm::BackofficeOwner())
        rbOwnerBackoffice->setChecked(true);
    else if (!station.PrintOwner.isEmpty() && station.PrintOwner == TillID())
        rbOwnerTill->setChecked(true);
    FillCategories(station.CategoryIDs);
    FillFallbacks(station);
    // Set first, so that a code the loop does not find shows as the first entry rather than as the
    // previous station's choice. Saving then stores "none" for it; "star" is found at index 2.
    cbBuzzer->setCurrentIndex(0);
    for (int i = 0; i < cbBuzzer->count(); ++i)
        if (cbBuzzer->itemData(i).toString() == station.Buzzer)
            cbBuzzer->setCurrentIndex(i);
    edDivert->setText(station.DivertSeconds);
    swCheckStatus->setChecked(station.CheckStatus);
    swActive->setChecked(station.Active);
    lblFormError->hide();
    // Needed even though checking a kind above may already have called it: a radio that was
    // checked before sends no signal, and a signal that was sent came before the owner was set.
    // For a serial or Bluetooth station this call also marks "This till" again after the reset.
    PrinterKindChanged();
    tcStations->setCurrentWidget(tiForm);
    vsForm->ensureVisible(0, 0);
    edName->setFocus(Qt::OtherFocusReason);
}

// Replaces the boxes with one for each category, checked when its id is in the given list. The ids
// travel in the categoryId property, where FormStation reads them back.
void TFStations::FillCategories(const QStringList& checked)
{
    // The list holds plain pointers, so it is cleared together with the boxes it points to.
    // Deleting a box also takes it out of the grid.
    qDeleteAll(cbCategories);
    cbCategories.clear();
    // Works on a copy: ids that are not in FCategories are added for this form only, with the id
    // standing in for the unknown name.
    QList<TCategoryName> shown = FCategories;
    // A category checked before it was taken off the menu stays visible, so it can be unchecked.
    for (const QString& id : checked)
        if (std::none_of(shown.cbegin(), shown.cend(),
                         [&id](const TCategoryName& c) { return c.first == id; }))
            shown << TCategoryName{id, id};
    for (int i = 0; i < shown.size(); ++i) {
        // "&" would mark a shortcut: "Rice & Noodles" is written as it is.
        auto* box = new TRowCheckBox(QString(shown[i].second).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                     loCategories);
        box->setObjectName(QStringLiteral("cbCategory%1").arg(i));
        box->setProperty("categoryId", shown[i].first);
        box->setMinimumHeight(44);
        box->setChecked(checked.contains(shown[i].first));
        // Two boxes to a row, filled from left to right: the sixth, i = 5, goes to row 2, column
        // 1.
        FCategoryGrid->addWidget(box, i / 2, i % 2);
        cbCategories << box;
    }
}

void TFStations::FillFallbacks(const TStation& station)
{
    cbFallback->clear();
    cbFallback->addItem(tr("No fallback (keep trying)"), QString());
    for (const TStation& other : TStationForm::FallbackChoices(FStations, station))
        cbFallback->addItem(other.Name, other.StationID);
    // A fallback that is no longer among the choices gives -1 and shows as "No fallback"; saving
    // the form then stores it that way.
    const int index = cbFallback->findData(station.FallbackID);
    cbFallback->setCurrentIndex(index < 0 ? 0 : index);
}

// Fits the fields, owner choice and hints to the kind now checked. Text in a field that is
// switched off is kept, so changing to another kind and back loses nothing typed.
void TFStations::PrinterKindChanged()
{
    const bool network = rbNetwork->isChecked();
    const bool serial = rbSerial->isChecked();
    const bool bluetooth = rbBluetooth->isChecked();
    edHost->setEnabled(network);
    edPort->setEnabled(network);
    edDevice->setEnabled(serial);
    const QString address = TillBluetoothAddress();
    lblBluetooth->setText(
        address.isEmpty()
            ? tr("This till has no Bluetooth printer: set one up on the Printer screen first.")
            : tr("This till's printer %1; this till prints the station's tickets.").arg(address));
    // Only a network printer can be printed by the back-office; a printer wired or paired to this
    // till is this till's to print.
    rbOwnerBackoffice->setEnabled(network);
    rbOwnerTill->setEnabled(network);
    if (serial || bluetooth) {
        // Checked even though the radio is disabled, since FormStation reads the owner from it.
        // Going back to a network printer leaves "This till" marked; the earlier owner is not
        // restored.
        rbOwnerTill->setChecked(true);
        lblOwnerHint->setText(
            tr("A serial or Bluetooth printer is printed by the till it is connected to: this till."));
    } else if (!network) {
        lblOwnerHint->setText(tr("A kitchen screen only station prints nothing."));
    } else if (!rbOwnerBackoffice->isChecked() && !rbOwnerTill->isChecked()) {
        lblOwnerHint->setText(tr("Another till prints this station now; choose to change it."));
    } else {
        lblOwnerHint->setText(
            tr("The back-office prints when it reaches the printer; this till when only it does."));
    }
    lblBluetooth->setVisible(bluetooth);
}

// Builds the station to save by laying the controls over FEditing, without changing FEditing, so a
// refused save can be corrected and tried again.
TStation TFStations::FormStation() const
{
    TStation station = FEditing;
    station.Name = edName->text();
    station.Kind = rbNetwork->isChecked()     ? TStation::TPrinterKind::Network
                   : rbSerial->isChecked()    ? TStation::TPrinterKind::Serial
                   : rbBluetooth->isChecked() ? TStation::TPrinterKind::Bluetooth
                                              : TStation::TPrinterKind::None;
    station.Host = edHost->text();
    station.Port = edPort->text();
    station.Device = edDevice->text();
    if (station.Kind == TStation::TPrinterKind::Bluetooth) {
        const QString address = TillBluetoothAddress();
        // A station that was already Bluetooth keeps its stored address when this till has no
        // Bluetooth printer, so editing only its name there does not wipe it. One just changed to
        // Bluetooth takes this till's address even when that is empty.
        if (!address.isEmpty() || FEditing.Kind != TStation::TPrinterKind::Bluetooth)
            station.Address = address;
    }
    // Emptied first, because the copy still holds the stored ids. With no box checked the list
    // stays empty, which the form's hint explains as taking the dishes no other station takes.
    station.CategoryIDs.clear();
    for (QCheckBox* box : cbCategories)
        if (box->isChecked())
            station.CategoryIDs << box->property("categoryId").toString();
    station.FallbackID = cbFallback->currentData().toString();
    // With neither radio checked, PrintOwner keeps the value from FEditing, so saving another
    // change leaves the station with the till that prints it now.
    if (rbOwnerBackoffice->isChecked())
        station.PrintOwner = TStationForm::BackofficeOwner();
    else if (rbOwnerTill->isChecked())
        station.PrintOwner = TillID();
    station.Buzzer = cbBuzzer->currentData().toString();
    station.CheckStatus = swCheckStatus->isChecked();
    station.DivertSeconds = edDivert->text();
    station.Active = swActive->isChecked();
    // Comes last, so that it works on the kind and owner gathered above and nothing afterwards
    // overwrites its result.
    TStationForm::SettleOwner(station, TillID());
    return station;
}

// An empty message hides the line, so it takes no room in the form.
void TFStations::ShowFormError(const QString& message)
{
    lblFormError->setText(message);
    lblFormError->setVisible(!message.isEmpty());
}

// The controls keep their contents; OpenForm fills them anew before the form is shown again.
void TFStations::btnCancelClick()
{
    // Nothing is saved; the list is as the back-office last said.
    lblFormError->hide();
    tcStations->setCurrentWidget(tiList);
}

// Checks the form, sends it, then reads the stations again so the list shows what the back-office
// holds. A refusal or a failed save leaves the form open with its contents.
void TFStations::btnSaveClick()
{
    if (FTask->IsBusy())
        return;
    const TStation station = FormStation();
    // Checked against the other stations as last read, before anything is sent.
    if (const std::optional<TStationRefusal> refusal = TStationForm::Check(station, FStations, TillID())) {
        ShowFormError(refusal->Message);
        HelperFunction::ShowToastMessage(refusal->Message, TTypeMessage::Information);
        // The refusal names its field by object name, so renaming a control in BuildForm means
        // renaming it in TStationForm::Check as well. If no widget has that name, only the
        // messages are shown.
        if (auto* field = findChild<QWidget*>(refusal->Field))
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    lblFormError->hide();
    const ServerApi api = ServerApi::Configured();
    // The members, the kind of call and the name are taken from the form here, so the background
    // work touches no widget.
    const TNameValueList members = TStationForm::Members(station);
    const bool insert = station.StationID.isEmpty();
    const QString name = TStationForm::Trimmed(station).Name;
    FTask->Run({tr("Saving station"), true,
                [this](const QString& error) {
                    // The back-office's own words; the form keeps everything typed.
                    ShowFormError(error);
                    HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                }},
               [this, api, members, insert, name](TTaskContext&) -> TBackgroundTask::TUiStep {
                   TRecordSet reply;
                   const bool saved =
                       insert ? api.StationInsertData(reply, members) : api.StationUpdateData(reply, members);
                   if (!saved)
                       throw ETaskError(ReplyText::Message(reply));
                   auto rows = std::make_shared<TRecordSet>();
                   // A failed read is passed on, not thrown: the station is already saved, and the
                   // error path would leave the form open. For a new station FEditing still has no
                   // id, so pressing Save again would insert it a second time.
                   const bool loaded = api.StationGetData(*rows);
                   return [this, rows, loaded, name] {
                       // Without a fresh reply the old list stays, perhaps lacking the station
                       // just saved until the next load. The user then gets two messages: that it
                       // was saved, and why the list could not be read.
                       if (loaded) {
                           FStations = TStationForm::FromRows(*rows);
                           emit StationsRead(AnyActive());
                       }
                       ShowStations();
                       tcStations->setCurrentWidget(tiList);
                       HelperFunction::ShowToastMessage(tr("Station %1 saved").arg(name),
                                                        TTypeMessage::Success);
                       if (!loaded)
                           HelperFunction::ShowToastMessage(ReplyText::Message(*rows), TTypeMessage::Error);
                   };
               });
}

// Goes out with StationsRead after each successful read. No stations at all gives false, the same
// as having only inactive ones.
bool TFStations::AnyActive() const
{
    return std::any_of(FStations.begin(), FStations.end(), [](const TStation& s) { return s.Active; });
}
