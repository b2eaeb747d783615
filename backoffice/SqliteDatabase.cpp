/*
 * Runs SQL through the SQLite C API and turns its error codes into DatabaseError, except in
 * Rollback. An engine owns one connection, and the statements it prepares borrow that connection.
 * A statement is used in a fixed order: bind from index 1, Step until it answers false, read
 * columns from 0 while it answers true, Reset before binding again. Transactions are plain SQL on
 * the same connection, so they cover whatever its statements do in between.
 */
#include "SqliteDatabase.h"

#include <sqlite3.h>

namespace backoffice
{

namespace
{
[[noreturn]] void Fail(sqlite3* db, const std::string& what)
{
    // sqlite3_errmsg tells of the latest call on the connection, so Fail has to come before any
    // other call on it.
    throw DatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

class SqliteStatement : public StatementEngine
{
public:
    SqliteStatement(sqlite3* db, std::string_view sql) : FDb(db)
    {
        // A failed prepare leaves FStmt null, so nothing is left to finalize when the constructor
        // throws and the destructor does not run.
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &FStmt, nullptr) != SQLITE_OK)
            Fail(db, "prepare failed");
    }
    ~SqliteStatement() override { sqlite3_finalize(FStmt); }

    void BindText(int index, std::string_view value) override
    {
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may
        // change or go before Step.
        Check(
            sqlite3_bind_text(FStmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    }
    void BindInteger(int index, std::int64_t value) override
    {
        Check(sqlite3_bind_int64(FStmt, index, value));
    }
    void BindReal(int index, double value) override { Check(sqlite3_bind_double(FStmt, index, value)); }
    void BindNull(int index) override { Check(sqlite3_bind_null(FStmt, index)); }

    bool Step() override
    {
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        Fail(FDb, "statement failed");
    }
    void Reset() override
    {
        // The result is ignored because it only repeats an error that Step has already thrown.
        sqlite3_reset(FStmt);
        // A reset alone keeps the old values; once cleared, a parameter that is not bound again
        // reads as NULL.
        sqlite3_clear_bindings(FStmt);
    }

    std::string Text(int column) const override
    {
        const auto* text = sqlite3_column_text(FStmt, column);
        if (!text)
            return {};
        // The bytes are counted after sqlite3_column_text, which may convert the value first: the
        // integer 42 becomes "42", 2 bytes. The count also keeps text that holds a zero byte
        // whole.
        return std::string(reinterpret_cast<const char*>(text),
                           static_cast<size_t>(sqlite3_column_bytes(FStmt, column)));
    }
    std::int64_t Integer(int column) const override { return sqlite3_column_int64(FStmt, column); }
    double Real(int column) const override { return sqlite3_column_double(FStmt, column); }
    Kind ColumnKind(int column) const override
    {
        // This is the type of the current row's value, not of the declared column. Ask before
        // Text, as a conversion leaves the type undefined.
        switch (sqlite3_column_type(FStmt, column)) {
        case SQLITE_INTEGER:
            return Kind::Integer;
        case SQLITE_FLOAT:
            return Kind::Real;
        case SQLITE_NULL:
            return Kind::Null;
        case SQLITE_BLOB:
            return Kind::Blob;
        default:
            return Kind::Text;
        }
    }
    int ColumnCount() const override { return sqlite3_column_count(FStmt); }
    std::string ColumnName(int column) const override { return sqlite3_column_name(FStmt, column); }

private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK)
            Fail(FDb, "bind failed");
    }

    sqlite3* FDb = nullptr;
    sqlite3_stmt* FStmt = nullptr;
};
} // namespace

SqliteEngine::SqliteEngine(const std::string& path)
{
    // Callers serialise use of a connection themselves (Storage hands it to one request at a
    // time); SQLite's own per-call locking would only cost time on every column read.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and must be closed, so
        // the text is copied first.
        std::string message = "cannot open database " + path + ": " + sqlite3_errmsg(FDb);
        sqlite3_close(FDb);
        FDb = nullptr;
        throw DatabaseError(message);
    }
    // A lock held by another connection is waited for up to 5000 ms before the call fails.
    sqlite3_busy_timeout(FDb, 5000);
    sqlite3_extended_result_codes(FDb, 1);
}

SqliteEngine::~SqliteEngine()
{
    if (FDb)
        sqlite3_close_v2(FDb);
}

std::unique_ptr<StatementEngine> SqliteEngine::Prepare(std::string_view sql)
{
    return std::make_unique<SqliteStatement>(FDb, sql);
}

void SqliteEngine::ExecuteScript(const std::string& sql)
{
    char* error = nullptr;
    // The statements run in turn and stop at the first failure; outside a transaction, those
    // before it stay done.
    if (sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError("SQL script failed: " + message);
    }
}

std::int64_t SqliteEngine::Changes() const
{
    // Counts the rows of the latest INSERT, UPDATE or DELETE on the connection, so read it before
    // running another.
    return sqlite3_changes64(FDb);
}

bool SqliteEngine::HasTable(const std::string& name)
{
    SqliteStatement st(FDb, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.BindText(1, name);
    return st.Step();
}

void SqliteEngine::Begin(const std::string&)
{
    // IMMEDIATE: the write lock is taken now, so what the transaction reads stays true until it
    // commits.
    ExecuteScript("BEGIN IMMEDIATE");
}

void SqliteEngine::Commit()
{
    ExecuteScript("COMMIT");
}

void SqliteEngine::Rollback() noexcept
{
    // The result is dropped: ROLLBACK fails when SQLite has already ended the transaction by
    // itself after an error.
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteEngine::DeferForeignKeys()
{
    // The setting lasts until the current transaction ends, so it belongs after Begin; broken
    // references then make Commit throw.
    ExecuteScript("PRAGMA defer_foreign_keys = ON");
}

} // namespace backoffice
