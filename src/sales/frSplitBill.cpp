/*
 * Divides the open bill in two ways: dishes moved to a new bill, or the sum shared in amounts paid
 * one after another. FFlow holds both plans and the widgets only draw them: a press or typed text
 * changes FFlow first, then ShowPlan or ShowShareAmounts redraws from it. BuildLineRows and
 * BuildShareRows make the rows and have to run before those refreshes can fill them. A split or
 * merge goes through Run, which sends in a task and applies the outcome in the step that task
 * returns, while FBusy holds off presses and order signals. A share is handed to the host through
 * OnPayShare, and the other hooks tell the host what became of the bill.
 */
#include "sales/frSplitBill.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/ProcessFormat.h"
#include "order/OpenOrder.h"
#include "order/OrderSender.h"
#include "sales/OrdersFlow.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
// Size given to the minus and plus buttons. The "Move" button's width in BuildLineRows is worked
// out from it too, so that both kinds of row line up.
constexpr int Finger = 44;

// Returns the scroll area and hands its inner widget back through `content`. The closing stretch
// keeps rows packed at the top, and AddRow and ClearColumn both count on it being the last item of
// a QVBoxLayout.
QScrollArea* MakeScroll(QWidget* parent, const QString& name, QWidget*& content, const QString& contentName)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content = new QWidget(scroll);
    content->setObjectName(contentName);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Empties a scrolled column, keeping its closing stretch.
void ClearColumn(QWidget* content)
{
    // takeAt gives up ownership of the item, so both the row widget and its layout item are
    // deleted here. The delete is immediate: a rebuild must not be started from a signal of a
    // widget inside the row, which would be destroyed while still emitting.
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    while (column->count() > 1) {
        QLayoutItem* item = column->takeAt(0);
        delete item->widget();
        delete item;
    }
}

void AddRow(QWidget* content, QWidget* row)
{
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    // Inserts just before the stretch. In an empty column the count is 1 and the row goes to index
    // 0; with two rows the count is 3 and it goes to index 2.
    column->insertWidget(column->count() - 1, row);
    // At once, not at the next turn of the event loop: the row is pressed as soon as it is drawn.
    row->show();
}

// A caption on the left and its amount on the right, large.
QLabel* AddTotal(QVBoxLayout* column, QWidget* parent, const QString& caption, const QString& name)
{
    auto* row = new QHBoxLayout();
    row->addWidget(
        HelperWidget::MakeWrappedLabel(parent, name + QStringLiteral("Caption"), caption, 16, false), 1);
    // Starts without text; the constructor's closing Reset reaches ShowPlan, which writes the
    // first amount.
    QLabel* value = HelperWidget::MakeWrappedLabel(parent, name, QString(), 18, true);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value);
    column->addLayout(row);
    return value;
}
} // namespace

