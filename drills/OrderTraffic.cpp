/*
 * Builds the order a till sends and draws random plans for it. Random() fills only the lines of a
 * plan; the caller must still set the transaction id and invoice before Order() turns it into
 * JSON. Order() works out the sums itself, so they agree with the lines. Percentile() serves the
 * timing figures of the drills.
 */
#include "OrderTraffic.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace drill
{

using json = nlohmann::ordered_json;

std::string OrderTraffic::AmountText(double value)
{
    char buffer[40];
    // Without a precision to_chars writes the fewest digits that read back as the same double, so
    // 38500 becomes "38500"; 40 characters hold the longest such text.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

json OrderTraffic::Order(const OrderPlan& plan)
{
    json lines = json::array();
    double total = 0;
    for (std::size_t n = 0; n < plan.Lines.size(); ++n) {
        const OrderLine& l = plan.Lines[n];
        total += l.Item.Price * l.Quantity;
        json line = {{"item_id", l.Item.ItemId},
                     {"resto_id", plan.RestoId},
                     {"item_name", l.Item.Name},
                     {"description", ""},
                     {"small_description", ""},
                     {"price", AmountText(l.Item.Price)},
                     {"description_modifier", ""},
                     {"item_type", "MAIN"},
                     {"parent_item_id", l.Item.ItemId},
                     {"special_note", l.Note},
                     {"quantity", std::to_string(l.Quantity)},
                     {"identifier", ""},
                     {"index_order", std::to_string(l.Index < 0 ? int(n) : l.Index)},
                     {"image_name", ""}};
        if (!l.VoidReason.empty())
            line["void_reason"] = l.VoidReason;
        lines.push_back(std::move(line));
    }
    // The default plan has 2 x 35000: total 70000, tax 7000 at 0.1, grand 77000.
    const double tax = total * plan.TaxRate;
    json order = {{"transaction_id", plan.TransactionId},
                  {"resto_id", plan.RestoId},
                  {"user_id", ""},
                  {"customer_id", ""},
                  {"table_id", ""},
                  {"table_number", ""},
                  {"invoice", plan.Invoice},
                  {"total_amount", AmountText(total)},
                  {"discount_amount", "0"},
                  {"tax_amount", AmountText(tax)},
                  {"grand_amount", AmountText(total + tax)},
                  {"transaction_type", "Order"},
                  {"payment_method", plan.Status == "Paid" ? "Cash" : ""},
                  {"status", plan.Status},
                  {"order_type", "Take Away"},
                  {"order_progress", "Queue"},
                  {"customer_name", plan.CustomerName},
                  {"update_table", "0"},
                  {"data", lines.dump()}};
    if (!plan.VoidReason.empty())
        order["void_reason"] = plan.VoidReason;
    return order;
}

OrderPlan OrderTraffic::Random(std::mt19937& rng, const std::vector<MenuItem>& menu)
{
    OrderPlan plan;
    // A new plan already holds one default line, which would otherwise be sent along with the
    // random ones.
    plan.Lines.clear();
    const int lines = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int n = 0; n < lines; ++n) {
        OrderLine line;
        // With an empty menu the line keeps the default dish; size() - 1 would wrap around there.
        if (!menu.empty())
            line.Item = menu[std::uniform_int_distribution<std::size_t>(0, menu.size() - 1)(rng)];
        line.Quantity = std::uniform_int_distribution<int>(1, 4)(rng);
        plan.Lines.push_back(line);
    }
    return plan;
}

double OrderTraffic::Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The product is cut down to an index: 0.5 of 10 values gives index 5, the sixth smallest, and
    // 0.99 of 20 gives 19, the largest. A fraction of 1 would point past the end, hence the min
    // below.
    const auto at = static_cast<std::size_t>(fraction * double(values.size()));
    return values[std::min(values.size() - 1, at)];
}

} // namespace drill
