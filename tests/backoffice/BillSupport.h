#pragma once

// Bills as a till sends them, for the payment and split tests: entries of a dish and its
// modifiers, all of one quantity, with a tax rate and a discount, at a table or taken away.

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace backoffice::test
{

struct BillModifier {
    std::string ItemId, Name;
    double Price = 0;
};

struct BillEntry {
    std::string ItemId, Name;
    double Price = 0;
    int Quantity = 1;
    std::vector<BillModifier> Modifiers;
    std::string Note;
};

struct TestBill {
    std::string TransactionId, Invoice, Status = "Pending";
    std::string TableId, TableNumber; // empty: taken away
    std::vector<BillEntry> Entries;   // numbered 0, 1, ... in this order
    double TaxRate = 0.1;
    double Discount = 0;
    std::string Version; // "" for a new order

    double Total() const;
    double Tax() const;
    double Grand() const { return Total() + Tax() - Discount; }
    // The Transaction/InsertData body.
    nlohmann::ordered_json Body(const std::string& restoId) const;
};

// item id -> quantity over every line: a send's "data" or a detail's "transaction_detail".
std::map<std::string, long long> QuantitiesOf(const nlohmann::ordered_json& lines);

} // namespace backoffice::test
