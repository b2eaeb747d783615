#pragma once

// The orders as the database file holds them, read with SQLite itself rather than through the
// back-office: what is on disk is what a restart would find.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

struct sqlite3;

namespace drill
{

struct StoredOrder {
    std::string Invoice;
    std::string Status;
    double Grand = 0;
    int Lines = 0;
    std::int64_t Version = 0;
};

class StoredOrders
{
public:
    // Opens the file read-write, as a restarted back-office would (a killed one leaves a WAL
    // that is replayed here). Throws std::runtime_error when it cannot be opened.
    explicit StoredOrders(const std::filesystem::path& db);
    ~StoredOrders();
    StoredOrders(const StoredOrders&) = delete;
    StoredOrders& operator=(const StoredOrders&) = delete;

    // "ok", or what PRAGMA integrity_check found.
    std::string IntegrityCheck();
    // Orders whose transaction_id starts with `prefix`, by id.
    std::map<std::string, StoredOrder> WithPrefix(const std::string& prefix);
    // How many orders hold each invoice that starts with `prefix`.
    std::map<std::string, int> InvoiceCounts(const std::string& prefix);

private:
    sqlite3* FDb = nullptr;
};

} // namespace drill
