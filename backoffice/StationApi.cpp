/*
 * Stores a restaurant's stations and refuses settings that break the rules for names, printers,
 * owners and fallbacks. A request to insert or update passes through ReadMembers, CheckStation and
 * Write, in that order and inside one transaction, and its reply is the row read back after the
 * commit. Configure is a second way in, for a command-line option: it does its own checks and sets
 * only the printer, the owner and the active flag. Reads of station rows share one column list,
 * which becomes a StationRow for other code or goes straight into the reply.
 */
#include "StationApi.h"

#include "ApiError.h"
#include "RequestBody.h"
#include "TcpPrinter.h"
#include "TicketEncoder.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <stdexcept>

namespace backoffice
{

namespace
{
// FromStatement reads these columns by position, so a new one goes at the end or both change
// together. The last two, cdt and unprinted, reach only the replies. The text stops after FROM so
// that each caller can add its own WHERE.
const char* const SelectColumns = R"SQL(
    SELECT s.station_id, s.resto_id, s.station_name, s.printer, s.category_ids, s.fallback_station_id,
           s.print_owner, s.buzzer, s.check_status, s.divert_seconds, s.active, s.cdt,
           (SELECT COUNT(*) FROM print_jobs j WHERE j.station_id = s.station_id AND j.state = 'pending')
               AS unprinted
    FROM stations s)SQL";

StationRow FromStatement(const Statement& st)
{
    // The statement must stand on a row, that is, Step has just answered true.
    StationRow s;
    s.StationId = st.Text(0);
    s.RestoId = st.Text(1);
    s.Name = st.Text(2);
    s.Printer = st.Text(3);
    s.CategoryIds = st.Text(4);
    s.FallbackId = st.Text(5);
    s.Owner = st.Text(6);
    s.Buzzer = st.Text(7);
    s.CheckStatus = st.Integer(8) != 0;
    s.DivertSeconds = st.Integer(9);
    s.Active = st.Integer(10) != 0;
    return s;
}

nlohmann::ordered_json RowById(ApiContext& ctx, const std::string& id)
{
    auto st = ctx.Db().Prepare(std::string(SelectColumns) + " WHERE s.station_id = ?");
    st.Bind(1, id);
    return ApiSupport::Rows(st);
}

// The category ids as a list the routing reads: each an active category of the restaurant, once.
std::string CheckedCategories(ApiContext& ctx, const std::string& restoId, const std::string& text)
{
    std::istringstream in(text);
    std::string id, out;
    while (std::getline(in, id, ',')) {
        // A piece of spaces alone is emptied here, as npos erases to the end; the next line then
        // erases from npos + 1, which is 0, and the piece is skipped.
        id.erase(0, id.find_first_not_of(' '));
        id.erase(id.find_last_not_of(' ') + 1);
        if (id.empty())
            continue;
        // The restaurant is part of the test, so another restaurant's category counts as unknown.
        auto st = ctx.Db().Prepare("SELECT 1 FROM categories WHERE category_id = ? AND resto_id = ?");
        st.BindAll(id, restoId);
        if (!st.Step())
            throw ApiError::BadRequest("category_ids: unknown category " + id);
        // Commas around both sides make whole ids match: with out "12,3", the id "1" is looked for
        // as ",1," in ",12,3," and is not found, so it is added. The first place of a repeated id
        // is kept.
        if (("," + out + ",").find("," + id + ",") == std::string::npos)
            out += (out.empty() ? "" : ",") + id;
    }
    return out;
}

void CheckStation(ApiContext& ctx, const StationRow& s)
{
    RequestBody::CheckNotEmpty("station_name", s.Name);
    RequestBody::CheckLength("station_name", s.Name, 40);
    StationApi::CheckPrinter(s.Printer);
    RequestBody::CheckNotEmpty("print_owner", s.Owner);
    RequestBody::CheckLength("print_owner", s.Owner, 64);
    if (!TicketEncoder::IsBuzzer(s.Buzzer))
        throw ApiError::BadRequest("buzzer must be none, escb or star");
    // From one second to one day.
    if (s.DivertSeconds < 1 || s.DivertSeconds > 86400)
        throw ApiError::BadRequest("divert_seconds must be between 1 and 86400");
    // Only the yes or no of ParseAddress matters here; host and port are thrown away. A serial or
    // bluetooth printer passes when print_owner names another owner, and a station without a
    // printer passes with any.
    std::string host;
    int port = 0;
    if (s.Owner == StationApi::BackofficeOwner && !s.Printer.empty() &&
        !TcpPrinter::ParseAddress(s.Printer, host, port))
        throw ApiError::BadRequest("The back-office prints only to network printers (tcp://HOST:PORT): name "
                                   "the till that prints to " +
                                   s.Printer + " in print_owner");
    // Leaving out the station's own id lets an update keep its name. Inactive stations count too,
    // as the table's UNIQUE (resto_id, station_name) covers them as well.
    auto same = ctx.Db().Prepare("SELECT 1 FROM stations WHERE resto_id = ? AND station_name = ? AND "
                                 "station_id <> ?");
    same.BindAll(s.RestoId, s.Name, s.StationId);
    if (same.Step())
        throw ApiError::BadRequest("Station " + s.Name + " already exists");
    if (!s.FallbackId.empty()) {
        if (s.FallbackId == s.StationId)
            throw ApiError::BadRequest("fallback_station_id must be another station");
        // Load looks across all restaurants, so the owner is compared here; a foreign station gets
        // the same answer as a missing one.
        const auto fallback = StationApi::Load(ctx.Db(), s.FallbackId);
        if (!fallback || fallback->RestoId != s.RestoId)
            throw ApiError::BadRequest("Unknown fallback_station_id");
    }
}

// The members a body may carry over what the row holds.
void ReadMembers(ApiContext& ctx, const RequestBody& body, StationRow& s)
{
    // What the body leaves out stays as it is in s: the stored values for an update, the defaults
    // of StationRow for an insert.
    s.Name = body.TextOr("station_name", s.Name);
    s.Printer = body.TextOr("printer", s.Printer);
    if (body.Has("category_ids")) {
        // A comma-separated text, or a JSON array of ids (or a text holding one).
        std::string text = body.JsonText("category_ids");
        // Only a bracket in the very first place marks a JSON list; anything else is read as
        // comma-separated text.
        if (text.rfind('[', 0) == 0) {
            // Tested before the parse, so that a deeply nested text is refused without being built
            // in memory.
            if (!RequestBody::NestingWithin(text))
                throw ApiError::BadRequest("category_ids nests too deeply");
            // With exceptions off, malformed text gives a discarded value, which is not an array
            // and so ends in the same error as a wrong type.
            const nlohmann::json ids = nlohmann::json::parse(text, nullptr, false);
            if (!ids.is_array())
                throw ApiError::BadRequest("category_ids must be a list of category ids");
            text.clear();
            for (const auto& id : ids) {
                if (!id.is_string())
                    throw ApiError::BadRequest("category_ids must be a list of category ids");
                // The list becomes comma-separated text so that both forms share one check:
                // ["a","b"] turns into "a,b,", whose last comma adds no empty id. An empty list
                // gives an empty text, which clears the categories.
                text += id.get<std::string>() + ",";
            }
        }
        s.CategoryIds = CheckedCategories(ctx, s.RestoId, text);
    }
    s.FallbackId = body.TextOr("fallback_station_id", s.FallbackId);
    s.Owner = body.TextOr("print_owner", s.Owner);
    s.Buzzer = body.TextOr("buzzer", s.Buzzer);
    // An empty text counts as not sent for the flags and the number, so the value held stays.
    if (body.Has("check_status") && !body.TextOr("check_status").empty())
        s.CheckStatus = body.Flag("check_status");
    if (body.Has("divert_seconds") && !body.TextOr("divert_seconds").empty())
        s.DivertSeconds = body.Integer("divert_seconds");
    if (body.Has("active") && !body.TextOr("active").empty())
        s.Active = body.Flag("active");
}

void Write(Database& db, const StationRow& s, bool insert)
{
    // Both statements take their first eleven parameters in the same order, with the two ids last,
    // so one BindAll serves both. A new column has to go into both texts and the binding, and it
    // moves the index 12 below.
    const char* sql =
        insert ? "INSERT INTO stations(station_name, printer, category_ids, fallback_station_id, "
                 "print_owner, buzzer, check_status, divert_seconds, active, station_id, resto_id, "
                 "cdt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
               : "UPDATE stations SET station_name = ?, printer = ?, category_ids = ?, "
                 "fallback_station_id = ?, print_owner = ?, buzzer = ?, check_status = ?, "
                 "divert_seconds = ?, active = ? WHERE station_id = ? AND resto_id = ?";
    auto st = db.Prepare(sql);
    st.BindAll(s.Name, s.Printer, s.CategoryIds, s.FallbackId, s.Owner, s.Buzzer, int(s.CheckStatus),
               s.DivertSeconds, int(s.Active), s.StationId, s.RestoId);
    // Only the INSERT has a twelfth parameter, the creation time; an update leaves cdt alone.
    if (insert)
        st.Bind(12, ApiSupport::NowText());
    st.Run();
}
} // namespace

