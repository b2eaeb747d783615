// The dashboard's list of kitchen tickets not printed, without widgets: a reply's jobs and the
// texts each row shows, a reload that changes only the wait, and where a Divert goes.

#include "QtTestPrint.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "sales/UnprintedTickets.h"
#include "server/ReplyEnvelope.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{

using nlohmann::json;

// One unprinted job as the server sends it. An empty `error` also sets the attempts to 0, which
// makes a job not tried yet, and a `printer` other than "Kitchen" changes the printing station
// while the ticket's own station stays the kitchen. The creation time is fixed at 11:00:00, the
// moment `Now` is measured from.
json Job(const std::string& id, const std::string& error = "connection refused",
         const std::string& table = "5", const std::string& heading = "",
         const std::string& printer = "Kitchen")
{
    return {{"job_id", id},
            {"ticket_id", "tkt-" + id},
            {"ticket_no", 12},
            {"station_id", "stn-k"},
            {"station_name", "Kitchen"},
            {"printer_station_id", printer == "Kitchen" ? "stn-k" : "stn-b"},
            {"printer_station_name", printer},
            {"heading", heading},
            {"state", "pending"},
            {"attempts", error.empty() ? 0 : 3},
            {"last_error", error},
            {"cdt", "2026-12-18 11:00:00"},
            {"transaction_id", "t1"},
            {"invoice", "INV.1"},
            {"table_number", table}};
}

// The rows as the client reads them from the back-office's answer (an empty list included).
void Load(TRecordSet& rows, const json& data)
{
    // Wrapped in the reply's envelope so that the rows pass through the client's own reader, with
    // its typing of the fields, and are not put together by hand.
    const json envelope = {{"status", 200}, {"messages", "Success"}, {"data", data}};
    ASSERT_TRUE(ReplyEnvelope::Read(rows, 200, QByteArray::fromStdString(envelope.dump())));
}

// 200 seconds after the time in Job(), so each row has waited 3 min 20 s and shows "3 min": the
// wait is rounded down.
const QDateTime Now =
    QDateTime::fromString(QStringLiteral("2026-12-18 11:03:20"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));

