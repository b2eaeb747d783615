#pragma once

#include "ApiData.h"
#include "ApiSupport.h"

namespace backoffice
{

class ItemApi
{
public:
    // With "category_id": the products of that category that can be sold now (order screen), by
    // name. Otherwise the catalogue list (available or not), newest first.
    static ApiData GetData(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json InsertData(ApiContext& ctx, const RequestBody& body);
    // Whole row as received from GetData; every editable field present in it is taken.
    static nlohmann::ordered_json UpdateData(ApiContext& ctx, const RequestBody& body);

    static nlohmann::ordered_json RowById(ApiContext& ctx, const std::string& itemId);
};

} // namespace backoffice
