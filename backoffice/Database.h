#pragma once

// One connection to the back-office database, whichever engine holds it: a SQLite file (one
// restaurant on one machine) or a PostgreSQL server (a group, several back-office processes).
// Statements are written once, in the SQL both engines speak: `?` or `?N` placeholders, `rowid`
// for the order rows were added in, `instr()` for a substring test.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace backoffice
{

class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class SqlDialect { Sqlite, Postgres };

// What one engine does with one statement; Statement below is what callers hold.
class StatementEngine
{
public:
    enum class Kind { Integer, Real, Text, Null, Blob };
    virtual ~StatementEngine() = default;
    virtual void BindText(int index, std::string_view value) = 0;
    virtual void BindInteger(int index, std::int64_t value) = 0;
    virtual void BindReal(int index, double value) = 0;
    virtual void BindNull(int index) = 0;
    virtual bool Step() = 0;
    virtual void Reset() = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::int64_t Integer(int column) const = 0;
    virtual double Real(int column) const = 0;
    virtual Kind ColumnKind(int column) const = 0;
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnName(int column) const = 0;
};

class DatabaseEngine
{
public:
    virtual ~DatabaseEngine() = default;
    virtual SqlDialect Dialect() const = 0;
    virtual std::unique_ptr<StatementEngine> Prepare(std::string_view sql) = 0;
    virtual void ExecuteScript(const std::string& sql) = 0;
    virtual std::int64_t Changes() const = 0;
    virtual bool HasTable(const std::string& name) = 0;
    // A write transaction. Writers of one lock name take turns, across every process on the
    // database; SQLite has one writer at a time anyway.
    virtual void Begin(const std::string& lockName) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() noexcept = 0;
    // Foreign keys are checked at commit from here on, in this transaction only.
    virtual void DeferForeignKeys() = 0;
};

class Statement;

class Database
{
public:
    // A file path (SQLite, created when missing) or a postgresql:// URL.
    explicit Database(const std::string& target);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static bool IsPostgresUrl(const std::string& target);

    Statement Prepare(std::string_view sql);
    // For fixed statements without values (schema, pragmas); never used with outside input.
    void ExecuteScript(const std::string& sql);
    std::int64_t Changes() const;
    SqlDialect Dialect() const;
    bool HasTable(const std::string& name);
    void DeferForeignKeys();
    DatabaseEngine& Engine() { return *FEngine; }
    // The SQLite connection, or null on PostgreSQL (the fuzzer rewinds a file with it).
    sqlite3* SqliteHandle() const;

private:
    std::unique_ptr<DatabaseEngine> FEngine;
};

class Statement
{
public:
    using Kind = StatementEngine::Kind;
    explicit Statement(std::unique_ptr<StatementEngine> engine);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Positions are 1-based.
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
    Kind ColumnKind(int column) const;
    int ColumnCount() const;
    std::string ColumnName(int column) const;

private:
    std::unique_ptr<StatementEngine> FEngine;
};

// Begins a write transaction; rolls back unless Commit() was called. Writes for one restaurant
// name it, so that a group's branches do not wait for each other; "" is the lock of the writes
// that belong to no restaurant (schema, settings, seeding).
class TransactionScope
{
public:
    explicit TransactionScope(Database& db, const std::string& lockName = {});
    ~TransactionScope();
    void Commit();

private:
    Database& FDb;
    bool FDone = false;
};

} // namespace backoffice
