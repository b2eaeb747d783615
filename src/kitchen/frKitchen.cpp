/*
 * Runs the kitchen screen: a station is chosen once, then its tickets show as cards that are
 * tapped off as the dishes are done. FBoard holds the tickets and the taps still to be sent, and
 * FCards holds the widgets by ticket id. Apply, Bump, Settled and Refused report what changed on
 * the board, and ShowChanges turns that into cards. FLoad reads stations or tickets as the timer
 * asks, while FBump sends the taps one at a time. Server calls are made inside these two tasks;
 * the board and the widgets change in the UI steps they return or in the tap handlers.
 */
#include "kitchen/frKitchen.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/RecordSet.h"
#include "foundation/TypeMessage.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFrame.h"
#include "shell/ReplyText.h"
#include "shell/ShellGlobals.h"
#include "shell/TapFilter.h"
#include "shell/WidgetHelpers.h"
#include "shell/frListMenu.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace
{
// The narrowest a card gets: ColumnCount fits as many cards of this width as it can, and
// PlaceCards then widens them to fill the row.
constexpr int CardMinWidth = 280;
constexpr int CardSpacing = 12;

// These words become the card's "band" property, so they must match the ones in the style sheet. A
// band without a case of its own reads as calm.
QString BandName(TKitchenAge band)
{
    switch (band) {
    case TKitchenAge::Red:
        return QStringLiteral("red");
    case TKitchenAge::Amber:
        return QStringLiteral("amber");
    default:
        return QStringLiteral("calm");
    }
}

// A property the style sheet reads changed: the widget and everything in it take the new look.
void Restyle(QWidget* widget)
{
    // Qt weighs property selectors when a widget is polished, so a changed property does not show
    // until the widget is polished again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // findChildren searches the whole tree below the widget, so labels deep inside a card are
    // restyled too.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, int pixelSize, bool bold)
{
    QLabel* label = HelperWidget::MakeWrappedLabel(parent, QString::fromLatin1(name), text, pixelSize, bold);
    // A tap on the text is a tap on the head or line it is written on.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Two soups read "2 x Soup", a cancelled line "CANCEL 2 x Soup" and a note line "NOTE 2 x Soup".
// Void is tested first, so it wins over note.
QString LineText(const TKitchenLine& line)
{
    // The name is filled in last, so a "%1" typed into an item's name is not taken for a
    // placeholder.
    const QString dish = QStringLiteral("%1 x %2").arg(line.Quantity).arg(line.ItemName);
    if (line.IsVoid())
        return TFKitchen::tr("CANCEL %1").arg(dish);
    if (line.IsNote())
        return TFKitchen::tr("NOTE %1").arg(dish);
    return dish;
}

QString AwayText()
{
    return TFKitchen::tr("The back-office cannot be reached.");
}
} // namespace

// Builds the header, the status line and a stack of two pages, the station chooser and the ticket
// board. Nothing is loaded and the timer is not started here; Show does both.
TFKitchen::TFKitchen(QWidget* parent)
    : TFrame(parent), FLoad(new TBackgroundTask(this)), FBump(new TBackgroundTask(this))
{
    setObjectName(QStringLiteral("FKitchen"));
    setAttribute(Qt::WA_StyledBackground, true);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    lblTitle = HelperWidget::MakeLabel(this, QStringLiteral("lblTitle"), tr("Kitchen"), 26, true);
    lblStation = HelperWidget::MakeLabel(this, QStringLiteral("lblStation"), QString(), 15, false);
    titles->addWidget(lblTitle);
    titles->addWidget(lblStation);
    header->addLayout(titles, 1);
    btnStation = HelperWidget::MakeButton(this, QStringLiteral("btnStation"), tr("Station"),
                                          QStringLiteral("btnGray"));
    btnStation->setMinimumWidth(110);
    connect(btnStation, &QPushButton::clicked, this, &TFKitchen::btnStationClick);
    header->addWidget(btnStation);
    btnRecall =
        HelperWidget::MakeButton(this, QStringLiteral("btnRecall"), tr("Recall"), QStringLiteral("btnMain"));
    btnRecall->setMinimumWidth(110);
    connect(btnRecall, &QPushButton::clicked, this, &TFKitchen::btnRecallClick);
    header->addWidget(btnRecall);
    rows->addLayout(header);

    lblStatus = HelperWidget::MakeWrappedLabel(this, QStringLiteral("lblStatus"), QString(), 15, true);
    lblStatus->setAttribute(Qt::WA_StyledBackground, true);
    lblStatus->setContentsMargins(12, 8, 12, 8);
    lblStatus->hide();
    rows->addWidget(lblStatus);

    tcKitchen = new QStackedWidget(this);
    tcKitchen->setObjectName(QStringLiteral("tcKitchen"));
    rows->addWidget(tcKitchen, 1);

    tiStations = new QWidget(tcKitchen);
    tiStations->setObjectName(QStringLiteral("tiStations"));
    auto* stationsOuter = new QVBoxLayout(tiStations);
    stationsOuter->setContentsMargins(0, 24, 0, 0);
    auto* stationCard = new QFrame(tiStations);
    stationCard->setObjectName(QStringLiteral("loStationCard"));
    stationCard->setAttribute(Qt::WA_StyledBackground, true);
    // A set width lets the wrapped hint take the lines it needs.
    stationCard->setFixedWidth(520);
    auto* stationRows = new QVBoxLayout(stationCard);
    stationRows->setContentsMargins(24, 20, 24, 20);
    stationRows->setSpacing(10);
    lblStationHint =
        HelperWidget::MakeWrappedLabel(stationCard, QStringLiteral("lblStationHint"), QString(), 18, false);
    stationRows->addWidget(lblStationHint);
    loStationButtons = new QVBoxLayout();
    loStationButtons->setSpacing(8);
    stationRows->addLayout(loStationButtons);
    btnReloadStations = HelperWidget::MakeButton(stationCard, QStringLiteral("btnReloadStations"),
                                                 tr("Look Again"), QStringLiteral("btnGray"));
    connect(btnReloadStations, &QPushButton::clicked, this, &TFKitchen::LoadStations);
    btnReloadStations->hide(); // only when there is nothing to choose
    stationRows->addWidget(btnReloadStations);
    // Centred by stretches, not by alignment: an aligned card keeps the height of its first text.
    auto* centred = new QHBoxLayout();
    centred->addStretch(1);
    centred->addWidget(stationCard);
    centred->addStretch(1);
    stationsOuter->addLayout(centred);
    stationsOuter->addStretch(1);
    tcKitchen->addWidget(tiStations);

    tiBoard = new QWidget(tcKitchen);
    tiBoard->setObjectName(QStringLiteral("tiBoard"));
    auto* boardRows = new QVBoxLayout(tiBoard);
    boardRows->setContentsMargins(0, 0, 0, 0);
    lblEmpty = HelperWidget::MakeWrappedLabel(tiBoard, QStringLiteral("lblEmpty"), QString(), 18, false);
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->hide();
    boardRows->addWidget(lblEmpty);
    vsTickets = new QScrollArea(tiBoard);
    vsTickets->setObjectName(QStringLiteral("vsTickets"));
    vsTickets->setWidgetResizable(true);
    vsTickets->setFrameShape(QFrame::NoFrame);
    vsTickets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    loTickets = new QWidget(vsTickets);
    loTickets->setObjectName(QStringLiteral("loTickets"));
    FGrid = new QGridLayout(loTickets);
    FGrid->setContentsMargins(0, 0, 0, 0);
    FGrid->setSpacing(CardSpacing);
    vsTickets->setWidget(loTickets);
    // A finger drags the cards up and down, as on the other lists.
    QScroller::grabGesture(vsTickets->viewport(), QScroller::TouchGesture);
    // The viewport is watched rather than this frame, because a scroll bar that appears narrows
    // the viewport while the frame keeps its size.
    vsTickets->viewport()->installEventFilter(this);
    boardRows->addWidget(vsTickets, 1);
    tcKitchen->addWidget(tiBoard);

    tiPoll = new QTimer(this);
    tiPoll->setInterval(PollMs);
    connect(tiPoll, &QTimer::timeout, this, &TFKitchen::tiPollTimer);
    // Taps go to the back-office one after the other, in the order they were made.
    connect(FBump, &TBackgroundTask::Finished, this, &TFKitchen::SendNext);
}

TFKitchen::~TFKitchen()
{
    // Their answers land on this screen's board.
    FLoad->Wait();
    FBump->Wait();
}

// The settings are read only while no station is set, so coming back to the screen keeps the
// station in memory. With a station, the cards from the last read show at once and Poll brings
// them up to date; without one, the chooser opens.
void TFKitchen::Show()
{
    if (Globals::Sidebar) {
        Globals::Sidebar->SetSelectedMenu(QStringLiteral("KITCHEN"));
        Globals::Sidebar->SetVisibleSidebar(true);
    }
    tiPoll->setInterval(PollMs);
    // hideEvent stops the timer, so each showing has to start it again. It runs on the chooser
    // page too, where it reloads the stations.
    tiPoll->start();
    if (FStationID.isEmpty()) {
        // A wall screen starts again on the station it showed.
        FStationID =
            GlobalFunction::LoadSettingString(SettingsSection(), QStringLiteral("station_id"), QString());
        FStationName =
            GlobalFunction::LoadSettingString(SettingsSection(), QStringLiteral("station_name"), QString());
    }
    if (FStationID.isEmpty()) {
        ShowPage(tiStations);
        LoadStations();
        return;
    }
    lblStation->setText(tr("Station: %1").arg(FStationName));
    ShowPage(tiBoard);
    // The ages stood still while the timer was stopped; they are put right before the reply
    // arrives.
    ShowAges();
    Poll();
}

// From the chooser the way back is the board, provided a station is set. Without a station the
// board would have nothing to show, so the frame's own Back is used, as it is from the board.
void TFKitchen::Back()
{
    if (tcKitchen->currentWidget() == tiStations && !FStationID.isEmpty()) {
        ShowPage(tiBoard);
        return;
    }
    if (Globals::Frame)
        Globals::Frame->Back();
}

void TFKitchen::hideEvent(QHideEvent* event)
{
    // Only the timer stops; a load or a send already running still ends and applies its result.
    tiPoll->stop();
    TFrame::hideEvent(event);
}

bool TFKitchen::eventFilter(QObject* watched, QEvent* event)
{
    // The window resized or the scroll bar came or went: the cards share the new width, once the
    // layouts have run.
    if (watched == vsTickets->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] {
            // Compared when the posted call runs, not when it is posted: after several resizes in
            // a row the first call places the cards and the others find the width unchanged.
            if (vsTickets->viewport()->width() != FPlacedWidth)
                PlaceCards();
        });
    return TFrame::eventFilter(watched, event);
}

void TFKitchen::ShowPage(QWidget* page)
{
    tcKitchen->setCurrentWidget(page);
    // Recall and the station's change belong to the tickets; the choice itself is the way back.
    btnRecall->setVisible(page == tiBoard);
    btnStation->setVisible(page == tiBoard);
}

void TFKitchen::tiPollTimer()
{
    if (!isVisible())
        return;
    // Ages grow without the back-office, so they move on even while it is away or a load is still
    // running.
    ShowAges();
    // The list of stations follows the back-office while it is shown: a station made meanwhile, or
    // the back-office back, shows by itself on a wall screen nobody touches.
    if (tcKitchen->currentWidget() == tiStations) {
        LoadStations();
        return;
    }
    Poll();
}

void TFKitchen::btnStationClick()
{
    ShowPage(tiStations);
    LoadStations();
}

// Shares FLoad with Poll, so it gives up while tickets are being read. On the chooser page the
// next timer tick tries again.
void TFKitchen::LoadStations()
{
    if (FLoad->IsBusy())
        return;
    const ServerApi api = ServerApi::Configured();
    FLoad->Run({tr("Loading stations"), false, [this](const QString& error) { ShowStatus(error); }},
               [this, api](TTaskContext&) -> TBackgroundTask::TUiStep {
                   TRecordSet reply;
                   bool answered = false;
                   if (!api.StationGetData(reply, &answered)) {
                       const QString message = answered ? ReplyText::Message(reply) : AwayText();
                       return [this, message] {
                           // Forgetting the list makes the next good answer rebuild the buttons
                           // removed here, even when the stations are the same as before.
                           FStationsKnown = false;
                           lblStationHint->setText(
                               tr("%1 The stations cannot be listed now; this screen tries again by itself.")
                                   .arg(message));
                           qDeleteAll(
                               tiStations->findChildren<QPushButton*>(QStringLiteral("btnChooseStation")));
                           btnReloadStations->show();
                       };
                   }
                   QList<TStation> stations;
                   if (reply.Active())
                       for (reply.First(); !reply.Eof(); reply.Next()) {
                           // A station switched off is left out of the list. If it is the one this
                           // screen shows, ShowStations no longer finds it and treats it like a
                           // station that was removed.
                           if (ReplyText::Field(reply, QStringLiteral("active")) == QLatin1String("0"))
                               continue;
                           stations.append({ReplyText::Field(reply, QStringLiteral("station_id")),
                                            ReplyText::Field(reply, QStringLiteral("station_name"))});
                       }
                   return [this, stations] {
                       // The same list again leaves the buttons under the finger as they are.
                       const bool same = FStationsKnown && stations == FStations;
                       FStationsKnown = true;
                       FStations = stations;
                       if (!same)
                           ShowStations(stations);
                   };
               });
}

// Rebuilds the chooser's buttons and also checks that the station in use is still listed. If it is
// not, the saved choice and its cards are cleared and the chooser comes up, even when the board
// was showing.
void TFKitchen::ShowStations(const QList<TStation>& stations)
{
    // This runs from a load's UI step, not from a click on one of these buttons, so they can be
    // deleted at once instead of through deleteLater as in DropCard.
    qDeleteAll(tiStations->findChildren<QPushButton*>(QStringLiteral("btnChooseStation")));
    const bool known = std::any_of(stations.begin(), stations.end(),
                                   [this](const TStation& s) { return s.ID == FStationID; });
    // With no station chosen nothing can be gone, so a first start shows the plain question
    // without the lead sentence.
    const bool gone = !FStationID.isEmpty() && !known;
    if (gone) {
        // The station was taken away since this till chose it.
        FStationID.clear();
        GlobalFunction::SaveSettingString(SettingsSection(), QStringLiteral("station_id"), QString());
        FBoard = TKitchenBoard();
        // keys() returns a copy, so DropCard may erase from FCards while the loop runs.
        for (const QString& id : FCards.keys())
            DropCard(id);
        ShowPage(tiStations);
    }
    const QString lead =
        gone ? tr("The station this screen showed is no longer there.") + QLatin1Char(' ') : QString();
    if (stations.isEmpty()) {
        lblStationHint->setText(lead +
                                tr("No station yet. A manager makes one in Settings > Stations (a name and "
                                   "the categories it cooks); its tickets then show here."));
        btnReloadStations->show();
        return;
    }
    btnReloadStations->hide();
    lblStationHint->setText(
        lead + tr("Which station's tickets does this screen show? This till remembers the choice."));
    auto* card = lblStationHint->parentWidget();
    for (const TStation& station : stations) {
        QPushButton* button = HelperWidget::MakeButton(card, QStringLiteral("btnChooseStation"), station.Name,
                                                       station.ID == FStationID ? QStringLiteral("btnMain")
                                                                                : QStringLiteral("btnGray"));
        button->setProperty("station_id", station.ID);
        connect(button, &QPushButton::clicked, this,
                [this, station] { ChooseStation(station.ID, station.Name); });
        loStationButtons->addWidget(button);
    }
}

// Choosing the station already shown keeps its tickets and cards. Another one starts from an empty
// board, so the old station's tickets never stand under the new name.
void TFKitchen::ChooseStation(const QString& stationId, const QString& stationName)
{
    if (stationId != FStationID) {
        FBoard = TKitchenBoard();
        for (const QString& id : FCards.keys())
            DropCard(id);
        // The read time belonged to the old station. While it is invalid, ShowAway names no time
        // of reading and ShowChanges does not claim that there are no open tickets.
        FLastRead = QDateTime();
    }
    FStationID = stationId;
    FStationName = stationName;
    FStationsKnown = false; // the chooser marks the station now chosen when next shown
    GlobalFunction::SaveSettingString(SettingsSection(), QStringLiteral("station_id"), stationId);
    GlobalFunction::SaveSettingString(SettingsSection(), QStringLiteral("station_name"), stationName);
    lblStation->setText(tr("Station: %1").arg(stationName));
    ShowPage(tiBoard);
    lblEmpty->hide();
    // FLoad may still be listing the stations; this then does nothing, and the next timer tick
    // reads the tickets.
    Poll();
}

// Reads the tickets of the station in use and merges them into the board. It does nothing while
// another load runs, so a slow answer delays the next read instead of piling up requests.
void TFKitchen::Poll()
{
    if (FStationID.isEmpty() || FLoad->IsBusy())
        return;
    const ServerApi api = ServerApi::Configured();
    // Kept with the request, so that the UI step can tell whether its answer still belongs to the
    // station on the screen.
    const QString station = FStationID;
    // Taken before the request leaves and handed to Apply with the answer, so the board knows when
    // the reading began and not just when it arrived.
    const quint64 stamp = FBoard.PollStarted();
    FLoad->Run({tr("Loading tickets"), false, [this](const QString& error) { ShowStatus(error); }},
               [this, api, station, stamp](TTaskContext&) -> TBackgroundTask::TUiStep {
                   TRecordSet reply;
                   bool answered = false;
                   const bool ok = api.KitchenGetTickets(reply, station, &answered);
                   QList<TKitchenTicket> tickets;
                   QString error;
                   // A server that gave no answer leaves the error empty and is told apart by
                   // answered alone. A reply that cannot be read counts as answered, so its own
                   // error is shown and not the away text.
                   if (!ok)
                       error = answered ? ReplyText::Message(reply) : QString();
                   else if (!TKitchenBoard::ReadTickets(reply, tickets, error))
                       answered = true;
                   return [this, station, stamp, ok, answered, error, tickets] {
                       if (station != FStationID)
                           return; // another station was chosen meanwhile
                       // The board is not touched, so the cards stay as last read under the away
                       // message.
                       if (!answered) {
                           ShowAway();
                           return;
                       }
                       if (!error.isEmpty()) {
                           ShowStatus(error);
                           // A station taken away is refused: the list says whether it is still there.
                           FStationsKnown = false;
                           // Posted so that it runs after this step has returned, because
                           // LoadStations does nothing while FLoad is busy. If the station is
                           // still listed the board stays up; if not, ShowStations opens the
                           // chooser.
                           QTimer::singleShot(0, this, &TFKitchen::LoadStations);
                           return;
                       }
                       Q_UNUSED(ok);
                       // Set before ShowChanges, which shows the text for an empty board only once
                       // a read time is there. The other way round, a first read without tickets
                       // would leave the page blank.
                       FLastRead = QDateTime::currentDateTime();
                       ShowChanges(FBoard.Apply(tickets, stamp));
                       ShowOnline();
                   };
               });
}

// Brings the cards in line with the board. A changed ticket is not edited in place: its card is
// dropped and built anew, so MakeCard alone decides how a ticket looks. Removed and changed cards
// must go before the new ones are inserted under the same ids.
void TFKitchen::ShowChanges(const TKitchenBoard::TChanges& changes)
{
    for (const QString& id : changes.Removed)
        DropCard(id);
    for (const QString& id : changes.Changed)
        DropCard(id);
    // An id the board no longer holds gets no card.
    for (const QString& id : changes.Added + changes.Changed)
        if (const TKitchenTicket* ticket = FBoard.Find(id))
            FCards.insert(id, MakeCard(*ticket));
    // When nothing changed the layout is left alone, and only the ages below move on.
    if (changes.Any())
        PlaceCards();
    ShowAges();
    // Before the first good read an empty board means that the tickets are not known yet, not that
    // there are none.
    if (FLastRead.isValid()) {
        lblEmpty->setText(
            tr("No open tickets at %1. New tickets show here by themselves.").arg(FStationName));
        lblEmpty->setVisible(FBoard.Tickets().isEmpty());
    }
}

// Builds the widgets for one ticket as it stands now. The card is not yet in the grid and its age
// is blank: PlaceCards gives it a place and its final width, and ShowAges fills in the age and the
// band.
TFKitchen::TCard TFKitchen::MakeCard(const TKitchenTicket& ticket)
{
    TCard card;
    card.Card = new QFrame(loTickets);
    card.Card->setObjectName(QStringLiteral("loTicket"));
    card.Card->setAttribute(Qt::WA_StyledBackground, true);
    card.Card->setFixedWidth(CardMinWidth);
    auto* column = new QVBoxLayout(card.Card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    card.Head = new QFrame(card.Card);
    card.Head->setObjectName(QStringLiteral("loTicketHead"));
    card.Head->setAttribute(Qt::WA_StyledBackground, true);
    card.Head->setMinimumHeight(64);
    card.Head->setCursor(Qt::PointingHandCursor);
    auto* head = new QGridLayout(card.Head);
    head->setContentsMargins(12, 8, 12, 8);
    head->setHorizontalSpacing(8);
    head->setVerticalSpacing(2);
    head->addWidget(Label(card.Head, "lblTicketNo", QStringLiteral("#%1").arg(ticket.TicketNo), 24, true), 0,
                    0);
    head->addWidget(Label(card.Head, "lblTicketWhere", ticket.Where(), 20, true), 0, 1);
    card.Age = Label(card.Head, "lblTicketAge", QString(), 18, true);
    card.Age->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(card.Age, 0, 2);
    head->setColumnStretch(1, 1);
    QStringList people;
    if (!ticket.CustomerName.isEmpty())
        people << ticket.CustomerName;
    if (!ticket.Waiter.isEmpty())
        people << tr("Waiter: %1").arg(ticket.Waiter);
    if (!people.isEmpty())
        head->addWidget(Label(card.Head, "lblTicketPeople", people.join(QStringLiteral(" · ")), 15, false), 1,
                        0, 1, 3);
    head->addWidget(Label(card.Head, "lblTicketHint", tr("Tap here when all is done"), 13, false), 2, 0, 1,
                    3);
    // The tap handlers keep the id and not the ticket: the reference is only lent for this call,
    // and the board may hold a newer state by the time of the tap.
    const QString ticketId = ticket.TicketID;
    TapFilter::OnTap(card.Head, [this, ticketId] { TapHead(ticketId); });
    column->addWidget(card.Head);

    for (const TKitchenLine& line : ticket.Lines) {
        auto* row = new QFrame(card.Card);
        row->setObjectName(QStringLiteral("loTicketLine"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        // Set before the row is first shown and polished, so the style sheet sees both properties
        // without a Restyle.
        row->setProperty("kind", line.Kind);
        row->setProperty("done", line.Done);
        row->setMinimumHeight(52);
        auto* text = new QVBoxLayout(row);
        text->setContentsMargins(12, 8, 12, 8);
        text->setSpacing(2);
        QLabel* main = Label(row, "lblLineText",
                             (line.Done ? QStringLiteral("✓ ") : QString()) + LineText(line), 21, true);
        if (line.Done) {
            QFont font = main->font();
            font.setStrikeOut(true);
            main->setFont(font);
        }
        text->addWidget(main);
        if (!line.Modifiers.isEmpty())
            text->addWidget(Label(row, "lblLineModifiers",
                                  QStringLiteral("+ ") + line.Modifiers.join(QStringLiteral("\n+ ")), 17,
                                  false));
        if (!line.Note.isEmpty())
            text->addWidget(Label(row, "lblLineNote", tr("Note: %1").arg(line.Note), 17, true));
        if (line.IsVoid() && !line.Reason.isEmpty())
            text->addWidget(Label(row, "lblLineReason", tr("Reason: %1").arg(line.Reason), 16, false));
        // A finished line gets neither the hand cursor nor a tap handler, so it cannot be sent a
        // second time from its own row.
        if (!line.Done) {
            const int lineNo = line.LineNo;
            row->setCursor(Qt::PointingHandCursor);
            TapFilter::OnTap(row, [this, ticketId, lineNo] { TapLine(ticketId, lineNo); });
        }
        // Finished lines are recorded as well, so CardLine finds them too.
        card.Lines.insert(line.LineNo, row);
        column->addWidget(row);
    }
    column->addStretch(1);
    return card;
}

void TFKitchen::DropCard(const QString& ticketId)
{
    const auto it = FCards.find(ticketId);
    if (it == FCards.end())
        return;
    // The card may be the one being tapped: it goes once the tap is over.
    it->Card->hide();
    FGrid->removeWidget(it->Card);
    it->Card->deleteLater();
    // Erased now although the widget lives a little longer, so ShowChanges can insert a new card
    // under the same id straight away.
    FCards.erase(it);
}

// Each card but the last needs a gap after it, so one gap is added to the width before dividing.
// At a width of 1000 that is 1012 / 292, which gives 3 columns. A viewport narrower than one card
// still gets 1, which also keeps PlaceCards from dividing by zero.
int TFKitchen::ColumnCount() const
{
    const int width = vsTickets->viewport()->width();
    return std::max(1, (width + CardSpacing) / (CardMinWidth + CardSpacing));
}

void TFKitchen::PlaceCards()
{
    const int columns = ColumnCount();
    // The columns share the width: no strip of nothing beside the cards.
    const int width = vsTickets->viewport()->width();
    // At a width of 1000 with 3 columns the two gaps take 24, and each card gets 976 / 3 = 325.
    // The lower bound matters only when the viewport is narrower than a single card.
    const int cardWidth = std::max(CardMinWidth, (width - CardSpacing * (columns - 1)) / columns);
    while (QLayoutItem* item = FGrid->takeAt(0))
        delete item; // the cards stay; only their places go
    // A grid layout keeps its rows, columns and stretches after its items are taken out. Without
    // this reset, the stretch from an earlier, different arrangement would pull the cards apart.
    for (int r = 0; r < FGrid->rowCount(); ++r)
        FGrid->setRowStretch(r, 0);
    for (int c = 0; c < FGrid->columnCount(); ++c)
        FGrid->setColumnStretch(c, 0);
    int at = 0;
    // Oldest first, read left to right and then down.
    for (const TKitchenTicket& ticket : FBoard.Tickets()) {
        const auto card = FCards.constFind(ticket.TicketID);
        if (card == FCards.constEnd())
            continue;
        card->Card->setFixedWidth(cardWidth);
        // With 3 columns the fifth card has at = 4 and goes to row 1, column 1. Top alignment lets
        // a short card keep its own height beside a long one.
        FGrid->addWidget(card->Card, at / columns, at % columns, Qt::AlignTop);
        card->Card->show();
        ++at;
    }
    // Rounds up: 7 cards in 3 columns use (7 + 2) / 3 = 3 rows, numbered 0 to 2. The stretch goes
    // to row 3, which is empty and takes the spare height below the cards.
    const int rowsUsed = (at + columns - 1) / columns;
    FGrid->setRowStretch(rowsUsed, 1);
    FGrid->setColumnStretch(columns, 1);
    // eventFilter compares against this width and places the cards again only when it differs.
    FPlacedWidth = width;
}

// Updates the age text of each card, and its colour band when the age has moved into another one.
// It needs no server, so it can be called at any time.
void TFKitchen::ShowAges()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const TKitchenTicket& ticket : FBoard.Tickets()) {
        const auto card = FCards.constFind(ticket.TicketID);
        if (card == FCards.constEnd())
            continue;
        const qint64 age = TKitchenBoard::AgeSeconds(ticket, now);
        card->Age->setText(TKitchenBoard::AgeText(age));
        const QString band = BandName(TKitchenBoard::AgeBand(age));
        // Restyling walks the whole card, so it is done only when the band changes. A new card has
        // no band yet, which differs from all three names, so its first pass always styles it.
        if (card->Card->property("band").toString() != band) {
            card->Card->setProperty("band", band);
            Restyle(card->Card);
        }
    }
}

void TFKitchen::ShowOnline()
{
    FAwaySince = QDateTime();
    lblStatus->hide();
}

void TFKitchen::ShowAway()
{
    // Set at the first failure only, so the message keeps naming the start of the outage until
    // ShowOnline clears it.
    if (!FAwaySince.isValid())
        FAwaySince = QDateTime::currentDateTime();
    const QString since = FAwaySince.toString(QStringLiteral("HH:mm"));
    ShowStatus(
        FLastRead.isValid()
            ? tr("The back-office cannot be reached since %1. These are the tickets as read at %2; taps "
                 "are not kept until it answers again.")
                  .arg(since, FLastRead.toString(QStringLiteral("HH:mm")))
            : tr("The back-office cannot be reached since %1. The tickets show once it answers.").arg(since));
}

void TFKitchen::ShowStatus(const QString& text)
{
    // A blank message would show as an empty bar, so the general text takes its place.
    lblStatus->setText(text.trimmed().isEmpty() ? TBackgroundTask::FallbackMessage() : text);
    lblStatus->show();
}

void TFKitchen::TapHead(const QString& ticketId)
{
    TKitchenBoard::TChanges changes;
    if (FBoard.Bump(ticketId, 0, &changes) == 0)
        return;
    // The tap shows at once, before the back-office has answered. If it is not taken, SendNext
    // passes what Refused reports to ShowChanges in the same way.
    ShowChanges(changes);
    SendNext();
}

void TFKitchen::TapLine(const QString& ticketId, int lineNo)
{
    TKitchenBoard::TChanges changes;
    if (FBoard.Bump(ticketId, lineNo, &changes) == 0)
        return;
    ShowChanges(changes);
    SendNext();
}

void TFKitchen::btnRecallClick()
{
    if (FStationID.isEmpty())
        return;
    // Unlike a tap on a card, a recall changes nothing on the screen yet: which ticket comes back
    // is known only from the answer.
    FBoard.Recall();
    SendNext();
}

// Sends the next waiting tap unless one is on its way. It is called after each tap and whenever
// FBump finishes, so a tap made during a send goes out when that send is over.
void TFKitchen::SendNext()
{
    if (FBump->IsBusy() || !FBoard.HasUnsent())
        return;
    const TKitchenBoard::TTap tap = FBoard.NextToSend();
    const ServerApi api = ServerApi::Configured();
    const QString station = FStationID;
    // Every failure ends here: an error of the task itself, a refusal by the back-office and no
    // answer at all. Only the last counts as away and also changes the status line.
    const auto refuse = [this, tap](const QString& message, bool away) {
        ShowChanges(FBoard.Refused(tap.Id));
        // Nothing to recall is no fault of anyone's.
        HelperFunction::ShowToastMessage(message, tap.IsRecall() && !away ? TTypeMessage::Information
                                                                          : TTypeMessage::Error);
        if (away)
            ShowAway();
    };
    FBump->Run({tr("Saving"), false, [refuse](const QString& error) { refuse(error, false); }},
               [this, api, station, tap, refuse](TTaskContext&) -> TBackgroundTask::TUiStep {
                   TRecordSet reply;
                   bool answered = false;
                   const bool ok = tap.IsRecall()
                                       ? api.KitchenRecall(reply, station, &answered)
                                       : api.KitchenBump(reply, tap.TicketID, tap.LineNo, &answered);
                   QList<TKitchenTicket> tickets;
                   QString error;
                   // A successful call without a readable ticket is handled as a failure, because
                   // Settled needs the ticket as it now stands.
                   if (ok && TKitchenBoard::ReadTickets(reply, tickets, error) && !tickets.isEmpty()) {
                       // ReadTickets was given the same reply, so the cursor is set to the first
                       // row before a field is read from it.
                       reply.First();
                       const QString progress = ReplyText::Field(reply, QStringLiteral("order_progress"));
                       const TKitchenTicket ticket = tickets.first();
                       return [this, tap, ticket, progress] {
                           ShowChanges(FBoard.Settled(tap.Id, ticket));
                           // A done ticket alone gives no toast: the reply must also say that the
                           // order is Ready. A recall never announces one.
                           if (!tap.IsRecall() && ticket.Done && progress == QLatin1String("Ready"))
                               HelperFunction::ShowToastMessage(
                                   tr("%1 (%2) is Ready.").arg(ticket.Where(), ticket.Invoice),
                                   TTypeMessage::Success);
                       };
                   }
                   // Three cases: no answer, where the user is told that the tap was lost; a
                   // refusal, with the back-office's own words; and a reply that could not be
                   // used, with the reading error or the general text.
                   const QString message =
                       !answered ? AwayText() + QLatin1Char(' ') + tr("The tap was not saved.")
                       : !ok     ? ReplyText::Message(reply)
                                 : (error.isEmpty() ? TBackgroundTask::FallbackMessage() : error);
                   return [refuse, message, answered] { refuse(message, !answered); };
               });
}

// Null for a ticket without a card. The pointer holds only until the card is dropped, which any
// reported change to the ticket causes, so callers should look it up again rather than keep it.
QFrame* TFKitchen::Card(const QString& ticketId) const
{
    const auto card = FCards.constFind(ticketId);
    return card == FCards.constEnd() ? nullptr : card->Card;
}

QFrame* TFKitchen::CardHead(const QString& ticketId) const
{
    const auto card = FCards.constFind(ticketId);
    return card == FCards.constEnd() ? nullptr : card->Head;
}

QFrame* TFKitchen::CardLine(const QString& ticketId, int lineNo) const
{
    const auto card = FCards.constFind(ticketId);
    // value() gives a null pointer for a line number that the card does not have.
    return card == FCards.constEnd() ? nullptr : card->Lines.value(lineNo);
}
