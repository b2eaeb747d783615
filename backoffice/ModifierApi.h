#pragma once

#include "ApiData.h"
#include "ApiSupport.h"

namespace backoffice
{

class ModifierApi
{
public:
    // The modifier choices offered with one product: every choice of every class attached to it,
    // in attachment order, each carrying its class name ("description_modifier"), min and max.
    static nlohmann::ordered_json GetData(ApiContext& ctx, const RequestBody& body);
    // The modifier classes (catalogue list), newest first.
    static ApiData GetDataModifier(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json InsertData(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json UpdateData(ApiContext& ctx, const RequestBody& body);

    static nlohmann::ordered_json RowById(ApiContext& ctx, const std::string& classId);

    // The order screen reads this message as "the product has no modifiers".
    static constexpr const char* NoModifiers = "Data Not Found";
};

} // namespace backoffice