TFSplitBill::TFSplitBill(QWidget* parent, TOpenOrder* order, const TOrderSender* sender)
    : QWidget(parent), FOrder(order), FSender(sender), FFlow(order), FTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FSplitBill"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    lblSplitTitle =
        HelperWidget::MakeWrappedLabel(this, QStringLiteral("lblSplitTitle"), tr("Split Bill"), 22, true);
    column->addWidget(lblSplitTitle);

    // By items or by shares: two halves of one switch.
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    btnByItems = HelperWidget::MakeButton(this, QStringLiteral("btnByItems"), tr("By items"),
                                          QStringLiteral("btnSegment"));
    btnByShares = HelperWidget::MakeButton(this, QStringLiteral("btnByShares"), tr("By shares"),
                                           QStringLiteral("btnSegment"));
    // A button group is exclusive by default, so checking one half unchecks the other, and
    // ShowShares needs to set only the half it wants.
    auto* group = new QButtonGroup(this);
    for (QPushButton* button : {btnByItems, btnByShares}) {
        button->setCheckable(true);
        group->addButton(button);
        segments->addWidget(button, 1);
    }
    btnByItems->setChecked(true);
    column->addLayout(segments);
    // The signal is clicked, not toggled: setChecked in ShowShares does not emit clicked, so the
    // switch cannot call itself again.
    connect(btnByItems, &QPushButton::clicked, this, [this] { ShowShares(false); });
    connect(btnByShares, &QPushButton::clicked, this, [this] { ShowShares(true); });

    tcSplit = new QStackedWidget(this);
    tcSplit->setObjectName(QStringLiteral("tcSplit"));
    // The pages are built before the connections and Reset below, which use btnMergeBack, the row
    // columns and the labels created there.
    BuildItemsPage();
    BuildSharesPage();
    tcSplit->addWidget(tiByItems);
    tcSplit->addWidget(tiByShares);
    column->addWidget(tcSplit, 1);

    auto* buttons = new QHBoxLayout();
    btnSplitBack =
        HelperWidget::MakeButton(this, QStringLiteral("btnSplitBack"), tr("Back"), QStringLiteral("btnGray"));
    btnConfirmSplit = HelperWidget::MakeButton(this, QStringLiteral("btnConfirmSplit"), tr("Confirm split"),
                                               QStringLiteral("btnMain"));
    buttons->addWidget(btnSplitBack);
    buttons->addWidget(btnConfirmSplit, 1);
    column->addLayout(buttons);
    connect(btnSplitBack, &QPushButton::clicked, this, [this] {
        if (IsBusy())
            return;
        FFlow.Discard();
        if (OnBack)
            OnBack();
    });
    connect(btnConfirmSplit, &QPushButton::clicked, this, &TFSplitBill::ConfirmSplit);
    connect(btnMergeBack, &QPushButton::clicked, this, &TFSplitBill::MergeBack);

    // Changed keeps the split as chosen and refreshes it; Replaced means another bill is in the
    // order, so the plans and rows start over.
    connect(FOrder, &TOpenOrder::Changed, this, &TFSplitBill::OrderChanged);
    connect(FOrder, &TOpenOrder::Replaced, this, &TFSplitBill::Reset);
    // The step returned in Run already clears the busy state before it applies an outcome. This
    // clears it when the task reports its end as well, so OnBusy can be called with false more
    // than once for a single send.
    connect(FTask, &TBackgroundTask::Finished, this, [this] { SetBusy(false); });
    // Has to come last: it fills widgets that all the lines above create.
    Reset();
}

void TFSplitBill::BuildItemsPage()
{
    // Made without a parent; the constructor's addWidget on tcSplit takes it over, and the stack
    // then owns it.
    tiByItems = new QWidget();
    tiByItems->setObjectName(QStringLiteral("tiByItems"));
    auto* column = new QVBoxLayout(tiByItems);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* heading =
        HelperWidget::MakeWrappedLabel(tiByItems, QStringLiteral("lblSplitHeading"),
                                       tr("How many of each dish go to the new bill"), 14, false);
    column->addWidget(heading);
    vsSplitLines =
        MakeScroll(tiByItems, QStringLiteral("vsSplitLines"), loSplitLines, QStringLiteral("loSplitLines"));
    column->addWidget(vsSplitLines, 1);

    auto* totals = new QFrame(tiByItems);
    totals->setObjectName(QStringLiteral("loSplitTotals"));
    auto* amounts = new QVBoxLayout(totals);
    amounts->setContentsMargins(14, 10, 14, 10);
    lblThisBill = AddTotal(amounts, totals, tr("This bill"), QStringLiteral("lblThisBill"));
    lblNewBill = AddTotal(amounts, totals, tr("New bill"), QStringLiteral("lblNewBill"));
    column->addWidget(totals);
    lblSplitHint =
        HelperWidget::MakeWrappedLabel(tiByItems, QStringLiteral("lblSplitHint"), QString(), 14, true);
    column->addWidget(lblSplitHint);
    btnMergeBack = HelperWidget::MakeButton(tiByItems, QStringLiteral("btnMergeBack"), tr("Merge back"),
                                            QStringLiteral("btnGray"));
    column->addWidget(btnMergeBack);
}

