/*
 * Loads the restaurant's tables from the server on a background task and shows them as tiles to
 * search, choose, edit or take to the order screen. Each tile carries the row index of its record
 * in FData, and FActive points at the chosen tile; FillTiles replaces rows and tiles together
 * after a load or a save. Choosing a tile opens the bottom bar, whose buttons read the chosen
 * record through SelectedField. The input panel and the status panel both end in Save, which
 * writes on the task and brings fresh rows back to FillTiles.
 */
#include "sales/frTable.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "sales/OrderTiles.h"
#include "sales/OrdersFlow.h"
#include "sales/TableTiles.h"
#include "sales/frOrders.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/HelperEditText.h"
#include "shell/IconCache.h"
#include "shell/InputPanel.h"
#include "shell/OrvControlFrame.h"
#include "shell/OverlayCard.h"
#include "shell/RowButtons.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"
#include "shell/frConfirmation.h"
#include "shell/frListMenu.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace OrderTiles;

namespace
{
// These words go to the server and are compared with the "status" field, so they stay
// untranslated, while the radio captions for the same three pass through tr(). Their order fills
// cbStatus: index 0, "Available", is what btnAddClick preselects.
const QStringList Statuses = {QStringLiteral("Available"), QStringLiteral("Occupied"),
                              QStringLiteral("Disabled")};
}

// FData starts as an empty record set rather than null, so QData() and the RecordCount() checks
// work before the first load. Nothing is fetched here; Show() does that.
TFTable::TFTable(QWidget* parent)
    : TFrame(parent), FData(std::make_shared<TRecordSet>()), FTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FTable"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(24, 16, 24, 16);
    rows->setSpacing(12);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    lblTitle = MakeLabel(this, QStringLiteral("lblTitle"), tr("Table"), 26, true);
    lblDate = MakeLabel(this, QStringLiteral("lblDate"), QString(), 14, false);
    titles->addWidget(lblTitle);
    titles->addWidget(lblDate);
    header->addLayout(titles, 1);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(tr("Find table..."));
    edSearch->setFixedHeight(48);
    edSearch->setMaximumWidth(280);
    edSearch->setClearButtonEnabled(true);
    connect(edSearch, &QLineEdit::textChanged, this, &TFTable::edSearchTyping);
    header->addWidget(edSearch, 1);
    btnAdd =
        HelperWidget::MakeButton(this, QStringLiteral("btnAdd"), tr("Add Table"), QStringLiteral("btnMain"));
    btnAdd->setMinimumWidth(140);
    connect(btnAdd, &QPushButton::clicked, this, &TFTable::btnAddClick);
    header->addWidget(btnAdd);
    rows->addLayout(header);

    lbData = MakeGrid(this, QStringLiteral("lbData"));
    connect(lbData, &QListWidget::itemClicked, this, &TFTable::lbDataItemClick);
    rows->addWidget(lbData, 1);

    // BuildBottomBar creates the two frames placed below, so it has to run first. The status panel
    // is laid out before the button bar and so opens above it.
    BuildBottomBar(this);
    rows->addWidget(loChangeStatus);
    rows->addWidget(loButton);
    BuildInputPanel();
}

TFTable::~TFTable()
{
    // The load fills this screen's record set: it ends before the screen goes.
    FTask->Wait();
}