TEST(UnprintedTicketsTest, RowsSayWhichTicketWhereWhyAndHowLong)
{
    struct Case {
        const char* Name;
        json Row;
        QString Title, Detail, Reason;
    };
    // Each case differs from the first in what it shows: an empty table number reads "Take Away",
    // a heading is added to the title, an empty error reads "Not tried yet", and the printer is
    // named only where it is not the ticket's own station.
    const Case cases[] = {
        {"a table's ticket", Job("j1"), "Kitchen #12 · Table 5", "waiting 3 min · INV.1",
         "connection refused"},
        {"a take-away", Job("j2", "connection refused", ""), "Kitchen #12 · Take Away",
         "waiting 3 min · INV.1", "connection refused"},
        {"a copy", Job("j3", "", "5", "COPY 1"), "Kitchen #12 · Table 5 · COPY 1", "waiting 3 min · INV.1",
         "Not tried yet"},
        {"diverted to the bar", Job("j4", "paper out", "5", "DIVERTED FROM KITCHEN", "Bar"),
         "Kitchen #12 · Table 5 · DIVERTED FROM KITCHEN", "waiting 3 min · on Bar's printer · INV.1",
         "paper out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordSet rows;
        Load(rows, json::array({c.Row}));
        TUnprintedTickets tickets;
        EXPECT_TRUE(tickets.Apply(rows));
        // Ends the test here on an empty list, since front() below needs a job.
        ASSERT_EQ(tickets.Jobs().size(), 1);
        const TUnprintedJob& job = tickets.Jobs().front();
        EXPECT_EQ(job.Title(), c.Title);
        EXPECT_EQ(job.Detail(Now), c.Detail);
        EXPECT_EQ(job.Reason(), c.Reason);
    }
}

TEST(UnprintedTicketsTest, WaitIsTold)
{
    const QDateTime since = Now.addSecs(-5);
    // One value for each unit: seconds below a minute, then whole minutes (125 s is 2 min), then
    // hours with the minutes in two digits (3900 s is 65 min, so 1 h 05 min).
    EXPECT_EQ(TUnprintedTickets::Waited(since, Now), "5 s");
    EXPECT_EQ(TUnprintedTickets::Waited(Now.addSecs(-125), Now), "2 min");
    EXPECT_EQ(TUnprintedTickets::Waited(Now.addSecs(-3900), Now), "1 h 05 min");
    // A clock a little behind the back-office's waits no negative time.
    EXPECT_EQ(TUnprintedTickets::Waited(Now.addSecs(30), Now), "0 s");
    // An invalid time, as from a creation time that cannot be parsed, has words of its own instead
    // of a number.
    EXPECT_EQ(TUnprintedTickets::Waited(QDateTime(), Now), "a while");
}

TEST(UnprintedTicketsTest, ReloadSaysWhetherTheRowsChanged)
{
    TUnprintedTickets tickets;
    TRecordSet rows;
    Load(rows, json::array({Job("j1"), Job("j2")}));
    EXPECT_TRUE(tickets.Apply(rows));
    EXPECT_FALSE(tickets.Apply(rows)); // the same jobs: only their wait moves on
    // The same two jobs with another error text: a changed reason alone is enough to count as a
    // change.
    Load(rows, json::array({Job("j1", "paper out"), Job("j2")}));
    EXPECT_TRUE(tickets.Apply(rows));
    // A reply replaces the whole list, so a job it leaves out is gone and no longer found.
    Load(rows, json::array({Job("j2")}));
    EXPECT_TRUE(tickets.Apply(rows));
    EXPECT_EQ(tickets.Find(QStringLiteral("j1")), nullptr);
    ASSERT_NE(tickets.Find(QStringLiteral("j2")), nullptr);
    // None left: the band goes.
    Load(rows, json::array());
    EXPECT_TRUE(tickets.Apply(rows));
    EXPECT_TRUE(tickets.IsEmpty());
    // A reply that could not be read keeps what was shown.
    Load(rows, json::array({Job("j3")}));
    tickets.Apply(rows);
    // A record set that was never loaded stands for the unreadable reply. It differs from an empty
    // list, which does clear the rows.
    TRecordSet closed;
    EXPECT_FALSE(tickets.Apply(closed));
    EXPECT_EQ(tickets.Jobs().size(), 1);
}

TEST(UnprintedTicketsTest, DivertGoesToTheFallbackOrOffersTheStationsThatPrint)
{
    // By default a station is active and has no fallback, so the cases spell out only what
    // differs.
    const auto station = [](const std::string& id, const std::string& name, const std::string& printer,
                            const std::string& fallback = "", int active = 1) {
        return json{{"station_id", id},
                    {"station_name", name},
                    {"printer", printer},
                    {"fallback_station_id", fallback},
                    {"active", active}};
    };
    struct Case {
        const char* Name;
        json Stations;
        QString Fallback;
        QStringList Choices;
    };
    // The target is always asked for station "k". Without a usable fallback the choices leave out
    // "k" itself, stations with an empty printer and inactive ones; a serial printer counts as
    // well as a network one. A fallback without a printer is dropped, and the choices are offered
    // in its place.
    const Case cases[] = {
        {"its fallback",
         json::array({station("k", "Kitchen", "tcp://a:1", "b"), station("b", "Bar", "tcp://b:1")}),
         "b",
         {}},
        {"no fallback: the others that print",
         json::array({station("k", "Kitchen", "tcp://a:1"), station("b", "Bar", "tcp://b:1"),
                      station("s", "Screen", ""), station("o", "Old", "tcp://o:1", "", 0),
                      station("g", "Grill", "serial:/dev/ttyS0")}),
         "",
         {"b", "g"}},
        {"a fallback that no longer prints",
         json::array({station("k", "Kitchen", "tcp://a:1", "s"), station("s", "Screen", ""),
                      station("b", "Bar", "tcp://b:1")}),
         "",
         {"b"}},
        {"nowhere to go", json::array({station("k", "Kitchen", "tcp://a:1")}), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordSet rows;
        Load(rows, c.Stations);
        const TDivertTarget target = TUnprintedTickets::DivertTarget(rows, QStringLiteral("k"));
        EXPECT_EQ(target.FallbackID, c.Fallback);
        QStringList choices;
        // Only the ids are compared, and in order, so the choices have to keep the order of the
        // rows.
        for (const auto& choice : target.Choices)
            choices << choice.first;
        EXPECT_EQ(choices, c.Choices);
    }
}

} // namespace
