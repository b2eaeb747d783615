// The back-office's reading of request bodies. An input is an endpoint name on its first line and
// the body after it ("Transaction/InsertData\n{...}"); the endpoint runs in-process, without HTTP,
// over an in-memory copy of the demo restaurant, and every input meets the same data: a write is
// undone before the next input. An input without a line break is a body for RequestBody alone.
//
// A request body may be refused (4xx), never fail inside (500), and the answer is always an
// envelope the client can read.

#include "FuzzRequire.h"

#include "ApiError.h"
#include "DemoSeed.h"
#include "HttpService.h"
#include "RequestBody.h"
#include "Storage.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace
{

namespace fs = std::filesystem;
using namespace backoffice;

fs::path MakePrivateFolder()
{
    std::string pattern = (fs::temp_directory_path() / "karvel-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

// The demo's rows have random ids; these have ids the seed corpus can name.
const char* const KnownRows = R"SQL(
INSERT INTO categories(category_id, resto_id, category_name, category_index, active, cdt)
    VALUES ('cat-fuzz', 'KRV0001', 'Fuzz', 99, 1, '2024-05-01 09:00:00');
INSERT INTO items(item_id, resto_id, category_id, item_name, price, cdt)
    VALUES ('itm-fuzz', 'KRV0001', 'cat-fuzz', 'Fuzz Soup', 25000, '2024-05-01 09:00:00');
INSERT INTO modifier_classes(modifier_class_id, resto_id, description, min, max, active, cdt)
    VALUES ('mcl-fuzz', 'KRV0001', 'Spice', 0, 2, 1, '2024-05-01 09:00:00');
INSERT INTO modifier_choices(modifier_item_id, modifier_class_id, item_name, price)
    VALUES ('mch-fuzz', 'mcl-fuzz', 'Extra chili', 2000);
INSERT INTO item_modifier_classes(item_id, modifier_class_id) VALUES ('itm-fuzz', 'mcl-fuzz');
INSERT INTO dining_tables(table_id, resto_id, table_number, status, invoice, cdt)
    VALUES ('tbl-fuzz', 'KRV0001', 'F1', 'Occupied', 'INV-FUZZ-1', '2024-05-01 09:00:00');
INSERT INTO transactions(transaction_id, resto_id, user_id, table_id, table_number, invoice, total_amount,
                         tax_amount, grand_amount, transaction_type, status, order_type, order_progress,
                         cdt, udt)
    VALUES ('trx-fuzz', 'KRV0001', 'usr-test', 'tbl-fuzz', 'F1', 'INV-FUZZ-1', 25000, 2500, 27500, 'Order',
            'Pending', 'Dine In', 'Queue', '2024-05-01 12:00:00', '2024-05-01 12:00:00');
INSERT INTO transaction_lines(transaction_id, line_no, item_id, resto_id, item_name, price, item_type,
                              parent_item_id, quantity, index_order)
    VALUES ('trx-fuzz', 1, 'itm-fuzz', 'KRV0001', 'Fuzz Soup', 25000, 'MAIN', 'itm-fuzz', 1, 1);
INSERT INTO stations(station_id, resto_id, station_name, printer, cdt)
    VALUES ('stn-fuzz', 'KRV0001', 'Kitchen', '', '2024-05-01 09:00:00');
INSERT INTO kitchen_sent(transaction_id, index_order, station_id, item_id, item_name, quantity)
    VALUES ('trx-fuzz', 1, 'stn-fuzz', 'itm-fuzz', 'Fuzz Soup', 1);
INSERT INTO kitchen_tickets(ticket_id, resto_id, station_id, ticket_no, transaction_id, invoice, cdt, created_ms)
    VALUES ('tkt-fuzz', 'KRV0001', 'stn-fuzz', 1, 'trx-fuzz', 'INV-FUZZ-1', '2024-05-01 12:00:00', 1714564800000);
INSERT INTO kitchen_ticket_lines(ticket_id, line_no, kind, index_order, item_name, quantity)
    VALUES ('tkt-fuzz', 1, 'add', 1, 'Fuzz Soup', 1);
)SQL";

HttpServiceOptions ServiceOptions(const fs::path& assets)
{
    HttpServiceOptions options;
    options.AssetsDir = assets;
    options.LogRequests = false;
    return options;
}

class TDemoBackoffice
{
public:
    TDemoBackoffice()
        : FFolder(MakePrivateFolder()), FPristine(":memory:"), FStore(":memory:"),
          FService(FStore, ServiceOptions(FFolder / "assets"))
    {
        // No pictures are copied: the seed folder named does not exist.
        DemoSeed::Run(FPristine, FFolder / "assets", FFolder / "no-seed-pictures", "karvel");
        FPristine.Connect().Db().ExecuteScript(KnownRows);
        Restore();
    }

    ~TDemoBackoffice()
    {
        std::error_code error;
        fs::remove_all(FFolder, error);
    }

    std::pair<int, std::string> Call(const std::string& endpoint, const std::string& body)
    {
        auto reply = FService.HandleJson(endpoint, body);
        if (TotalChanges() != FChangesAtRestore)
            Restore();
        return reply;
    }

private:
    fs::path FFolder;
    Storage FPristine;
    Storage FStore;
    HttpService FService;
    int FChangesAtRestore = 0;

    void Restore()
    {
        auto store = FStore.Connect();
        auto pristine = FPristine.Connect();
        sqlite3_backup* backup =
            sqlite3_backup_init(store.Db().SqliteHandle(), "main", pristine.Db().SqliteHandle(), "main");
        FuzzRequire(backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE, "the demo data is copied");
        FuzzRequire(sqlite3_backup_finish(backup) == SQLITE_OK, "the demo data is copied");
        FChangesAtRestore = sqlite3_total_changes(store.Db().SqliteHandle());
    }

    int TotalChanges()
    {
        auto store = FStore.Connect();
        return sqlite3_total_changes(store.Db().SqliteHandle());
    }
};

TDemoBackoffice& Backoffice()
{
    static TDemoBackoffice backoffice;
    return backoffice;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const std::size_t lineEnd = input.find('\n');
    if (lineEnd == std::string_view::npos) {
        try {
            const RequestBody body = RequestBody::Parse(input);
            (void)ListQuery::From(body);
        } catch (const ApiError& error) {
            FuzzRequire(error.Status() == 400, "a body is refused as a bad request");
        }
        return 0;
    }
    const std::string endpoint(input.substr(0, lineEnd));
    const std::string body(input.substr(lineEnd + 1));
    if (endpoint == "User/Login") {
        // Its slow password hash would hold each input a tenth of a second; what it reads of the
        // body is two texts.
        try {
            const RequestBody parsed = RequestBody::Parse(body);
            (void)parsed.Text("username");
            (void)parsed.Text("password_hash");
        } catch (const ApiError&) {
        }
        return 0;
    }

    const auto [httpStatus, reply] = Backoffice().Call(endpoint, body);
    FuzzRequire(httpStatus != 500, "a request body never makes an internal error");
    const nlohmann::json envelope = nlohmann::json::parse(reply, nullptr, false);
    FuzzRequire(envelope.is_object() && envelope.contains("status") && envelope.contains("messages") &&
                    envelope.contains("data"),
                "every answer is an envelope with status, messages and data");
    FuzzRequire(envelope["status"] == httpStatus, "the envelope's status is the HTTP status");
    return 0;
}
