/*
 * Runs the till's start screen: figures, unprinted and waiting orders, order and payment tiles,
 * popular dishes and stock. A timer or an action calls LoadData, which fetches on FTask's helper
 * and applies the reply to FModel on the UI thread; ShowModel then fills just the parts that
 * changed, and tiles keep their widgets by key. Status updates share FTask with the reloads, while
 * order details and pictures have helpers of their own. An order opened for payment lives in the
 * shared FOrder, and FLoadedID marks it as loaded here until the payment is sent or its overlay is
 * hidden.
 */
#include "sales/frDashboard.h"

#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderJournal.h"
#include "order/OrderSender.h"
#include "order/PaymentFlow.h"
#include "sales/OpenOrderGuard.h"
#include "sales/OrderTiles.h"
#include "sales/OrdersFlow.h"
#include "sales/PaymentOverlay.h"
#include "sales/UnprintedBand.h"
#include "sales/frOrders.h"
#include "sales/frPayment.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFrame.h"
#include "shell/OverlayCard.h"
#include "shell/RowButtons.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"
#include "shell/frConfirmation.h"
#include "shell/frListMenu.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace OrderTiles;

namespace
{
constexpr int ViewWidth = 830;
// These two start at +10 to stay clear of UserRole (an order's status) and UserRole + 1 (whether
// the model shows the tile), which the fill methods set on the same items.
constexpr int PositionRole = Qt::UserRole + 10;
constexpr int KeyRole = Qt::UserRole + 11;
// Heights in pixels. A list item is made 8 taller than its tile, so an order's item is 76 + 8 = 84
// while its action bar is closed.
constexpr int OrderTileHeight = 76;
constexpr int PaymentTileHeight = 88;
constexpr int PartLineHeight = 22; // a partly paid order's payment tile is this much taller
constexpr int DishTileHeight = 56;
constexpr int WaitingRowHeight = 56;

// A tile whose place in its list is the model's: sorting puts the tiles in the model's order and
// keeps their widgets.
class TTileItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    // sortItems compares through this operator. The default one would compare the items' texts,
    // and for orders and payments those hold the search text, not the position.
    bool operator<(const QListWidgetItem& other) const override
    {
        return data(PositionRole).toInt() < other.data(PositionRole).toInt();
    }
};

QListWidget* MakeList(QWidget* parent, const QString& name)
{
    return HelperWidget::MakeRowList(parent, name);
}

// Builds a titled card and hands its column back through `body`, which must not be null. The title
// is the column's first entry; the waiting card relies on that when it moves its title into a row
// with a button.
QFrame* Card(QWidget* parent, const QString& name, const QString& title, QVBoxLayout** body)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty(StyleBook::StyleProperty, QStringLiteral("dashboardCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(MakeLabel(card, name + QStringLiteral("Title"), title, 17, true));
    *body = column;
    return card;
}

// Wraps one number in a card and adds it to `row` with stretch 1, so that the figures share the
// width evenly. The number reads 0 until the first reply is applied.
QLabel* Figure(QWidget* parent, QHBoxLayout* row, const QString& name, const QString& caption)
{
    QVBoxLayout* body = nullptr;
    QFrame* card = Card(parent, name + QStringLiteral("Card"), caption, &body);
    QLabel* figure = MakeLabel(card, name, QStringLiteral("0"), 28, true);
    body->addWidget(figure);
    body->addWidget(
        MakeLabel(card, name + QStringLiteral("Caption"), QObject::tr("Realtime update"), 12, false));
    row->addWidget(card, 1);
    return figure;
}

// The search goes through nested children too, so `tile` may be the tile itself or the host widget
// wrapped around it, as in the order list.
QLabel* Part(QWidget* tile, const QString& name)
{
    return tile ? tile->findChild<QLabel*>(name) : nullptr;
}

// A null tile or a missing label is passed over, so the callers need no check of their own after
// looking up an item's widget.
void SetText(QWidget* tile, const QString& name, const QString& text)
{
    if (QLabel* label = Part(tile, name); label && label->text() != text)
        label->setText(text);
}

// The colour's alpha is dropped, because the name is asked for as HexRgb: 0x80FF0000 becomes
// "#ff0000", a solid red.
void SetBarColor(QWidget* tile, const QString& name, quint32 color)
{
    if (auto* bar = tile ? tile->findChild<QFrame*>(name) : nullptr)
        bar->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 3px;")
                               .arg(QColor::fromRgba(color).name(QColor::HexRgb)));
}
} // namespace

