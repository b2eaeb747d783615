/*
 * Divides an order's lines between two bills and joins them again, working on copies so that the
 * caller's lines stay as they were. ParseMoves checks only the form of the request; Split then
 * checks the moves against the order's real entries before it distributes a line. Merge is the way
 * back: it adds quantities where the two halves of a dish meet again and renumbers entries that
 * would collide. Both group lines through Entries and change them through SetQuantity and
 * SetIndexOrder, which keep a line's numbers and its texts in step.
 */
#include "OrderSplit.h"

#include "ApiError.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace backoffice
{

namespace
{
// The lines of each entry, by position, in the order the entries first appear.
std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> Entries(const std::vector<OrderLine>& lines)
{
    std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> entries;
    std::map<std::int64_t, std::size_t> at;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        auto [it, added] = at.try_emplace(lines[n].IndexOrder, entries.size());
        if (added)
            entries.push_back({lines[n].IndexOrder, {}});
        entries[it->second].second.push_back(n);
    }
    return entries;
}

// A line holds its quantity twice, as a number and as the text in column 10. Changing one alone
// would leave the line contradicting itself.
void SetQuantity(OrderLine& line, std::int64_t quantity)
{
    line.Quantity = quantity;
    line.Texts[10] = std::to_string(quantity);
}

// The same pairing for the entry number, whose text is column 12.
void SetIndexOrder(OrderLine& line, std::int64_t indexOrder)
{
    line.IndexOrder = indexOrder;
    line.Texts[12] = std::to_string(indexOrder);
}

bool OneQuantity(const std::vector<OrderLine>& lines, const std::vector<std::size_t>& entry)
{
    return std::all_of(entry.begin(), entry.end(),
                       [&](std::size_t n) { return lines[n].Quantity == lines[entry.front()].Quantity; });
}

// Two entries are the same dish when every line matches but for the quantity.
bool SameDish(const std::vector<OrderLine>& a, const std::vector<std::size_t>& ea,
              const std::vector<OrderLine>& b, const std::vector<std::size_t>& eb)
{
    // Merge adds one number to every line of an entry, which is right only when the lines of each
    // side share one quantity.
    if (ea.size() != eb.size() || !OneQuantity(a, ea) || !OneQuantity(b, eb))
        return false;
    for (std::size_t i = 0; i < ea.size(); ++i) {
        const OrderLine& x = a[ea[i]];
        const OrderLine& y = b[eb[i]];
        if (x.Price != y.Price)
            return false;
        // Column 10 is left out because it holds the quantity, and column 12 because Merge has
        // matched the index_order already. Lines are compared pairwise by position, so the same
        // modifiers in another order count as a different dish.
        for (int column : {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 13})
            if (x.Texts[column] != y.Texts[column])
                return false;
    }
    return true;
}
} // namespace

std::vector<LineMove> OrderSplit::ParseMoves(const std::string& jsonText)
{
    // Tested on the raw text, before the parser builds anything from it.
    if (!RequestBody::NestingWithin(jsonText))
        throw ApiError::BadRequest("moves nests too deeply");
    nlohmann::json moves;
    try {
        moves = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception&) {
        throw ApiError::BadRequest("moves must hold a JSON array of {index_order, quantity}");
    }
    if (!moves.is_array() || moves.empty())
        throw ApiError::BadRequest("moves must hold a JSON array of {index_order, quantity}");
    if (moves.size() > 1000)
        throw ApiError::BadRequest("moves must hold at most 1000 entries");
    std::vector<LineMove> out;
    for (std::size_t n = 0; n < moves.size(); ++n) {
        const std::string where = "move " + std::to_string(n + 1) + ": ";
        if (!moves[n].is_object())
            throw ApiError::BadRequest(where + "must be an object");
        LineMove move;
        try {
            for (const char* name : {"index_order", "quantity"}) {
                if (!moves[n].contains(name))
                    throw ApiError::BadRequest(std::string("Missing member: ") + name);
                bool nested = false;
                const std::string text = RequestBody::ValueText(name, moves[n][name], nested);
                if (nested)
                    throw ApiError::BadRequest(std::string("Member ") + name + " must be a text");
                (std::string(name) == "quantity" ? move.Quantity : move.IndexOrder) =
                    RequestBody::ParseInteger(name, text);
            }
        } catch (const ApiError& e) {
            throw ApiError::BadRequest(where + e.what());
        }
        out.push_back(move);
    }
    return out;
}

// Takes the moves by value, so sorting leaves the caller's list alone. Moves of 1 from entry 3 and
// 2 from entry 1 give "1x2;3x1;" in either order. Changing this format would stop a retry from
// matching a text kept from before.
std::string OrderSplit::Canonical(std::vector<LineMove> moves)
{
    std::sort(moves.begin(), moves.end(),
              [](const LineMove& a, const LineMove& b) { return a.IndexOrder < b.IndexOrder; });
    std::string text;
    for (const LineMove& m : moves)
        text += std::to_string(m.IndexOrder) + "x" + std::to_string(m.Quantity) + ";";
    return text;
}

