/*
 * Declares an engine that owns its connection from construction to destruction and hands out
 * statements that work on it.
 */
#pragma once

// The SQLite engine behind Database: one file, one writer at a time.

#include "Database.h"

namespace backoffice
{

class SqliteEngine : public DatabaseEngine
{
public:
    explicit SqliteEngine(const std::string& path);
    ~SqliteEngine() override;

    SqlDialect Dialect() const override { return SqlDialect::Sqlite; }
    std::unique_ptr<StatementEngine> Prepare(std::string_view sql) override;
    void ExecuteScript(const std::string& sql) override;
    std::int64_t Changes() const override;
    bool HasTable(const std::string& name) override;
    void Begin(const std::string& lockName) override;
    void Commit() override;
    void Rollback() noexcept override;
    void DeferForeignKeys() override;
    // Lends the connection for direct SQLite calls; the engine still owns it, so the caller must
    // not close it or keep it longer.
    sqlite3* Handle() const { return FDb; }

private:
    sqlite3* FDb = nullptr;
};

} // namespace backoffice