// An order or a sender that is not passed in is replaced by one this screen owns. FOrder and
// FSender are plain pointers to whichever is in use, and their initialisers read FOwnOrder and
// FOwnSender, so the owned ones must be initialised first. The helpers are made here too, before
// the body hands FTask to the unprinted band.
TFDashboard::TFDashboard(QWidget* parent, TOpenOrder* order, const TOrderSender* sender,
                         TOrvBluetoothPrint* printer)
    : TFrame(parent), FOwnOrder(TOrdersFlow::OwnOrder(order)),
      FOwnSender(sender ? nullptr : std::make_unique<TOrderSender>()),
      FOrder(order ? order : FOwnOrder.get()), FSender(sender ? sender : FOwnSender.get()), FPrinter(printer),
      FTask(new TBackgroundTask(this)), FOrderTask(new TBackgroundTask(this)),
      FPictureTask(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FDashboard"));
    setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 16);
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("loView"));
    view->setMaximumWidth(ViewWidth);
    outer->addWidget(view, 1, Qt::AlignHCenter);
    auto* rows = new QVBoxLayout(view);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    lblTitle = MakeLabel(view, QStringLiteral("lblTitle"), QString(), 26, true);
    HelperWidget::SetTextWhenShown(lblTitle, tr("Dashboard") + QStringLiteral(" \U0001F44B"));
    lblDate = MakeLabel(view, QStringLiteral("lblDate"), QString(), 14, false);
    titles->addWidget(lblTitle);
    titles->addWidget(lblDate);
    header->addLayout(titles, 1);
    btnAddOrder = HelperWidget::MakeButton(view, QStringLiteral("btnAddOrder"), tr("+ Add New Order"),
                                           QStringLiteral("btnMain"));
    btnAddOrder->setMinimumWidth(180);
    connect(btnAddOrder, &QPushButton::clicked, this, &TFDashboard::btnAddOrderClick);
    header->addWidget(btnAddOrder, 0, Qt::AlignVCenter);
    rows->addLayout(header);

    auto* figures = new QHBoxLayout();
    figures->setSpacing(12);
    lblNewOrder = Figure(view, figures, QStringLiteral("lblNewOrder"), tr("New Orders"));
    lblTotalOrder = Figure(view, figures, QStringLiteral("lblTotalOrder"), tr("Total Orders"));
    lblItemOrder = Figure(view, figures, QStringLiteral("lblItemOrder"), tr("Item Order"));
    rows->addLayout(figures);

    // A ticket the kitchen never got is the first thing every till must see.
    loUnprinted = new TUnprintedBand(view, this, FTask);
    rows->addWidget(loUnprinted);

    // Across the whole view, under the figures: orders that have not reached the server must not
    // be missed.
    QVBoxLayout* waiting = nullptr;
    loWaiting = Card(view, QStringLiteral("loWaiting"), tr("Waiting to Send"), &waiting);
    auto* waitingHead = new QHBoxLayout();
    // Moves the title from the card's column into the row with the button. takeAt gives up the
    // layout item but not the widget, so the item is deleted here and the label lives on in its
    // new layout.
    if (QLayoutItem* title = waiting->takeAt(0)) {
        waitingHead->addWidget(title->widget(), 1);
        delete title;
    }
    btnSendWaiting = HelperWidget::MakeButton(loWaiting, QStringLiteral("btnSendWaiting"), tr("Send Now"),
                                              QStringLiteral("btnMain"));
    btnSendWaiting->setMinimumWidth(140);
    waitingHead->addWidget(btnSendWaiting);
    waiting->addLayout(waitingHead);
    lbWaiting = MakeList(loWaiting, QStringLiteral("lbWaiting"));
    waiting->addWidget(lbWaiting);
    connect(btnSendWaiting, &QPushButton::clicked, this, &TFDashboard::btnSendWaitingClick);
    connect(lbWaiting, &QListWidget::itemClicked, this, &TFDashboard::lbWaitingItemClick);
    // Stays hidden until ShowWaitingOrders finds an order in the journal.
    loWaiting->hide();
    rows->addWidget(loWaiting);

    auto* columns = new QHBoxLayout();
    columns->setSpacing(12);
    auto* left = new QVBoxLayout();
    left->setSpacing(12);
    auto* right = new QVBoxLayout();
    right->setSpacing(12);
    // Builds one search card in the left column and writes the edit and the list to the members
    // passed by address. The list's object name depends on the card's name: "loOrderList" gives
    // "lbOrderList", any other name gives "lbPayment".
    const auto searchCard = [&](const QString& name, const QString& title, QLineEdit** search,
                                QListWidget** list) {
        QVBoxLayout* body = nullptr;
        QFrame* card = Card(view, name, title, &body);
        *search = new QLineEdit(card);
        (*search)->setPlaceholderText(tr("Search a Order"));
        (*search)->setFixedHeight(44);
        (*search)->setClearButtonEnabled(true);
        body->addWidget(*search);
        *list = MakeList(card, name == QLatin1String("loOrderList") ? QStringLiteral("lbOrderList")
                                                                    : QStringLiteral("lbPayment"));
        body->addWidget(*list, 1);
        left->addWidget(card, 1);
    };
    searchCard(QStringLiteral("loOrderList"), tr("Order List"), &edOLSearch, &lbOrderList);
    edOLSearch->setObjectName(QStringLiteral("edOLSearch"));
    searchCard(QStringLiteral("loPaymentList"), tr("Payment"), &edPSearch, &lbPayment);
    edPSearch->setObjectName(QStringLiteral("edPSearch"));
    connect(edOLSearch, &QLineEdit::textChanged, this, &TFDashboard::edOLSearchTyping);
    connect(edPSearch, &QLineEdit::textChanged, this, &TFDashboard::edPSearchTyping);
    connect(lbPayment, &QListWidget::itemClicked, this, &TFDashboard::lbPaymentItemClick);
    connect(lbOrderList, &QListWidget::itemClicked, this, &TFDashboard::lbOrderListItemClick);

    QVBoxLayout* body = nullptr;
    QFrame* popular = Card(view, QStringLiteral("loPopularDishes"), tr("Popular Dishes"), &body);
    auto* captions = new QHBoxLayout();
    captions->addWidget(MakeLabel(popular, QStringLiteral("lblRankCaption"), tr("Rank"), 12, true));
    captions->addWidget(MakeLabel(popular, QStringLiteral("lblNameCaption"), tr("Name"), 12, true), 1);
    body->addLayout(captions);
    lbPopularDishes = MakeList(popular, QStringLiteral("lbPopularDishes"));
    body->addWidget(lbPopularDishes, 1);
    right->addWidget(popular, 3);
    QFrame* stock = Card(view, QStringLiteral("loOutOfStock"), tr("Out of Stock"), &body);
    lbOutOfStock = MakeList(stock, QStringLiteral("lbOutOfStock"));
    body->addWidget(lbOutOfStock, 1);
    right->addWidget(stock, 2);
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    rows->addLayout(columns, 1);

    loViewNewOrder = new TNewOrderDialog(this);
    connect(loViewNewOrder, &TNewOrderDialog::Processed, this, &TFDashboard::BeginOrder);
    BuildPaymentOverlay();
    BuildStatusPanel();

    // Starts the status update that was pressed while the helper was busy. The slot is emptied
    // before the call, because the update puts itself back into the slot if the helper is busy
    // again; emptying it afterwards would lose that.
    connect(FTask, &TBackgroundTask::Finished, this, [this] {
        if (FPendingUpdate)
            std::exchange(FPendingUpdate, {})();
    });

    // The timer is only prepared here; Show starts it.
    tiLoad = new QTimer(this);
    tiLoad->setInterval(ReloadMs);
    connect(tiLoad, &QTimer::timeout, this, &TFDashboard::tiLoadTimer);
}

TFDashboard::~TFDashboard()
{
    // The work of both helpers fills this screen's record sets: it ends before they go.
    FTask->Wait();
    FOrderTask->Wait();
    FPictureTask->Wait();
}

