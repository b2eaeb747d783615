/*
 * Builds an overlay that collects a customer name and, for dine in, a table, and emits the result
 * as a signal. The chosen table is kept on btnChooseTable itself: the caption is the number and
 * the "hint" property the id, written by OpenFor and btnAddTableClick and read back by
 * btnNewOrderClick. The picker is a second panel above the card, shown only by ShowTables once a
 * background load has delivered fresh rows. FActiveListBoxTable points into that list's items, so
 * it has to be reset before the list is cleared.
 */
#include "sales/NewOrderDialog.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/RecordSet.h"
#include "sales/OrderTiles.h"
#include "sales/OrdersFlow.h"
#include "sales/TableTiles.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/HelperEditText.h"
#include "shell/IconCache.h"
#include "shell/RowButtons.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace OrderTiles;

namespace
{
constexpr int TablePickerWidth = 798;
constexpr int TablePickerHeight = 598;
} // namespace

// The record set is created empty here because QData() dereferences it without a check, even
// before the first load.
TNewOrderDialog::TNewOrderDialog(QWidget* host)
    : TOverlayCard(host, QStringLiteral("reNewOrder")), FTables(std::make_shared<TRecordSet>()),
      FTask(new TBackgroundTask(this))
{
    auto* layer = this;
    setObjectName(QStringLiteral("loViewNewOrder"));
    reNewOrder = Veil();
    OnVeilTap([this] { reNewOrderClick(); });

    rePanelNewOrder = new QFrame(layer);
    rePanelNewOrder->setObjectName(QStringLiteral("rePanelNewOrder"));
    rePanelNewOrder->setMinimumWidth(360);
    auto* form = new QVBoxLayout(rePanelNewOrder);
    form->setContentsMargins(28, 24, 28, 24);
    form->setSpacing(8);
    form->addWidget(
        MakeLabel(rePanelNewOrder, QStringLiteral("lblNewOrderTitle"), tr("New Order"), 22, true));
    QLabel* text = MakeLabel(rePanelNewOrder, QStringLiteral("lblNewOrderText"),
                             tr("There's just a few steps left to complete your purchase."), 14, false);
    text->setWordWrap(true);
    form->addWidget(text);
    form->addSpacing(6);
    form->addWidget(MakeLabel(rePanelNewOrder, QStringLiteral("lblName"), tr("Customer Name"), 14, true));
    edName = new QLineEdit(rePanelNewOrder);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setPlaceholderText(tr("John Doe"));
    edName->setFixedHeight(48);
    form->addWidget(edName);

    swDineIn = new TRowCheckBox(tr("Dine In"), rePanelNewOrder);
    swDineIn->setObjectName(QStringLiteral("swDineIn"));
    swDineIn->setMinimumHeight(44);
    // Checked before the connect below, so swDineInSwitch does not run while lbiTable is still
    // uninitialised.
    swDineIn->setChecked(true);
    connect(swDineIn, &QCheckBox::toggled, this, &TNewOrderDialog::swDineInSwitch);
    form->addWidget(swDineIn);

    lbiTable = new QWidget(rePanelNewOrder);
    lbiTable->setObjectName(QStringLiteral("lbiTable"));
    auto* tableRow = new QHBoxLayout(lbiTable);
    tableRow->setContentsMargins(0, 0, 0, 0);
    btnChooseTable = HelperWidget::MakeButton(lbiTable, QStringLiteral("btnChooseTable"), tr("Choose Table"),
                                              QStringLiteral("btnGray"));
    tableRow->addWidget(btnChooseTable);
    connect(btnChooseTable, &QPushButton::clicked, this, &TNewOrderDialog::btnChooseTableClick);
    form->addWidget(lbiTable);
    form->addSpacing(6);

    btnNewOrder = HelperWidget::MakeButton(rePanelNewOrder, QStringLiteral("btnNewOrder"), tr("Process"),
                                           QStringLiteral("btnMain"));
    connect(btnNewOrder, &QPushButton::clicked, this, &TNewOrderDialog::btnNewOrderClick);
    form->addWidget(btnNewOrder);
    layer->SetCardWidth(460, 16);
    layer->SetCard(rePanelNewOrder);

    // The table picker.
    reTable = new QFrame(layer);
    reTable->setObjectName(QStringLiteral("reTable"));
    reTable->setAttribute(Qt::WA_StyledBackground);
    TOverlayCard::GiveCardShadow(reTable);
    auto* picker = new QVBoxLayout(reTable);
    picker->setContentsMargins(20, 16, 20, 16);
    auto* pickerHead = new QHBoxLayout();
    pickerHead->addWidget(MakeLabel(reTable, QStringLiteral("lblTableTitle"), tr("Choose Table"), 20, true),
                          1);
    btnCloseTable = HelperWidget::MakeButton(reTable, QStringLiteral("btnCloseTable"), tr("Close"),
                                             QStringLiteral("btnGray"));
    // Closing only hides the picker: a tile that was marked but not confirmed leaves the caption
    // and the id on btnChooseTable as they were.
    connect(btnCloseTable, &QPushButton::clicked, reTable, &QWidget::hide);
    pickerHead->addWidget(btnCloseTable);
    picker->addLayout(pickerHead);
    lbData = MakeGrid(reTable, QStringLiteral("lbData"));
    connect(lbData, &QListWidget::itemClicked, this, &TNewOrderDialog::lbDataItemClick);
    picker->addWidget(lbData, 1);
    btnAddTable = HelperWidget::MakeButton(reTable, QStringLiteral("btnAddTable"), tr("Choose Table"),
                                           QStringLiteral("btnMain"));
    btnAddTable->setEnabled(false);
    connect(btnAddTable, &QPushButton::clicked, this, &TNewOrderDialog::btnAddTableClick);
    picker->addWidget(btnAddTable);
    reTable->hide();

    // resizeEvent leads to PlaceTablePicker, which dereferences reTable, so whatever may resize
    // the dialog has to stay below the picker's creation.
    layer->FillHost(host);
    hide();
}

