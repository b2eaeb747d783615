#pragma once

// Kitchen tickets over HTTP: the unprinted ones with reprint and divert (the tills' dashboards),
// claim and acknowledge for a till that prints a station itself, and the kitchen screen's open
// tickets, bump and recall.

#include "ApiSupport.h"

#include <nlohmann/json_fwd.hpp>

namespace backoffice
{

class RequestBody;

class TicketApi
{
public:
    static constexpr std::int64_t RecallWindowMs = 15 * 60 * 1000;

    static nlohmann::ordered_json GetUnprinted(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json Reprint(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json Divert(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json Claim(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json Ack(ApiContext& ctx, const RequestBody& body);

    static nlohmann::ordered_json KitchenTickets(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json Bump(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json Recall(ApiContext& ctx, const RequestBody& body);
};

} // namespace backoffice