// Builds the hidden panel once. A radio's text is also its value: CheckProgress compares it with
// the progress on the tile, and GetCheckedProgress returns it for the update, so changing a label
// changes what is matched and sent.
void TFDashboard::BuildStatusPanel()
{
    loButtonOrderListChangeStatus = new TOverlayCard(this, QStringLiteral("Rectangle9"));
    loButtonOrderListChangeStatus->setObjectName(QStringLiteral("loButtonOrderListChangeStatus"));
    Rectangle9 = loButtonOrderListChangeStatus->Veil();
    loButtonOrderListChangeStatus->OnVeilTap([this] { Rectangle9Click(); });
    auto* panel = new QFrame(loButtonOrderListChangeStatus);
    panel->setObjectName(QStringLiteral("loStatusPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(6);
    column->addWidget(MakeLabel(panel, QStringLiteral("lblStatusTitle"), tr("Change Status"), 20, true));
    for (const QString& progress :
         {tr("Queue"), tr("In Progress"), tr("Cancelled"), tr("Ready"), tr("Complete")}) {
        auto* radio = new TRowRadioButton(progress, panel);
        // The spaces go from the object name, so "In Progress" becomes "rbInProgress".
        radio->setObjectName(QStringLiteral("rb") + QString(progress).remove(QLatin1Char(' ')));
        radio->setMinimumHeight(44);
        rbStatus << radio;
        column->addWidget(radio);
    }
    // Taken by position: "Complete" must stay the last entry of the list above, or the table box
    // would follow another status.
    rbComplete = rbStatus.last();
    connect(rbComplete, &QRadioButton::toggled, this, &TFDashboard::rbCompleteChange);
    cbAvailable = new TRowCheckBox(tr("Set Table Available"), panel);
    cbAvailable->setObjectName(QStringLiteral("cbAvailable"));
    cbAvailable->setMinimumHeight(44);
    // Shown by rbCompleteChange while Complete is chosen.
    cbAvailable->hide();
    column->addWidget(cbAvailable);
    btnUpdateOrderProgress = HelperWidget::MakeButton(panel, QStringLiteral("btnUpdateOrderProgress"),
                                                      tr("Update"), QStringLiteral("btnMain"));
    connect(btnUpdateOrderProgress, &QPushButton::clicked, this, &TFDashboard::btnUpdateOrderProgressClick);
    column->addWidget(btnUpdateOrderProgress);
    loButtonOrderListChangeStatus->SetCardWidth(360, 16);
    loButtonOrderListChangeStatus->SetCard(panel);
    loButtonOrderListChangeStatus->FillHost(this);
    loButtonOrderListChangeStatus->hide();
}

void TFDashboard::BuildPaymentOverlay()
{
    // The overlay works on the same order, sender and printer as this screen. FPayment is borrowed
    // from it, so the hooks below stay in place for each bill that is opened.
    loPayment = new TPaymentOverlay(this, FOrder, FSender, FPrinter);
    FPayment = loPayment->Payment();
    // A payment from here shows at once on the lists; the order is done with on this till.
    FPayment->OnOrderSent = [this](bool) {
        // This may start a reload itself when a payment was added. The check for a busy helper
        // that follows then keeps a second load from being asked for.
        ForgetLoadedOrder();
        if (!FTask->IsBusy())
            LoadData(false);
    };
    // A bill can go on under another transaction id. FLoadedID has to follow it, or
    // ForgetLoadedOrder would take the order for one that was not loaded here: it would see no
    // payment made and pass a stale id to ClearIfUnchanged.
    FPayment->OnBillReplaced = [this](const QString& previousId) {
        if (FLoadedID == previousId)
            FLoadedID = FOrder->Header().TransactionID;
    };
    connect(loPayment, &TPaymentOverlay::Hidden, this, &TFDashboard::ForgetLoadedOrder);
}

// Lets go of the order opened for payment. It runs after a send and again on the overlay's Hidden
// signal; the second run finds FLoadedID empty, so paidHere is false and it starts no reload.
void TFDashboard::ForgetLoadedOrder()
{
    // A part of the bill paid here shows on the tiles at once, not at the next tick.
    const bool paidHere = !FLoadedID.isEmpty() && FOrder->Header().TransactionID == FLoadedID &&
                          FOrder->Payments().size() != FLoadedPayments;
    // paidHere has to be worked out before this line, since the order may be emptied here and the
    // id is cleared next. An order loaded with one payment that now has two, for example, leads to
    // a reload below.
    FOrder->ClearIfUnchanged(FLoadedID);
    FLoadedID.clear();
    if (paidHere && !FTask->IsBusy())
        LoadData(false);
}

// Brings the screen to its resting state: date, sidebar entry, overlays closed, timer running. It
// can be called repeatedly, as the widgets are reused.
void TFDashboard::Show()
{
    lblDate->setText(HelperFormat::LongDate(QDateTime::currentDateTime()));
    if (Globals::Sidebar) {
        Globals::Sidebar->SetSelectedMenu(QStringLiteral("DASHBOARD"));
        Globals::Sidebar->SetVisibleSidebar(true);
    }
    loPayment->hide();
    loViewNewOrder->reTable->hide();
    loViewNewOrder->hide();
    tiLoad->setInterval(ReloadMs);
    tiLoad->start();
    // The waiting rows come from the journal on this till, so they can be shown before the server
    // has answered.
    ShowWaitingOrders();
    // The flag passed on is true until the first load, so a later return to the screen reloads
    // without the loading display. A load already under way is left to finish.
    if (!FTask->IsBusy())
        LoadData(FIsFirstLoad);
}

// Closes one thing per call: the status panel first, then the new-order dialog, then the payment
// overlay. With none of them open, the frame itself goes back.
void TFDashboard::Back()
{
    if (loButtonOrderListChangeStatus->isVisible()) {
        Rectangle9Click();
        return;
    }
    if (loViewNewOrder->Back())
        return;
    if (loPayment->isVisible()) {
        rePaymentClick();
        return;
    }
    if (Globals::Frame)
        Globals::Frame->Back();
}

void TFDashboard::rePaymentClick()
{
    loPayment->Close();
}

void TFDashboard::tiLoadTimer()
{
    // The timer runs on after the dashboard is left; it reloads only while it is shown.
    if (Globals::Frame && Globals::Frame->FrameAliasNow() != QLatin1String("DASHBOARD"))
        return;
    // A tick that meets a busy helper is dropped, not queued; the next tick tries again.
    if (!FTask->IsBusy())
        LoadData(false);
}

// Sends the waiting orders, then fetches the dashboard and the unprinted tickets in one run of the
// helper. The callers in this file check that FTask is idle first. The server settings and the
// date are read here and copied into the work, so that one run uses the same day throughout, even
// across midnight.
void TFDashboard::LoadData(bool showLoading)
{
    FIsFirstLoad = false;
    const ServerApi api = ServerApi::Configured();
    const QDate today = QDate::currentDate();
    TOrderJournal* journal = FSender->Journal();
    FTask->Run({tr("Load Data"), showLoading,
                [this](const QString& error) {
                    // A server that is down is said once, not at every reload; the figures stay.
                    if (!FLoadFailed)
                        HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                    // Cleared by the next load that succeeds, so a new outage after that is
                    // announced again.
                    FLoadFailed = true;
                    // The journal may have changed before the load failed, for instance when some
                    // orders were sent and the figures then could not be read, so its rows are
                    // drawn again here too.
                    ShowWaitingOrders();
                }},
               [this, api, today, journal](TTaskContext&) -> TBackgroundTask::TUiStep {
                   // Orders kept while the server was away go first, so that the figures count them.
                   if (TOrderJournal* journal = FSender->Journal())
                       journal->SendWaiting(api);
                   // Shared ownership, because the record set is filled in the work and read later
                   // in the UI step, after this function has returned.
                   auto reply = std::make_shared<TRecordSet>();
                   // The exception leaves the work without a UI step, so the model, the lists and
                   // the band keep what they show.
                   if (!api.TransactionGetDashboard(*reply, today))
                       throw ETaskError(TOrdersFlow::ReplyMessage(*reply));
                   // A list that cannot be read now leaves the last one shown.
                   auto unprinted = std::make_shared<TRecordSet>();
                   // A failure here is kept as a flag instead of thrown, so that the figures
                   // already fetched are still shown.
                   const bool listed = api.TicketGetUnprinted(*unprinted);
                   // Everything that touches a widget or FModel is in this returned step, which
                   // runs on the UI thread; the work above just fills record sets and sends.
                   return [this, reply, unprinted, listed] {
                       if (listed)
                           loUnprinted->ShowReply(*unprinted);
                       FLoadFailed = false;
                       ShowWaitingOrders();
                       reply->First();
                       const TDashboardModel::TChanges changes = FModel.Apply(*reply);
                       // Fills the dish list before the picture check below, which needs its rows
                       // to be there.
                       ShowModel(changes);
                       // Pictures when the dishes changed (one pass at a time); a pass that was
                       // busy is made up at the next change.
                       FDishPicturesStale |= changes.Dishes;
                       // The flag outlives this reload. If a picture pass is still running or the
                       // list is empty, it stays set and the next successful load tries again; it
                       // is cleared once FetchPictures returns true.
                       if (FDishPicturesStale && !FPictureTask->IsBusy() && lbPopularDishes->count() > 0)
                           FDishPicturesStale = !FetchPictures(FPictureTask, lbPopularDishes);
                   };
               });
}

// Rebuilds the card of orders kept in the journal. A sender without a journal is treated like an
// empty one, and the card is hidden.
void TFDashboard::ShowWaitingOrders()
{
    TOrderJournal* journal = FSender->Journal();
    const QList<TJournalEntry> entries = journal ? journal->Entries() : QList<TJournalEntry>();
    // One row per order: the journal keeps every send of an order (kept as Pending, then as Paid),
    // and the order is what the cashier waits for. The row shows the order as its last send has
    // it, and a refusal of any of its sends, since that one needs a person.
    struct TWaitingOrder {
        TJournalEntry Last;
        QDateTime KeptAt;
        // Points into `entries`, which is const and outlives the list of orders, so the pointer
        // stays valid while the rows are built.
        const TJournalEntry* Refused = nullptr;
    };
    QList<TWaitingOrder> orders;
    for (const TJournalEntry& entry : entries) {
        // Entries are matched by transaction id. One without an id matches nothing, so it gets a
        // row of its own rather than being merged with others that lack one.
        auto same = std::find_if(orders.begin(), orders.end(), [&entry](const TWaitingOrder& order) {
            return !entry.TransactionID.isEmpty() && order.Last.TransactionID == entry.TransactionID;
        });
        if (same == orders.end()) {
            orders.append({entry, entry.QueuedAt, nullptr});
            // Appending may move the list's storage, so the iterator is taken afresh.
            same = orders.end() - 1;
        }
        // A later entry overwrites the order's state, while KeptAt stays that of the first. If a
        // Pending send was refused and a Paid one follows, the row shows the Paid status and
        // amount together with the refusal of the Pending send.
        same->Last = entry;
        // The first refusal is kept, so a tap deals with refused sends in the journal's order.
        if (entry.Refused && !same->Refused)
            same->Refused = &entry;
    }
    loWaiting->setVisible(!orders.isEmpty());
    // Looks at the sends, not at the orders: an order with one refused send may have another that
    // can still go, and then the button must stay usable.
    btnSendWaiting->setEnabled(
        std::any_of(entries.cbegin(), entries.cend(), [](const TJournalEntry& e) { return !e.Refused; }));
    // The rows are thrown away and made anew, unlike the tiles below, so painting is held back
    // until the new ones are in place.
    lbWaiting->setUpdatesEnabled(false);
    lbWaiting->clear();
    for (const TWaitingOrder& order : orders) {
        const TJournalEntry& entry = order.Last;
        const QString where =
            entry.TableNumber.isEmpty() ? tr("Take Away") : tr("Table %1").arg(entry.TableNumber);
        const QString first =
            QStringLiteral("%1 · %2 · %3 · %4")
                .arg(entry.Invoice, where, HelperFormat::Currency(entry.GrandAmount, true), entry.Status);
        const QString second = order.Refused
                                   ? tr("Refused by the server (tap to remove it from this till): %1")
                                         .arg(order.Refused->LastError)
                                   : tr("Kept at %1, waiting for the server")
                                         .arg(order.KeptAt.toString(QStringLiteral("HH:mm")));
        auto* item = new QListWidgetItem(lbWaiting);
        // A tap deals with the refused send; an order only waiting has nothing to remove.
        item->setData(KeyRole, order.Refused ? order.Refused->Id : entry.Id);
        auto* row = new QWidget(lbWaiting);
        row->setObjectName(QStringLiteral("waiting") + QString::number(entry.Id));
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(8, 4, 8, 4);
        lines->setSpacing(2);
        lines->addWidget(MakeLabel(row, QStringLiteral("lblWaitingOrder"), first, 14, true));
        QLabel* state = MakeLabel(row, QStringLiteral("lblWaitingState"), second, 12, false);
        state->setToolTip(second);
        state->setProperty(StyleBook::StyleProperty,
                           order.Refused ? QStringLiteral("waitingRefused") : QStringLiteral("waitingKept"));
        lines->addWidget(state);
        // The list's height is worked out from the same constant: with three orders it is 2 * 56 +
        // 4 = 116, and the third is reached by scrolling.
        item->setSizeHint(QSize(0, WaitingRowHeight));
        lbWaiting->setItemWidget(item, row);
    }
    // Two rows at most in view; the list scrolls past them.
    lbWaiting->setFixedHeight(int(qMin<qsizetype>(orders.size(), 2)) * WaitingRowHeight + 4);
    lbWaiting->setUpdatesEnabled(true);
}

// There is no separate send: a load sends the waiting orders before it fetches the figures. This
// one is run with the loading display, since the cashier asked for it.
void TFDashboard::btnSendWaitingClick()
{
    if (!FTask->IsBusy())
        LoadData(true);
}

// Offers to remove a refused send from this till. The row carries just the entry's id and the
// journal is read again, because the send may have gone since the row was drawn.
void TFDashboard::lbWaitingItemClick(QListWidgetItem* item)
{
    TOrderJournal* journal = FSender->Journal();
    if (!item || !journal)
        return;
    const qint64 id = item->data(KeyRole).toLongLong();
    const QList<TJournalEntry> entries = journal->Entries();
    const auto entry =
        std::find_if(entries.cbegin(), entries.cend(), [id](const TJournalEntry& e) { return e.Id == id; });
    // An entry that is no longer there, or that is merely waiting, is left alone, so an order the
    // server can still take is not removed from here.
    if (entry == entries.cend() || !entry->Refused)
        return;
    // One dialog at a time: the previous one is deleted before the new one is made.
    delete FConfirmation;
    FConfirmation = new TFConfirmation(window());
    FConfirmation->setObjectName(QStringLiteral("FConfirmationWaiting"));
    FConfirmation->SetTypePopup(TTypeMessage::Error);
    FConfirmation->SetTitle(tr("CONFIRMATION"));
    FConfirmation->SetCaption(tr("Remove order %1 from this till?").arg(entry->Invoice));
    FConfirmation->SetDescription(
        tr("The server refused it: %1 Removing it here does not change anything on the server.")
            .arg(entry->LastError));
    // The dialog belongs to the window, not to this screen, and its answer comes later. The
    // guarded pointer turns null if the screen is destroyed in between.
    QPointer<TFDashboard> self(this);
    // Captures the id rather than the entry, which belongs to a list that ends with this method.
    // The journal is fetched again when the answer comes.
    FConfirmation->Show([self, id] {
        TOrderJournal* journal = self ? self->FSender->Journal() : nullptr;
        if (!journal)
            return;
        try {
            journal->Remove(id);
        } catch (const EJournalError& e) {
            HelperFunction::ShowToastMessage(e.Message(), TTypeMessage::Error);
        }
        // Runs after a failed removal as well, so the rows show what the journal really holds.
        self->ShowWaitingOrders();
    });
}

// Fills the parts that the model reports as changed. A list whose entries merely moved has to be
// filled too, because the fill writes the new positions and sorts by them.
void TFDashboard::ShowModel(const TDashboardModel::TChanges& changes)
{
    if (changes.Figures) {
        lblNewOrder->setText(FModel.NewOrders());
        lblTotalOrder->setText(FModel.TotalOrders());
        lblItemOrder->setText(FModel.ItemOrders());
    }
    if (changes.Orders || changes.OrdersMoved)
        FillOrderList();
    if (changes.Payments || changes.PaymentsMoved)
        FillPaymentList();
    if (changes.Dishes || changes.DishesMoved)
        FillPopularDishes();
    if (changes.OutOfStock)
        FillOutOfStock();
}

namespace
{
// The list item of `key`, made with `make` (which returns the tile) when it is not there yet.
QListWidgetItem* TileItem(QListWidget* list, const QString& key, int height,
                          const std::function<QWidget*()>& make)
{
    // Looks through the list from the start, so a key must be unique within its list; the first
    // match is taken.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(KeyRole).toString() == key)
            return list->item(i);
    // Has to be a TTileItem, or sortItems would not follow PositionRole. `make` is called for a
    // new key alone, so a tile that exists keeps its widgets, including an open action bar.
    auto* item = new TTileItem(list);
    item->setData(KeyRole, key);
    // Enabled but not selectable: a tap is still reported, yet no selection is drawn behind the
    // tile.
    item->setFlags(Qt::ItemIsEnabled);
    item->setSizeHint(QSize(list->viewport()->width(), height + 8));
    list->setItemWidget(item, make());
    return item;
}

// With this attribute on, a widget and its children get no mouse events. It is switched off so
// that the buttons inside the tile can be pressed.
QFrame* TileFrame(const QString& name)
{
    QFrame* tile = MakeTile(name);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return tile;
}

QFrame* ColorBar(QWidget* tile, const QString& name)
{
    auto* bar = new QFrame(tile);
    bar->setObjectName(name);
    bar->setFixedWidth(6);
    return bar;
}

// The line of a partly paid order under the whole tile, so that the amount has room: its mark and
// what remains ("lo" + kind + "Part", with "lbl" + kind + "PartlyPaid" and "lbl" + kind +
// "Remaining"); hidden for any other order.
QWidget* PartLine(QWidget* tile, const QString& kind)
{
    auto* line = new QWidget(tile);
    line->setObjectName(QStringLiteral("lo%1Part").arg(kind));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QLabel* mark =
        MakeLabel(line, QStringLiteral("lbl%1PartlyPaid").arg(kind), TPartPayment::MarkText(), 12, true);
    mark->setFixedHeight(18);
    StyleBook::SetStyleLookup(mark, QStringLiteral("partlyPaidMark"));
    row->addWidget(mark);
    QLabel* remaining = MakeLabel(line, QStringLiteral("lbl%1Remaining").arg(kind), QString(), 12, false);
    // The text's own width is ignored, so a long one is cut off instead of widening the tile.
    remaining->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(remaining, 1);
    // Hidden until ShowPart finds the order partly paid.
    line->hide();
    return line;
}

// Builds the label names from `kind`, so it must be the one PartLine was given: "TP" leads to
// "lblTPRemaining" and "loTPPart".
void ShowPart(QWidget* tile, const QString& kind, const TPartPayment& part)
{
    SetText(tile, QStringLiteral("lbl%1Remaining").arg(kind), part.RemainingText());
    if (auto* line = tile ? tile->findChild<QWidget*>(QStringLiteral("lo%1Part").arg(kind)) : nullptr)
        line->setVisible(part.PartlyPaid);
}
} // namespace

// Brings the tiles in line with the model in three steps: find or make the tile of an order,
// rewrite its texts if its revision changed, then sort and search once at the end. No item is
// removed here; an order the model marks as not visible is hidden by ApplySearch.
void TFDashboard::FillOrderList()
{
    lbOrderList->setUpdatesEnabled(false);
    const QList<TOrderTileState>& orders = FModel.Orders();
    for (int i = 0; i < orders.size(); ++i) {
        const TOrderTileState& state = orders[i];
        QListWidgetItem* item = TileItem(lbOrderList, state.Key, OrderTileHeight, [&] {
            QFrame* tile = TileFrame(QStringLiteral("loTempOrder"));
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(8, 8, 12, 8);
            row->addWidget(ColorBar(tile, QStringLiteral("reTOColor")));
            auto* grid = new QGridLayout();
            grid->setVerticalSpacing(2);
            grid->addWidget(MakeLabel(tile, QStringLiteral("lblTOTable"), QString(), 18, true), 0, 0, 2, 1);
            grid->addWidget(MakeLabel(tile, QStringLiteral("lblTOCustomer"), QString(), 15, true), 0, 1);
            grid->addWidget(MakeLabel(tile, QStringLiteral("lblTOTotalItem"), QString(), 13, false), 1, 1);
            grid->addWidget(MakeLabel(tile, QStringLiteral("lblTOStatus"), QString(), 14, true), 0, 2,
                            Qt::AlignRight);
            grid->addWidget(MakeLabel(tile, QStringLiteral("lblTODescription"), QString(), 13, false), 1, 2,
                            Qt::AlignRight);
            grid->addWidget(PartLine(tile, QStringLiteral("TO")), 2, 0, 1, 3);
            grid->setColumnMinimumWidth(0, 56);
            grid->setColumnStretch(1, 1);
            row->addLayout(grid, 1);
            tile->setProperty("tag", state.TransactionID);
            tile->setFixedHeight(OrderTileHeight);
            // The tile and, while it is open, its action bar under it.
            auto* host = new QWidget();
            host->setObjectName(QStringLiteral("loOrderTileHost"));
            host->setProperty("tag", state.TransactionID);
            auto* stack = new QVBoxLayout(host);
            stack->setContentsMargins(0, 0, 0, 8);
            stack->setSpacing(6);
            stack->addWidget(tile);
            stack->addStretch(1);
            return host;
        });
        // Written for unchanged tiles too, since an order can move without a new revision. The
        // sort waits until the loop is done, when the positions fit together again.
        item->setData(PositionRole, i);
        // This text is there to be searched, not read: the tile widget shows the order, and the
        // transparent colour below keeps the item's own text from showing through.
        item->setText(state.SearchText);
        item->setForeground(Qt::transparent);
        // A key that was not drawn yet gives -1, which differs from a real revision number. FDrawn
        // is shared by the order, payment and dish lists, so their keys must not coincide, or one
        // list would take another's drawing for its own.
        if (FDrawn.value(state.Key, -1) != state.Revision) {
            QWidget* tile = lbOrderList->itemWidget(item);
            SetText(tile, QStringLiteral("lblTOTable"), state.Table);
            SetText(tile, QStringLiteral("lblTOCustomer"), state.Customer);
            SetText(tile, QStringLiteral("lblTOTotalItem"), state.TotalItems);
            SetText(tile, QStringLiteral("lblTOStatus"), state.Progress);
            SetText(tile, QStringLiteral("lblTODescription"), state.Description);
            ShowPart(tile, QStringLiteral("TO"), state.Part);
            SetBarColor(tile, QStringLiteral("reTOColor"), state.Color);
            item->setData(Qt::UserRole, state.Status);
            FDrawn.insert(state.Key, state.Revision);
        }
        // Outside the revision check, as ApplySearch reads it after each fill.
        item->setData(Qt::UserRole + 1, state.Visible);
    }
    lbOrderList->sortItems();
    // The search is applied again on each fill, so that a tile added by a reload obeys the text
    // already typed.
    ApplySearch(lbOrderList, edOLSearch->text());
    lbOrderList->setUpdatesEnabled(true);
}

// Works like FillOrderList, with two differences: the tile itself is the item's widget, without a
// host around it, and the item grows when a part of the bill is paid.
void TFDashboard::FillPaymentList()
{
    lbPayment->setUpdatesEnabled(false);
    const QList<TPaymentTileState>& payments = FModel.Payments();
    for (int i = 0; i < payments.size(); ++i) {
        const TPaymentTileState& state = payments[i];
        QListWidgetItem* item = TileItem(lbPayment, state.Key, PaymentTileHeight, [&] {
            QFrame* tile = TileFrame(QStringLiteral("loTempPayment"));
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(8, 8, 8, 8);
            row->addWidget(ColorBar(tile, QStringLiteral("reTPColor")));
            // Two lines: who and how far, then the invoice beside the button; long texts give way.
            auto* grid = new QGridLayout();
            grid->setVerticalSpacing(2);
            const auto shrinking = [](QLabel* label) {
                label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                return label;
            };
            grid->addWidget(MakeLabel(tile, QStringLiteral("lblTPTable"), QString(), 18, true), 0, 0, 2, 1);
            grid->addWidget(shrinking(MakeLabel(tile, QStringLiteral("lblTPCustomer"), QString(), 15, true)),
                            0, 1);
            grid->addWidget(MakeLabel(tile, QStringLiteral("lblTPDescription"), QString(), 13, true), 0, 2,
                            Qt::AlignRight);
            grid->addWidget(shrinking(MakeLabel(tile, QStringLiteral("lblTPInvoice"), QString(), 12, false)),
                            1, 1);
            QPushButton* pay = HelperWidget::MakeButton(tile, QStringLiteral("btnTPPayment"), tr("Payment"),
                                                        QStringLiteral("btnMain"));
            pay->setFixedHeight(44);
            // Copied for the button's handler, because `state` refers to an entry of the model
            // that later replies may change.
            const QString id = state.TransactionID;
            connect(pay, &QPushButton::clicked, this, [this, id] { btnTPPaymentClick(id); });
            grid->addWidget(pay, 1, 2);
            grid->addWidget(PartLine(tile, QStringLiteral("TP")), 2, 0, 1, 3);
            grid->setColumnMinimumWidth(0, 56);
            grid->setColumnStretch(1, 1);
            row->addLayout(grid, 1);
            tile->setProperty("tag", id);
            return tile;
        });
        item->setData(PositionRole, i);
        item->setText(state.SearchText);
        item->setForeground(Qt::transparent);
        if (FDrawn.value(state.Key, -1) != state.Revision) {
            QWidget* tile = lbPayment->itemWidget(item);
            SetText(tile, QStringLiteral("lblTPTable"), state.Table);
            SetText(tile, QStringLiteral("lblTPCustomer"), state.Customer);
            SetText(tile, QStringLiteral("lblTPInvoice"), state.Invoice);
            SetText(tile, QStringLiteral("lblTPDescription"), state.Description);
            ShowPart(tile, QStringLiteral("TP"), state.Part);
            // An unpaid bill gives 88 + 8 = 96 and a partly paid one 96 + 22 = 118, the room for
            // the line ShowPart has just shown. The height falls back to 96 if the bill stops
            // being partly paid.
            const int height = PaymentTileHeight + 8 + (state.Part.PartlyPaid ? PartLineHeight : 0);
            if (item->sizeHint().height() != height)
                item->setSizeHint(QSize(item->sizeHint().width(), height));
            SetBarColor(tile, QStringLiteral("reTPColor"), state.Color);
            FDrawn.insert(state.Key, state.Revision);
        }
        item->setData(Qt::UserRole + 1, state.Visible);
    }
    // Sorted before the search, though either order would do: hiding is a state of the item and
    // moves with it.
    lbPayment->sortItems();
    ApplySearch(lbPayment, edPSearch->text());
    lbPayment->setUpdatesEnabled(true);
}

// Fills the ranking in the same way, by key, position and revision. This list has no search field,
// so the model's visibility is applied directly to the item.
void TFDashboard::FillPopularDishes()
{
    lbPopularDishes->setUpdatesEnabled(false);
    const QList<TDishTileState>& dishes = FModel.Dishes();
    for (int i = 0; i < dishes.size(); ++i) {
        const TDishTileState& state = dishes[i];
        QListWidgetItem* item = TileItem(lbPopularDishes, state.Key, DishTileHeight, [&] {
            QFrame* tile = TileFrame(QStringLiteral("loTempPD"));
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(4, 4, 4, 4);
            row->addWidget(MakeLabel(tile, QStringLiteral("lblTPDRank"), QString(), 15, true));
            auto* picture = new QLabel(tile);
            picture->setObjectName(QStringLiteral("reTIImage"));
            picture->setFixedSize(40, 40);
            // The elliptic mask on a 40 by 40 label cuts the picture to a circle.
            picture->setMask(QRegion(0, 0, 40, 40, QRegion::Ellipse));
            row->addWidget(picture);
            auto* texts = new QVBoxLayout();
            texts->addWidget(MakeLabel(tile, QStringLiteral("lblTPDItemName"), QString(), 14, true));
            texts->addWidget(MakeLabel(tile, QStringLiteral("lblTPDTotalOrder"), QString(), 12, false));
            row->addLayout(texts, 1);
            tile->setProperty("tag", state.ItemID);
            return tile;
        });
        item->setData(PositionRole, i);
        // Set outside the revision check, so the item carries the model's present picture name
        // even when its texts are not redrawn.
        item->setData(ImageRole, state.ImageName);
        if (FDrawn.value(state.Key, -1) != state.Revision) {
            QWidget* tile = lbPopularDishes->itemWidget(item);
            SetText(tile, QStringLiteral("lblTPDRank"), state.Rank);
            SetText(tile, QStringLiteral("lblTPDItemName"), state.ItemName);
            SetText(tile, QStringLiteral("lblTPDTotalOrder"), state.TotalText);
            FDrawn.insert(state.Key, state.Revision);
        }
        item->setHidden(!state.Visible);
    }
    lbPopularDishes->sortItems();
    lbPopularDishes->setUpdatesEnabled(true);
}

void TFDashboard::FillOutOfStock()
{
    const QStringList& names = FModel.OutOfStock();
    for (int i = lbOutOfStock->count(); i < names.size(); ++i) {
        auto* item = new QListWidgetItem(names[i], lbOutOfStock);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(lbOutOfStock->viewport()->width(), 25));
    }
}

// An item is shown when the model wants it shown and the text matches; an empty text matches
// everything. Typing can therefore narrow the list but cannot bring back an order the model has
// hidden. The match ignores case.
void TFDashboard::ApplySearch(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const bool shown = item->data(Qt::UserRole + 1).toBool();
        item->setHidden(!shown || (!text.isEmpty() && !item->text().contains(text, Qt::CaseInsensitive)));
    }
}

