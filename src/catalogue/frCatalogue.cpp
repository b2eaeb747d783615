/*
 * The shared base of the list screens: a search bar, a list filled in batches and, when the setup
 * has an AddCaption, an input panel with add, edit and delete. LoadData and RunSave fetch rows in
 * FTask into a record set of their own; the step they return hands it to ShowRows, which makes it
 * FData and starts filling. Rows are known by their 1-based record number in FData, so a number is
 * good only until FData is replaced. FData's current record is shared as well: code that reads a
 * row calls SetRecNo first.
 */
#include "catalogue/frCatalogue.h"

#include "catalogue/CatalogueChecks.h"
#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "server/ApiBody.h"
#include "server/ServerApi.h"
#include "shell/BatchList.h"
#include "shell/InputPanel.h"
#include "shell/OrvControlFrame.h"
#include "shell/ReplyText.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"
#include "shell/frConfirmation.h"
#include "shell/frListMenu.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

namespace
{
// The item data role that holds a row's record number in FData.
constexpr int RowRole = Qt::UserRole;
constexpr int IconSide = 44;

// The header and every row share the columns: the setup's stretches, then room for the two icons.
void SetColumns(QGridLayout* grid, const QList<TFCatalogue::TColumn>& columns, bool withButtons)
{
    for (int i = 0; i < columns.size(); ++i)
        grid->setColumnStretch(i, columns[i].Stretch);
    // Room for two icons of 44 and the gap of 8 between them: 96 pixels. The header reserves it
    // too, though it has no icons, so its captions stay above their columns.
    if (withButtons)
        grid->setColumnMinimumWidth(int(columns.size()), 2 * IconSide + 8);
}
} // namespace

// The setup decides what is built. An empty AddCaption makes a read-only list, with no add button,
// no row icons and no input panel, so code that can run on such a screen tests loInput before
// using it.
TFCatalogue::TFCatalogue(const TSetup& setup, QWidget* parent)
    : TFrame(parent), FData(std::make_shared<TRecordSet>()), FTask(new TBackgroundTask(this)), FSetup(setup)
{
    setObjectName(setup.ObjectName);
    setAttribute(Qt::WA_StyledBackground, true);
    StyleBook::SetStyleLookup(this, QStringLiteral("catalogue"));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("loView"));
    // As wide as the screen allows up to the limit, then centred.
    if (setup.MaxViewWidth > 0)
        view->setMaximumWidth(setup.MaxViewWidth);
    // With stretches of 1, 1000 and 1 the view takes nearly the whole width. Once it reaches its
    // maximum, the two outer stretches share the rest equally and so centre it.
    outer->addStretch(1);
    outer->addWidget(view, 1000);
    outer->addStretch(1);
    auto* rows = new QVBoxLayout(view);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    BuildHeader(view, rows);
    BuildList(view, rows);
    if (!setup.AddCaption.isEmpty())
        BuildInputPanel();
}

TFCatalogue::~TFCatalogue()
{
    // The work fills this screen's record sets: it ends before the screen goes.
    FTask->Wait();
    // The confirmation's parent is the window, not this screen, so it would otherwise stay behind.
    delete FConfirmation;
}

void TFCatalogue::BuildHeader(QWidget* view, QVBoxLayout* rows)
{
    lblTitle = HelperWidget::MakeLabel(view, QStringLiteral("lblTitle"), FSetup.Title, 26, true);
    lblDate = HelperWidget::MakeLabel(view, QStringLiteral("lblDate"), QString(), 14, false);
    rows->addWidget(lblTitle);
    rows->addWidget(lblDate);

    auto* bar = new QHBoxLayout();
    FSearchBar = bar;
    bar->setSpacing(8);
    edSearch = new QLineEdit(view);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(FSetup.SearchPrompt);
    edSearch->setFixedHeight(48);
    edSearch->setClearButtonEnabled(true);
    bar->addWidget(edSearch, 1);
    searchData = HelperWidget::MakeIconButton(view, QStringLiteral("searchData"),
                                              QStringLiteral(":/icons/search.svg"), tr("Search"));
    bar->addWidget(searchData);
    // The search field and button are made in any case, and LoadData reads the field in any case;
    // a screen that is not searchable just leaves them unconnected.
    if (FSetup.Searchable) {
        connect(searchData, &QPushButton::clicked, this, &TFCatalogue::searchDataClick);
        connect(edSearch, &QLineEdit::returnPressed, this, &TFCatalogue::searchDataClick);
    }
    if (!FSetup.AddCaption.isEmpty()) {
        btnAdd = HelperWidget::MakeButton(view, QStringLiteral("btnAdd"), FSetup.AddCaption,
                                          QStringLiteral("btnMain"));
        btnAdd->setMinimumWidth(150);
        connect(btnAdd, &QPushButton::clicked, this, &TFCatalogue::btnAddClick);
        bar->addWidget(btnAdd);
    }
    rows->addLayout(bar);
}