void TFSplitBill::BuildSharesPage()
{
    tiByShares = new QWidget();
    tiByShares->setObjectName(QStringLiteral("tiByShares"));
    auto* column = new QVBoxLayout(tiByShares);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* count = new QHBoxLayout();
    count->addWidget(HelperWidget::MakeWrappedLabel(tiByShares, QStringLiteral("lblShareCountCaption"),
                                                    tr("Shares"), 16, false),
                     1);
    btnShareLess =
        HelperWidget::MakeIconButton(tiByShares, QStringLiteral("btnShareLess"),
                                     QStringLiteral(":/icons/typcn_minus.svg"), tr("One share less"), Finger);
    edShareCount = new QLineEdit(tiByShares);
    edShareCount->setObjectName(QStringLiteral("edShareCount"));
    edShareCount->setAlignment(Qt::AlignCenter);
    edShareCount->setFixedSize(56, 48);
    edShareCount->setInputMethodHints(Qt::ImhDigitsOnly);
    // The lower bound is 0 although fewer than 2 shares are not kept. QLineEdit emits
    // editingFinished only for acceptable text, so with a bound of 2 a typed 1 would never reach
    // ShareCountChanged to be corrected.
    edShareCount->setValidator(new QIntValidator(0, TBillShares::MaxShares, edShareCount));
    btnShareMore =
        HelperWidget::MakeIconButton(tiByShares, QStringLiteral("btnShareMore"),
                                     QStringLiteral(":/icons/typcn_plus.svg"), tr("One share more"), Finger);
    count->addWidget(btnShareLess);
    count->addWidget(edShareCount);
    count->addWidget(btnShareMore);
    column->addLayout(count);
    // Steps from the plan's count, not from the text of the field, which may hold a number not yet
    // taken over.
    connect(btnShareLess, &QPushButton::clicked, this,
            [this] { ShareCountChanged(FFlow.Shares().Count() - 1); });
    connect(btnShareMore, &QPushButton::clicked, this,
            [this] { ShareCountChanged(FFlow.Shares().Count() + 1); });
    // A count typed takes effect when the field is left or Enter is pressed; 2 to 20 whatever is typed.
    connect(edShareCount, &QLineEdit::editingFinished, this,
            [this] { ShareCountChanged(edShareCount->text().toInt()); });

    vsShares = MakeScroll(tiByShares, QStringLiteral("vsShares"), loShares, QStringLiteral("loShares"));
    column->addWidget(vsShares, 1);
    lblShareError =
        HelperWidget::MakeWrappedLabel(tiByShares, QStringLiteral("lblShareError"), QString(), 14, true);
    StyleBook::SetStyleProperty(lblShareError, "role", QStringLiteral("error"));
    column->addWidget(lblShareError);
}

void TFSplitBill::Reset()
{
    // Run's step clears the busy state before Apply, so a Replaced signal raised while the outcome
    // is applied still gets through here.
    if (IsBusy())
        return;
    // The flow goes first because the rows are built from its entries and shares; ShowPlan then
    // fills in the counts, totals and hint.
    FFlow.Reset();
    BuildLineRows();
    BuildShareRows();
    ShowPlan();
}

// Called when the page is shown again. The rows are rebuilt from the flow after Follow, and the
// half of the switch last used stays chosen instead of going back to "By items".
void TFSplitBill::Open()
{
    FFlow.Discard();
    FFlow.Follow();
    BuildLineRows();
    BuildShareRows();
    ShowPlan();
    ShowShares(btnByShares->isChecked());
}

// Changes only what is visible. Neither plan is touched, so switching back and forth keeps the
// dishes and the shares as they were chosen.
void TFSplitBill::ShowShares(bool shares)
{
    (shares ? btnByShares : btnByItems)->setChecked(true);
    tcSplit->setCurrentWidget(shares ? tiByShares : tiByItems);
    // A split by dishes is confirmed; shares are paid one by one from their rows.
    btnConfirmSplit->setVisible(!shares);
}

bool TFSplitBill::IsBusy() const
{
    return FBusy;
}

// --- by items ---

