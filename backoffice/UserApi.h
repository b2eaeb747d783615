#pragma once

#include "ApiSupport.h"

namespace backoffice
{

class UserApi
{
public:
    // One row per menu entry granted to the user, each with the user's and the entry's fields.
    static nlohmann::ordered_json Login(ApiContext& ctx, const RequestBody& body);

    static constexpr const char* InvalidLogin = "Invalid username or password";
};

} // namespace backoffice