void TFDashboard::edOLSearchTyping()
{
    ApplySearch(lbOrderList, edOLSearch->text());
}

void TFDashboard::edPSearchTyping()
{
    ApplySearch(lbPayment, edPSearch->text());
}

// --- an order's tile: its action bar and the status panel ---

void TFDashboard::CloseOpenTile()
{
    if (!FOpenTile)
        return;
    // Deleting the bar also takes it out of the host's layout.
    delete FActionBar;
    FActionBar = nullptr;
    // Back to the closed height, 76 + 8 = 84.
    FOpenTile->setSizeHint(QSize(FOpenTile->sizeHint().width(), OrderTileHeight + 8));
    FOpenTile = nullptr;
}

// Opens the action bar under the tapped tile. At most one tile is open, so the previous one is
// closed first; a tap on the open tile just closes it.
void TFDashboard::lbOrderListItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // Has to be noted before CloseOpenTile, which sets FOpenTile to null.
    const bool wasOpen = item == FOpenTile;
    CloseOpenTile();
    if (wasOpen)
        return;
    // A status panel still open belongs to the tile chosen before.
    loButtonOrderListChangeStatus->hide();
    QWidget* host = lbOrderList->itemWidget(item);
    if (!host)
        return;
    FOpenTile = item;
    FActionBar = new QWidget(host);
    FActionBar->setObjectName(QStringLiteral("loButtonOrderList"));
    auto* row = new QHBoxLayout(FActionBar);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton* print = HelperWidget::MakeButton(FActionBar, QStringLiteral("btnPrintReceipt"),
                                                  tr("Print Receipt"), QStringLiteral("btnGray"));
    QPushButton* change = HelperWidget::MakeButton(FActionBar, QStringLiteral("btnChangeStatus"),
                                                   tr("Change Status"), QStringLiteral("btnMain"));
    connect(print, &QPushButton::clicked, this, &TFDashboard::btnPrintReceiptClick);
    connect(change, &QPushButton::clicked, this, &TFDashboard::btnChangeStatusClick);
    row->addWidget(print, 1);
    row->addWidget(change, 1);
    // Position 1 is between the tile at 0 and the stretch that was added after it.
    qobject_cast<QVBoxLayout*>(host->layout())->insertWidget(1, FActionBar);
    const QLabel* progress = Part(host, QStringLiteral("lblTOStatus"));
    // The progress is read back from the tile's label, so the receipt button follows what the
    // cashier sees.
    ShowPrintReceipt(progress ? progress->text() : QString());
    // The tile, the host's bottom margin, its spacing and the bar: 76 + 8 + 6 + 48 = 138.
    item->setSizeHint(QSize(item->sizeHint().width(), OrderTileHeight + 8 + 6 + 48));
    // The last tile in view grows past the edge of the list when it opens, so it is scrolled into
    // sight.
    lbOrderList->scrollToItem(item);
}

