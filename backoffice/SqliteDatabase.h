#pragma once

// A thin RAII layer over SQLite: one connection, prepared statements with bound values, and a
// scope that wraps a group of writes in one SQL transaction.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace backoffice
{

class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Statement;

class Database
{
public:
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement Prepare(std::string_view sql);
    // For fixed statements without values (schema, pragmas); never used with outside input.
    void ExecuteScript(const char* sql);
    std::int64_t Changes() const;
    sqlite3* Handle() const { return FDb; }

private:
    sqlite3* FDb = nullptr;
};

class Statement
{
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Positions are 1-based, as in SQLite.
    Statement& Bind(int index, std::string_view value);
    Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
    Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    Statement& Bind(int index, double value);
    Statement& BindNull(int index);

    // Binds the values in order from position 1.
    template <typename... Values> Statement& BindAll(const Values&... values)
    {
        int index = 0;
        (Bind(++index, values), ...);
        return *this;
    }

    // True while a row is available.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    void Reset();

    std::string Text(int column) const;
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;
    enum class Kind { Integer, Real, Text, Null, Blob };
    Kind ColumnKind(int column) const;
    int ColumnCount() const;
    std::string ColumnName(int column) const;

private:
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FStmt = nullptr;
};

// Begins an immediate transaction; rolls back unless Commit() was called.
class TransactionScope
{
public:
    explicit TransactionScope(Database& db);
    ~TransactionScope();
    void Commit();

private:
    Database& FDb;
    bool FDone = false;
};

} // namespace backoffice
