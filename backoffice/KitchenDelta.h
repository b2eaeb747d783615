#pragma once

// What a send of an order changes for each kitchen or bar station: the dishes added, taken back
// (a void, with its reason) and whose note changed, against what each station was sent before.
// Plain logic over values; KitchenOutbox reads and writes them.

#include "OrderLines.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace backoffice
{

// One dish of the order as the kitchen sees it: an entry (the lines of one index_order), its main
// line's product, quantity and note, and its modifiers' names.
struct KitchenDish {
    std::int64_t IndexOrder = 0;
    std::string ItemId, ItemName, CategoryId, Modifiers, Note, VoidReason;
    std::int64_t Quantity = 0;
};

// What one station was last sent of one dish.
struct SentDish {
    std::int64_t IndexOrder = 0;
    std::string StationId, ItemId, ItemName, Modifiers, Note;
    std::int64_t Quantity = 0;
};

struct TicketLine {
    std::string Kind; // "add", "void" or "note"
    std::int64_t IndexOrder = 0;
    std::string ItemName;
    std::int64_t Quantity = 0;
    std::string Modifiers, Note, Reason;
};

struct StationRoute {
    std::string StationId;
    std::set<std::string> Categories; // none: every dish no other station names
};

struct KitchenChange {
    std::map<std::string, std::vector<TicketLine>> Tickets; // by station, only stations with lines
    std::vector<SentDish> Sent;                             // what every station holds after the send
};

class KitchenDelta
{
public:
    // The order's dishes. `categoryOf`: product id -> category id (a product not listed has none).
    static std::vector<KitchenDish> Dishes(const std::vector<OrderLine>& lines,
                                           const std::map<std::string, std::string>& categoryOf);
    // The stations a dish of this category goes to: those naming it, else those naming none.
    static std::vector<std::string> StationsFor(const std::string& categoryId,
                                                const std::vector<StationRoute>& stations);
    // The difference between `dishes` and `sent`. A dish going below what a station was sent (fewer,
    // removed, or changed into another dish or other modifiers) is a void: it takes the dish's own
    // void_reason, else `sendReason`; without either it throws ApiError 400 naming the dish.
    static KitchenChange Compute(const std::vector<KitchenDish>& dishes, const std::vector<SentDish>& sent,
                                 const std::vector<StationRoute>& stations, const std::string& sendReason);
};

} // namespace backoffice