void TFSplitBill::BuildLineRows()
{
    ClearColumn(loSplitLines);
    FLineRows.clear();
    for (const TSplitEntry& entry : FFlow.Plan().Entries()) {
        // The line's IndexOrder, not its position, goes into the object names. ShowPlan finds the
        // row frame again by "loSplitLine" and this number, so the two spellings must stay the
        // same.
        const QString key = QString::number(entry.IndexOrder);
        auto* row = new QFrame(loSplitLines);
        row->setObjectName(QStringLiteral("loSplitLine") + key);
        row->setProperty("splitRow", true);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 8, 8);
        line->setSpacing(6);
        auto* text = new QVBoxLayout();
        text->setSpacing(2);
        text->addWidget(HelperWidget::MakeWrappedLabel(row, QStringLiteral("lblSplitName") + key,
                                                       tr("%1 × %2").arg(entry.Quantity).arg(entry.ItemName),
                                                       15, true));
        text->addWidget(HelperWidget::MakeWrappedLabel(row, QStringLiteral("lblSplitAmount") + key,
                                                       HelperFormat::Currency(entry.Amount()), 14, false));
        line->addLayout(text, 1);

        TLineRow widgets;
        widgets.IndexOrder = entry.IndexOrder;
        // A divisible dish ordered 3 times gets minus, count and plus and can move in part.
        // TLineRow then has Less, Moving and More set and no Toggle; the other branch sets Toggle
        // alone, and ShowPlan tells the kinds apart by these pointers.
        if (entry.Divisible && entry.Quantity > 1) {
            widgets.Less = HelperWidget::MakeIconButton(row, QStringLiteral("btnSplitLess") + key,
                                                        QStringLiteral(":/icons/typcn_minus.svg"),
                                                        tr("One less to the new bill"), Finger);
            widgets.Moving = HelperWidget::MakeWrappedLabel(row, QStringLiteral("lblSplitMoving") + key,
                                                            QString(), 18, true);
            widgets.Moving->setAlignment(Qt::AlignCenter);
            widgets.Moving->setMinimumWidth(32);
            widgets.More = HelperWidget::MakeIconButton(row, QStringLiteral("btnSplitMore") + key,
                                                        QStringLiteral(":/icons/typcn_plus.svg"),
                                                        tr("One more to the new bill"), Finger);
            line->addWidget(widgets.Less);
            line->addWidget(widgets.Moving);
            line->addWidget(widgets.More);
            // Copied for the lambdas: `entry` refers into the plan's list, and must not be relied
            // on when a button is pressed later.
            const int index = entry.IndexOrder;
            connect(widgets.Less, &QPushButton::clicked, this, [this, index] { Step(index, -1); });
            connect(widgets.More, &QPushButton::clicked, this, [this, index] { Step(index, 1); });
        } else {
            // One of it, or a dish whose extras were not ordered alike: it moves whole.
            widgets.Toggle = HelperWidget::MakeButton(row, QStringLiteral("btnSplitMove") + key, tr("Move"),
                                                      QStringLiteral("btnSegment"));
            widgets.Toggle->setCheckable(true);
            // 2 * 44 + 32 + 12 = 132: two icon buttons, the count's minimum width and the two gaps
            // of 6 between them, as in a row with a stepper.
            widgets.Toggle->setMinimumWidth(2 * Finger + 32 + 12);
            line->addWidget(widgets.Toggle);
            const int index = entry.IndexOrder;
            // `on` is the state after the click. The step gives only a direction, 1 or -1, even
            // for a line of several; ShowPlan then sets the button from the entry's Moving, so it
            // shows what the plan took and not merely the press.
            connect(widgets.Toggle, &QPushButton::clicked, this,
                    [this, index](bool on) { Step(index, on ? 1 : -1); });
        }
        FLineRows << widgets;
        AddRow(loSplitLines, row);
    }
}

// The range is not checked here; ShowPlan disables minus at 0 and plus at the full quantity. It
// refreshes the rows and does not rebuild them, since the pressed button belongs to one of them.
void TFSplitBill::Step(int indexOrder, int step)
{
    if (IsBusy())
        return;
    FFlow.Plan().Move(indexOrder, step);
    ShowPlan();
}