// Offers the receipt for an order that is Ready or Complete. It is also called after a status
// update, when no bar may be open; then it does nothing.
void TFDashboard::ShowPrintReceipt(const QString& progress)
{
    if (!FActionBar)
        return;
    const bool done = progress == QLatin1String("Ready") || progress == QLatin1String("Complete");
    if (auto* print = FActionBar->findChild<QPushButton*>(QStringLiteral("btnPrintReceipt")))
        print->setVisible(done);
}

// Compares without regard to case and stops at the first match. A progress that matches no radio
// leaves them as they are.
void TFDashboard::CheckProgress(const QString& progress)
{
    for (QRadioButton* radio : std::as_const(rbStatus))
        if (radio->text().compare(progress, Qt::CaseInsensitive) == 0) {
            radio->setChecked(true);
            return;
        }
}

// Empty when no radio is checked, which happens if the tile's progress matched none and the
// cashier chose none.
QString TFDashboard::GetCheckedProgress() const
{
    for (QRadioButton* radio : rbStatus)
        if (radio->isChecked())
            return radio->text();
    return {};
}

// Prepares the status panel for the open tile and shows it. An exclusive radio group does not let
// its checked button be unchecked, so exclusivity is lifted around the reset and then restored.
void TFDashboard::btnChangeStatusClick()
{
    if (!FOpenTile)
        return;
    QWidget* host = lbOrderList->itemWidget(FOpenTile);
    cbAvailable->setChecked(false);
    // Nothing checked until the tile's progress is found among the choices.
    for (QRadioButton* radio : std::as_const(rbStatus))
        radio->setAutoExclusive(false), radio->setChecked(false), radio->setAutoExclusive(true);
    const QLabel* progress = Part(host, QStringLiteral("lblTOStatus"));
    CheckProgress(progress ? progress->text() : QString());
    // Called outright, because the radio's signal comes just when its state changes; the table box
    // must fit the choice even if Complete did not change.
    rbCompleteChange();
    // The transaction id travels on the button, so the update goes to the order the panel was
    // opened for, whatever happens to the open tile meanwhile.
    btnUpdateOrderProgress->setProperty("hint", host ? host->property("tag") : QVariant());
    loButtonOrderListChangeStatus->show();
    loButtonOrderListChangeStatus->raise();
}

