/*
 * Keeps the queue of kitchen ticket prints in the print_jobs table, where a row goes from
 * 'pending' to 'printed' or 'diverted'. A printing owner fetches due ids, takes one with Claim,
 * reads its content through Document, then reports with Printed or Failed, or hands it back with
 * Release. No state is held in memory: guarded UPDATEs and their count of changed rows decide who
 * wins when several processes reach for one job. Divert and Reprint leave the ticket itself alone
 * and add a new job that points to it.
 */
#include "PrintJobs.h"

#include "ApiError.h"
#include "ApiSupport.h"
#include "StationApi.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace backoffice
{

namespace
{
// FromStatement reads these columns by position, so their order must match it and the fields of
// PrintJob; DueForDivert repeats the same order in its own SELECT.
const char* const JobColumns =
    "SELECT job_id, resto_id, ticket_id, station_id, heading, state, attempts FROM print_jobs";

PrintJob FromStatement(const Statement& st)
{
    return {st.Text(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5), st.Integer(6)};
}

std::vector<std::string> Ids(Statement& st)
{
    std::vector<std::string> out;
    while (st.Step())
        out.push_back(st.Text(0));
    return out;
}

// Works byte by byte; the cast matters because toupper is undefined for negative char values,
// which bytes above 127 can be.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

// Wall clock rather than a steady one, because the values are stored and compared by other
// processes and after restarts.
std::int64_t PrintJobs::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// next_ms starts at nowMs, so the job is due at once; created_ms starts the station's divert time.
std::string PrintJobs::Add(Database& db, const std::string& restoId, const std::string& ticketId,
                           const std::string& stationId, const std::string& heading, std::int64_t nowMs)
{
    const std::string id = ApiSupport::NewId("job");
    db.Prepare("INSERT INTO print_jobs(job_id, resto_id, ticket_id, station_id, heading, state, created_ms, "
               "next_ms, cdt) VALUES (?, ?, ?, ?, ?, 'pending', ?, ?, ?)")
        .BindAll(id, restoId, ticketId, stationId, heading, nowMs, nowMs, ApiSupport::NowText())
        .Run();
    return id;
}

std::optional<PrintJob> PrintJobs::Load(Database& db, const std::string& jobId)
{
    auto st = db.Prepare(std::string(JobColumns) + " WHERE job_id = ?");
    st.Bind(1, jobId);
    if (!st.Step())
        return std::nullopt;
    return FromStatement(st);
}

TicketDocument PrintJobs::Document(Database& db, const std::string& jobId)
{
    TicketDocument doc;
    // stations is joined twice: s is the ticket's own station and gives the name, p is the job's
    // station and gives the buzzer. After a diversion the paper still names the original station
    // but sounds the target printer's buzzer.
    auto st = db.Prepare(R"SQL(
        SELECT t.ticket_id, s.station_name, t.ticket_no, t.table_number, t.order_type, t.customer_name,
               t.waiter, t.cdt, t.invoice, p.buzzer, j.heading
        FROM print_jobs j JOIN kitchen_tickets t ON t.ticket_id = j.ticket_id
        JOIN stations s ON s.station_id = t.station_id JOIN stations p ON p.station_id = j.station_id
        WHERE j.job_id = ?)SQL");
    st.Bind(1, jobId);
    // The joins are inner ones, so a missing ticket or station ends here as well as an unknown
    // job.
    if (!st.Step())
        throw DatabaseError("print job " + jobId + " has no ticket");
    // Copied out first, since the row is gone after Reset and the second query needs the id.
    const std::string ticketId = st.Text(0);
    doc.StationName = Upper(st.Text(1));
    doc.TicketNo = st.Integer(2);
    doc.TableNumber = st.Text(3);
    doc.OrderType = st.Text(4);
    doc.CustomerName = st.Text(5);
    doc.Waiter = st.Text(6);
    doc.Time = st.Text(7);
    doc.Invoice = st.Text(8);
    doc.Buzzer = st.Text(9);
    doc.Heading = st.Text(10);
    st.Reset();
    auto lines = db.Prepare("SELECT kind, index_order, item_name, quantity, modifiers, note, reason "
                            "FROM kitchen_ticket_lines WHERE ticket_id = ? ORDER BY line_no");
    lines.Bind(1, ticketId);
    while (lines.Step())
        doc.Lines.push_back({lines.Text(0), lines.Integer(1), lines.Text(2), lines.Integer(3), lines.Text(4),
                             lines.Text(5), lines.Text(6)});
    return doc;
}

std::vector<std::string> PrintJobs::DueForBackoffice(Database& db, std::int64_t nowMs, int limit)
{
    // ?1 is numbered so that one bound time serves both tests. The claim test is strict: with
    // claim_until_ms 5000 the job is still held at 5000 and free at 5001.
    auto st = db.Prepare(R"SQL(
        SELECT j.job_id FROM print_jobs j JOIN stations s ON s.station_id = j.station_id
        WHERE j.state = 'pending' AND j.next_ms <= ?1 AND j.claim_until_ms < ?1
          AND s.print_owner = 'backoffice' AND s.printer LIKE 'tcp://%'
        ORDER BY j.rowid LIMIT ?2)SQL");
    st.Bind(1, nowMs).Bind(2, limit);
    return Ids(st);
}

std::vector<std::string> PrintJobs::DueForTill(Database& db, const std::string& restoId,
                                               const std::string& tillId, std::int64_t nowMs, int limit)
{
    // Unlike the back-office query, this one sets no condition on the station's printer address.
    auto st = db.Prepare(R"SQL(
        SELECT j.job_id FROM print_jobs j JOIN stations s ON s.station_id = j.station_id
        WHERE j.resto_id = ?1 AND j.state = 'pending' AND j.next_ms <= ?2 AND j.claim_until_ms < ?2
          AND s.print_owner = ?3
        ORDER BY j.rowid LIMIT ?4)SQL");
    st.Bind(1, restoId).Bind(2, nowMs).Bind(3, tillId).Bind(4, limit);
    return Ids(st);
}

bool PrintJobs::Claim(Database& db, const std::string& jobId, const std::string& owner, std::int64_t nowMs,
                      std::int64_t leaseMs)
{
    // One statement: on PostgreSQL a second process's update waits for the first and then finds
    // the claim taken, so only one of them changes the row.
    db.Prepare(
          "UPDATE print_jobs SET claimed_by = ?, claim_until_ms = ? WHERE job_id = ? AND state = 'pending' "
          "AND claim_until_ms < ?")
        .BindAll(owner, nowMs + leaseMs, jobId, nowMs)
        .Run();
    // No changed row means the job is unknown, no longer pending, or still under a claim, even one
    // by this same owner. Claimed at 1000 with a lease of 30000, it can be claimed again from
    // 31001.
    return db.Changes() == 1;
}

// The guard compares claimed_by, not the lease time: a late report still counts until another
// owner has claimed the job.
bool PrintJobs::Printed(Database& db, const std::string& jobId, const std::string& owner, std::int64_t nowMs)
{
    db.Prepare("UPDATE print_jobs SET state = 'printed', printed_ms = ?, attempts = attempts + 1, last_error "
               "= '', "
               "claim_until_ms = 0 WHERE job_id = ? AND state = 'pending' AND claimed_by = ?")
        .BindAll(nowMs, jobId, owner)
        .Run();
    return db.Changes() == 1;
}

bool PrintJobs::Failed(Database& db, const std::string& jobId, const std::string& owner,
                       const std::string& error, std::int64_t nextMs)
{
    // The state stays 'pending' and the claim is cleared, so next_ms alone decides when the due
    // queries offer the job again.
    db.Prepare(
          "UPDATE print_jobs SET attempts = attempts + 1, last_error = ?, next_ms = ?, claim_until_ms = 0 "
          "WHERE job_id = ? AND state = 'pending' AND claimed_by = ?")
        .BindAll(error.substr(0, 300), nextMs, jobId, owner)
        .Run();
    return db.Changes() == 1;
}

void PrintJobs::Release(Database& db, const std::string& jobId, const std::string& owner)
{
    // attempts and next_ms stay as they were; the claimed_by test keeps a late owner from freeing
    // a claim that has passed to someone else.
    db.Prepare("UPDATE print_jobs SET claim_until_ms = 0 WHERE job_id = ? AND state = 'pending' AND "
               "claimed_by = ?")
        .BindAll(jobId, owner)
        .Run();
}

std::int64_t PrintJobs::Backoff(std::int64_t attempts, std::int64_t firstMs, std::int64_t maxMs)
{
    std::int64_t wait = firstMs;
    // With firstMs 1000 and maxMs 10000, attempts 1, 2, 3 and 4 give 1000, 2000, 4000 and 8000,
    // and 5 gives 16000, cut to 10000. Stopping once maxMs is reached keeps a high attempt count
    // from doubling without end.
    for (std::int64_t n = 1; n < attempts && wait < maxMs; ++n)
        wait *= 2;
    return std::min(wait, maxMs);
}

std::vector<PrintJob> PrintJobs::DueForDivert(Database& db, std::int64_t nowMs)
{
    // The heading test relies on the prefix Divert writes and keeps a diverted job from being
    // moved on again. next_ms is not tested, so a job waiting for its next try qualifies too. With
    // divert_seconds 90, a job created at 10000 is due from 100000.
    auto st = db.Prepare(R"SQL(
        SELECT j.job_id, j.resto_id, j.ticket_id, j.station_id, j.heading, j.state, j.attempts
        FROM print_jobs j JOIN stations s ON s.station_id = j.station_id
        WHERE j.state = 'pending' AND j.heading NOT LIKE 'DIVERTED%' AND s.fallback_station_id <> ''
          AND j.created_ms + s.divert_seconds * 1000 <= ?1 AND j.claim_until_ms < ?1
        ORDER BY j.rowid LIMIT 100)SQL");
    st.Bind(1, nowMs);
    std::vector<PrintJob> out;
    while (st.Step())
        out.push_back(FromStatement(st));
    return out;
}

PrintJob PrintJobs::Divert(Database& db, const PrintJob& job, const std::string& toStationId,
                           std::int64_t nowMs)
{
    // Tests only the caller's copy of the job, which may be stale; the UPDATE below decides.
    if (job.State != "pending")
        throw ApiError(409, "The ticket was " + job.State + " already");
    const std::optional<StationRow> from = StationApi::Load(db, job.StationId);
    const std::string targetId = toStationId.empty() && from ? from->FallbackId : toStationId;
    const std::optional<StationRow> to = targetId.empty() ? std::nullopt : StationApi::Load(db, targetId);
    if (!from || !to || to->RestoId != job.RestoId || !to->Active)
        throw ApiError::BadRequest(targetId.empty() ? "Station " + (from ? from->Name : job.StationId) +
                                                          " has no fallback station: name one in station_id"
                                                    : "Unknown station_id");
    // Also catches a station whose fallback is itself.
    if (to->StationId == job.StationId)
        throw ApiError::BadRequest("A ticket is diverted to another station's printer");
    if (to->Printer.empty())
        throw ApiError::BadRequest("Station " + to->Name + " has no printer");
    // Matches only a pending job without a running claim, so a ticket on its way to a printer is
    // not sent to a second one as well.
    db.Prepare("UPDATE print_jobs SET state = 'diverted', claim_until_ms = 0 WHERE job_id = ? AND "
               "state = 'pending' AND claim_until_ms < ?")
        .BindAll(job.JobId, nowMs)
        .Run();
    if (db.Changes() != 1) {
        // Loaded again to tell a running claim from a job that was finished or removed meanwhile.
        const std::optional<PrintJob> now = Load(db, job.JobId);
        throw ApiError(409,
                       now && now->State == "pending"
                           ? "The ticket is being printed now: look again in a moment"
                           : "The ticket was " + (now ? now->State : std::string("removed")) + " already");
    }
    // Needs the caller's transaction: if this insert failed after a committed UPDATE, the ticket
    // would be left with no pending job.
    const std::string id =
        Add(db, job.RestoId, job.TicketId, to->StationId, "DIVERTED FROM " + Upper(from->Name), nowMs);
    return *Load(db, id);
}

PrintJob PrintJobs::Reprint(Database& db, const std::string& ticketId, std::int64_t nowMs)
{
    // Copies are counted by heading whatever their state, so a ticket with two earlier copies gets
    // "COPY 3". The 'COPY %' pattern must keep matching the heading built below.
    auto st = db.Prepare(R"SQL(
        SELECT t.resto_id, t.station_id,
               (SELECT COUNT(*) FROM print_jobs j WHERE j.ticket_id = t.ticket_id AND j.heading LIKE 'COPY %')
        FROM kitchen_tickets t WHERE t.ticket_id = ?)SQL");
    st.Bind(1, ticketId);
    if (!st.Step())
        throw ApiError::BadRequest("Unknown ticket_id");
    const std::string restoId = st.Text(0);
    std::string stationId = st.Text(1);
    const std::int64_t copy = st.Integer(2) + 1;
    st.Reset();
    // The copy goes where the ticket came out last (the fallback's printer after a diversion).
    auto printed = db.Prepare("SELECT station_id FROM print_jobs WHERE ticket_id = ? AND state = 'printed' "
                              "ORDER BY printed_ms DESC, rowid DESC LIMIT 1");
    printed.Bind(1, ticketId);
    // If nothing was printed yet, the ticket's own station stays the target.
    if (printed.Step())
        stationId = printed.Text(0);
    printed.Reset();
    const std::optional<StationRow> station = StationApi::Load(db, stationId);
    if (!station || station->Printer.empty())
        throw ApiError::BadRequest("The ticket's station has no printer");
    return *Load(db, Add(db, restoId, ticketId, stationId, "COPY " + std::to_string(copy), nowMs));
}

} // namespace backoffice
