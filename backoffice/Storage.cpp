#include "Storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>
#include <utility>

namespace backoffice
{

namespace
{
// Money is REAL (the client sends single-precision amounts and never rounds them); times are
// local "yyyy-mm-dd hh:mm:ss" texts, which sort and compare as times. Written as SQLite reads it;
// SchemaFor() turns it into PostgreSQL's. {ROWID} stands where PostgreSQL needs the column that
// SQLite has by itself: the order rows were added in, which lists use to break ties.
const char* const SchemaSql = R"SQL(
CREATE TABLE IF NOT EXISTS settings (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS restaurants (
    {ROWID}
    resto_id TEXT PRIMARY KEY CHECK (length(resto_id) BETWEEN 1 AND 11),
    resto_name TEXT NOT NULL,
    cdt TEXT NOT NULL,
    currency_decimals INTEGER NOT NULL DEFAULT 2,
    cash_rounding REAL NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS users (
    user_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    username TEXT NOT NULL UNIQUE,
    position_name TEXT NOT NULL DEFAULT '',
    password_hash TEXT NOT NULL,
    active INTEGER NOT NULL DEFAULT 1,
    cdt TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS menu_entries (
    frame_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    frame_name TEXT NOT NULL,
    frame_alias TEXT NOT NULL DEFAULT '',
    frame_level INTEGER NOT NULL DEFAULT 0,
    sub_from TEXT NOT NULL DEFAULT '',
    frame_index INTEGER NOT NULL DEFAULT 0,
    image_default TEXT NOT NULL DEFAULT '',
    image_selected TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS user_menu (
    user_id TEXT NOT NULL REFERENCES users(user_id),
    frame_id TEXT NOT NULL REFERENCES menu_entries(frame_id),
    PRIMARY KEY (user_id, frame_id)
);
CREATE TABLE IF NOT EXISTS categories (
    {ROWID}
    category_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    category_name TEXT NOT NULL,
    category_index INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    cdt TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS items (
    {ROWID}
    item_id TEXT PRIMARY KEY CHECK (length(item_id) <= 40),
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    category_id TEXT NOT NULL REFERENCES categories(category_id),
    item_name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    small_description TEXT NOT NULL DEFAULT '',
    price REAL NOT NULL DEFAULT 0,
    image_name TEXT NOT NULL DEFAULT '',
    available INTEGER NOT NULL DEFAULT 1,
    active INTEGER NOT NULL DEFAULT 1,
    udt_unix INTEGER NOT NULL DEFAULT 0,
    cdt TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS items_by_category ON items(category_id);
-- The product list is read newest first.
CREATE INDEX IF NOT EXISTS items_by_time ON items(resto_id, cdt);
CREATE TABLE IF NOT EXISTS modifier_classes (
    {ROWID}
    modifier_class_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    description TEXT NOT NULL CHECK (length(description) <= 20),
    min INTEGER NOT NULL DEFAULT 0,
    max INTEGER NOT NULL DEFAULT 1,
    active INTEGER NOT NULL DEFAULT 1,
    cdt TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS modifier_choices (
    modifier_item_id TEXT PRIMARY KEY CHECK (length(modifier_item_id) <= 40),
    modifier_class_id TEXT NOT NULL REFERENCES modifier_classes(modifier_class_id),
    item_name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    small_description TEXT NOT NULL DEFAULT '',
    price REAL NOT NULL DEFAULT 0,
    image_name TEXT NOT NULL DEFAULT '',
    sort_index INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS item_modifier_classes (
    item_id TEXT NOT NULL REFERENCES items(item_id),
    modifier_class_id TEXT NOT NULL REFERENCES modifier_classes(modifier_class_id),
    sort_index INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (item_id, modifier_class_id)
);
CREATE TABLE IF NOT EXISTS dining_tables (
    {ROWID}
    table_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    table_number TEXT NOT NULL,
    qr_code_data TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL CHECK (status IN ('Available', 'Occupied', 'Disabled')),
    invoice TEXT NOT NULL DEFAULT '',
    cdt TEXT NOT NULL,
    UNIQUE (resto_id, table_number)
);
CREATE TABLE IF NOT EXISTS transactions (
    {ROWID}
    transaction_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    user_id TEXT NOT NULL DEFAULT '',
    customer_id TEXT NOT NULL DEFAULT '',
    customer_name TEXT NOT NULL DEFAULT '',
    table_id TEXT NOT NULL DEFAULT '',
    table_number TEXT NOT NULL DEFAULT '',
    invoice TEXT NOT NULL,
    total_amount REAL NOT NULL DEFAULT 0,
    discount_amount REAL NOT NULL DEFAULT 0,
    tax_amount REAL NOT NULL DEFAULT 0,
    grand_amount REAL NOT NULL DEFAULT 0,
    transaction_type TEXT NOT NULL DEFAULT '',
    payment_method TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL,
    order_type TEXT NOT NULL DEFAULT '',
    order_progress TEXT NOT NULL DEFAULT '',
    cdt TEXT NOT NULL,
    udt TEXT NOT NULL,
    update_table TEXT NOT NULL DEFAULT '',
    version INTEGER NOT NULL DEFAULT 1,
    split_group TEXT NOT NULL DEFAULT '',
    merged_into TEXT NOT NULL DEFAULT '',
    paid_amount REAL NOT NULL DEFAULT 0,
    remaining_amount REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS transactions_by_time ON transactions(resto_id, cdt);
CREATE INDEX IF NOT EXISTS transactions_by_invoice ON transactions(resto_id, invoice);
CREATE TABLE IF NOT EXISTS transaction_lines (
    transaction_id TEXT NOT NULL REFERENCES transactions(transaction_id),
    line_no INTEGER NOT NULL,
    item_id TEXT NOT NULL,
    resto_id TEXT NOT NULL,
    item_name TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    small_description TEXT NOT NULL DEFAULT '',
    price REAL NOT NULL DEFAULT 0,
    description_modifier TEXT NOT NULL DEFAULT '',
    item_type TEXT NOT NULL,
    parent_item_id TEXT NOT NULL DEFAULT '',
    special_note TEXT NOT NULL DEFAULT '',
    quantity INTEGER NOT NULL DEFAULT 0,
    identifier TEXT NOT NULL DEFAULT '',
    index_order INTEGER NOT NULL DEFAULT 0,
    image_name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (transaction_id, line_no)
);
-- Money taken on an order. payment_id is the till's own id for the payment, so a payment sent
-- again is found rather than taken twice; a tip is kept apart from the amount that pays the bill.
CREATE TABLE IF NOT EXISTS payments (
    {ROWID}
    payment_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    transaction_id TEXT NOT NULL REFERENCES transactions(transaction_id),
    payment_method TEXT NOT NULL,
    amount REAL NOT NULL,
    tendered_amount REAL NOT NULL DEFAULT 0,
    change_amount REAL NOT NULL DEFAULT 0,
    tip_amount REAL NOT NULL DEFAULT 0,
    till_id TEXT NOT NULL DEFAULT '',
    user_id TEXT NOT NULL DEFAULT '',
    cdt TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS payments_by_transaction ON payments(transaction_id);
CREATE INDEX IF NOT EXISTS payments_by_time ON payments(resto_id, cdt);
-- Every split and merge of a bill, as it was asked: a split sent again is known by it.
CREATE TABLE IF NOT EXISTS order_splits (
    {ROWID}
    split_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    kind TEXT NOT NULL CHECK (kind IN ('split', 'merge')),
    from_transaction_id TEXT NOT NULL,
    to_transaction_id TEXT NOT NULL,
    moves TEXT NOT NULL DEFAULT '',
    user_id TEXT NOT NULL DEFAULT '',
    cdt TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS order_splits_by_target ON order_splits(to_transaction_id);
CREATE INDEX IF NOT EXISTS transactions_by_split_group ON transactions(split_group);
-- Kitchen and bar stations: where each category's dishes are cooked and whose printer tells them.
-- category_ids: comma-separated; none takes every dish no other station names by category.
CREATE TABLE IF NOT EXISTS stations (
    {ROWID}
    station_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    station_name TEXT NOT NULL CHECK (length(station_name) BETWEEN 1 AND 40),
    printer TEXT NOT NULL DEFAULT '',
    category_ids TEXT NOT NULL DEFAULT '',
    fallback_station_id TEXT NOT NULL DEFAULT '',
    print_owner TEXT NOT NULL DEFAULT 'backoffice',
    buzzer TEXT NOT NULL DEFAULT 'none',
    check_status INTEGER NOT NULL DEFAULT 1,
    divert_seconds INTEGER NOT NULL DEFAULT 120,
    active INTEGER NOT NULL DEFAULT 1,
    cdt TEXT NOT NULL,
    UNIQUE (resto_id, station_name)
);
-- What each station was last told of each dish of an order: a send prints only the difference.
CREATE TABLE IF NOT EXISTS kitchen_sent (
    transaction_id TEXT NOT NULL REFERENCES transactions(transaction_id),
    index_order INTEGER NOT NULL,
    station_id TEXT NOT NULL,
    item_id TEXT NOT NULL,
    item_name TEXT NOT NULL DEFAULT '',
    quantity INTEGER NOT NULL,
    modifiers TEXT NOT NULL DEFAULT '',
    note TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (transaction_id, index_order, station_id)
);
-- The outbox: numbered tickets per station, their lines, and each print of them. Times in
-- milliseconds since the epoch, so that retries and claims compare as numbers on both engines.
CREATE TABLE IF NOT EXISTS kitchen_tickets (
    {ROWID}
    ticket_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    station_id TEXT NOT NULL REFERENCES stations(station_id),
    ticket_no INTEGER NOT NULL,
    transaction_id TEXT NOT NULL REFERENCES transactions(transaction_id),
    invoice TEXT NOT NULL DEFAULT '',
    table_number TEXT NOT NULL DEFAULT '',
    order_type TEXT NOT NULL DEFAULT '',
    customer_name TEXT NOT NULL DEFAULT '',
    waiter TEXT NOT NULL DEFAULT '',
    cdt TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    done_ms INTEGER NOT NULL DEFAULT 0,
    -- The restaurant's day the ticket was written on: numbers start again at 1 each day.
    business_day TEXT NOT NULL DEFAULT '',
    UNIQUE (station_id, business_day, ticket_no)
);
CREATE INDEX IF NOT EXISTS kitchen_tickets_by_order ON kitchen_tickets(transaction_id);
CREATE TABLE IF NOT EXISTS kitchen_ticket_lines (
    ticket_id TEXT NOT NULL REFERENCES kitchen_tickets(ticket_id),
    line_no INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('add', 'void', 'note')),
    index_order INTEGER NOT NULL,
    item_name TEXT NOT NULL DEFAULT '',
    quantity INTEGER NOT NULL,
    modifiers TEXT NOT NULL DEFAULT '',
    note TEXT NOT NULL DEFAULT '',
    reason TEXT NOT NULL DEFAULT '',
    done_ms INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (ticket_id, line_no)
);
CREATE TABLE IF NOT EXISTS print_jobs (
    {ROWID}
    job_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    ticket_id TEXT NOT NULL REFERENCES kitchen_tickets(ticket_id),
    station_id TEXT NOT NULL REFERENCES stations(station_id),
    heading TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL CHECK (state IN ('pending', 'printed', 'diverted')),
    attempts INTEGER NOT NULL DEFAULT 0,
    created_ms INTEGER NOT NULL,
    next_ms INTEGER NOT NULL DEFAULT 0,
    claimed_by TEXT NOT NULL DEFAULT '',
    claim_until_ms INTEGER NOT NULL DEFAULT 0,
    printed_ms INTEGER NOT NULL DEFAULT 0,
    last_error TEXT NOT NULL DEFAULT '',
    cdt TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS print_jobs_by_state ON print_jobs(state, next_ms);
CREATE INDEX IF NOT EXISTS print_jobs_by_ticket ON print_jobs(ticket_id);
)SQL";

// What brings a database made by an older program up to a version. A new database gets the whole
// schema above at once, so a change goes into both places. `Sql` changes the tables before the
// schema script runs; `Fill`, when given, runs after it, once new tables exist.
struct Migration {
    int ToVersion;
    const char* Sql;
    const char* Fill = nullptr;
    // On SQLite, in place of Fill: what needs a table rebuilt there (it cannot drop a constraint).
    // It runs with foreign keys off, so that the rows pointing at the table stay as they are.
    const char* SqliteFill = nullptr;
};
constexpr Migration Migrations[] = {
    // What the last send of an order asked of its table.
    {2, "ALTER TABLE transactions ADD COLUMN update_table TEXT NOT NULL DEFAULT ''"},
    // Counts the stored changes of an order, so that a send built on an older one is refused.
    {3, "ALTER TABLE transactions ADD COLUMN version INTEGER NOT NULL DEFAULT 1"},
    // Payments as rows of their own, bills split by lines, and how a restaurant counts money. An
    // order paid before reads as paid by one payment of its grand amount, in its one method.
    {4,
     "ALTER TABLE restaurants ADD COLUMN currency_decimals INTEGER NOT NULL DEFAULT 2;"
     "ALTER TABLE restaurants ADD COLUMN cash_rounding REAL NOT NULL DEFAULT 0;"
     "ALTER TABLE transactions ADD COLUMN split_group TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE transactions ADD COLUMN merged_into TEXT NOT NULL DEFAULT '';"
     "ALTER TABLE transactions ADD COLUMN paid_amount REAL NOT NULL DEFAULT 0;"
     "ALTER TABLE transactions ADD COLUMN remaining_amount REAL NOT NULL DEFAULT 0;",
     "INSERT INTO payments(payment_id, resto_id, transaction_id, payment_method, amount, tendered_amount, "
     "change_amount, tip_amount, till_id, user_id, cdt) "
     "SELECT 'pay-' || transaction_id, resto_id, transaction_id, payment_method, grand_amount, "
     "CASE WHEN lower(payment_method) = 'cash' THEN grand_amount ELSE 0 END, 0, 0, '', user_id, udt "
     "FROM transactions WHERE status = 'Paid' AND grand_amount > 0 ORDER BY rowid;"
     "UPDATE transactions SET paid_amount = CASE WHEN status = 'Paid' THEN grand_amount ELSE 0 END, "
     "remaining_amount = CASE WHEN status IN ('Pending', 'Unpaid') THEN grand_amount ELSE 0 END;"},
    // Kitchen stations, what each was sent of an order's dishes, and the ticket outbox: new tables
    // only. Orders stored before count as never sent: their next send prints them whole.
    {5, nullptr},
    // Ticket numbers start again each day: the day a ticket was written on is kept with it and
    // numbers are unique within it. The tickets written before take the day of their time.
    {6, nullptr,
     "ALTER TABLE kitchen_tickets ADD COLUMN IF NOT EXISTS business_day TEXT NOT NULL DEFAULT '';"
     "UPDATE kitchen_tickets SET business_day = substr(cdt, 1, 10) WHERE business_day = '';"
     "ALTER TABLE kitchen_tickets DROP CONSTRAINT IF EXISTS kitchen_tickets_station_id_ticket_no_key;"
     "ALTER TABLE kitchen_tickets DROP CONSTRAINT IF EXISTS "
     "kitchen_tickets_station_id_business_day_ticket_no_key;"
     "ALTER TABLE kitchen_tickets ADD CONSTRAINT kitchen_tickets_station_id_business_day_ticket_no_key "
     "UNIQUE (station_id, business_day, ticket_no);",
     "CREATE TABLE kitchen_tickets_by_day (ticket_id TEXT PRIMARY KEY, "
     "resto_id TEXT NOT NULL REFERENCES restaurants(resto_id), "
     "station_id TEXT NOT NULL REFERENCES stations(station_id), ticket_no INTEGER NOT NULL, "
     "transaction_id TEXT NOT NULL REFERENCES transactions(transaction_id), "
     "invoice TEXT NOT NULL DEFAULT '', table_number TEXT NOT NULL DEFAULT '', "
     "order_type TEXT NOT NULL DEFAULT '', customer_name TEXT NOT NULL DEFAULT '', "
     "waiter TEXT NOT NULL DEFAULT '', cdt TEXT NOT NULL, created_ms INTEGER NOT NULL, "
     "done_ms INTEGER NOT NULL DEFAULT 0, business_day TEXT NOT NULL DEFAULT '', "
     "UNIQUE (station_id, business_day, ticket_no));"
     "INSERT INTO kitchen_tickets_by_day(rowid, ticket_id, resto_id, station_id, ticket_no, transaction_id, "
     "invoice, table_number, order_type, customer_name, waiter, cdt, created_ms, done_ms, business_day) "
     "SELECT rowid, ticket_id, resto_id, station_id, ticket_no, transaction_id, invoice, table_number, "
     "order_type, customer_name, waiter, cdt, created_ms, done_ms, substr(cdt, 1, 10) FROM kitchen_tickets "
     "ORDER BY rowid;"
     "DROP TABLE kitchen_tickets;"
     "ALTER TABLE kitchen_tickets_by_day RENAME TO kitchen_tickets;"
     "CREATE INDEX IF NOT EXISTS kitchen_tickets_by_order ON kitchen_tickets(transaction_id);"},
};
} // namespace

namespace
{
// The database holds every order and the users' password hashes: only its owner may read it. A new
// file is made owner-only before SQLite opens it (its journal files take the same permissions); an
// older one is narrowed.
const std::string& OwnerOnly(const std::string& path)
{
    if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0)
        return path;
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
    }
    return path;
}
} // namespace

Storage::Storage(const std::string& target, int connections)
{
    const bool postgres = Database::IsPostgresUrl(target);
    FDialect = postgres ? SqlDialect::Postgres : SqlDialect::Sqlite;
    // SQLite: one connection; its writers would only wait for each other's file lock.
    const int count = postgres ? (connections > 0 ? connections : DefaultPostgresConnections) : 1;
    FAll.push_back(std::make_unique<Database>(postgres ? target : OwnerOnly(target)));
    if (!postgres)
        // FULL: an order is on disk before its reply leaves, so a power cut loses no acknowledged order.
        FAll.front()->ExecuteScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    CreateSchema(*FAll.front());
    // Only after the schema: a migration that rebuilds a table must not have the rows pointing at
    // it checked or removed meanwhile (SQLite changes this setting outside transactions only).
    if (!postgres)
        FAll.front()->ExecuteScript("PRAGMA foreign_keys=ON;");
    for (int i = 1; i < count; ++i)
        FAll.push_back(std::make_unique<Database>(target));
    for (const auto& db : FAll)
        FFree.push_back(db.get());
}

Storage::~Storage() = default;

Database* Storage::Take()
{
    std::unique_lock<std::mutex> lock(FMutex);
    FFreed.wait(lock, [this] { return !FFree.empty(); });
    Database* db = FFree.back();
    FFree.pop_back();
    return db;
}

void Storage::Give(Database* db)
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FFree.push_back(db);
    }
    FFreed.notify_one();
}

Storage::Lease::Lease(Storage& store) : FStore(store), FDb(store.Take()) {}

Storage::Lease::~Lease()
{
    Release();
}

void Storage::Lease::Release()
{
    if (FDb)
        FStore.Give(std::exchange(FDb, nullptr));
}

void Storage::Lease::Acquire()
{
    if (!FDb)
        FDb = FStore.Take();
}

std::string Storage::SchemaFor(SqlDialect dialect, const std::string& sql)
{
    if (dialect == SqlDialect::Sqlite)
        return std::regex_replace(sql, std::regex(R"(\{ROWID\}\s*)"), "");
    std::string out =
        std::regex_replace(sql, std::regex(R"(\{ROWID\})"), "rowid BIGINT GENERATED BY DEFAULT AS IDENTITY,");
    // SQLite's REAL and INTEGER are 8 bytes; its texts compare byte by byte, as the "C" collation
    // does, so lists come in the same order from both engines.
    out = std::regex_replace(out, std::regex(R"(\bREAL\b)"), "DOUBLE PRECISION");
    out = std::regex_replace(out, std::regex(R"(\bINTEGER\b)"), "BIGINT");
    out = std::regex_replace(out, std::regex(R"(\bTEXT\b)"), "TEXT COLLATE \"C\"");
    // Seeding writes an order's lines before their header, in one transaction.
    out = std::regex_replace(out, std::regex(R"((REFERENCES \w+\(\w+\)))"), "$1 DEFERRABLE");
    return out;
}

std::optional<int> Storage::StoredSchemaVersion(Database& db)
{
    if (!db.HasTable("settings"))
        return std::nullopt;
    auto st = db.Prepare("SELECT value FROM settings WHERE name = 'schema_version'");
    if (!st.Step())
        return std::nullopt;
    const std::string text = st.Text(0);
    try {
        std::size_t used = 0;
        const int version = std::stoi(text, &used);
        if (used == text.size() && version >= 1)
            return version;
    } catch (const std::logic_error&) {
    }
    throw DatabaseError("the database has an unreadable schema_version: " + text);
}

void Storage::CreateSchema(Database& db)
{
    // Several processes may start on one PostgreSQL database at once: one makes the schema.
    TransactionScope tx(db, "schema");
    const std::optional<int> stored = StoredSchemaVersion(db);
    if (stored && *stored > SchemaVersion)
        throw DatabaseError("the database was made by a newer karvel-backoffice (schema version " +
                            std::to_string(*stored) + ", this program knows " +
                            std::to_string(SchemaVersion) + ")");
    // Migrations first: the schema script only creates what is missing and never changes a table.
    if (stored)
        for (const Migration& m : Migrations)
            if (m.ToVersion > *stored && m.Sql)
                db.ExecuteScript(SchemaFor(db.Dialect(), m.Sql));
    db.ExecuteScript(SchemaFor(db.Dialect(), SchemaSql));
    if (stored)
        for (const Migration& m : Migrations) {
            const char* fill = db.Dialect() == SqlDialect::Sqlite && m.SqliteFill ? m.SqliteFill : m.Fill;
            if (m.ToVersion > *stored && fill)
                db.ExecuteScript(SchemaFor(db.Dialect(), fill));
        }
    if (db.Dialect() == SqlDialect::Postgres)
        // The substring test the keyword searches use, under SQLite's name.
        db.ExecuteScript(
            "CREATE OR REPLACE FUNCTION instr(text, text) RETURNS integer "
            "LANGUAGE sql IMMUTABLE STRICT AS 'SELECT strpos($1, $2)';"
            // The pictures and icons: beside a SQLite file they are files in the assets
            // folder; here every process of a group reads the same ones.
            "CREATE TABLE IF NOT EXISTS asset_files (folder TEXT COLLATE \"C\" NOT NULL, "
            "name TEXT COLLATE \"C\" NOT NULL, content BYTEA NOT NULL, PRIMARY KEY (folder, name))");
    SetSetting(db, "schema_version", std::to_string(SchemaVersion));
    tx.Commit();
}

std::optional<std::string> Storage::Setting(Database& db, const std::string& name)
{
    auto st = db.Prepare("SELECT value FROM settings WHERE name = ?");
    st.Bind(1, name);
    if (st.Step())
        return st.Text(0);
    return std::nullopt;
}

void Storage::SetSetting(Database& db, const std::string& name, const std::string& value)
{
    auto st = db.Prepare("INSERT INTO settings(name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET "
                         "value = excluded.value");
    st.BindAll(name, value).Run();
}

std::optional<std::string> Storage::FirstRestaurantId(Database& db)
{
    auto st = db.Prepare("SELECT resto_id FROM restaurants ORDER BY rowid LIMIT 1");
    if (st.Step())
        return st.Text(0);
    return std::nullopt;
}

bool Storage::RestaurantExists(Database& db, const std::string& restoId)
{
    auto st = db.Prepare("SELECT 1 FROM restaurants WHERE resto_id = ?");
    st.Bind(1, restoId);
    return st.Step();
}

} // namespace backoffice