// The tick is cleared at each change, so one set under Complete does not survive a switch to
// another status and back.
void TFDashboard::rbCompleteChange()
{
    cbAvailable->setChecked(false);
    cbAvailable->setVisible(rbComplete->isChecked());
}

void TFDashboard::Rectangle9Click()
{
    loButtonOrderListChangeStatus->hide();
}

void TFDashboard::btnUpdateOrderProgressClick()
{
    const QString transactionId = btnUpdateOrderProgress->property("hint").toString();
    if (transactionId.isEmpty()) {
        HelperFunction::ShowToastMessage(tr("Invalid input"), TTypeMessage::Information);
        return;
    }
    // A table is freed only if the box is both shown and ticked; it is hidden unless Complete is
    // chosen.
    RunProgressUpdate(transactionId, GetCheckedProgress(),
                      cbAvailable->isVisible() && cbAvailable->isChecked());
}

// Sends the new progress and fetches the dashboard in the same run, so that the tiles show the
// result without waiting for the timer.
void TFDashboard::RunProgressUpdate(const QString& transactionId, const QString& progress, bool freeTable)
{
    // The update and the reload after it run on the reload's helper, so that no two loads overlap;
    // pressed during a reload, it goes right after it.
    if (FTask->IsBusy()) {
        // The arguments are copied, as the call comes later. There is one slot, so of several
        // updates pressed during one run, the last is carried out.
        FPendingUpdate = [this, transactionId, progress, freeTable] {
            RunProgressUpdate(transactionId, progress, freeTable);
        };
        return;
    }
    const ServerApi api = ServerApi::Configured();
    const QDate today = QDate::currentDate();
    FTask->Run(
        {tr("Update data")},
        [this, api, transactionId, progress, freeTable, today](TTaskContext&) -> TBackgroundTask::TUiStep {
            TRecordSet result;
            // A refused update throws before the reload, so the panel is not closed by the step
            // below and the choice stays in place.
            if (!api.TransactionUpdateOrderProgress(result, transactionId, progress, freeTable))
                throw ETaskError(TOrdersFlow::ReplyMessage(result));
            auto reply = std::make_shared<TRecordSet>();
            // A failed reload does not count as an error, because the update itself went through.
            // The panel closes anyway and a later reload brings the new progress.
            const bool reloaded = api.TransactionGetDashboard(*reply, today);
            return [this, reply, reloaded, progress] {
                if (reloaded) {
                    reply->First();
                    ShowModel(FModel.Apply(*reply));
                }
                loButtonOrderListChangeStatus->hide();
                // The open tile may now be Ready or Complete, or no longer so; its receipt button
                // is shown or hidden to match.
                ShowPrintReceipt(progress);
            };
        });
}