// Builds two strips that start hidden: the status panel, opened by btnChangeStatusClick, and the
// button bar, opened by lbDataItemClick. A hidden widget takes no room in the layout, so the grid
// has that height until a table is chosen.
void TFTable::BuildBottomBar(QWidget* host)
{
    loChangeStatus = new QFrame(host);
    loChangeStatus->setObjectName(QStringLiteral("loChangeStatus"));
    loChangeStatus->setAttribute(Qt::WA_StyledBackground);
    auto* choices = new QHBoxLayout(loChangeStatus);
    choices->setContentsMargins(16, 4, 8, 4);
    // A button group is exclusive by default, so one choice at most is checked.
    // btnChangeStatusClick relies on this when it tests two of the buttons and takes the third as
    // what is left.
    auto* group = new QButtonGroup(loChangeStatus);
    const auto radio = [&](const QString& name, const QString& text) {
        auto* button = new TRowRadioButton(text, loChangeStatus);
        button->setObjectName(name);
        button->setMinimumHeight(44);
        group->addButton(button);
        choices->addWidget(button, 1);
        return button;
    };
    rbAvailable = radio(QStringLiteral("rbAvailable"), tr("Available"));
    rbOccupied = radio(QStringLiteral("rbOccupied"), tr("Occupied"));
    rbDisabled = radio(QStringLiteral("rbDisabled"), tr("Disabled"));
    btnCloseCS = HelperWidget::MakeButton(loChangeStatus, QStringLiteral("btnCloseCS"), QString(),
                                          QStringLiteral("btnGray"));
    btnCloseCS->setFixedSize(48, 48);
    btnCloseCS->setIcon(
        QIcon(IconCache::Pixmap(QStringLiteral(":/icons/close.svg"), 22, devicePixelRatioF())));
    // The button shows only an icon, so the tooltip and the accessible name carry its meaning.
    btnCloseCS->setToolTip(tr("Close"));
    btnCloseCS->setAccessibleName(tr("Close"));
    connect(btnCloseCS, &QPushButton::clicked, this, &TFTable::btnCloseCSClick);
    choices->addWidget(btnCloseCS);
    loChangeStatus->hide();

    loButton = new QFrame(host);
    loButton->setObjectName(QStringLiteral("loButton"));
    loButton->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(loButton);
    bar->setContentsMargins(16, 8, 16, 8);
    bar->setSpacing(10);
    auto* icon = new QLabel(loButton);
    icon->setPixmap(
        IconCache::Pixmap(QStringLiteral(":/icons/sidebar-menu-table.svg"), 32, devicePixelRatioF()));
    bar->addWidget(icon);
    auto* captions = new QVBoxLayout();
    captions->setSpacing(0);
    captions->addWidget(MakeLabel(loButton, QStringLiteral("lblTableCaption"), tr("Table"), 15, true));
    lblInvoice = MakeLabel(loButton, QStringLiteral("lblInvoice"), QString(), 13, false);
    captions->addWidget(lblInvoice);
    bar->addLayout(captions, 1);
    btnUpdate = HelperWidget::MakeButton(loButton, QStringLiteral("btnUpdate"), tr("Update Table"),
                                         QStringLiteral("btnGray"));
    btnChangeStatus = HelperWidget::MakeButton(loButton, QStringLiteral("btnChangeStatus"),
                                               tr("Change Status"), QStringLiteral("btnGray"));
    btnPlaceOrder = HelperWidget::MakeButton(loButton, QStringLiteral("btnPlaceOrder"), tr("Place Order"),
                                             QStringLiteral("btnMain"));
    for (QPushButton* button : {btnUpdate, btnChangeStatus, btnPlaceOrder}) {
        button->setMinimumWidth(140);
        bar->addWidget(button);
    }
    connect(btnUpdate, &QPushButton::clicked, this, &TFTable::btnUpdateClick);
    connect(btnChangeStatus, &QPushButton::clicked, this, &TFTable::btnChangeStatusClick);
    connect(btnPlaceOrder, &QPushButton::clicked, this, &TFTable::btnPlaceOrderClick);
    loButton->hide();
}

