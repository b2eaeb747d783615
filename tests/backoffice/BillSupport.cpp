/*
 * Turns a TestBill into the request body a till would send, and adds up item quantities so that
 * bills can be compared. Body takes its sums from Total, Tax and Grand, so amounts and lines come
 * from the same entries.
 */
#include "BillSupport.h"

#include "BackofficeTestFixture.h"

namespace backoffice::test
{

// Modifiers have no quantity of their own and are charged once per dish: a dish at 10 with a
// modifier at 2, quantity 3, makes 36.
double TestBill::Total() const
{
    double total = 0;
    for (const BillEntry& e : Entries) {
        total += e.Price * e.Quantity;
        for (const BillModifier& m : e.Modifiers)
            total += m.Price * e.Quantity;
    }
    return total;
}

// Tax is taken before the discount: 36 at rate 0.1 gives 3.6, and with a discount of 5 Grand is
// 34.6.
double TestBill::Tax() const
{
    return Total() * TaxRate;
}

nlohmann::ordered_json TestBill::Body(const std::string& restoId) const
{
    json lines = json::array();
    for (std::size_t n = 0; n < Entries.size(); ++n) {
        const BillEntry& e = Entries[n];
        // A dish and its modifiers share the entry's number, quantity, note and parent id; the
        // dish names itself as parent.
        const auto line = [&](const std::string& id, const std::string& name, double price, const char* type,
                              const std::string& className) {
            lines.push_back({{"item_id", id},
                             {"resto_id", restoId},
                             {"item_name", name},
                             {"description", ""},
                             {"small_description", ""},
                             {"price", AmountText(price)},
                             {"description_modifier", className},
                             {"item_type", type},
                             {"parent_item_id", e.ItemId},
                             {"special_note", e.Note},
                             {"quantity", std::to_string(e.Quantity)},
                             {"identifier", ""},
                             {"index_order", std::to_string(n)},
                             {"image_name", ""}});
        };
        line(e.ItemId, e.Name, e.Price, "MAIN", "");
        for (const BillModifier& m : e.Modifiers)
            line(m.ItemId, m.Name, m.Price, "MODIFIER", "Toppings");
    }
    // "data" is JSON text inside the JSON body, so it must be parsed before QuantitiesOf can read
    // it.
    return {{"transaction_id", TransactionId},
            {"resto_id", restoId},
            {"user_id", "usr-test"},
            {"customer_id", ""},
            {"table_id", TableId},
            {"table_number", TableNumber},
            {"invoice", Invoice},
            {"total_amount", AmountText(Total())},
            {"discount_amount", AmountText(Discount)},
            {"tax_amount", AmountText(Tax())},
            {"grand_amount", AmountText(Grand())},
            {"transaction_type", "Order"},
            {"payment_method", Status == "Paid" ? "Cash" : ""},
            {"status", Status},
            {"order_type", TableId.empty() ? "Take Away" : "Dine In"},
            {"order_progress", "Queue"},
            {"customer_name", "Table guests"},
            {"update_table", "1"},
            {"version", Version},
            {"data", lines.dump()}};
}

std::map<std::string, long long> QuantitiesOf(const nlohmann::ordered_json& lines)
{
    std::map<std::string, long long> quantities;
    // Sent lines carry the quantity as text, stored ones as a number.
    for (const auto& line : lines) {
        const auto& q = line.at("quantity");
        // An item on several lines is summed: quantities "2" and 1 give 3. A missing field or
        // non-numeric text throws.
        quantities[line.at("item_id").get<std::string>()] +=
            q.is_string() ? std::stoll(q.get<std::string>()) : q.get<long long>();
    }
    return quantities;
}

} // namespace backoffice::test