SplitLines OrderSplit::Split(const std::vector<OrderLine>& lines, const std::vector<LineMove>& moves)
{
    const auto entries = Entries(lines);
    // index_order -> the quantity moved, or 0 for the whole entry
    std::map<std::int64_t, std::int64_t> moving;
    for (const LineMove& m : moves) {
        const std::string entryName = "entry " + std::to_string(m.IndexOrder);
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& e) { return e.first == m.IndexOrder; });
        if (entry == entries.end())
            throw ApiError::BadRequest(entryName + " is not on this order");
        // The first line speaks for the whole entry. Lines of differing quantity can therefore
        // still move together, when the quantity asked equals that of the first line; only a
        // partial move needs them all alike.
        const std::int64_t has = lines[entry->second.front()].Quantity;
        if (m.Quantity < 1 || m.Quantity > has)
            throw ApiError::BadRequest(entryName + ": quantity must be between 1 and " + std::to_string(has));
        if (m.Quantity < has && !OneQuantity(lines, entry->second))
            throw ApiError::BadRequest(entryName + " cannot be divided: its lines differ in quantity");
        // 0 can stand for the whole entry because a quantity below 1 was refused above. emplace
        // does not overwrite, so its false result reveals an entry named a second time.
        if (!moving.emplace(m.IndexOrder, m.Quantity == has ? 0 : m.Quantity).second)
            throw ApiError::BadRequest(entryName + " is named twice");
    }
    SplitLines out;
    for (const OrderLine& line : lines) {
        const auto m = moving.find(line.IndexOrder);
        if (m == moving.end()) {
            out.Kept.push_back(line);
            continue;
        }
        // Whole entries move as they are; a divided one leaves the rest of every line behind.
        out.Moved.push_back(line);
        if (m->second == 0)
            continue;
        // Only the copies are changed, so the remainder is worked out from the original quantity:
        // moving 2 of 5 puts 2 in Moved and 3 in Kept, for the dish and each of its modifiers.
        SetQuantity(out.Moved.back(), m->second);
        out.Kept.push_back(line);
        SetQuantity(out.Kept.back(), line.Quantity - m->second);
    }
    if (out.Kept.empty())
        throw ApiError::BadRequest("A split must leave at least one line on the order");
    return out;
}

std::vector<OrderLine> OrderSplit::Merge(const std::vector<OrderLine>& into,
                                         const std::vector<OrderLine>& part,
                                         std::map<std::int64_t, std::int64_t>* numbers)
{
    std::vector<OrderLine> merged = into;
    // Positions found in `into` hold for `merged` too, since it starts as a copy and is only
    // appended to.
    const auto intoEntries = Entries(into);
    std::set<std::int64_t> used;
    std::int64_t next = 0;
    for (const OrderLine& line : into) {
        used.insert(line.IndexOrder);
        // `next` ends up above every number in use: entries 0, 1 and 4 give 5.
        next = std::max(next, line.IndexOrder + 1);
    }
    for (const auto& [indexOrder, positions] : Entries(part)) {
        const auto same = std::find_if(intoEntries.begin(), intoEntries.end(), [&](const auto& e) {
            return e.first == indexOrder && SameDish(into, e.second, part, positions);
        });
        const std::int64_t added = part[positions.front()].Quantity;
        // A sum above MaxQuantity is not joined: the part's entry is then added as one of its own
        // under a new number.
        if (same != intoEntries.end() &&
            into[same->second.front()].Quantity + added <= OrderLines::MaxQuantity) {
            for (std::size_t n : same->second)
                SetQuantity(merged[n], merged[n].Quantity + added);
            if (numbers)
                (*numbers)[indexOrder] = indexOrder;
            continue;
        }
        // A number the order does not use stays (a dish coming back where it was split off).
        const std::int64_t number = used.count(indexOrder) ? next++ : indexOrder;
        used.insert(number);
        next = std::max(next, number + 1);
        if (numbers)
            (*numbers)[indexOrder] = number;
        for (std::size_t n : positions) {
            merged.push_back(part[n]);
            SetIndexOrder(merged.back(), number);
        }
    }
    return merged;
}

// The same unrounded sum that OrderRules::CheckAmounts compares total_amount with, so the two must
// be worked out alike.
double OrderSplit::Total(const std::vector<OrderLine>& lines)
{
    double sum = 0;
    for (const OrderLine& line : lines)
        sum += line.Price * double(line.Quantity);
    return sum;
}

} // namespace backoffice
