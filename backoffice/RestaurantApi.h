#pragma once

#include "ApiSupport.h"

#include <nlohmann/json_fwd.hpp>

namespace backoffice
{

// The restaurant's own row: its name and how it counts money (the decimals of the currency's
// smallest unit, and the cash step the tills round shares of a bill to).
class RestaurantApi
{
public:
    static nlohmann::ordered_json GetData(ApiContext& ctx, const RequestBody& body);
    // Whole row as received (resto_id required); members left out keep their values.
    static nlohmann::ordered_json UpdateData(ApiContext& ctx, const RequestBody& body);
};

} // namespace backoffice
