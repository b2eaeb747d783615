/*
 * Serves a restaurant's print queue and its kitchen screens. A till calls Claim for due jobs and
 * their printer bytes, prints them, and reports with Ack while its claim still holds; Reprint and
 * Divert work on the same queue, and GetUnprinted lists what is pending. For the kitchen, Bump
 * marks lines and tickets done and Recall reopens them, and both end in FollowTickets, which
 * brings the order's progress into line. State lives in the database: a done_ms of 0 means open,
 * any other value is the time of the bump in milliseconds. Ids from a request are held against the
 * restaurant through OwnJob, OwnStation or OwnTicket.
 */
#include "TicketApi.h"

#include "ApiError.h"
#include "PrintJobs.h"
#include "RequestBody.h"
#include "StationApi.h"
#include "TicketEncoder.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace backoffice
{

namespace
{
// Joins stations twice: s is the station the ticket belongs to, p the one whose printer the job
// goes to, and the two may differ. They are inner joins, so a job without its ticket or either
// station would drop out of the result.
const char* const JobSelect = R"SQL(
    SELECT j.job_id, j.ticket_id, t.ticket_no, t.station_id, s.station_name,
           j.station_id AS printer_station_id, p.station_name AS printer_station_name, j.heading, j.state,
           j.attempts, j.last_error, j.cdt, t.transaction_id, t.invoice, t.table_number
    FROM print_jobs j JOIN kitchen_tickets t ON t.ticket_id = j.ticket_id
    JOIN stations s ON s.station_id = t.station_id JOIN stations p ON p.station_id = j.station_id)SQL";

// Callers append their own WHERE. Keep ticket_id among the columns, since TicketRows reads it from
// each row to find the lines.
const char* const TicketSelect = R"SQL(
    SELECT ticket_id, resto_id, station_id, ticket_no, transaction_id, invoice, table_number, order_type,
           customer_name, waiter, cdt, done_ms
    FROM kitchen_tickets)SQL";

// How long a till has to print a claimed job and acknowledge it; an Ack that comes after the claim
// ran out is answered with 409.
const std::int64_t TillClaimMs = 60000;

// Looks the job up by id alone, so callers pass only ids already tied to the restaurant.
nlohmann::ordered_json JobRow(ApiContext& ctx, const std::string& jobId)
{
    auto st = ctx.Db().Prepare(std::string(JobSelect) + " WHERE j.job_id = ?");
    st.Bind(1, jobId);
    return ApiSupport::Rows(st);
}

// A missing job and another restaurant's job give the same error, so the answer does not tell
// which ids exist elsewhere.
PrintJob OwnJob(ApiContext& ctx, const std::string& restoId, const std::string& jobId)
{
    const std::optional<PrintJob> job = PrintJobs::Load(ctx.Db(), jobId);
    if (!job || job->RestoId != restoId)
        throw ApiError::BadRequest("Unknown job_id");
    return *job;
}

StationRow OwnStation(ApiContext& ctx, const std::string& restoId, const std::string& stationId)
{
    const std::optional<StationRow> station = StationApi::Load(ctx.Db(), stationId);
    if (!station || station->RestoId != restoId)
        throw ApiError::BadRequest("Unknown station_id");
    return *station;
}

// The id is the owner name under which PrintJobs records a claim. A till using the back office's
// own name could not be told apart from it, hence the refusal.
std::string TillId(const RequestBody& body)
{
    const std::string till = body.Text("till_id");
    RequestBody::CheckNotEmpty("till_id", till);
    RequestBody::CheckLength("till_id", till, 64);
    if (till == StationApi::BackofficeOwner)
        throw ApiError::BadRequest("till_id must name a till");
    return till;
}

