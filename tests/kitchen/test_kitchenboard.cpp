// The kitchen board without widgets: a ticket's age band and age text, tickets read from the
// back-office's JSON, what a poll changes (cards added, removed, drawn again, moved), and taps held
// over polls that began before the back-office answered them, taken back when it refuses.

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "kitchen/KitchenBoard.h"
#include "shell/ReplyText.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Feeds a kitchen board plain tickets and compares what it then shows, using small builders for
// the input and two helpers that turn the board into lists. A poll takes a number from PollStarted
// and hands it to Apply with the tickets it read. A tap gets an id from Bump or Recall, is fetched
// with NextToSend, and ends in Settled or Refused under that id. Whether a poll's number was taken
// before or after a tap's answer decides which of the two wins, so the order of calls inside a
// case is the very thing tested.
TKitchenLine Line(int lineNo, const char* name, int quantity = 1, bool done = false)
{
    TKitchenLine line;
    line.LineNo = lineNo;
    line.Kind = QStringLiteral("add");
    line.IndexOrder = lineNo - 1;
    line.ItemName = QString::fromUtf8(name);
    line.Quantity = quantity;
    line.Done = done;
    return line;
}

// A ticket written at 12:0<minute> with one or two lines.
TKitchenTicket Ticket(const char* id, int minute,
                      QList<TKitchenLine> lines = {Line(1, "Nasi Goreng"), Line(2, "Sate Ayam")})
{
    TKitchenTicket ticket;
    ticket.TicketID = QString::fromLatin1(id);
    ticket.TicketNo = QString::number(minute);
    // Padded to two digits, so minute 1 gives 12:01:00, which still parses as an ISO time. The
    // minute must stay below 60.
    ticket.Created = QStringLiteral("2026-12-18 12:%1:00").arg(minute, 2, 10, QLatin1Char('0'));
    ticket.Lines = std::move(lines);
    return ticket;
}

// The ids come in the board's own order, so one comparison checks both which tickets are shown and
// where they stand.
QStringList Shown(const TKitchenBoard& board)
{
    QStringList ids;
    for (const TKitchenTicket& t : board.Tickets())
        ids << t.TicketID;
    return ids;
}

// An absent ticket and a ticket without lines both give an empty list. The tickets of the tap
// cases have two lines, so there an empty list means the ticket is not shown.
QList<bool> DoneOf(const TKitchenBoard& board, const QString& id)
{
    QList<bool> done;
    if (const TKitchenTicket* t = board.Find(id))
        for (const TKitchenLine& l : t->Lines)
            done << l.Done;
    return done;
}

