#pragma once

// The command line of karvel-backoffice.

#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

struct BackofficeOptions {
    std::string Host = "127.0.0.1";
    int Port = 8080;
    // A SQLite file, or a postgresql:// URL (its password from PGPASSWORD or a .pgpass file).
    std::string DbPath = "karvel.db";
    std::string AssetsDir; // empty: "assets" beside the database file, or in the working folder
    bool SeedDemo = false;
    std::string KeyName = "x-api-key";
    std::optional<std::string> KeyValue; // from the key file
    std::string KeyFile;
    // A PEM certificate (chain) and its private key: the server then speaks HTTPS only.
    std::string TlsCertFile;
    std::string TlsKeyFile;
    std::string DemoPassword = "karvel";
    bool ShowHelp = false;

    // Throws std::invalid_argument with a message for the user.
    static BackofficeOptions Parse(const std::vector<std::string>& args);
    // Reads the key file (its first line, blanks around it ignored) into KeyValue. Throws
    // std::invalid_argument with a message for the user.
    void ReadKeyFile();
    static std::string Usage();
    std::string ResolvedAssetsDir() const;
};

} // namespace backoffice