void TFCatalogue::BuildList(QWidget* view, QVBoxLayout* rows)
{
    auto* card = new QFrame(view);
    card->setObjectName(QStringLiteral("loList"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardRows = new QVBoxLayout(card);
    cardRows->setContentsMargins(12, 8, 12, 8);

    loHeaderItem = new QWidget(card);
    loHeaderItem->setObjectName(QStringLiteral("loHeaderItem"));
    auto* heads = new QGridLayout(loHeaderItem);
    heads->setContentsMargins(8, 4, 8, 4);
    const bool withButtons = !FSetup.AddCaption.isEmpty();
    for (int i = 0; i < FSetup.Columns.size(); ++i) {
        QLabel* head = HelperWidget::MakeLabel(loHeaderItem, QStringLiteral("lblHead%1").arg(i),
                                               FSetup.Columns[i].Caption, 12, true);
        // Ignored keeps a long caption from widening its column. Only the stretches then set the
        // widths, and as ColumnLabel does the same, header and rows line up.
        head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        heads->addWidget(head, 0, i);
    }
    SetColumns(heads, FSetup.Columns, withButtons);
    cardRows->addWidget(loHeaderItem);

    lbData = HelperWidget::MakeRowList(card, QStringLiteral("lbData"));
    // Every row is as high as the next: the list need not measure each one.
    lbData->setUniformItemSizes(true);
    connect(lbData->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TFCatalogue::lbDataViewportPositionChange);
    // A screen tall enough to show a whole batch cannot be scrolled to ask for the next one.
    connect(lbData->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (maximum == 0)
            lbDataViewportPositionChange();
    });
    cardRows->addWidget(lbData, 1);
    rows->addWidget(card, 1);
}

void TFCatalogue::BuildInputPanel()
{
    loInput = new TInputPanel(this, 460);
    // These members point at the panel's own widgets; the panel owns them.
    reInput = loInput->reInput;
    lblInputTitle = loInput->lblInputTitle;
    btnCloseInput = loInput->btnCloseInput;
    btnProcess = loInput->btnProcess;
    connect(loInput, &TInputPanel::CloseRequested, this, &TFCatalogue::reInputClick);
    connect(loInput, &TInputPanel::ProcessClicked, this, &TFCatalogue::btnProcessClick);
}

QLineEdit* TFCatalogue::AddInputEdit(const QString& name, const QString& caption, const QString& prompt,
                                     bool digits)
{
    QLineEdit* edit = loInput->AddEdit(name, caption, prompt);
    if (digits) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    return edit;
}

// --- showing, loading, filling ---

bool TFCatalogue::IsLoadData() const
{
    // True while a task runs and while a batch is being added. LoadData does nothing in either
    // case.
    return FTask->IsBusy() || FFilling;
}

void TFCatalogue::PrepareShow()
{
    lblDate->setText(HelperFormat::LongDate(QDateTime::currentDateTime()));
    if (Globals::Sidebar)
        Globals::Sidebar->SetVisibleSidebar(true);
    // Opening the screen again drops an unfinished input; Reload does so too, since it goes
    // through Show.
    if (loInput)
        loInput->hide();
}

void TFCatalogue::Show()
{
    PrepareShow();
    // A screen that still shows rows is not loaded again.
    if (lbData->count() == 0)
        LoadData();
}

void TFCatalogue::Back()
{
    if (Globals::Frame)
        Globals::Frame->Back();
}

void TFCatalogue::Reload()
{
    // A new record set instead of clearing the old one: a pending delete question compares the
    // pointer and so notices that its rows are gone. The emptied list is what makes Show load
    // again.
    FData = std::make_shared<TRecordSet>();
    lbData->clear();
    Show();
}

void TFCatalogue::searchDataClick()
{
    Reload();
}

void TFCatalogue::LoadData()
{
    if (IsLoadData())
        return;
    // Settings, keyword and extra step are taken here and copied into the task, so the work reads
    // neither widgets nor members that could change while it runs.
    const ServerApi api = ServerApi::Configured();
    const QString keyword = edSearch->text();
    const TExtraLoad extra = ExtraLoad();
    FTask->Run({FSetup.LoadText, true,
                [this](const QString& error) {
                    // A failed load leaves an empty list, not the rows of an earlier search under
                    // a new keyword.
                    ShowRows(std::make_shared<TRecordSet>());
                    HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                }},
               [this, api, keyword, extra](TTaskContext&) -> TBackgroundTask::TUiStep {
                   auto rows = std::make_shared<TRecordSet>();
                   // Throwing means no step is returned, so the error handler above takes over and
                   // ShowRows is not called with a failed reply.
                   if (!LoadRows(api, keyword, *rows))
                       throw ETaskError(ReplyText::Message(*rows));
                   // An extra load, if the screen has one, runs in the same task after the rows
                   // and can read them. Its own step is run after ShowRows, when the first batch
                   // is in the list.
                   TBackgroundTask::TUiStep more = extra ? extra(api, *rows) : TBackgroundTask::TUiStep();
                   return [this, rows, more] {
                       ShowRows(rows);
                       if (more)
                           more();
                   };
               });
}

void TFCatalogue::ShowRows(std::shared_ptr<TRecordSet> rows)
{
    // The data is changed before the list is cleared and the position goes back to 1, so anything
    // the clearing sets off already sees the new rows. From here on the list count and
    // FPositionIndex - 1 stay equal.
    FData = std::move(rows);
    lbData->clear();
    FPositionIndex = 1;
    FillData(BatchList::FirstBatch);
}

void TFCatalogue::FillData(int total)
{
    // Adds up to `total` further rows, going on from FPositionIndex. Adding items can change the
    // scroll range, and that signal leads back here; FFilling makes the nested call return. An
    // inactive record set, such as the one shown after an error, adds nothing.
    TRecordSet& data = *FData;
    if (FFilling || !data.Active())
        return;
    const int count = BatchList::RowsToAdd(lbData->count(), data.RecordCount(), total);
    if (count == 0)
        return;
    FFilling = true;
    QList<QFrame*> added;
    // Painting is held back so that the whole batch appears at once.
    lbData->setUpdatesEnabled(false);
    for (int i = 0; i < count; ++i) {
        data.SetRecNo(FPositionIndex);
        QFrame* row = MakeRow(FPositionIndex);
        // FPositionIndex stays on the refused row, so a later call tries the same record again.
        if (!row)
            break; // a row that cannot be shown ends the batch; it is not skipped
        added << row;
        ++FPositionIndex;
    }
    lbData->setUpdatesEnabled(true);
    // Switched off before RowsAdded, so that what it does is not taken for part of the filling.
    FFilling = false;
    if (!added.isEmpty())
        RowsAdded(added);
}

QFrame* TFCatalogue::MakeRow(int recNo)
{
    auto* row = new QFrame();
    row->setObjectName(QStringLiteral("loTemp"));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setFixedHeight(FSetup.RowHeight);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setHorizontalSpacing(8);
    // AddRow reads FData's current record, which FillData has just set. If it declines, the widget
    // is deleted before a list item exists, so no empty row is left in the list.
    if (!AddRow(row, grid, *FData)) {
        delete row;
        return nullptr;
    }
    const bool withButtons = !FSetup.AddCaption.isEmpty();
    SetColumns(grid, FSetup.Columns, withButtons);
    if (withButtons) {
        auto* icons = new QHBoxLayout();
        icons->setSpacing(8);
        QPushButton* edit =
            HelperWidget::MakeIconButton(row, QStringLiteral("btnTCEdit"),
                                         QStringLiteral(":/icons/ant-design_edit-filled.svg"), tr("Edit"));
        QPushButton* remove = HelperWidget::MakeIconButton(
            row, QStringLiteral("btnTCDelete"),
            QStringLiteral(":/icons/material-symbols-light_delete-rounded.svg"), tr("Delete"));
        // The record number is captured by value, because FData's current record will have moved
        // on by the time a button is clicked.
        connect(edit, &QPushButton::clicked, this, [this, recNo] { btnTCEditClick(recNo); });
        connect(remove, &QPushButton::clicked, this, [this, recNo] { btnTCDeleteClick(recNo); });
        icons->addWidget(edit);
        icons->addWidget(remove);
        // The icons go in the column after the last one of the setup, the one SetColumns keeps
        // wide enough.
        grid->addLayout(icons, 0, int(FSetup.Columns.size()), Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* item = new QListWidgetItem(lbData);
    item->setData(RowRole, recNo);
    item->setFlags(Qt::ItemIsEnabled);
    // The row's values as its text, so that the list's own filter would find it; never drawn.
    item->setText(HelperFunction::GetAllValue(*FData));
    item->setForeground(Qt::transparent);
    item->setSizeHint(QSize(lbData->viewport()->width(), FSetup.RowHeight));
    // The list owns the widget from here on and deletes it with the item.
    lbData->setItemWidget(item, row);
    return row;
}

void TFCatalogue::lbDataViewportPositionChange()
{
    // Three conditions for another batch: there are rows, some are not in the list yet, and the
    // view is at the end. The list count stands for the number of records already used.
    if (FData->Active() && lbData->count() < FData->RecordCount() && BatchList::AtEnd(lbData))
        FillData(BatchList::NextBatch);
}

QLabel* TFCatalogue::ColumnLabel(QFrame* row, QGridLayout* grid, int column, const QString& name,
                                 const QString& text, bool bold)
{
    QLabel* label = HelperWidget::MakeLabel(row, name, text, 14, bold);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(label, 0, column);
    return label;
}

QString TFCatalogue::CreatedText(const QString& cdt)
{
    const QDateTime created = ProcessFormat::TextToDateTime(cdt);
    // A text that cannot be read as a date is shown as it came, so the column is not blank.
    return created.isValid() ? ProcessFormat::FormatDateTime(QStringLiteral("dddd, dd mmm yyyy"), created)
                             : cdt;
}

// --- the input panel ---

void TFCatalogue::btnAddClick()
{
    // The flag decides in btnProcessClick between Insert and Update, so every way of opening the
    // panel has to set it.
    FIsInsert = true;
    ClearInput();
    loInput->Open();
}

void TFCatalogue::btnTCEditClick(int recNo)
{
    // Records count from 1 to RecordCount, both included; with no rows every number is turned
    // away.
    if (recNo < 1 || recNo > FData->RecordCount())
        return;
    FData->SetRecNo(recNo);
    // Kept apart from FData's current record, which moves whenever scrolling fills another batch
    // while the panel is open.
    FEditRecNo = recNo;
    FillInput(*FData);
    FIsInsert = false;
    loInput->Open();
}

void TFCatalogue::reInputClick()
{
    // Nothing is saved; the edits keep what was typed.
    if (loInput)
        loInput->hide();
}

std::optional<TInputRefusal> TFCatalogue::CheckInput() const
{
    // Accepts everything: a screen without checks of its own refuses nothing.
    return std::nullopt;
}

void TFCatalogue::Refuse(const TInputRefusal& refusal)
{
    HelperFunction::ShowToastMessage(refusal.Message, TTypeMessage::Information);
    if (refusal.Field.isEmpty())
        return;
    // Looks the edit up by the object name the check gave. If no child has that name, the message
    // is shown and the focus stays where it is.
    if (auto* field = findChild<QWidget*>(refusal.Field))
        field->setFocus(Qt::OtherFocusReason);
}

void TFCatalogue::btnProcessClick()
{
    // A second click while a save or load runs is ignored, so one input is not sent twice.
    if (FTask->IsBusy())
        return;
    if (const std::optional<TInputRefusal> refusal = CheckInput()) {
        Refuse(*refusal);
        return;
    }
    if (FIsInsert) {
        Insert();
        return;
    }
    if (FEditRecNo < 1 || FEditRecNo > FData->RecordCount())
        return;
    // Back to the edited record, as filling further rows may have moved the current one. WholeRow
    // would otherwise send another row's values.
    FData->SetRecNo(FEditRecNo);
    // The body is made here, where the rows live; the task carries only its text.
    Update(FEditRecNo, ApiBody::WholeRow(*FData, Replaced()));
}

bool TFCatalogue::Update(int recNo, const TNameValueList& body)
{
    // The body already holds the whole row, so the record number is not needed for this save.
    Q_UNUSED(recNo);
    const QString path = FSetup.UpdatePath;
    return RunSave(tr("Update data"), [path, body](const ServerApi& api, TRecordSet& reply) {
        return api.PostBody(reply, path, body);
    });
}

// Save and fresh load are one task: `save` posts the change, then the rows are fetched with the
// keyword in the search field. `save` gets its path and body by value, so it does not read FData
// while it runs. The result is that of FTask->Run, not whether the server accepted the change.
bool TFCatalogue::RunSave(const QString& overlay, TSave save)
{
    const ServerApi api = ServerApi::Configured();
    const QString keyword = edSearch->text();
    const TExtraLoad extra = ExtraLoad();
    return FTask->Run(
        {overlay}, [this, api, keyword, save, extra](TTaskContext&) -> TBackgroundTask::TUiStep {
            TRecordSet reply;
            // A refused save throws before any step is returned, so the list stays, and the panel
            // keeps what was typed for another try.
            if (!save(api, reply))
                throw ETaskError(ReplyText::Message(reply));
            // Saved: the list comes again as the server now has it.
            auto rows = std::make_shared<TRecordSet>();
            // A failed load does not throw here, because the change is already stored. The panel
            // still closes and Changed still runs; only the list is left empty and the error is
            // shown.
            const bool loaded = LoadRows(api, keyword, *rows);
            const QString loadError = loaded ? QString() : ReplyText::Message(*rows);
            TBackgroundTask::TUiStep more = loaded && extra ? extra(api, *rows) : TBackgroundTask::TUiStep();
            return [this, rows, loaded, loadError, more] {
                ShowRows(loaded ? rows : std::make_shared<TRecordSet>());
                if (more)
                    more();
                if (loInput)
                    loInput->hide();
                // Back to insert with empty fields, so the saved row's values are not left for the
                // next input. Changed comes after that, when the new rows are in place.
                FIsInsert = true;
                ClearInput();
                Changed();
                if (!loaded)
                    HelperFunction::ShowToastMessage(loadError, TTypeMessage::Error);
            };
        });
}

// --- delete ---

void TFCatalogue::btnTCDeleteClick(int recNo)
{
    // The previous question goes first, so one screen has no more than one open.
    delete FConfirmation;
    FConfirmation = new TFConfirmation(window());
    FConfirmation->setObjectName(QStringLiteral("FConfirmation") +
                                 (Globals::Frame ? Globals::Frame->FrameAliasNow() : QString()));
    FConfirmation->SetTypePopup(TTypeMessage::Error);
    FConfirmation->SetTitle(tr("CONFIRMATION"));
    FConfirmation->SetCaption(FSetup.DeleteCaption);
    FConfirmation->SetDescription(
        tr("Are you sure you want to continue this delete process? If yes, then press the confirm button"));
    // The question belongs to the window and could be answered after this screen is gone; the
    // guarded pointer is null then.
    QPointer<TFCatalogue> self(this);
    // The rows of this moment: a load meanwhile must not move the delete to another row.
    const std::weak_ptr<TRecordSet> rows = FData;
    FConfirmation->Show([self, recNo, rows] {
        // Every load puts a new record set in FData, so different pointers mean that recNo may now
        // name another row, and nothing is deleted. The weak pointer does not keep the old rows
        // alive; once they are freed, lock gives null, which is not equal to FData either.
        if (self && rows.lock() == self->FData)
            self->Delete(recNo);
    });
}

void TFCatalogue::Delete(int recNo)
{
    if (recNo < 1 || recNo > FData->RecordCount())
        return;
    // The body is made before the task starts, from the row made current here. It goes to the same
    // path as an update, and RunSave then loads the list again.
    FData->SetRecNo(recNo);
    // A soft delete: the whole row with "active" off; a Boolean field travels as "0" as well.
    const TNameValueList body = ApiBody::WholeRow(*FData, {QStringLiteral("active=0")});
    const QString path = FSetup.UpdatePath;
    RunSave(tr("Delete Data"), [path, body](const ServerApi& api, TRecordSet& reply) {
        return api.PostBody(reply, path, body);
    });
}
