#pragma once

// The command line of karvel-backoffice.

#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

// A key of the key file that reaches only the restaurants listed.
struct LimitedKey {
    std::string Value;
    std::vector<std::string> Restaurants;
};

struct BackofficeOptions {
    std::string Host = "127.0.0.1";
    int Port = 8080;
    // A SQLite file, or a postgresql:// URL (its password from PGPASSWORD or a .pgpass file).
    std::string DbPath = "karvel.db";
    int DbConnections = 0; // 0: one for SQLite, Storage::DefaultPostgresConnections for PostgreSQL
    std::string AssetsDir; // empty: "assets" beside the database file, or in the working folder
    bool SeedDemo = false;
    // A single restaurant's SQLite file to copy into --db, and its pictures (empty: "assets"
    // beside it); the program stops once copied.
    std::string MigrateFrom;
    std::string MigrateAssetsDir;
    std::string KeyName = "x-api-key";
    std::optional<std::string> KeyValue; // the key file's first key for every restaurant
    std::vector<LimitedKey> LimitedKeys; // the key file's keys limited to some restaurants
    std::string KeyFile;
    // A PEM certificate (chain) and its private key: the server then speaks HTTPS only.
    std::string TlsCertFile;
    std::string TlsKeyFile;
    std::string DemoPassword = "karvel";
    std::vector<std::string> TrustedProxies; // --trusted-proxy, each address once
    std::vector<std::string> Stations;       // --station NAME=tcp://HOST:PORT, as given
    bool ShowHelp = false;

    // Throws std::invalid_argument with a message for the user.
    static BackofficeOptions Parse(const std::vector<std::string>& args);
    // Reads the key file: one key per line, alone (every restaurant) or followed by a blank and
    // the restaurant ids it may reach, comma-separated; blank lines and lines starting with # are
    // skipped. Throws std::invalid_argument with a message for the user.
    void ReadKeyFile();
    static std::string Usage();
    std::string ResolvedAssetsDir() const;
};

} // namespace backoffice