void TFSplitBill::ShowPlan()
{
    const QList<TSplitEntry>& entries = FFlow.Plan().Entries();
    // Rows and entries are matched by IndexOrder because OrderChanged refreshes without rebuilding
    // these rows, so positions may no longer agree.
    for (const TLineRow& row : FLineRows) {
        const auto entry = std::find_if(entries.cbegin(), entries.cend(), [&row](const TSplitEntry& e) {
            return e.IndexOrder == row.IndexOrder;
        });
        // No entry for this row: there is nothing to read, and the end iterator must not be
        // dereferenced.
        if (entry == entries.cend())
            continue;
        if (row.Moving) {
            row.Moving->setText(QString::number(entry->Moving));
            // With a quantity of 3, Moving 0 leaves only plus enabled, 1 and 2 leave both, and 3
            // leaves only minus.
            row.Less->setEnabled(entry->Moving > 0);
            row.More->setEnabled(entry->Moving < entry->Quantity);
        }
        if (row.Toggle) {
            row.Toggle->setChecked(entry->Moving > 0);
            row.Toggle->setText(entry->Moving > 0 ? tr("Moving") : tr("Move"));
        }
        if (QWidget* line =
                loSplitLines->findChild<QWidget*>(QStringLiteral("loSplitLine%1").arg(row.IndexOrder)))
            StyleBook::SetStyleProperty(line, "moving", entry->Moving > 0);
    }
    lblThisBill->setText(HelperFormat::Currency(FFlow.ThisBillTotal(), true));
    lblNewBill->setText(HelperFormat::Currency(FFlow.NewBillTotal(), true));
    // A text says why the plan cannot be split yet; an empty one means it can. The same result
    // fills the hint and decides the confirm button.
    const QString check = FFlow.CheckSplit();
    // During a send the hint holds the progress text and the button stays disabled, so both are
    // left alone. Otherwise the role is cleared first, or the hint would keep the error look of a
    // refused send.
    if (!IsBusy()) {
        StyleBook::SetStyleProperty(lblSplitHint, "role", QString());
        lblSplitHint->setText(check);
        btnConfirmSplit->setEnabled(check.isEmpty());
    }
    btnMergeBack->setVisible(FFlow.CanMerge());
}

void TFSplitBill::ConfirmSplit()
{
    if (IsBusy())
        return;
    // Checked again at the press, so that a request is built only from a plan that passes now,
    // whatever state the button was last given.
    const QString check = FFlow.CheckSplit();
    if (!check.isEmpty()) {
        lblSplitHint->setText(check);
        return;
    }
    // The whole request, with a new invoice number made from the time of the press, is put
    // together before the task starts. Later changes to the plan do not alter what is sent.
    const TSplitRequest request = FFlow.SplitRequest(
        TOrdersFlow::InvoiceNumber(QDateTime::currentDateTime(), TOrdersFlow::TerminalCode()));
    const ServerApi api = ServerApi::Configured();
    // The lambda copies the api and the request but only the pointer to the sender, which
    // therefore has to outlive the send.
    const TOrderSender* sender = FSender;
    Run(false, [api, sender, request] { return TSplitFlow::Split(api, *sender, request); });
}

void TFSplitBill::MergeBack()
{
    // CanMerge is asked again because the button's visibility dates from the last ShowPlan.
    if (IsBusy() || !FFlow.CanMerge())
        return;
    const TMergeRequest request = FFlow.MergeRequest();
    const ServerApi api = ServerApi::Configured();
    const TOrderSender* sender = FSender;
    Run(true, [api, sender, request] { return TSplitFlow::Merge(api, *sender, request); });
}

