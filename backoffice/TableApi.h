#pragma once

#include "ApiData.h"
#include "ApiSupport.h"

namespace backoffice
{

class TableApi
{
public:
    static ApiData GetData(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json InsertData(ApiContext& ctx, const RequestBody& body);
    // Whole row as received; a table that becomes "Available" or "Disabled" forgets its invoice.
    static nlohmann::ordered_json UpdateData(ApiContext& ctx, const RequestBody& body);

    static bool IsStatus(const std::string& status);
    static nlohmann::ordered_json RowById(ApiContext& ctx, const std::string& tableId);
};

} // namespace backoffice
