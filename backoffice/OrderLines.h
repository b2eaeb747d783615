#pragma once

// An order's lines as the till sends them in "data": a JSON text holding an array of cart lines,
// each an object of fourteen fields whose values are texts (numbers and Booleans are taken too).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace backoffice
{

struct OrderLine {
    // The fields in the cart line's order: item_id, resto_id, item_name, description,
    // small_description, price, description_modifier, item_type, parent_item_id, special_note,
    // quantity, identifier, index_order, image_name.
    std::array<std::string, 14> Texts;
    double Price = 0;
    std::int64_t Quantity = 0;
    std::int64_t IndexOrder = 0;
    // Why the kitchen is to stop some of this dish ("void_reason"); not stored with the line.
    std::string VoidReason;
};

class OrderLines
{
public:
    // The most of one line a till takes; more is a slip of the finger, not an order.
    static constexpr std::int64_t MaxQuantity = 9999;
    static constexpr std::size_t MaxVoidReason = 200;
    // Throws ApiError 400 naming the line and what is wrong with it.
    static std::vector<OrderLine> Parse(const std::string& dataText);
};

} // namespace backoffice