// The picker belongs to no layout, so its place is computed here: at most 798 x 598, with 32 px
// less than the dialog as the upper limit. In a dialog of 800 x 600 it becomes 768 x 568 at (15,
// 15), since QRect::center() gives (399, 299). Raising it keeps it above the card, which is its
// sibling.
void TNewOrderDialog::PlaceTablePicker()
{
    const QRect area = rect();
    const int w = std::min(TablePickerWidth, area.width() - 32);
    const int h = std::min(TablePickerHeight, area.height() - 32);
    reTable->setGeometry(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
    reTable->raise();
}

// A tap beside the card closes one layer at a time: the picker first, and the dialog only when no
// picker is open.
void TNewOrderDialog::reNewOrderClick()
{
    if (reTable->isVisible())
        reTable->hide();
    else
        hide();
}

// Only the row's visibility changes. The caption and id on the button stay, so switching dine in
// off and on again finds the same table.
void TNewOrderDialog::swDineInSwitch()
{
    lbiTable->setVisible(swDineIn->isChecked());
}

void TNewOrderDialog::btnChooseTableClick()
{
    SetTableGridColumns();
    LoadTable();
}

void TNewOrderDialog::SetTableGridColumns()
{
    // Placed first, because the fallback width below is taken from the picker's own size.
    PlaceTablePicker();
    // Without a viewport width, the picker's width less its two side margins of 20 px stands in:
    // 798 gives 758.
    TableTiles::SetColumns(lbData, lbData->viewport()->width() > 0 ? lbData->viewport()->width()
                                                                   : reTable->width() - 40);
}

void TNewOrderDialog::LoadTable()
{
    // ShowTables clears the list, which deletes its items, so the pointer is dropped beforehand
    // and the confirm button is disabled with it.
    FActiveListBoxTable = nullptr;
    btnAddTable->setEnabled(false);
    const ServerApi api = ServerApi::Configured();
    const bool started = FTask->Run({tr("Load Table"), true,
                                     [this](const QString& error) {
                                         // A failed load leaves an empty record set instead of the
                                         // rows of an earlier one, and the picker is not opened.
                                         FTables = std::make_shared<TRecordSet>();
                                         HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                                     }},
                                    [this, api](TTaskContext&) -> TBackgroundTask::TUiStep {
                                        // The worker fills a record set of its own and touches no
                                        // member. FTables and the widgets change only in the
                                        // returned step, so a half-filled set is never visible to
                                        // the dialog.
                                        auto rows = std::make_shared<TRecordSet>();
                                        if (!api.TableGetData(*rows))
                                            throw ETaskError(TOrdersFlow::ReplyMessage(*rows));
                                        return [this, rows] {
                                            FTables = rows;
                                            ShowTables();
                                        };
                                    });
    Q_UNUSED(started);
}

void TNewOrderDialog::ShowTables()
{
    lbData->clear();
    lbData->setUpdatesEnabled(false);
    int row = 0;
    // `row` counts from 0 in step with the record set's cursor, so each tile carries the position
    // of its record.
    TRecordSet& data = *FTables;
    for (data.First(); !data.Eof(); data.Next(), ++row)
        TableTiles::AddTableTile(lbData, row, TOrdersFlow::FieldText(data, "table_number"),
                                 TOrdersFlow::FieldText(data, "status"),
                                 TOrdersFlow::FieldText(data, "table_id"));
    lbData->setUpdatesEnabled(true);
    // The picker is shown before the columns are set, so that its layout can give the list a real
    // viewport width to divide.
    reTable->show();
    PlaceTablePicker();
    SetTableGridColumns();
}

// Marks the tapped tile even when its table cannot be taken; only the confirm button depends on
// the status. The old tile is unmarked before the new one is marked, so a second tap on the same
// tile leaves it marked.
void TNewOrderDialog::lbDataItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    TableTiles::MarkTable(lbData, FActiveListBoxTable, false);
    FActiveListBoxTable = item;
    TableTiles::MarkTable(lbData, item, true);
    btnAddTable->setEnabled(TOrdersFlow::TableSelectable(TableTiles::StatusOf(item)));
}

