#pragma once

// Orders as a till builds them and the figures of a run of sends: what the drills and the
// back-office bench share.

#include <nlohmann/json_fwd.hpp>

#include <random>
#include <string>
#include <vector>

namespace drill
{

struct MenuItem {
    std::string ItemId = "itm-drill";
    std::string Name = "Nasi Goreng";
    double Price = 35000;
};

struct OrderLine {
    MenuItem Item;
    int Quantity = 1;
    int Index = -1; // the dish's index_order; -1: its place among the lines
    std::string Note = {};
    std::string VoidReason = {}; // why fewer than the kitchen was sent
};

struct OrderPlan {
    std::string TransactionId;
    std::string Invoice;
    std::string Status = "Pending";
    std::string RestoId = "KRV0001";
    std::string CustomerName = "Drill";
    std::vector<OrderLine> Lines{{MenuItem{}, 2}};
    double TaxRate = 0.1;
    std::string VoidReason = {}; // for the sent dishes no longer on the order
};

class OrderTraffic
{
public:
    // A take-away order whose sums add up (lines, 10% tax, no discount), every value a text as
    // the client sends it and the lines as a JSON string in "data".
    static nlohmann::ordered_json Order(const OrderPlan& plan);
    // One to three lines of dishes from `menu`, one to four of each.
    static OrderPlan Random(std::mt19937& rng, const std::vector<MenuItem>& menu);
    // The shortest text that reads back as the same number, as the client writes amounts.
    static std::string AmountText(double value);
    // The value below which `fraction` of the values lie (0 for none).
    static double Percentile(std::vector<double> values, double fraction);
};

} // namespace drill