// One panel serves both adding and editing; FIsInsert tells them apart when ProcessClicked
// arrives. reInput and btnProcess are the panel's own widgets, kept here as shortcuts, so they
// last no longer than loInput.
void TFTable::BuildInputPanel()
{
    loInput = new TInputPanel(this, 420);
    reInput = loInput->reInput;
    connect(loInput, &TInputPanel::CloseRequested, this, &TFTable::reInputClick);
    edTableNumber = loInput->AddEdit(QStringLiteral("edTableNumber"), tr("Table Number"), tr("A4"));
    edTableNumber->setMaxLength(20);
    loInput->AddCaption(QStringLiteral("lblStatus"), tr("Status"));
    cbStatus = new QComboBox(loInput->Card());
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbStatus->setMinimumHeight(48);
    cbStatus->addItems(Statuses);
    HelperWidget::SetFontCombobox(cbStatus, 13);
    loInput->Form()->addWidget(cbStatus);
    btnProcess = loInput->btnProcess;
    connect(loInput, &TInputPanel::ProcessClicked, this, &TFTable::btnProcessClick);
}

void TFTable::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    // The viewport's width is used because the list's own width also counts its frame and scroll
    // bar, where no tile can stand.
    TableTiles::SetColumns(lbData, lbData->viewport()->width());
}

// --- showing, loading ---

void TFTable::Show()
{
    PrepareShow();
    lbData->clear();
    // clear() has just deleted the items, so a kept pointer would dangle until the load ends.
    FActive = nullptr;
    TableTiles::SetColumns(lbData, lbData->viewport()->width());
    LoadData();
}

void TFTable::PrepareShow()
{
    lblDate->setText(HelperFormat::LongDate(QDateTime::currentDateTime()));
    if (Globals::Sidebar)
        Globals::Sidebar->SetVisibleSidebar(true);
    loButton->hide();
    CloseStatusPanel();
    loInput->hide();
}

// Undoes one layer per press: an open status panel first, then the input panel, and only with both
// closed does the frame go back. With a panel open it therefore takes two presses to leave the
// screen.
void TFTable::Back()
{
    if (loChangeStatus->isVisible()) {
        CloseStatusPanel();
        return;
    }
    if (loInput->isVisible()) {
        loInput->hide();
        return;
    }
    if (Globals::Frame)
        Globals::Frame->Back();
}

// The panel and the button's caption change together, because the caption tells the user what the
// next press of btnChangeStatus does. The radio buttons keep their choice when hidden.
void TFTable::CloseStatusPanel()
{
    loChangeStatus->hide();
    btnChangeStatus->setText(tr("Change Status"));
}

// The worker fills a record set of its own and touches no member; the step it returns hands the
// rows to FillTiles, as Qt widgets may be used only on the GUI thread. A refused request is thrown
// as ETaskError, so the step is never returned and the error handler runs instead.
void TFTable::LoadData()
{
    const ServerApi api = ServerApi::Configured();
    FTask->Run({tr("Load Data"), true,
                [this](const QString& error) {
                    // Tiles already on the grid stay, but their records are gone. The row checks
                    // in lbDataItemClick and SelectedField then reject the old indexes.
                    FData = std::make_shared<TRecordSet>();
                    HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                }},
               [this, api](TTaskContext&) -> TBackgroundTask::TUiStep {
                   auto rows = std::make_shared<TRecordSet>();
                   if (!api.TableGetData(*rows))
                       throw ETaskError(TOrdersFlow::ReplyMessage(*rows));
                   return [this, rows] { FillTiles(rows); };
               });
}

void TFTable::FillTiles(const std::shared_ptr<TRecordSet>& rows)
{
    FData = rows;
    // The chosen tile is about to be deleted, so the choice, the button bar and the status panel
    // that depend on it go first. After each reload the user chooses a table anew.
    FActive = nullptr;
    loButton->hide();
    CloseStatusPanel();
    lbData->clear();
    lbData->setUpdatesEnabled(false);
    // Tiles count from 0 in record order, and a tile is made for every record, even one the search
    // will hide, so that index and record stay in step.
    int row = 0;
    for (rows->First(); !rows->Eof(); rows->Next(), ++row)
        TableTiles::AddTableTile(lbData, row, TOrdersFlow::FieldText(*rows, "table_number"),
                                 TOrdersFlow::FieldText(*rows, "status"),
                                 TOrdersFlow::FieldText(*rows, "table_id"));
    // The new tiles know nothing of the text still in the search box, so the filter is applied
    // again before painting resumes.
    edSearchTyping();
    lbData->setUpdatesEnabled(true);
}