std::string Base64(const std::string& bytes)
{
    // Four characters for each three bytes begun: 4 bytes give 4 * ((4 + 2) / 3) = 8.
    // EVP_EncodeBlock also writes a closing zero, which falls on the string's own terminator, and
    // its return value does not count it.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

// Turns a prepared ticket query into rows and nests each ticket's lines under "lines". It runs one
// more query per ticket.
nlohmann::ordered_json TicketRows(ApiContext& ctx, Statement& st)
{
    nlohmann::ordered_json rows = ApiSupport::Rows(st);
    for (auto& row : rows) {
        auto lines = ctx.Db().Prepare(
            "SELECT line_no, kind, index_order, item_name, quantity, modifiers, note, "
            "reason, done_ms FROM kitchen_ticket_lines WHERE ticket_id = ? ORDER BY line_no");
        lines.Bind(1, row.at("ticket_id").get<std::string>());
        row["lines"] = ApiSupport::Rows(lines);
    }
    return rows;
}

nlohmann::ordered_json TicketById(ApiContext& ctx, const std::string& ticketId)
{
    auto st = ctx.Db().Prepare(std::string(TicketSelect) + " WHERE ticket_id = ?");
    st.Bind(1, ticketId);
    return TicketRows(ctx, st);
}

struct TicketState {
    std::string RestoId, StationId, TransactionId;
    std::int64_t DoneMs = 0;
};

// The columns are read only after Step has found a row. Bump relies on DoneMs being read inside
// its own transaction.
TicketState OwnTicket(ApiContext& ctx, const std::string& restoId, const std::string& ticketId)
{
    auto st = ctx.Db().Prepare("SELECT resto_id, station_id, transaction_id, done_ms FROM kitchen_tickets "
                               "WHERE ticket_id = ?");
    st.Bind(1, ticketId);
    if (!st.Step() || st.Text(0) != restoId)
        throw ApiError::BadRequest("Unknown ticket_id");
    return {st.Text(0), st.Text(1), st.Text(2), st.Integer(3)};
}

// The order's progress follows its tickets: Ready once the kitchen has done every one, back to
// In Progress when one is recalled. A finished or cancelled order keeps its progress.
void FollowTickets(ApiContext& ctx, const std::string& transactionId)
{
    // Must run after the caller has changed done_ms, in the same transaction. With tickets at two
    // stations, the first bump leaves a count of 1 and the In Progress update finds no Ready order
    // to change; the second leaves 0 and sets Ready. COUNT always yields a row, so the result of
    // Step needs no check.
    auto open =
        ctx.Db().Prepare("SELECT COUNT(*) FROM kitchen_tickets WHERE transaction_id = ? AND done_ms = 0");
    open.Bind(1, transactionId);
    open.Step();
    const bool allDone = open.Integer(0) == 0;
    open.Reset();
    // A change of the order like any other: a till holding the version before it is refused
    // rather than sending its older progress over Ready.
    ctx.Db()
        .Prepare(allDone ? "UPDATE transactions SET order_progress = 'Ready', version = version + 1, udt = ? "
                           "WHERE transaction_id = ? AND order_progress IN ('Queue', 'In Progress')"
                         : "UPDATE transactions SET order_progress = 'In Progress', version = version + 1, "
                           "udt = ? WHERE transaction_id = ? AND order_progress = 'Ready'")
        .BindAll(ApiSupport::NowText(), transactionId)
        .Run();
}

// Reads the progress back instead of assuming it, because FollowTickets may have left the order
// untouched. An order that is not found gives an empty text.
nlohmann::ordered_json WithProgress(ApiContext& ctx, nlohmann::ordered_json rows,
                                    const std::string& transactionId)
{
    auto st = ctx.Db().Prepare("SELECT order_progress FROM transactions WHERE transaction_id = ?");
    st.Bind(1, transactionId);
    const std::string progress = st.Step() ? st.Text(0) : std::string();
    for (auto& row : rows)
        row["order_progress"] = progress;
    return rows;
}
} // namespace

// Without a station_id the whole restaurant is listed. With one, a job matches by its ticket's
// station or by its printer's station, so a diverted ticket shows up under both. The numbered
// parameters let one bound value serve several places.
nlohmann::ordered_json TicketApi::GetUnprinted(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string stationId = body.TextOr("station_id");
    if (!stationId.empty())
        OwnStation(ctx, restoId, stationId);
    auto st = ctx.Db().Prepare(std::string(JobSelect) + R"SQL(
        WHERE j.resto_id = ?1 AND j.state = 'pending' AND (?2 = '' OR j.station_id = ?2 OR t.station_id = ?2)
        ORDER BY j.created_ms, j.rowid)SQL");
    st.Bind(1, restoId).Bind(2, stationId);
    return ApiSupport::Rows(st);
}

nlohmann::ordered_json TicketApi::Reprint(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string ticketId = body.Text("ticket_id");
    TransactionScope tx(ctx.Db(), restoId);
    // Called only for its exception: it stops a reprint of another restaurant's ticket.
    OwnTicket(ctx, restoId, ticketId);
    const PrintJob job = PrintJobs::Reprint(ctx.Db(), ticketId, PrintJobs::NowMs());
    tx.Commit();
    return JobRow(ctx, job.JobId);
}

