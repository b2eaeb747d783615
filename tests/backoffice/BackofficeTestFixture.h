#pragma once

// An in-process back-office on a free loopback port, over a copy of a demo database seeded once
// per test program, plus helpers to post JSON and read the envelope. The database is a SQLite
// file, or, when KARVEL_TEST_POSTGRES names the state folder of scripts/postgres-for-tests, a
// PostgreSQL database of its own made for each test from a seeded template.

#include "HttpService.h"
#include "Storage.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace backoffice::test
{

using json = nlohmann::ordered_json;

struct Reply {
    int HttpStatus = 0;
    json Envelope;
    const json& Data() const { return Envelope.at("data"); }
    int Status() const { return Envelope.at("status").get<int>(); }
    std::string Messages() const { return Envelope.at("messages").get<std::string>(); }
};

// An amount as the client writes it: the shortest text that reads back as the same number.
std::string AmountText(double value);

// A private temporary folder, removed afterwards.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// The PostgreSQL server the tests may use.
class TestPostgres
{
public:
    // Whether the tests were asked to run on PostgreSQL.
    static bool Wanted();
    // Why it cannot be used, or "" when it can.
    static std::string Unavailable();
    // The URL of a database on the server (the password comes from the server's pgpass file).
    static std::string Url(const std::string& database);
    // A new database: a copy of the seeded demo database, or empty. Returns its name.
    static std::string CreateDatabase(bool seeded);
    static void DropDatabase(const std::string& name);
};

// Skips the test, with the reason, where it was asked for on PostgreSQL and cannot have it.
#define KARVEL_SKIP_WITHOUT_POSTGRES()                                                                 \
    do {                                                                                               \
        if (::backoffice::test::TestPostgres::Wanted() &&                                              \
            !::backoffice::test::TestPostgres::Unavailable().empty())                                  \
            GTEST_SKIP() << "PostgreSQL: " << ::backoffice::test::TestPostgres::Unavailable();       \
    } while (false)

class BackofficeTest : public ::testing::Test
{
public:
    static std::filesystem::path SeedDir();
    static bool OnPostgres() { return TestPostgres::Wanted(); }

protected:
    static constexpr const char* KeyName = "x-api-key";
    static constexpr const char* KeyValue = "test-key-0123456789";
    static constexpr const char* Resto = "KRV0001";

    void SetUp() override;
    void TearDown() override;
    void StartService();
    void StopService();

    // POST of a JSON body with the key.
    Reply Post(const std::string& endpoint, const json& body);
    Reply PostText(const std::string& endpoint, const std::string& body, bool withKey = true,
                   const std::string& key = KeyValue);
    // Posts and expects envelope status 200; returns "data".
    json Ok(const std::string& endpoint, const json& body);
    // Number of rows of a table, straight from the database.
    int Count(const std::string& sqlCountQuery);
    std::string ScalarText(const std::string& sql, const std::string& param = {});

    // First row of Category/GetData (order screen form) with this name, or null.
    json CategoryNamed(const std::string& name);
    json ItemNamed(const std::string& name);
    json TableNumbered(const std::string& number);

    // The SQLite file (on SQLite only).
    std::filesystem::path DbPath() const;
    // What Storage opens: the file, or the test's PostgreSQL URL.
    std::string DbTarget() const;
    // Stops the server, lets `change` work on the closed database through a connection of its
    // own (as an older program would have left it), then opens it again and restarts the server.
    void ReopenAfter(const std::function<void(Database&)>& change);

    std::unique_ptr<TempFolder> Folder;
    std::string PostgresDatabase; // the test's own database, on PostgreSQL
    std::unique_ptr<Storage> Store;
    std::unique_ptr<HttpService> Service;
    std::unique_ptr<httplib::Client> Client;
    std::filesystem::path AssetsDir;
    int Port = 0;
};

} // namespace backoffice::test