void StationApi::CheckPrinter(const std::string& printer)
{
    RequestBody::CheckLength("printer", printer, 200);
    std::string host;
    int port = 0;
    // 7 and 10 are the lengths of "serial:" and "bluetooth:", so a prefix with nothing after it is
    // refused: "serial:" has size 7 and fails, "serial:x" has 8 and passes.
    const bool ok = printer.empty() || TcpPrinter::ParseAddress(printer, host, port) ||
                    (printer.rfind("serial:", 0) == 0 && printer.size() > 7) ||
                    (printer.rfind("bluetooth:", 0) == 0 && printer.size() > 10);
    // Line breaks and tabs are refused in every form, even where the prefix fits.
    if (!ok || printer.find_first_of("\r\n\t") != std::string::npos)
        throw ApiError::BadRequest(
            "printer must be tcp://HOST:PORT, serial:DEVICE, bluetooth:ADDRESS or empty "
            "(a kitchen screen only)");
}

std::vector<StationRow> StationApi::Active(Database& db, const std::string& restoId)
{
    auto st =
        db.Prepare(std::string(SelectColumns) + " WHERE s.resto_id = ? AND s.active = 1 ORDER BY s.rowid");
    st.Bind(1, restoId);
    std::vector<StationRow> out;
    while (st.Step())
        out.push_back(FromStatement(st));
    return out;
}