// The receipt is reached through the payment overlay: the order's detail is loaded as for a
// payment, and the overlay opens with it.
void TFDashboard::btnPrintReceiptClick()
{
    if (!FOpenTile)
        return;
    // Set before the load starts, because ShowOrderForPayment passes it on once the detail has
    // arrived.
    FUpdateTable = QStringLiteral("0");
    if (QWidget* host = lbOrderList->itemWidget(FOpenTile)) {
        const QString id = host->property("tag").toString();
        QPointer<TFDashboard> self(this);
        // Loading a detail replaces what FOrder holds, so the guard goes first and the load is its
        // continuation. That may run later, hence the copied id and the check that this screen
        // still exists.
        OpenOrderGuard::Replace(this, *FOrder, [self, id] {
            if (self)
                self->LoadDetail(id, false);
        });
    }
}

// --- an order's detail: payment here, or changes on the order screen ---

void TFDashboard::btnTPPaymentClick(const QString& transactionId)
{
    // A payment may close a completed order's table; it never seats one (the back-office's rule).
    FUpdateTable = QStringLiteral("1");
    QPointer<TFDashboard> self(this);
    OpenOrderGuard::Replace(this, *FOrder, [self, transactionId] {
        if (self)
            self->LoadDetail(transactionId, false);
    });
}

