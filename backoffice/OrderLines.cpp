/*
 * Turns the text of an order's "data" into checked OrderLine values. Parse refuses deep nesting,
 * parses the whole text once, and then takes each object in two steps: it collects the members by
 * name into Texts, and afterwards checks presence, shape, length and range. The first error ends
 * the whole parse, so a caller gets either every line or none. An empty array is valid and gives
 * an empty list.
 */
#include "OrderLines.h"

#include "ApiError.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

namespace backoffice
{

namespace
{
// The cart line layout: field name and its size in characters (0 = a number).
struct LineField {
    // The position in LineFields is also the index into OrderLine::Texts. Parse and OrderRows use
    // these indexes as plain numbers (5 is price, 10 quantity, 12 index_order), so reordering the
    // table means changing both.
    const char* Name;
    std::size_t MaxChars;
};
constexpr std::array<LineField, 14> LineFields{{{"item_id", 40},
                                                {"resto_id", 11},
                                                {"item_name", 100},
                                                {"description", 100},
                                                {"small_description", 100},
                                                {"price", 0},
                                                {"description_modifier", 20},
                                                {"item_type", 20},
                                                {"parent_item_id", 40},
                                                {"special_note", 500},
                                                {"quantity", 0},
                                                {"identifier", 1000},
                                                {"index_order", 0},
                                                {"image_name", 300}}};

} // namespace

std::vector<OrderLine> OrderLines::Parse(const std::string& dataText)
{
    nlohmann::json lines;
    // Checked on the raw text, before the parser builds anything from it.
    if (!RequestBody::NestingWithin(dataText))
        throw ApiError::BadRequest("data nests too deeply");
    try {
        lines = nlohmann::json::parse(dataText);
    } catch (const nlohmann::json::exception&) {
        throw ApiError::BadRequest("data must hold a JSON array of order lines");
    }
    if (!lines.is_array())
        throw ApiError::BadRequest("data must hold a JSON array of order lines");

    std::vector<OrderLine> out;
    out.reserve(lines.size());
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // Lines are counted from 1 in messages.
        const std::string where = "line " + std::to_string(n + 1) + ": ";
        if (!lines[n].is_object())
            throw ApiError::BadRequest(where + "must be an object");
        OrderLine line;
        try {
            // Read from the parsed line itself: the text is parsed once, however large the order.
            std::array<bool, LineFields.size()> present{}, structured{};
            // Members outside the table, other than void_reason, are ignored, so a till may send
            // extra fields.
            for (auto member = lines[n].begin(); member != lines[n].end(); ++member) {
                bool nested = false;
                std::string text = RequestBody::ValueText(member.key(), member.value(), nested);
                for (std::size_t f = 0; f < LineFields.size(); ++f)
                    if (member.key() == LineFields[f].Name) {
                        // Moving the text out is fine: void_reason is not in LineFields, so the
                        // check after this loop still finds its text intact.
                        line.Texts[f] = std::move(text);
                        present[f] = true;
                        // Only noted here; the loop below reports it, so errors come in the
                        // table's order and not in the order the till wrote the members.
                        structured[f] = nested;
                        break;
                    }
                if (member.key() == "void_reason") {
                    if (nested)
                        throw ApiError::BadRequest("Member void_reason must be a text");
                    line.VoidReason = std::move(text);
                }
            }
            for (std::size_t f = 0; f < LineFields.size(); ++f) {
                const auto& field = LineFields[f];
                // item_id, price, item_type and quantity; any other field may be absent and then
                // stays empty.
                const bool required = f == 0 || f == 5 || f == 7 || f == 10;
                if (required && !present[f])
                    throw ApiError::BadRequest(std::string("Missing member: ") + field.Name);
                if (structured[f])
                    throw ApiError::BadRequest(std::string("Member ") + field.Name + " must be a text");
                // Numbers have size 0 and skip the length check; ParseNumber and ParseInteger deal
                // with them below.
                if (field.MaxChars)
                    RequestBody::CheckLength(field.Name, line.Texts[f], field.MaxChars);
            }
            RequestBody::CheckLength("void_reason", line.VoidReason, MaxVoidReason);
            // Being required only means being present, so an empty item_id has to be caught
            // separately.
            RequestBody::CheckNotEmpty("item_id", line.Texts[0]);
            if (line.Texts[7] != "MAIN" && line.Texts[7] != "MODIFIER")
                throw ApiError::BadRequest("item_type must be MAIN or MODIFIER");
            line.Price = RequestBody::ParseNumber("price", line.Texts[5]);
            line.Quantity = RequestBody::ParseInteger("quantity", line.Texts[10]);
            // An absent or empty index_order counts as 0, while an empty quantity goes to
            // ParseInteger like any other text.
            line.IndexOrder =
                line.Texts[12].empty() ? 0 : RequestBody::ParseInteger("index_order", line.Texts[12]);
            if (line.Quantity < 1 || line.Quantity > MaxQuantity)
                throw ApiError::BadRequest("quantity must be between 1 and " + std::to_string(MaxQuantity));
        } catch (const ApiError& e) {
            throw ApiError::BadRequest(where + e.what());
        }
        out.push_back(std::move(line));
    }
    return out;
}

} // namespace backoffice
