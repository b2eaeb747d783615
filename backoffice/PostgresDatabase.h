#pragma once

// The PostgreSQL engine behind Database (libpq): a group's database, shared by several
// back-office processes.

#include "Database.h"

#include <unordered_map>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace backoffice
{

class PostgresEngine : public DatabaseEngine
{
public:
    // The password is never part of the URL: libpq takes it from PGPASSWORD or a .pgpass file
    // (PGPASSFILE), where a process list or a shell history does not show it.
    explicit PostgresEngine(const std::string& url);
    ~PostgresEngine() override;

    SqlDialect Dialect() const override { return SqlDialect::Postgres; }
    std::unique_ptr<StatementEngine> Prepare(std::string_view sql) override;
    void ExecuteScript(const std::string& sql) override;
    std::int64_t Changes() const override { return FChanges; }
    bool HasTable(const std::string& name) override;
    void Begin(const std::string& lockName) override;
    void Commit() override;
    void Rollback() noexcept override;
    void DeferForeignKeys() override;

    // `?` and `?N` placeholders as `$N`, outside quotes and comments. `used` gets, for each
    // number up to the highest, whether the statement names it.
    static std::string NumberedPlaceholders(std::string_view sql, std::vector<bool>* used = nullptr);
    // The advisory lock that stands for a lock name.
    static std::int64_t LockKey(const std::string& lockName);

    // For the statements of this connection.
    PGconn* Connection();
    PGconn* Handle() const { return FConn; }
    void SetChanges(std::int64_t changes) { FChanges = changes; }
    // Runs a statement, prepared on the server the first time this connection sees it (with these
    // parameter types), so that later runs skip its parsing and planning.
    PGresult* Run(const std::string& sql, const std::vector<unsigned int>& types,
                  const std::vector<const char*>& values);

private:
    PGresult* RunOnce(const std::string& sql, const std::vector<unsigned int>& types,
                      const std::vector<const char*>& values);
    bool ConnectionLostOutsideTransaction(const PGresult* result) const;

    PGconn* FConn = nullptr;
    std::unordered_map<std::string, std::string> FPrepared; // SQL and types -> statement name
    std::int64_t FChanges = 0;
    bool FInTransaction = false;
};

} // namespace backoffice