// A tap on the tile takes the order to the order screen, while the button on the same tile opens
// it for payment here; the last argument of LoadDetail makes the difference.
void TFDashboard::lbPaymentItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    QWidget* tile = lbPayment->itemWidget(item);
    if (!tile)
        return;
    const QString id = tile->property("tag").toString();
    QPointer<TFDashboard> self(this);
    OpenOrderGuard::Replace(this, *FOrder, [self, id] {
        if (self)
            self->LoadDetail(id, true);
    });
}

// Fetches one order on FOrderTask, so a dashboard reload may run at the same time. The reply is
// put into FOrder on the UI thread, and the order then goes to the order screen or to the payment
// overlay.
void TFDashboard::LoadDetail(const QString& transactionId, bool moveOrder)
{
    const ServerApi api = ServerApi::Configured();
    FOrderTask->Run({tr("Load Transaction")},
                    [this, api, transactionId, moveOrder](TTaskContext&) -> TBackgroundTask::TUiStep {
                        auto reply = std::make_shared<TRecordSet>();
                        if (!api.TransactionGetTransactionDetail(*reply, transactionId))
                            throw ETaskError(TOrdersFlow::ReplyMessage(*reply));
                        return [this, reply, moveOrder] {
                            QString error;
                            // If the reply cannot be taken over, the message is shown and neither
                            // screen opens.
                            if (!FOrder->LoadDetailReply(*reply, error)) {
                                HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                                return;
                            }
                            if (moveOrder) {
                                // FLoadedID is not set on this path: the order now belongs to the
                                // order screen, and ForgetLoadedOrder must not clear it as one
                                // opened here.
                                MoveOrderToOrderScreen();
                            } else {
                                FLoadedID = FOrder->Header().TransactionID;
                                // The count to compare with later: ForgetLoadedOrder sees a
                                // payment made here when the number differs.
                                FLoadedPayments = FOrder->Payments().size();
                                ShowOrderForPayment();
                            }
                        };
                    });
}

void TFDashboard::ShowOrderForPayment()
{
    // The overlay is given its order before it is shown, so the bill opened before does not appear
    // first. The order's status decides which page it starts on.
    FPayment->ShowOrder(TPaymentFlow::OpensOnMethodPage(FOrder->Header().Status), FUpdateTable);
    loPayment->show();
    loPayment->raise();
}

void TFDashboard::MoveOrderToOrderScreen()
{
    if (Globals::Frame)
        Globals::Frame->GoFrame(QStringLiteral("ORDERS"));
}

// --- a new order ---

void TFDashboard::btnAddOrderClick()
{
    QPointer<TFDashboard> self(this);
    OpenOrderGuard::Replace(this, *FOrder, [self] {
        if (self)
            self->loViewNewOrder->OpenNew();
    });
}

// Receives the dialog's choice through its Processed signal and hands it to the order screen.
// Without a frame or an order screen nothing happens.
void TFDashboard::BeginOrder(const TNewOrderDialog::TChoice& choice)
{
    auto* orders = Globals::Frame ? Globals::Frame->GetFrame<TFOrders>() : nullptr;
    if (!orders)
        return;
    // Every new order starts empty under a new transaction id, whichever screen begins it.
    orders->BeginNewOrder(choice);
    // The order is begun before the switch, so the screen opens on the new one. The frame cannot
    // be null here, as `orders` came from it.
    Globals::Frame->GoFrame(QStringLiteral("ORDERS"));
}