// Reads a field of the chosen table, or an empty string when the index is outside the loaded rows.
// Indexes start at 0 and record numbers at 1: with 5 records, index 2 reads record 3 and index 5
// is rejected. It moves FData's cursor although it is const, so callers can't count on the cursor
// staying put.
QString TFTable::SelectedField(const char* field) const
{
    const int row = TableTiles::RowOf(FActive);
    if (row < 0 || row >= FData->RecordCount())
        return {};
    FData->SetRecNo(row + 1);
    return TOrdersFlow::FieldText(*FData, field);
}

// --- choosing a table ---

void TFTable::lbDataItemClick(QListWidgetItem* item)
{
    // A tile from before a failed load has no row any more: nothing is chosen.
    if (!item || TableTiles::RowOf(item) >= FData->RecordCount())
        return;
    // The mark is taken off the old tile while FActive still points at it; FActive must then be
    // the new tile before SelectedField is called below.
    TableTiles::MarkTable(lbData, FActive, false);
    CloseStatusPanel();
    FActive = item;
    TableTiles::MarkTable(lbData, item, true);
    btnPlaceOrder->setEnabled(TOrdersFlow::TableSelectable(SelectedField("status")));
    lblInvoice->setText(SelectedField("invoice"));
    loButton->show();
}

// Hides tiles without removing them, so row indexes stay valid and a chosen table stays chosen
// even when hidden. Case is ignored and a part is enough: "a4" keeps both "A4" and "A40". Blank
// text shows everything.
void TFTable::edSearchTyping()
{
    const QString text = edSearch->text().trimmed();
    for (int i = 0; i < lbData->count(); ++i) {
        QListWidgetItem* item = lbData->item(i);
        item->setHidden(!text.isEmpty() && !item->text().contains(text, Qt::CaseInsensitive));
    }
}

// --- adding and editing ---

void TFTable::btnAddClick()
{
    CloseStatusPanel();
    FIsInsert = true;
    // An earlier edit may have left the number disabled, since btnUpdateClick locks it in the same
    // panel.
    edTableNumber->setEnabled(true);
    edTableNumber->clear();
    cbStatus->setCurrentIndex(0);
    loInput->show();
    loInput->raise();
}

void TFTable::btnUpdateClick()
{
    if (!FActive)
        return;
    FIsInsert = false;
    CloseStatusPanel();
    edTableNumber->setText(SelectedField("table_number"));
    // An update sends only the status (see Save), so the table number is shown for reference and
    // can't be typed over.
    edTableNumber->setEnabled(false);
    HelperWidget::SetIndexCombobox(cbStatus, SelectedField("status"));
    loInput->show();
    loInput->raise();
}

void TFTable::reInputClick()
{
    loInput->hide();
}

void TFTable::btnProcessClick()
{
    if (!HelperEditText::CheckFieldEmpty(edTableNumber, tr("Table Number Empty")))
        return;
    Save(FIsInsert, edTableNumber->text(), cbStatus->currentText());
}