TEST(KitchenBoardTest, AgeBandsAndAgeTexts)
{
    // Whole minutes count, rounded down, and the cases sit on both sides of each limit: 299 s is 4
    // min and calm, 300 s is 5 min and amber, 599 s is still amber, 600 s is red. From an hour on
    // the text has hours and two-digit minutes: 3900 s is 65 min, "1 h 05", and 7860 s is 131 min,
    // "2 h 11".
    const struct {
        qint64 Seconds;
        TKitchenAge Band;
        const char* Text;
    } cases[] = {
        {0, TKitchenAge::Calm, "0 min"},          {59, TKitchenAge::Calm, "0 min"},
        {299, TKitchenAge::Calm, "4 min"},        {300, TKitchenAge::Amber, "5 min"},
        {599, TKitchenAge::Amber, "9 min"},       {600, TKitchenAge::Red, "10 min"},
        {3599, TKitchenAge::Red, "59 min"},       {3900, TKitchenAge::Red, "1 h 05"},
        {7260 + 600, TKitchenAge::Red, "2 h 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Seconds);
        EXPECT_EQ(TKitchenBoard::AgeBand(c.Seconds), c.Band);
        EXPECT_EQ(TKitchenBoard::AgeText(c.Seconds).toStdString(), c.Text);
    }
    // Checked when compiling: with the two limits equal or swapped, no age would be left for the
    // amber band.
    static_assert(TKitchenBoard::AmberAfterMinutes < TKitchenBoard::RedAfterMinutes);

    // The present time is passed in and fixed here, so the ages below do not depend on the clock
    // of the machine running the test.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-18 12:30:00"), Qt::ISODate);
    const struct {
        const char* Created;
        qint64 Age;
    } ages[] = {
        {"2026-12-18 12:23:30", 390},
        {"2026-12-18 12:30:00", 0},
        {"2026-12-18 12:31:00", 0}, // this till's clock behind the back-office's
        {"", 0},
        {"yesterday", 0},
        {"2026-12-17 12:30:00", 86400},
    };
    // From 12:23:30 to 12:30:00 is 6 min 30 s, so 390. A time still to come counts as 0 rather
    // than negative, text that is no time counts as 0 as well, and the same hour a day earlier
    // gives a full 86400, so the date is not ignored.
    for (const auto& a : ages) {
        TKitchenTicket ticket;
        ticket.Created = QString::fromLatin1(a.Created);
        EXPECT_EQ(TKitchenBoard::AgeSeconds(ticket, now), a.Age) << a.Created;
    }
}

TEST(KitchenBoardTest, TicketsAreReadFromTheBackofficeAnswer)
{
    TRecordSet reply;
    ASSERT_TRUE(LoadFromJSON(
        reply,
        QStringLiteral(
            R"([{"ticket_id":"tkt-1","resto_id":"R","station_id":"st-1","ticket_no":7,"transaction_id":"ord-1",)"
            R"("invoice":"INV.1","table_number":"5","order_type":"Dine In","customer_name":"Maya","waiter":"cashier",)"
            R"("cdt":"2026-12-18 12:01:00","done_ms":0,"lines":[)"
            R"({"line_no":1,"kind":"void","index_order":0,"item_name":"Nasi Goreng","quantity":1,)"
            R"("modifiers":"Hot\nFried Egg","note":"Less oil","reason":"Guest left","done_ms":0},)"
            R"({"line_no":2,"kind":"add","index_order":1,"item_name":"Sate Ayam","quantity":2,"modifiers":"",)"
            R"("note":"","reason":"","done_ms":1766000000000},)"
            R"({"line_no":3,"kind":"note","index_order":2,"item_name":"Es Teh","quantity":1,"modifiers":"",)"
            R"("note":"No ice","reason":"","done_ms":0}]},)"
            R"({"ticket_id":"tkt-2","resto_id":"R","station_id":"st-1","ticket_no":8,"transaction_id":"ord-2",)"
            R"("invoice":"INV.2","table_number":"","order_type":"Take Away","customer_name":"",)"
            R"("waiter":"","cdt":"2026-12-18 12:02:00","done_ms":0,"lines":[]}])"),
        false))
        << ReplyText::Message(reply).toStdString();
    QList<TKitchenTicket> tickets;
    QString error;
    // Stops the test on failure, since the lines below index into the list.
    ASSERT_TRUE(TKitchenBoard::ReadTickets(reply, tickets, error)) << error.toStdString();
    ASSERT_EQ(tickets.size(), 2);
    const TKitchenTicket& first = tickets[0];
    EXPECT_EQ(first.TicketNo, "7");
    // The table is shown in preference to the order type: this ticket is a Dine In at table 5.
    EXPECT_EQ(first.Where(), "Table 5");
    EXPECT_EQ(first.CustomerName, "Maya");
    EXPECT_EQ(first.Waiter, "cashier");
    ASSERT_EQ(first.Lines.size(), 3);
    EXPECT_TRUE(first.Lines[0].IsVoid());
    // Inside the raw string \n is two characters, which the JSON reader turns into a line break.
    // The modifiers are then split at it, one entry for each line of text.
    EXPECT_EQ(first.Lines[0].Modifiers, QStringList({"Hot", "Fried Egg"}));
    EXPECT_EQ(first.Lines[0].Note, "Less oil");
    EXPECT_EQ(first.Lines[0].Reason, "Guest left");
    EXPECT_FALSE(first.Lines[0].Done);
    // Done comes from done_ms: the second line has a time there and reads as done, the first has 0
    // and reads as open.
    EXPECT_TRUE(first.Lines[1].Done);
    EXPECT_EQ(first.Lines[1].Quantity, 2);
    EXPECT_TRUE(first.Lines[1].Modifiers.isEmpty());
    EXPECT_TRUE(first.Lines[2].IsNote());
    EXPECT_EQ(tickets[1].Where(), "Take Away");
    EXPECT_TRUE(tickets[1].Lines.isEmpty());

    // An answer whose lines are no JSON is refused whole, saying which ticket.
    TRecordSet broken;
    // The outer JSON is valid, so loading succeeds. The lines are a text holding JSON cut off
    // after "line_no", and that is noticed once ReadTickets parses the text.
    ASSERT_TRUE(LoadFromJSON(
        broken, QStringLiteral(R"([{"ticket_id":"tkt-9","ticket_no":9,"lines":"[{\"line_no\":"}])"), false));
    EXPECT_FALSE(TKitchenBoard::ReadTickets(broken, tickets, error));
    EXPECT_NE(error.indexOf("#9"), -1) << error.toStdString();
}

TEST(KitchenBoardTest, APollRedrawsOnlyTheCardsThatChanged)
{
    const TKitchenTicket a = Ticket("A", 1), b = Ticket("B", 2), c = Ticket("C", 3);
    TKitchenTicket bDone = b;
    bDone.Lines[0].Done = true; // a line done on another screen
    // Each step is compared with what the step before it left on the board, so the rows cannot be
    // swapped or run alone. In "one done, one new" B moves up from second to first place because A
    // left, which is not a reorder. Removed lists the cards in the order they were shown, hence C
    // before B at the end.
    const struct {
        const char* Name;
        QList<TKitchenTicket> Poll;
        QStringList Added, Removed, Changed;
        bool Reordered;
        QStringList Shown;
    } steps[] = {
        {"first read", {a, b}, {"A", "B"}, {}, {}, false, {"A", "B"}},
        {"the same again", {a, b}, {}, {}, {}, false, {"A", "B"}},
        {"a line done elsewhere", {a, bDone}, {}, {}, {"B"}, false, {"A", "B"}},
        {"one done, one new", {bDone, c}, {"C"}, {"A"}, {}, false, {"B", "C"}},
        {"the order turned", {c, bDone}, {}, {}, {}, true, {"C", "B"}},
        {"nothing open", {}, {}, {"C", "B"}, {}, false, {}},
    };
    TKitchenBoard board;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        // The number is taken just as the poll is applied. No tap is pending here, so the poll's
        // tickets are taken as they are.
        const TKitchenBoard::TChanges changes = board.Apply(s.Poll, board.PollStarted());
        EXPECT_EQ(changes.Added, s.Added);
        EXPECT_EQ(changes.Removed, s.Removed);
        EXPECT_EQ(changes.Changed, s.Changed);
        EXPECT_EQ(changes.Reordered, s.Reordered);
        EXPECT_EQ(changes.Any(),
                  !s.Added.isEmpty() || !s.Removed.isEmpty() || !s.Changed.isEmpty() || s.Reordered);
        EXPECT_EQ(Shown(board), s.Shown);
    }
}

// Taps against polls: each case drives one board from two open tickets (A at 12:01, B at 12:02).
TEST(KitchenBoardTest, TapsAreHeldUntilAPollBegunAfterTheAnswerAndTakenBackWhenRefused)
{
    const TKitchenTicket a = Ticket("A", 1), b = Ticket("B", 2);
    TKitchenTicket aDone = a, aLineDone = a, bRecalled = b;
    // What the back-office answers to a tap: aDone for the whole ticket, with the ticket and its
    // lines marked, and aLineDone for the first line alone.
    aDone.Done = true;
    for (TKitchenLine& l : aDone.Lines)
        l.Done = true;
    aLineDone.Lines[0].Done = true;

    // The steps start from a board that already shows A and B, both open. The second argument of
    // Bump is a line number, with 0 for the whole ticket. The lambdas capture the tickets above by
    // reference, so those must outlive this table.
    const struct {
        const char* Name;
        std::function<void(TKitchenBoard&)> Steps;
        QStringList Shown;
        QList<bool> DoneOfA; // empty: A not shown
    } cases[] = {
        {"a bumped ticket goes at once", [&](TKitchenBoard& board) { board.Bump("A", 0); }, {"B"}, {}},
        {"a poll begun before the bump's answer does not bring it back",
         [&](TKitchenBoard& board) {
             // Taken before the tap, so the tickets this poll brings, with A still open, are older
             // than the answer. Applying them after Settled must not put A back.
             const quint64 stale = board.PollStarted();
             const int tap = board.Bump("A", 0);
             // Hands the waiting tap over for sending. The result can be dropped here because Bump
             // already gave the id.
             board.NextToSend();
             board.Settled(tap, aDone);
             board.Apply({a, b}, stale);
         },
         {"B"},
         {}},
        {"a poll begun before the answer, answered after it, does not either",
         [&](TKitchenBoard& board) {
             const int tap = board.Bump("A", 0);
             // This poll starts after the tap and is applied while the tap is still unsent. Its
             // open A is covered by the held tap, and the answer that follows leaves A gone.
             const quint64 early = board.PollStarted();
             board.Apply({a, b}, early);
             board.NextToSend();
             board.Settled(tap, aDone);
         },
         {"B"},
         {}},
        {"a poll begun after the answer is the truth",
         [&](TKitchenBoard& board) {
             const int tap = board.Bump("A", 0);
             board.NextToSend();
             board.Settled(tap, aDone);
             // Recalled on another screen meanwhile: it shows again.
             board.Apply({a, b}, board.PollStarted());
         },
         {"A", "B"},
         {false, false}},
        {"a refused bump is taken back",
         [&](TKitchenBoard& board) {
             const int tap = board.Bump("A", 0);
             board.NextToSend();
             // The returned changes tell the screen to draw the card again. A refused tap also
             // leaves the queue, so it is not sent a second time.
             const TKitchenBoard::TChanges back = board.Refused(tap);
             EXPECT_EQ(back.Added, QStringList({"A"}));
             EXPECT_FALSE(board.HasUnsent());
         },
         {"A", "B"},
         {false, false}},
        {"a refused bump stays taken back through a stale poll",
         [&](TKitchenBoard& board) {
             const quint64 stale = board.PollStarted();
             const int tap = board.Bump("A", 0);
             board.NextToSend();
             board.Refused(tap);
             board.Apply({a, b}, stale);
         },
         {"A", "B"},
         {false, false}},
        {"a line done shows done",
         [&](TKitchenBoard& board) {
             TKitchenBoard::TChanges changes;
             // Bump returns 0 when there was nothing to do, so a real tap has another id. Given a
             // changes argument it also reports what to redraw: one finished line changes the
             // card, while the card itself stays.
             EXPECT_NE(board.Bump("A", 1, &changes), 0);
             EXPECT_EQ(changes.Changed, QStringList({"A"}));
             board.Apply({a, b}, board.PollStarted()); // not answered yet: still held
         },
         {"A", "B"},
         {true, false}},
        {"a refused line is open again",
         [&](TKitchenBoard& board) {
             const int tap = board.Bump("A", 1);
             board.NextToSend();
             board.Refused(tap);
         },
         {"A", "B"},
         {false, false}},
        {"the last line done closes the ticket",
         [&](TKitchenBoard& board) {
             board.Bump("A", 1);
             board.Bump("A", 2);
         },
         {"B"},
         {}},
        {"a line answered stands until a later poll",
         [&](TKitchenBoard& board) {
             const quint64 stale = board.PollStarted();
             const int tap = board.Bump("A", 1);
             board.NextToSend();
             board.Settled(tap, aLineDone);
             board.Apply({a, b}, stale);
         },
         {"A", "B"},
         {true, false}},
        {"a double tap bumps once",
         [&](TKitchenBoard& board) {
             // The first tap takes A off the board, so a second tap on it, a tap on one of its
             // lines and a tap on the unknown Z find nothing and return 0. Just one tap was
             // queued, which the second NextToSend shows by returning id 0.
             EXPECT_NE(board.Bump("A", 0), 0);
             EXPECT_EQ(board.Bump("A", 0), 0);
             EXPECT_EQ(board.Bump("A", 1), 0);
             EXPECT_EQ(board.Bump("Z", 0), 0);
             EXPECT_EQ(board.NextToSend().TicketID, "A");
             EXPECT_EQ(board.NextToSend().Id, 0);
         },
         {"B"},
         {}},
        {"a line done cannot be bumped again",
         [&](TKitchenBoard& board) {
             EXPECT_NE(board.Bump("A", 1), 0);
             EXPECT_EQ(board.Bump("A", 1), 0);
             EXPECT_EQ(board.Bump("A", 9), 0);
         },
         {"A", "B"},
         {true, false}},
        {"a recall shows once answered, in its place by age",
         [&](TKitchenBoard& board) {
             // The bump is answered before the recall starts, so A is really gone and the recall
             // is the single tap waiting to be sent.
             const int bump = board.Bump("A", 0);
             board.NextToSend();
             board.Settled(bump, aDone);
             // Newer than the bump's answer but older than the recall's. The poll therefore lists
             // B alone, and applying it must not remove the recalled A.
             const quint64 stale = board.PollStarted();
             const int recall = board.Recall();
             EXPECT_EQ(Shown(board), QStringList({"B"})); // nothing yet
             const TKitchenBoard::TTap tap = board.NextToSend();
             EXPECT_TRUE(tap.IsRecall());
             // Recall names no ticket; the answer brings it. A was written at 12:01 and B at
             // 12:02, so A returns in front of B.
             const TKitchenBoard::TChanges changes = board.Settled(recall, a);
             EXPECT_EQ(changes.Added, QStringList({"A"}));
             board.Apply({b}, stale); // read before the recall
         },
         {"A", "B"},
         {false, false}},
        {"a refused recall changes nothing",
         [&](TKitchenBoard& board) {
             const int recall = board.Recall();
             board.NextToSend();
             // A waiting recall has put nothing on the board, so there is nothing to take back and
             // nothing to redraw.
             EXPECT_FALSE(board.Refused(recall).Any());
         },
         {"A", "B"},
         {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TKitchenBoard board;
        // A new board for each case, so no tap or poll number carries over from the one before.
        board.Apply({a, b}, board.PollStarted());
        c.Steps(board);
        EXPECT_EQ(Shown(board), c.Shown);
        EXPECT_EQ(DoneOf(board, "A"), c.DoneOfA);
    }
}

} // namespace