std::optional<StationRow> StationApi::Load(Database& db, const std::string& stationId)
{
    // Finds inactive stations too, and those of any restaurant: a caller acting for one restaurant
    // must compare RestoId itself.
    auto st = db.Prepare(std::string(SelectColumns) + " WHERE s.station_id = ?");
    st.Bind(1, stationId);
    if (!st.Step())
        return std::nullopt;
    return FromStatement(st);
}

nlohmann::ordered_json StationApi::GetData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    // Inactive stations are listed as well, unlike in Active.
    auto st = ctx.Db().Prepare(std::string(SelectColumns) + " WHERE s.resto_id = ? ORDER BY s.rowid");
    st.Bind(1, restoId);
    return ApiSupport::Rows(st);
}

nlohmann::ordered_json StationApi::InsertData(ApiContext& ctx, const RequestBody& body)
{
    StationRow s;
    s.RestoId = ApiSupport::RequireRestaurant(ctx, body);
    // Both ids are set before the checks need them: ReadMembers looks up categories by RestoId,
    // and CheckStation compares names and the fallback against StationId.
    s.StationId = ApiSupport::NewId("stn");
    TransactionScope tx(ctx.Db(), s.RestoId);
    ReadMembers(ctx, body, s);
    CheckStation(ctx, s);
    Write(ctx.Db(), s, true);
    tx.Commit();
    return RowById(ctx, s.StationId);
}

nlohmann::ordered_json StationApi::UpdateData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    TransactionScope tx(ctx.Db(), restoId);
    // Loaded inside the transaction, so the body's members are laid over the row as it stands now
    // and not over an older copy.
    std::optional<StationRow> s = Load(ctx.Db(), body.Text("station_id"));
    if (!s || s->RestoId != restoId)
        throw ApiError::BadRequest("Unknown station_id");
    ReadMembers(ctx, body, *s);
    CheckStation(ctx, *s);
    Write(ctx.Db(), *s, false);
    tx.Commit();
    return RowById(ctx, s->StationId);
}

void StationApi::Configure(Storage& store, const std::string& nameAndPrinter)
{
    // The first '=' splits the text, so a name cannot hold one but the printer part could. Without
    // any, both parts stay empty and the check below throws.
    const std::size_t eq = nameAndPrinter.find('=');
    const std::string name = eq == std::string::npos ? std::string() : nameAndPrinter.substr(0, eq);
    const std::string printer = eq == std::string::npos ? std::string() : nameAndPrinter.substr(eq + 1);
    std::string host;
    int port = 0;
    // Only a network address will do, because the station is given to the back-office, which
    // prints to nothing else.
    if (name.empty() || name.size() > 40 || !TcpPrinter::ParseAddress(printer, host, port))
        throw std::invalid_argument("--station needs NAME=tcp://HOST:PORT (a name of at most 40 characters)");
    // Declared before the transaction, so the connection goes back to the store only after the
    // transaction object is gone.
    auto lease = store.Connect();
    Database& db = lease.Db();
    const std::optional<std::string> restoId = Storage::FirstRestaurantId(db);
    if (!restoId)
        throw std::invalid_argument("--station " + name + ": the database holds no restaurant yet");
    TransactionScope tx(db, *restoId);
    auto st = db.Prepare(std::string(SelectColumns) + " WHERE s.resto_id = ? AND s.station_name = ?");
    st.BindAll(*restoId, name);
    StationRow s;
    const bool found = st.Step();
    if (found) {
        s = FromStatement(st);
        // The statement lives on past the write, so its open read is ended here; in the other
        // branch Step has already reached the end.
        st.Reset();
    } else {
        s.StationId = ApiSupport::NewId("stn");
        s.RestoId = *restoId;
        s.Name = name;
    }
    // A station found by name keeps its categories, fallback, buzzer and times, but is made active
    // again and taken over from any other print owner.
    s.Printer = printer;
    s.Owner = BackofficeOwner;
    s.Active = true;
    Write(db, s, !found);
    tx.Commit();
}

} // namespace backoffice
