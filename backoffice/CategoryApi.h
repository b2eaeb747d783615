#pragma once

#include "ApiData.h"
#include "ApiSupport.h"

namespace backoffice
{

class CategoryApi
{
public:
    // With list members ("keyword", "page", ...): the catalogue list, newest first.
    // With "resto_id" alone: the order screen's tiles, in category_index order, counting only
    // products that can be sold.
    static ApiData GetData(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json InsertData(ApiContext& ctx, const RequestBody& body);
    // Whole row as received from GetData; name, index and active are taken from it.
    static nlohmann::ordered_json UpdateData(ApiContext& ctx, const RequestBody& body);

    static nlohmann::ordered_json RowById(ApiContext& ctx, const std::string& categoryId);
};

} // namespace backoffice
