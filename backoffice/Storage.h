#pragma once

// The back-office database: schema, settings, and the connections requests take turns on.

#include "Database.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

class Storage
{
public:
    // A SQLite file has one connection; a PostgreSQL database this many unless told otherwise.
    static constexpr int DefaultPostgresConnections = 8;

    // Opens the database (a file path, created when needed, or a postgresql:// URL) and brings
    // its schema up to date. connections 0: the default for the engine.
    explicit Storage(const std::string& target, int connections = 0);
    ~Storage();

    // One connection, held by one request at a time; waits while all are taken.
    class Lease
    {
    public:
        explicit Lease(Storage& store);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database& Db() { return *FDb; }
        // Gives the connection back around slow work that needs none, and takes one again.
        void Release();
        void Acquire();

    private:
        Storage& FStore;
        Database* FDb = nullptr;
    };
    Lease Connect() { return Lease(*this); }

    SqlDialect Dialect() const { return FDialect; }
    int Connections() const { return static_cast<int>(FAll.size()); }

    static std::optional<std::string> Setting(Database& db, const std::string& name);
    static void SetSetting(Database& db, const std::string& name, const std::string& value);
    static std::optional<std::string> FirstRestaurantId(Database& db);
    static bool RestaurantExists(Database& db, const std::string& restoId);

    // The schema text as the given engine reads it (types, collation, row order column).
    static std::string SchemaFor(SqlDialect dialect, const std::string& sql);

    static constexpr int SchemaVersion = 6;

private:
    // The version a database was made or last migrated with; none for a new one.
    static std::optional<int> StoredSchemaVersion(Database& db);
    void CreateSchema(Database& db);
    Database* Take();
    void Give(Database* db);

    SqlDialect FDialect = SqlDialect::Sqlite;
    std::vector<std::unique_ptr<Database>> FAll;
    std::vector<Database*> FFree;
    std::mutex FMutex;
    std::condition_variable FFreed;
};

} // namespace backoffice
