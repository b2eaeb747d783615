#pragma once

// The back-office database: schema, settings, and the one connection every request shares.

#include "SqliteDatabase.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace backoffice
{

class Storage
{
public:
    // Opens (creating when needed) the database file and brings its schema up to date.
    explicit Storage(const std::string& path);

    Database& Db() { return FDb; }
    // Requests run on several threads; they take turns on the connection.
    std::mutex& Mutex() { return FMutex; }

    std::optional<std::string> Setting(const std::string& name);
    void SetSetting(const std::string& name, const std::string& value);

    bool HasRestaurant();
    std::optional<std::string> FirstRestaurantId();
    bool RestaurantExists(const std::string& restoId);

    static constexpr int SchemaVersion = 3;

private:
    // The version a database was made or last migrated with; none for a new file.
    std::optional<int> StoredSchemaVersion();
    void CreateSchema();
    Database FDb;
    std::mutex FMutex;
};

} // namespace backoffice
