#pragma once

// What the tills were told about their orders, set against what the database holds: an order
// acknowledged and not stored (or stored short of its acknowledged payment) is lost; an invoice
// held by two orders, or an order with more lines than were sent, is doubled.

#include "StoredOrders.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace drill
{

enum class Stage { None, Pending, Paid };

struct SentOrder {
    std::string Id;
    std::string Invoice;
    double Grand = 0;
    int Lines = 0;
    Stage Acknowledged = Stage::None;
    // The last send that got no answer: the server may or may not have stored it.
    std::optional<nlohmann::ordered_json> InDoubt;
    // The answer to a send that was refused (status and message), empty when none was.
    std::string Refused;
};

struct Tally {
    int Sent = 0;
    int Acknowledged = 0; // at least the new order answered 200
    int PaidAcknowledged = 0;
    int Stored = 0; // acknowledged and on disk as acknowledged
    int Lost = 0;
    int Doubled = 0;
    int InDoubt = 0;                 // a send got no answer
    int InDoubtStored = 0;           // ...and yet the server had stored it
    std::vector<std::string> Faults; // the first few, for the report
};

class OrderLedger
{
public:
    // Every order id starts with `idPrefix` and every invoice with `invoicePrefix`.
    OrderLedger(std::string idPrefix, std::string invoicePrefix);

    const std::string& IdPrefix() const { return FIdPrefix; }
    const std::string& InvoicePrefix() const { return FInvoicePrefix; }
    void Add(std::vector<SentOrder> orders);
    Tally Check(StoredOrders& db) const;

    std::vector<SentOrder> Orders;

private:
    std::string FIdPrefix;
    std::string FInvoicePrefix;
};

} // namespace drill
