#include "SqliteDatabase.h"

#include <sqlite3.h>

namespace backoffice
{

namespace
{
[[noreturn]] void Fail(sqlite3* db, const std::string& what)
{
    throw DatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}
} // namespace

Database::Database(const std::string& path)
{
    // Callers serialise use of a connection themselves (Storage's mutex); SQLite's own per-call
    // locking would only cost time on every column read.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
        std::string message = "cannot open database " + path + ": " + sqlite3_errmsg(FDb);
        sqlite3_close(FDb);
        FDb = nullptr;
        throw DatabaseError(message);
    }
    sqlite3_busy_timeout(FDb, 5000);
    sqlite3_extended_result_codes(FDb, 1);
}

Database::~Database()
{
    if (FDb)
        sqlite3_close_v2(FDb);
}

Statement Database::Prepare(std::string_view sql)
{
    return Statement(FDb, sql);
}

void Database::ExecuteScript(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError("SQL script failed: " + message);
    }
}

std::int64_t Database::Changes() const
{
    return sqlite3_changes64(FDb);
}

Statement::Statement(sqlite3* db, std::string_view sql) : FDb(db)
{
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &FStmt, nullptr) != SQLITE_OK)
        Fail(db, "prepare failed");
}

Statement::~Statement()
{
    if (FStmt)
        sqlite3_finalize(FStmt);
}

Statement::Statement(Statement&& other) noexcept : FDb(other.FDb), FStmt(other.FStmt)
{
    other.FStmt = nullptr;
}

Statement& Statement::Bind(int index, std::string_view value)
{
    if (sqlite3_bind_text(FStmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        Fail(FDb, "bind failed");
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(FStmt, index, value) != SQLITE_OK)
        Fail(FDb, "bind failed");
    return *this;
}

Statement& Statement::Bind(int index, double value)
{
    if (sqlite3_bind_double(FStmt, index, value) != SQLITE_OK)
        Fail(FDb, "bind failed");
    return *this;
}

Statement& Statement::BindNull(int index)
{
    if (sqlite3_bind_null(FStmt, index) != SQLITE_OK)
        Fail(FDb, "bind failed");
    return *this;
}

bool Statement::Step()
{
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(FDb, "statement failed");
}

void Statement::Run()
{
    while (Step()) {
    }
}

void Statement::Reset()
{
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
}

std::string Statement::Text(int column) const
{
    const auto* text = sqlite3_column_text(FStmt, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(FStmt, column)));
}

std::int64_t Statement::Integer(int column) const
{
    return sqlite3_column_int64(FStmt, column);
}

double Statement::Real(int column) const
{
    return sqlite3_column_double(FStmt, column);
}

bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(FStmt, column) == SQLITE_NULL;
}

Statement::Kind Statement::ColumnKind(int column) const
{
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

int Statement::ColumnCount() const
{
    return sqlite3_column_count(FStmt);
}

std::string Statement::ColumnName(int column) const
{
    return sqlite3_column_name(FStmt, column);
}

TransactionScope::TransactionScope(Database& db) : FDb(db)
{
    FDb.ExecuteScript("BEGIN IMMEDIATE");
}

TransactionScope::~TransactionScope()
{
    if (!FDone)
        sqlite3_exec(FDb.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TransactionScope::Commit()
{
    FDb.ExecuteScript("COMMIT");
    FDone = true;
}

} // namespace backoffice
