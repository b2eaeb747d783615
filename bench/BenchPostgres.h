/*
 * Runs a PostgreSQL server for as long as one object lives: the constructor starts it through a
 * script and the destructor stops it. The script reports through files in the state folder, and
 * the URLs handed out are built from its `url` file.
 */
#pragma once

// The private PostgreSQL server of a back-office bench run (scripts/postgres-for-tests, flushing
// each commit as a real server does), and new databases on it.

#include "Database.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

class BenchPostgres
{
public:
    explicit BenchPostgres(const std::filesystem::path& state) : FState(state)
    {
        const std::string command = "KARVEL_POSTGRES_DURABLE=1 " + Script() + " start " + state.string();
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(state / "url"))
            throw std::runtime_error("PostgreSQL did not start: " + FirstLine(state / "unavailable"));
        ::setenv("PGPASSFILE", (state / "pgpass").c_str(), 1);
    }
    ~BenchPostgres() { std::system((Script() + " stop " + FState.string()).c_str()); }
    // A copy's destructor would stop the server while the original still used it.
    BenchPostgres(const BenchPostgres&) = delete;
    BenchPostgres& operator=(const BenchPostgres&) = delete;

    std::string NewDatabase(const std::string& name)
    {
        // CREATE DATABASE needs a connection to a database that already exists.
        backoffice::Database admin(Url("postgres"));
        admin.ExecuteScript("CREATE DATABASE " + name);
        return Url(name);
    }
    std::string Url(const std::string& database) const
    {
        const std::string url = FirstLine(FState / "url");
        // Swaps what follows the last slash: ".../postgres" with "bench" becomes ".../bench".
        return url.substr(0, url.rfind('/') + 1) + database;
    }

    static std::string FirstLine(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        std::string line;
        // A missing file gives an empty string, not an exception.
        std::getline(in, line);
        return line;
    }

private:
    static std::string Script() { return std::string(KARVEL_SOURCE_DIR) + "/scripts/postgres-for-tests"; }
    std::filesystem::path FState;
};