void TFTable::Save(bool insert, const QString& tableNumber, const QString& status)
{
    const ServerApi api = ServerApi::Configured();
    // The row is read through a cursor of its own over the rows loaded now (kept alive here): a
    // reload meanwhile puts new rows in place without touching these.
    const std::shared_ptr<TRecordSet> data = FData;
    // For an insert this stays empty and unused; for an update it becomes the cursor on the chosen
    // record. A choice that no longer matches a record ends here, before anything is sent.
    auto row = std::make_shared<TRecordSet>();
    if (!insert) {
        const int index = TableTiles::RowOf(FActive);
        if (index < 0 || index >= data->RecordCount())
            return;
        row->CloneCursor(*data);
        row->SetRecNo(index + 1);
    }
    FTask->Run(
        {insert ? tr("Insert data") : tr("Update data")},
        [this, api, data, row, insert, tableNumber, status](TTaskContext&) -> TBackgroundTask::TUiStep {
            TRecordSet result;
            const bool saved = insert
                                   ? api.TableInsertData(result, tableNumber, status)
                                   : api.TableUpdateData(result, *row, {QStringLiteral("status=") + status});
            if (!saved)
                throw ETaskError(TOrdersFlow::ReplyMessage(result));
            auto rows = std::make_shared<TRecordSet>();
            // The save has already succeeded at this point, so a failed reload is not reported as
            // a failed save. The returned step calls LoadData instead, which tries again and shows
            // its own error.
            const bool reloaded = api.TableGetData(*rows);
            return [this, rows, reloaded] {
                loInput->hide();
                if (reloaded)
                    FillTiles(rows);
                else
                    LoadData();
            };
        });
}

// --- the status panel ---

void TFTable::btnChangeStatusClick()
{
    // The same button works in two presses. The first opens the panel with the table's present
    // status checked, any unknown status falling to "Disabled"; the second closes it and acts on
    // the choice.
    if (!FActive)
        return;
    const QString current = SelectedField("status");
    if (!loChangeStatus->isVisible()) {
        loChangeStatus->show();
        btnChangeStatus->setText(tr("Save Change"));
        (current == QLatin1String("Available")  ? rbAvailable
         : current == QLatin1String("Occupied") ? rbOccupied
                                                : rbDisabled)
            ->setChecked(true);
        return;
    }
    CloseStatusPanel();
    const QString chosen = rbAvailable->isChecked()  ? QStringLiteral("Available")
                           : rbOccupied->isChecked() ? QStringLiteral("Occupied")
                                                     : QStringLiteral("Disabled");
    // An unchanged choice sends nothing. "Available" to "Disabled" is saved straight away, while
    // "Occupied" to "Available" goes on to the confirmation below.
    if (chosen == current)
        return;
    const QString number = SelectedField("table_number");
    if (current != QLatin1String("Occupied")) {
        Save(false, number, chosen);
        return;
    }
    // An occupied table has an open transaction: freeing it finishes that, so ask first.
    delete FConfirmation;
    FConfirmation = new TFConfirmation(window());
    FConfirmation->setObjectName(QStringLiteral("FConfirmation") +
                                 (Globals::Frame ? Globals::Frame->FrameAliasNow() : QString()));
    FConfirmation->SetTypePopup(TTypeMessage::Information);
    FConfirmation->SetTitle(tr("CONFIRMATION"));
    FConfirmation->SetCaption(tr("Finish Transaction"));
    FConfirmation->SetDescription(
        tr("Are you sure you want to finish transaction? If yes, then press the confirm button"));
    // The confirmation belongs to the window, not to this screen, and may outlive it; the guarded
    // pointer turns null then and the answer is dropped.
    QPointer<TFTable> self(this);
    FConfirmation->Show([self, number, chosen] {
        if (self)
            self->Save(false, number, chosen);
    });
}

void TFTable::btnCloseCSClick()
{
    CloseStatusPanel();
}

void TFTable::btnPlaceOrderClick()
{
    CloseStatusPanel();
    // A free table: the order screen's new order, at this table, asks only for the customer.
    auto* orders = Globals::Frame ? Globals::Frame->GetFrame<TFOrders>() : nullptr;
    if (!orders || !FActive || !btnPlaceOrder->isEnabled())
        return;
    // Both values are copied before the frame changes, so the new order doesn't depend on what
    // happens to this screen's choice while it is being left.
    const QString number = SelectedField("table_number");
    const QString id = SelectedField("table_id");
    Globals::Frame->GoFrame(QStringLiteral("ORDERS"));
    orders->OpenNewOrderAt(number, id);
}
