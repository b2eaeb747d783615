#pragma once

#include "ApiSupport.h"

#include <nlohmann/json_fwd.hpp>

namespace backoffice
{

// Splitting a bill by its lines and merging a part back, each in one transaction built on the
// versions of the orders it changes.
class SplitApi
{
public:
    // Transaction/SplitOrder: moves entries (or some of their quantity) from an order to a new order
    // of the same table in the order's split group. Answers the order, then the new one.
    static nlohmann::ordered_json SplitOrder(ApiContext& ctx, const RequestBody& body);
    // Transaction/MergeOrder: moves every line of a part back into another order of its split group;
    // the part is left cancelled and empty. Answers the order merged into, then the part.
    static nlohmann::ordered_json MergeOrder(ApiContext& ctx, const RequestBody& body);
};

} // namespace backoffice