// Number and id are read from the tile and stored on the button together, because the tile itself
// is gone after the next load. btnNewOrderClick needs both to describe the same table.
void TNewOrderDialog::btnAddTableClick()
{
    if (!FActiveListBoxTable)
        return;
    btnChooseTable->setText(TableTiles::NumberOf(lbData, FActiveListBoxTable));
    btnChooseTable->setProperty("hint", TableTiles::IdOf(lbData, FActiveListBoxTable));
    reTable->hide();
}
TNewOrderDialog::~TNewOrderDialog()
{
    // The table load fills this dialog's record set: it ends before the dialog goes.
    FTask->Wait();
}

void TNewOrderDialog::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first; the picker is then centred again by hand.
    TOverlayCard::resizeEvent(event);
    PlaceTablePicker();
}

void TNewOrderDialog::OpenNew()
{
    OpenFor(QString(), QString(), QString());
}

// The id, not the caption, decides whether a table counts as chosen: with number "12" and an empty
// id the button reads "12", yet "Process" reports an empty table.
void TNewOrderDialog::OpenFor(const QString& customerName, const QString& tableNumber, const QString& tableId)
{
    edName->setText(customerName);
    btnChooseTable->setText(tableNumber.isEmpty() ? tr("Choose Table") : tableNumber);
    btnChooseTable->setProperty("hint", tableId);
    // A load that finishes while the dialog is hidden still calls show() on the picker, which
    // would then appear together with the dialog; hiding it here makes every opening start with
    // the card alone.
    reTable->hide();
    show();
    raise();
}

// In Qt a child of a hidden widget is not visible, so once the dialog is closed the first test
// fails too, and the caller gets false and can handle the step back itself.
bool TNewOrderDialog::Back()
{
    if (reTable->isVisible()) {
        reTable->hide();
        return true;
    }
    if (isVisible()) {
        hide();
        return true;
    }
    return false;
}

void TNewOrderDialog::btnNewOrderClick()
{
    // True when the name is there; an empty one is reported and focused.
    if (!HelperEditText::CheckFieldEmpty(edName, tr("Name Empty!")))
        return;
    TChoice choice;
    choice.CustomerName = edName->text();
    choice.DineIn = swDineIn->isChecked();
    if (choice.DineIn) {
        // Read only for dine in: a table still stored on the button does not reach a take away
        // order, whose table fields stay empty.
        choice.TableID = btnChooseTable->property("hint").toString();
        if (choice.TableID.isEmpty()) {
            HelperFunction::ShowToastMessage(tr("Table Empty!"), TTypeMessage::Information);
            return;
        }
        // The id test above has passed, so the caption is taken as a table number and not as the
        // "Choose Table" prompt.
        choice.TableNumber = btnChooseTable->text();
    }
    // Hidden before the signal: a directly connected slot may open the dialog again, and a later
    // hide() would close it.
    hide();
    emit Processed(choice);
}