nlohmann::ordered_json TicketApi::Divert(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string jobId = body.Text("job_id");
    const std::string to = body.TextOr("station_id");
    TransactionScope tx(ctx.Db(), restoId);
    const PrintJob job = OwnJob(ctx, restoId, jobId);
    if (!to.empty())
        OwnStation(ctx, restoId, to);
    // The answer is built from the job that Divert returns, not from the job_id in the request, as
    // the two need not be the same.
    const PrintJob moved = PrintJobs::Divert(ctx.Db(), job, to, PrintJobs::NowMs());
    tx.Commit();
    return JobRow(ctx, moved.JobId);
}

// DueForTill only proposes jobs; PrintJobs::Claim decides. A job that can no longer be claimed is
// skipped, so the answer may hold fewer rows than the limit. One reading of the clock serves the
// whole batch, so a till that asks for many jobs has to get through them all within the same claim
// time.
nlohmann::ordered_json TicketApi::Claim(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string till = TillId(body);
    const std::string limitText = body.TextOr("limit");
    const std::int64_t limit = limitText.empty() ? 20 : RequestBody::ParseInteger("limit", limitText);
    if (limit < 1 || limit > 100)
        throw ApiError::BadRequest("limit must be between 1 and 100");
    const std::int64_t now = PrintJobs::NowMs();
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const std::string& jobId : PrintJobs::DueForTill(ctx.Db(), restoId, till, now, int(limit))) {
        if (!PrintJobs::Claim(ctx.Db(), jobId, till, now, TillClaimMs))
            continue;
        const PrintJob job = *PrintJobs::Load(ctx.Db(), jobId);
        // The job's station, not the ticket's, supplies the printer address and the status check
        // setting.
        const StationRow station = *StationApi::Load(ctx.Db(), job.StationId);
        for (auto& row : JobRow(ctx, jobId)) {
            row["printer"] = station.Printer;
            row["check_status"] = int(station.CheckStatus);
            // Encoded as Base64 because printer data is raw bytes, which a JSON string cannot
            // carry as they are.
            row["escpos"] = Base64(TicketEncoder::Encode(PrintJobs::Document(ctx.Db(), jobId)));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

nlohmann::ordered_json TicketApi::Ack(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string till = TillId(body);
    const std::string jobId = body.Text("job_id");
    const bool printed = body.Flag("printed");
    const std::string error = body.TextOr("error", printed ? "" : "the till could not print it");
    RequestBody::CheckLength("error", error, 300);
    const PrintJob job = OwnJob(ctx, restoId, jobId);
    const std::int64_t now = PrintJobs::NowMs();
    // The same acknowledgement sent again (its answer was lost) is answered as stored.
    if (printed && job.State == "printed")
        return JobRow(ctx, jobId);
    // Both calls name the till, and false means it no longer holds the claim. The failure being
    // reported counts towards the wait: a job loaded with 2 attempts asks for the backoff of 3.
    const bool held = printed ? PrintJobs::Printed(ctx.Db(), jobId, till, now)
                              : PrintJobs::Failed(ctx.Db(), jobId, till, error,
                                                  now + PrintJobs::Backoff(job.Attempts + 1, 1000, 30000));
    if (!held)
        throw ApiError(409, "This ticket is not claimed by " + till +
                                " (its claim ran out, or it was diverted): "
                                "claim again");
    return JobRow(ctx, jobId);
}

nlohmann::ordered_json TicketApi::KitchenTickets(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string stationId = body.Text("station_id");
    OwnStation(ctx, restoId, stationId);
    const std::string bumpedText = body.TextOr("bumped");
    // A missing flag means open tickets. In the bumped list open ones cannot appear, since their
    // done_ms of 0 lies far before the recall window.
    const bool bumped = !bumpedText.empty() && RequestBody::ParseFlag("bumped", bumpedText);
    // Open tickets oldest first; or those bumped in the recall window, the last bumped first.
    auto st =
        bumped ? ctx.Db().Prepare(std::string(TicketSelect) +
                                  " WHERE station_id = ? AND done_ms >= ? ORDER BY done_ms DESC, rowid DESC")
               : ctx.Db().Prepare(std::string(TicketSelect) +
                                  " WHERE station_id = ? AND done_ms = 0 ORDER BY created_ms, rowid");
    st.Bind(1, stationId);
    // Only the bumped query has a second placeholder to fill.
    if (bumped)
        st.Bind(2, PrintJobs::NowMs() - RecallWindowMs);
    return TicketRows(ctx, st);
}

// With a line_no one line is done, and the ticket follows once its last line is; without it, all
// open lines and the ticket are done at once. Bumping a finished ticket again keeps its first
// time, so its recall window is not extended.
nlohmann::ordered_json TicketApi::Bump(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string ticketId = body.Text("ticket_id");
    const std::string lineText = body.TextOr("line_no");
    TransactionScope tx(ctx.Db(), restoId);
    const TicketState ticket = OwnTicket(ctx, restoId, ticketId);
    const std::int64_t now = PrintJobs::NowMs();
    if (!lineText.empty()) {
        const std::int64_t lineNo = RequestBody::ParseInteger("line_no", lineText);
        auto line =
            ctx.Db().Prepare("SELECT 1 FROM kitchen_ticket_lines WHERE ticket_id = ? AND line_no = ?");
        line.BindAll(ticketId, lineNo);
        if (!line.Step())
            throw ApiError::BadRequest("Unknown line_no");
        line.Reset();
        // The done_ms = 0 condition keeps the first time of a line that is bumped twice.
        ctx.Db()
            .Prepare("UPDATE kitchen_ticket_lines SET done_ms = ? WHERE ticket_id = ? AND line_no = ? AND "
                     "done_ms = 0")
            .BindAll(now, ticketId, lineNo)
            .Run();
        auto open =
            ctx.Db().Prepare("SELECT COUNT(*) FROM kitchen_ticket_lines WHERE ticket_id = ? AND done_ms = 0");
        open.Bind(1, ticketId);
        open.Step();
        // The ticket then gets the same now as its last line, and Recall depends on these two
        // times being equal.
        const bool last = open.Integer(0) == 0;
        open.Reset();
        if (last)
            ctx.Db()
                .Prepare("UPDATE kitchen_tickets SET done_ms = ? WHERE ticket_id = ? AND done_ms = 0")
                .BindAll(now, ticketId)
                .Run();
    } else if (ticket.DoneMs == 0) {
        // Lines done earlier keep their own times, which is how Recall later tells them from the
        // lines closed here.
        ctx.Db()
            .Prepare("UPDATE kitchen_ticket_lines SET done_ms = ? WHERE ticket_id = ? AND done_ms = 0")
            .BindAll(now, ticketId)
            .Run();
        ctx.Db()
            .Prepare("UPDATE kitchen_tickets SET done_ms = ? WHERE ticket_id = ?")
            .BindAll(now, ticketId)
            .Run();
    }
    // Before the commit, so that the ticket and the order's progress change together.
    FollowTickets(ctx, ticket.TransactionId);
    tx.Commit();
    return WithProgress(ctx, TicketById(ctx, ticketId), ticket.TransactionId);
}

// Reopens the named ticket or, without a ticket_id, the one bumped last at the station. A ticket
// still open has a done_ms of 0 and so never falls within the window.
nlohmann::ordered_json TicketApi::Recall(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string stationId = body.Text("station_id");
    std::string ticketId = body.TextOr("ticket_id");
    TransactionScope tx(ctx.Db(), restoId);
    OwnStation(ctx, restoId, stationId);
    const std::int64_t now = PrintJobs::NowMs();
    auto st =
        ctx.Db().Prepare("SELECT ticket_id, done_ms FROM kitchen_tickets WHERE station_id = ?1 AND "
                         "done_ms >= ?2 AND (?3 = '' OR ticket_id = ?3) ORDER BY done_ms DESC, rowid DESC "
                         "LIMIT 1");
    st.Bind(1, stationId).Bind(2, now - RecallWindowMs).Bind(3, ticketId);
    if (!st.Step())
        throw ApiError::BadRequest(ticketId.empty()
                                       ? "Nothing was bumped at this station in the last 15 minutes"
                                       : "That ticket was not bumped at this station in the last 15 minutes");
    // From here on both cases work with the ticket that was found.
    ticketId = st.Text(0);
    const std::int64_t doneMs = st.Integer(1);
    st.Reset();
    // The lines done with the bump come back; those done one by one before it stay done.
    ctx.Db()
        .Prepare("UPDATE kitchen_ticket_lines SET done_ms = 0 WHERE ticket_id = ? AND done_ms = ?")
        .BindAll(ticketId, doneMs)
        .Run();
    ctx.Db().Prepare("UPDATE kitchen_tickets SET done_ms = 0 WHERE ticket_id = ?").Bind(1, ticketId).Run();
    // Read for the transaction id, which the search above did not select.
    const TicketState ticket = OwnTicket(ctx, restoId, ticketId);
    FollowTickets(ctx, ticket.TransactionId);
    tx.Commit();
    return WithProgress(ctx, TicketById(ctx, ticketId), ticket.TransactionId);
}

} // namespace backoffice
