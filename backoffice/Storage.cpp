#include "Storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace backoffice
{

namespace
{
// Money is REAL (the client sends single-precision amounts and never rounds them); times are
// local "yyyy-mm-dd hh:mm:ss" texts, which sort and compare as times.
const char* const SchemaSql = R"SQL(
CREATE TABLE IF NOT EXISTS settings (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS restaurants (
    resto_id TEXT PRIMARY KEY CHECK (length(resto_id) BETWEEN 1 AND 11),
    resto_name TEXT NOT NULL,
    cdt TEXT NOT NULL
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
    category_id TEXT PRIMARY KEY,
    resto_id TEXT NOT NULL REFERENCES restaurants(resto_id),
    category_name TEXT NOT NULL,
    category_index INTEGER NOT NULL DEFAULT 0,
    active INTEGER NOT NULL DEFAULT 1,
    cdt TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS items (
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
    version INTEGER NOT NULL DEFAULT 1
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
)SQL";

// What brings a database made by an older program up to a version. A new database gets the whole
// schema above at once, so a change goes into both places.
struct Migration {
    int ToVersion;
    const char* Sql;
};
constexpr Migration Migrations[] = {
    // What the last send of an order asked of its table.
    {2, "ALTER TABLE transactions ADD COLUMN update_table TEXT NOT NULL DEFAULT ''"},
    // Counts the stored changes of an order, so that a send built on an older one is refused.
    {3, "ALTER TABLE transactions ADD COLUMN version INTEGER NOT NULL DEFAULT 1"},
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

Storage::Storage(const std::string& path) : FDb(OwnerOnly(path))
{
    // FULL: an order is on disk before its reply leaves, so a power cut loses no acknowledged order.
    FDb.ExecuteScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    CreateSchema();
}

std::optional<int> Storage::StoredSchemaVersion()
{
    auto hasSettings = FDb.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings'");
    if (!hasSettings.Step())
        return std::nullopt;
    auto st = FDb.Prepare("SELECT value FROM settings WHERE name = 'schema_version'");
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

void Storage::CreateSchema()
{
    TransactionScope tx(FDb);
    const std::optional<int> stored = StoredSchemaVersion();
    if (stored && *stored > SchemaVersion)
        throw DatabaseError("the database was made by a newer karvel-backoffice (schema version " +
                            std::to_string(*stored) + ", this program knows " +
                            std::to_string(SchemaVersion) + ")");
    // Migrations first: the schema script only creates what is missing and never changes a table.
    if (stored)
        for (const Migration& m : Migrations)
            if (m.ToVersion > *stored)
                FDb.ExecuteScript(m.Sql);
    FDb.ExecuteScript(SchemaSql);
    SetSetting("schema_version", std::to_string(SchemaVersion));
    tx.Commit();
}

std::optional<std::string> Storage::Setting(const std::string& name)
{
    auto st = FDb.Prepare("SELECT value FROM settings WHERE name = ?");
    st.Bind(1, name);
    if (st.Step())
        return st.Text(0);
    return std::nullopt;
}

void Storage::SetSetting(const std::string& name, const std::string& value)
{
    auto st = FDb.Prepare("INSERT INTO settings(name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET "
                          "value = excluded.value");
    st.BindAll(name, value).Run();
}

bool Storage::HasRestaurant()
{
    return FirstRestaurantId().has_value();
}

std::optional<std::string> Storage::FirstRestaurantId()
{
    auto st = FDb.Prepare("SELECT resto_id FROM restaurants ORDER BY rowid LIMIT 1");
    if (st.Step())
        return st.Text(0);
    return std::nullopt;
}

bool Storage::RestaurantExists(const std::string& restoId)
{
    auto st = FDb.Prepare("SELECT 1 FROM restaurants WHERE resto_id = ?");
    st.Bind(1, restoId);
    return st.Step();
}

} // namespace backoffice