// Shared by split and merge: `send` does the call and `merge` chooses only the wording. The outer
// lambda does nothing but send; all work on the flow, the order and the widgets is left to the
// step it returns.
void TFSplitBill::Run(bool merge, std::function<TSplitOutcome()> send)
{
    const QString busyText = merge ? tr("Merging the bills...") : tr("Splitting the bill...");
    // Read before the send, because applying the outcome can put another bill in FOrder. The host
    // gets this id in OnBillOpened to know which bill was left.
    const QString previousId = FOrder->Header().TransactionID;
    const bool started = FTask->Run(
        {busyText, false}, [this, send, merge, previousId](TTaskContext&) -> TBackgroundTask::TUiStep {
            const TSplitOutcome outcome = send();
            return [this, outcome, merge, previousId] {
                // The bill is its own again before it is shown.
                SetBusy(false);
                // The busy state has to be off by now: OrderChanged and Reset return early while
                // it is on, and would miss what the order signals during Apply.
                QString error;
                if (!FFlow.Apply(outcome, error)) {
                    // Refused: the back-office's words; the plan stays as it was chosen.
                    StyleBook::SetStyleProperty(lblSplitHint, "role", QStringLiteral("error"));
                    lblSplitHint->setText(error);
                    HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                    // A failed outcome can also leave the order no longer begun. The host is then
                    // told there is no bill to show, and OnBillOpened is not called in either
                    // failure case.
                    if (!FOrder->IsBegun() && OnBillGone)
                        OnBillGone();
                    return;
                }
                // Put together after Apply, so the total is that of the bill the order holds now,
                // not of the one before the split.
                const QString message =
                    merge ? tr("Bill %1 was merged into this bill.").arg(outcome.OtherInvoice)
                          : tr("Bill %1 stays open with the other dishes. This bill is %2.")
                                .arg(outcome.OtherInvoice,
                                     HelperFormat::Currency(FOrder->Totals().Total, true));
                if (OnBillOpened)
                    OnBillOpened(previousId, message);
            };
        });
    // Only a task that really started makes the frame busy; if Run returns false, the controls
    // stay as they were.
    if (started)
        SetBusy(true, busyText);
}

void TFSplitBill::SetBusy(bool busy, const QString& text)
{
    FBusy = busy;
    // Disabling tcSplit covers the rows and fields of both pages, including btnMergeBack. The
    // casts give the list one element type, which a range-for over mixed widget pointers needs.
    for (QWidget* control : {static_cast<QWidget*>(btnConfirmSplit), static_cast<QWidget*>(btnMergeBack),
                             static_cast<QWidget*>(btnSplitBack), static_cast<QWidget*>(tcSplit),
                             static_cast<QWidget*>(btnByItems), static_cast<QWidget*>(btnByShares)})
        control->setEnabled(!busy);
    // Only the start of a send writes the hint. Its end leaves the text alone, so a refusal shown
    // by Run is still readable after Finished calls this again. The loop has just enabled the
    // confirm button regardless of the plan, hence the check.
    if (busy)
        lblSplitHint->setText(text);
    else
        btnConfirmSplit->setEnabled(FFlow.CheckSplit().isEmpty());
    if (OnBusy)
        OnBusy(busy);
}

// --- by shares ---

void TFSplitBill::BuildShareRows()
{
    ClearColumn(loShares);
    FShareRows.clear();
    // The text that caused the error goes away with its field, so the message must not outlive it.
    FShareTypingError.clear();
    const QList<TShare>& shares = FFlow.Shares().Shares();
    for (int i = 0; i < shares.size(); ++i) {
        // Names and captions count from 1 while the handlers capture `i` from 0: pressing
        // btnSharePay1 calls PayShare(0).
        const QString key = QString::number(i + 1);
        auto* row = new QFrame(loShares);
        row->setObjectName(QStringLiteral("loShare") + key);
        row->setProperty("splitRow", true);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 8, 8);
        line->setSpacing(8);
        line->addWidget(HelperWidget::MakeWrappedLabel(row, QStringLiteral("lblShare") + key,
                                                       tr("Share %1").arg(i + 1), 15, true));
        TShareRow widgets;
        widgets.Amount = new QLineEdit(row);
        widgets.Amount->setObjectName(QStringLiteral("edShareAmount") + key);
        widgets.Amount->setMinimumHeight(48);
        widgets.Amount->setMinimumWidth(110);
        widgets.Amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        widgets.Amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        line->addWidget(widgets.Amount, 1);
        widgets.Pay = HelperWidget::MakeButton(row, QStringLiteral("btnSharePay") + key, tr("Pay"),
                                               QStringLiteral("btnMain"));
        widgets.Pay->setMinimumWidth(72);
        line->addWidget(widgets.Pay);
        // textEdited fires for the user's typing only. The setText calls in ShowShareAmounts do
        // not come back through ShareTyped and turn calculated shares into typed ones.
        connect(widgets.Amount, &QLineEdit::textEdited, this,
                [this, i](const QString& text) { ShareTyped(i, text); });
        // A share typed reads as money once the field is left.
        connect(widgets.Amount, &QLineEdit::editingFinished, this, [this] {
            // After unreadable text the plan still has its earlier amount. Redrawing would replace
            // what the cashier typed, so the text stays to be corrected.
            if (FShareTypingError.isEmpty())
                ShowShareAmounts();
        });
        connect(widgets.Pay, &QPushButton::clicked, this, [this, i] { PayShare(i); });
        FShareRows << widgets;
        AddRow(loShares, row);
    }
    ShowShareAmounts();
}

