/*
 * Reads orders straight from the SQLite file. Each method prepares its own statement through
 * Query, steps it to the end and returns a plain copy, so no result depends on the connection
 * afterwards. Any SQLite error while preparing or stepping becomes a std::runtime_error, so a
 * broken read cannot pass for an empty one.
 */
#include "StoredOrders.h"

#include <sqlite3.h>

#include <stdexcept>

namespace drill
{

namespace
{
// One prepared statement, finalized on every way out.
class Query
{
public:
    Query(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &FSt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot read the database: ") + sqlite3_errmsg(db));
    }
    ~Query() { sqlite3_finalize(FSt); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& Bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string need not outlive
        // the call.
        sqlite3_bind_text(FSt, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row, false at the end. Columns may be read only after a true.
    bool Step()
    {
        const int rc = sqlite3_step(FSt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(std::string("cannot read the database: ") +
                                     sqlite3_errmsg(sqlite3_db_handle(FSt)));
        return rc == SQLITE_ROW;
    }
    std::string Text(int column) const
    {
        // The pointer holds only until the next step, so the text is copied; NULL becomes an empty
        // string.
        const auto* text = sqlite3_column_text(FSt, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    double Real(int column) const { return sqlite3_column_double(FSt, column); }
    std::int64_t Integer(int column) const { return sqlite3_column_int64(FSt, column); }

private:
    sqlite3_stmt* FSt = nullptr;
};
} // namespace

StoredOrders::StoredOrders(const std::filesystem::path& db)
{
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
    if (sqlite3_open_v2(db.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        // A failed open may still leave a handle to be closed, and the message has to be copied
        // out before that.
        sqlite3_close(FDb);
        throw std::runtime_error("cannot open " + db.string() + ": " + message);
    }
    // A running back-office may be writing at the same moment.
    sqlite3_busy_timeout(FDb, 10000);
}

StoredOrders::~StoredOrders()
{
    sqlite3_close(FDb);
}

std::string StoredOrders::IntegrityCheck()
{
    Query q(FDb, "PRAGMA integrity_check");
    std::string result;
    while (q.Step())
        result += (result.empty() ? "" : "; ") + q.Text(0);
    return result;
}

std::map<std::string, StoredOrder> StoredOrders::WithPrefix(const std::string& prefix)
{
    // substr compares the prefix literally, whereas LIKE would treat % and _ in it as wildcards.
    Query q(FDb, R"SQL(
        SELECT t.transaction_id, t.invoice, t.status, t.grand_amount, t.version,
               (SELECT COUNT(*) FROM transaction_lines l WHERE l.transaction_id = t.transaction_id)
        FROM transactions t WHERE substr(t.transaction_id, 1, length(?1)) = ?1)SQL");
    q.Bind(1, prefix);
    std::map<std::string, StoredOrder> orders;
    while (q.Step())
        orders[q.Text(0)] = {q.Text(1), q.Text(2), q.Real(3), int(q.Integer(5)), q.Integer(4)};
    return orders;
}

std::map<std::string, int> StoredOrders::InvoiceCounts(const std::string& prefix)
{
    // An invoice nobody holds has no entry; a count above 1 means that several orders share it.
    Query q(FDb, "SELECT invoice, COUNT(*) FROM transactions WHERE substr(invoice, 1, length(?1)) = ?1 "
                 "GROUP BY invoice");
    q.Bind(1, prefix);
    std::map<std::string, int> counts;
    while (q.Step())
        counts[q.Text(0)] = int(q.Integer(1));
    return counts;
}

} // namespace drill
