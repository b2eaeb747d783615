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
#include <optional>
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
#define KARVEL_SKIP_WITHOUT_POSTGRES()                                                                       \
    do {                                                                                                     \
        if (::backoffice::test::TestPostgres::Wanted() &&                                                    \
            !::backoffice::test::TestPostgres::Unavailable().empty())                                        \
            GTEST_SKIP() << "PostgreSQL: " << ::backoffice::test::TestPostgres::Unavailable();               \
    } while (false)

class BackofficeTest : public ::testing::Test
{
public:
    static std::filesystem::path SeedDir();
    // The folder holding the seeded demo database ("karvel.db") and its pictures ("assets").
    static std::filesystem::path SeededFolder();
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
    // A take-away (or table) order of `quantity` × Nasi Goreng with the sums as the client makes them.
    json Order(const std::string& id, const std::string& status, int quantity, const std::string& invoice,
               const json& table = nullptr, const std::string& resto = Resto)
    {
        const json nasi = ItemNamed("Nasi Goreng");
        const double price = nasi.at("price").get<double>();
        const json line = {{"item_id", nasi.at("item_id")},
                           {"resto_id", resto},
                           {"item_name", "Nasi Goreng"},
                           {"description", ""},
                           {"small_description", ""},
                           {"price", AmountText(price)},
                           {"description_modifier", ""},
                           {"item_type", "MAIN"},
                           {"parent_item_id", nasi.at("item_id")},
                           {"special_note", ""},
                           {"quantity", std::to_string(quantity)},
                           {"identifier", ""},
                           {"index_order", "0"},
                           {"image_name", ""}};
        const double total = price * quantity;
        return {{"transaction_id", id},
                {"resto_id", resto},
                {"user_id", "usr-test"},
                {"customer_id", ""},
                {"table_id", table.is_null() ? "" : table.at("table_id")},
                {"table_number", table.is_null() ? "" : table.at("table_number")},
                {"invoice", invoice},
                {"total_amount", AmountText(total)},
                {"discount_amount", "0"},
                {"tax_amount", AmountText(total * 0.1)},
                {"grand_amount", AmountText(total * 1.1)},
                {"transaction_type", "Order"},
                {"payment_method", status == "Paid" ? "Cash" : ""},
                {"status", status},
                {"order_type", table.is_null() ? "Take Away" : "Dine In"},
                {"order_progress", "Queue"},
                {"customer_name", "Ayu"},
                {"update_table", "1"},
                {"data", json::array({line}).dump()}};
    }

    json CategoryNamed(const std::string& name);
    json ItemNamed(const std::string& name);
    json TableNumbered(const std::string& number);

    // The SQLite file (on SQLite only).
    std::filesystem::path DbPath() const;
    // A picture or icon where the server keeps them (the assets folder, or the PostgreSQL database).
    std::optional<std::string> Picture(const std::string& folder, const std::string& name);
    void PutPicture(const std::string& folder, const std::string& name, const std::string& content);
    // What Storage opens: the file, or the test's PostgreSQL URL.
    std::string DbTarget() const;
    // Stops the server, lets `change` work on the closed database through a connection of its
    // own (as an older program would have left it), then opens it again and restarts the server.
    void ReopenAfter(const std::function<void(Database&)>& change);

    // Keys limited to some restaurants, besides the test key for every one (set before StartService).
    std::vector<AcceptedKey> LimitedKeys;
    std::vector<std::string> TrustedProxies;
    std::unique_ptr<TempFolder> Folder;
    std::string PostgresDatabase; // the test's own database, on PostgreSQL
    std::unique_ptr<Storage> Store;
    std::unique_ptr<HttpService> Service;
    std::unique_ptr<httplib::Client> Client;
    std::filesystem::path AssetsDir;
    int Port = 0;
};

} // namespace backoffice::test