// Redraws the count, the rows and the message from the plan. The row at `editing` keeps its text,
// since formatting it at each key would change the number under the cursor.
void TFSplitBill::ShowShareAmounts(int editing)
{
    const TSharePlan& plan = FFlow.Shares();
    edShareCount->setText(QString::number(plan.Count()));
    // At least one share must remain unpaid. With 3 paid the limit is max(MinShares, 4), so 4
    // shares cannot be reduced but 5 can.
    btnShareLess->setEnabled(plan.Count() > std::max(TBillShares::MinShares, plan.PaidCount() + 1));
    btnShareMore->setEnabled(plan.Count() < TBillShares::MaxShares);
    // A typing error comes first: the unreadable text never reached the plan, so the plan's own
    // message would be about older amounts.
    const QString error = FShareTypingError.isEmpty() ? plan.Error() : FShareTypingError;
    // Stops at the shorter of the two lists, so neither is read past its end if the plan's count
    // differs from the rows built.
    for (int i = 0; i < FShareRows.size() && i < plan.Count(); ++i) {
        const TShare& share = plan.Shares()[i];
        const TShareRow& row = FShareRows[i];
        // An amount of 0 is shown only where it was typed; a share that merely comes to 0 is left
        // blank.
        if (i != editing)
            row.Amount->setText(share.Amount > 0 || share.Typed ? HelperFormat::Currency(share.Amount)
                                                                : QString());
        row.Amount->setReadOnly(share.Paid);
        row.Pay->setText(share.Paid ? tr("Paid") : tr("Pay"));
        // The error concerns the whole plan, so one bad share blocks "Pay" on all the rows.
        row.Pay->setEnabled(!share.Paid && error.isEmpty() && share.Amount > 0);
        StyleBook::SetStyleProperty(row.Pay->parentWidget(), "paid", share.Paid);
    }
    lblShareError->setText(error);
    lblShareError->setVisible(!error.isEmpty());
}

// The plan may settle on a different count from the one asked for. BuildShareRows ends in
// ShowShareAmounts, which writes the count really used back into the field.
void TFSplitBill::ShareCountChanged(int count)
{
    FFlow.Shares().SetCount(count);
    FFlow.Follow();
    BuildShareRows();
}

void TFSplitBill::ShareTyped(int index, const QString& text)
{
    // Each edit is judged afresh. Empty text passes no amount for the share, a readable number
    // sets it, and anything else leaves the plan as it was and only sets the message.
    FShareTypingError.clear();
    double amount = 0;
    if (text.trimmed().isEmpty())
        FFlow.Shares().Type(index, std::nullopt);
    else if (ProcessFormat::TextToAmount(text, amount))
        FFlow.Shares().Type(index, amount);
    else
        FShareTypingError = tr("Type the share as a number, for example 50,000.");
    FFlow.Follow();
    // Passing the index spares the field being typed in, while the other shares show their new
    // amounts at once.
    ShowShareAmounts(index);
}

void TFSplitBill::PayShare(int index)
{
    const std::optional<double> amount = FFlow.PayShare(index);
    // No amount means the flow did not let this share be paid; the rows are redrawn to show the
    // plan's present state and message.
    if (!amount) {
        ShowShareAmounts();
        return;
    }
    if (OnPayShare)
        OnPayShare(*amount);
}

void TFSplitBill::OrderChanged()
{
    if (IsBusy())
        return;
    // Compared before and after Follow: the share rows are rebuilt only when the number of paid
    // shares changed. Other changes refresh them in place, which keeps the fields, the focus and
    // any typing error.
    const int before = FFlow.Shares().PaidCount();
    FFlow.Follow();
    if (FFlow.Shares().PaidCount() != before)
        BuildShareRows();
    else
        ShowShareAmounts();
    ShowPlan();
}
