#pragma once

// The kitchen side of an order's changes, written in the same transaction as the change itself: a
// send records per dish and station what was sent and writes the difference as numbered tickets
// with their print jobs; a split or merge moves the sent state with the dishes, so that the
// kitchen never hears of a moved dish again.

#include "OrderRows.h"
#include "OrderSplit.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace backoffice
{

class KitchenOutbox
{
public:
    // What the order's new lines change for its stations. `sendReason`: the body's void_reason,
    // for dishes taken back that carry none of their own. Returns the tickets written. Throws
    // ApiError 400 for a void without a reason (the caller's transaction then writes nothing).
    static int RecordSend(Database& db, const OrderHeader& order, const std::vector<OrderLine>& lines,
                          const std::string& sendReason);
    // The moved dishes' sent state goes from `fromId` to `toId`: whole entries as they are, a part
    // of one taking its share of what was sent. `before`: the order's lines before the split.
    static void CarrySplit(Database& db, const std::string& fromId, const std::string& toId,
                           const std::vector<OrderLine>& before, const std::vector<LineMove>& moves);
    // The part's sent state joins `intoId` under the numbers its entries took there.
    static void CarryMerge(Database& db, const std::string& partId, const std::string& intoId,
                           const std::map<std::int64_t, std::int64_t>& numbers);
};

} // namespace backoffice
