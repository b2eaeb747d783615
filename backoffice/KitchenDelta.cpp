#include "KitchenDelta.h"

#include "ApiError.h"

#include <algorithm>
#include <utility>

namespace backoffice
{

namespace
{
using SentKey = std::pair<std::int64_t, std::string>; // index_order, station

std::string Reason(const std::string& name, std::int64_t quantity, const std::string& own,
                   const std::string& sendReason)
{
    if (!own.empty())
        return own;
    if (!sendReason.empty())
        return sendReason;
    throw ApiError::BadRequest(name + ": " + std::to_string(quantity) +
                               " already sent to the kitchen would be taken back; a void needs a "
                               "void_reason (on the line, or on the order for a dish removed)");
}

TicketLine Void(const SentDish& s, std::int64_t quantity, const std::string& reason)
{
    return {"void", s.IndexOrder, s.ItemName, quantity, s.Modifiers, s.Note, reason};
}

TicketLine Add(const KitchenDish& d, std::int64_t quantity)
{
    return {"add", d.IndexOrder, d.ItemName, quantity, d.Modifiers, d.Note, {}};
}

int KindRank(const std::string& kind)
{
    return kind == "void" ? 0 : kind == "add" ? 1 : 2;
}
} // namespace

std::vector<KitchenDish> KitchenDelta::Dishes(const std::vector<OrderLine>& lines,
                                              const std::map<std::string, std::string>& categoryOf)
{
    std::vector<KitchenDish> dishes;
    std::map<std::int64_t, std::size_t> at;
    for (const OrderLine& line : lines) {
        auto [it, added] = at.try_emplace(line.IndexOrder, dishes.size());
        if (added) {
            dishes.push_back({});
            dishes.back().IndexOrder = line.IndexOrder;
        }
        KitchenDish& dish = dishes[it->second];
        const bool main = line.Texts[7] == "MAIN";
        // The main line names the dish; an entry of modifiers alone is named by its first line.
        if (main || dish.ItemId.empty()) {
            dish.ItemId = line.Texts[0];
            dish.ItemName = line.Texts[2];
            dish.Quantity = line.Quantity;
            dish.Note = line.Texts[9];
            dish.VoidReason = line.VoidReason;
            const auto category = categoryOf.find(line.Texts[0]);
            dish.CategoryId = category == categoryOf.end() ? std::string() : category->second;
        }
        if (!main)
            dish.Modifiers += (dish.Modifiers.empty() ? "" : "\n") + line.Texts[2];
    }
    return dishes;
}

std::vector<std::string> KitchenDelta::StationsFor(const std::string& categoryId,
                                                   const std::vector<StationRoute>& stations)
{
    std::vector<std::string> named, catchAll;
    for (const StationRoute& s : stations) {
        if (s.Categories.empty())
            catchAll.push_back(s.StationId);
        else if (s.Categories.count(categoryId))
            named.push_back(s.StationId);
    }
    return named.empty() ? catchAll : named;
}

KitchenChange KitchenDelta::Compute(const std::vector<KitchenDish>& dishes, const std::vector<SentDish>& sent,
                                    const std::vector<StationRoute>& stations, const std::string& sendReason)
{
    std::map<SentKey, const SentDish*> before;
    // index_order and product -> the stations told of it
    std::map<std::pair<std::int64_t, std::string>, std::vector<std::string>> told;
    for (const SentDish& s : sent) {
        before[{s.IndexOrder, s.StationId}] = &s;
        told[{s.IndexOrder, s.ItemId}].push_back(s.StationId);
    }
    std::map<std::int64_t, std::string> ownReason;
    for (const KitchenDish& d : dishes)
        ownReason[d.IndexOrder] = d.VoidReason;

    KitchenChange change;
    auto put = [&](const std::string& station, TicketLine line) {
        change.Tickets[station].push_back(std::move(line));
    };
    for (const KitchenDish& d : dishes) {
        // A dish stays with the stations that were told of it: routing changed since then must
        // neither make another station cook it again nor call for a void.
        const auto toldOf = told.find({d.IndexOrder, d.ItemId});
        for (const std::string& station :
             toldOf != told.end() ? toldOf->second : StationsFor(d.CategoryId, stations)) {
            change.Sent.push_back(
                {d.IndexOrder, station, d.ItemId, d.ItemName, d.Modifiers, d.Note, d.Quantity});
            const auto found = before.find({d.IndexOrder, station});
            if (found == before.end()) {
                put(station, Add(d, d.Quantity));
                continue;
            }
            const SentDish& s = *found->second;
            before.erase(found);
            if (s.ItemId != d.ItemId || s.Modifiers != d.Modifiers) {
                // Another dish under the same number: the kitchen stops the old one, cooks the new.
                put(station, Void(s, s.Quantity, Reason(s.ItemName, s.Quantity, d.VoidReason, sendReason)));
                put(station, Add(d, d.Quantity));
                continue;
            }
            if (d.Quantity > s.Quantity)
                put(station, Add(d, d.Quantity - s.Quantity));
            else if (d.Quantity < s.Quantity)
                put(station, Void(s, s.Quantity - d.Quantity,
                                  Reason(s.ItemName, s.Quantity - d.Quantity, d.VoidReason, sendReason)));
            if (d.Note != s.Note)
                put(station, {"note",
                              d.IndexOrder,
                              d.ItemName,
                              std::min(d.Quantity, s.Quantity),
                              d.Modifiers,
                              d.Note,
                              {}});
        }
    }
    // Dishes no longer on the order, or another product now under their number: all of it taken
    // back (the line's own reason stands for the product it replaced).
    for (const auto& [key, s] : before)
        put(key.second,
            Void(*s, s->Quantity, Reason(s->ItemName, s->Quantity, ownReason[key.first], sendReason)));
    // Cancellations first: the kitchen stops before it starts. Regrouped by rank keeping each
    // rank's order; std::stable_sort's temporary buffer trips AddressSanitizer's new/free check
    // with this compiler's library.
    for (auto& [station, lines] : change.Tickets) {
        std::vector<TicketLine> ordered;
        ordered.reserve(lines.size());
        for (int rank = 0; rank <= 2; ++rank)
            for (const auto& line : lines)
                if (KindRank(line.Kind) == rank)
                    ordered.push_back(line);
        lines = std::move(ordered);
    }
    return change;
}

} // namespace backoffice
