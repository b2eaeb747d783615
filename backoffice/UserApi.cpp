#include "UserApi.h"

#include "ApiError.h"
#include "BackofficeCrypto.h"
#include "LoginThrottle.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

namespace backoffice
{

nlohmann::ordered_json UserApi::Login(ApiContext& ctx, const RequestBody& body)
{
    const std::string username = body.Text("username");
    const std::string passwordHash = body.Text("password_hash");
    // The client sends 64 hex digits; a huge value would only make the slow hash slower.
    if (passwordHash.size() > 256 || username.size() > 256)
        throw ApiError(401, InvalidLogin);
    if (ctx.Logins) {
        const int wait = ctx.Logins->WaitSeconds(username, ctx.ClientAddress, LoginThrottle::Clock::now());
        if (wait > 0)
            throw ApiError(429, "Too many failed sign-ins. Try again in " + std::to_string(wait) +
                                    (wait == 1 ? " second" : " seconds"));
    }

    std::string userId, stored;
    {
        auto st = ctx.Db().Prepare(
            "SELECT user_id, password_hash, resto_id FROM users WHERE username = ? AND active = 1");
        st.Bind(1, username);
        // A user of a restaurant the key does not reach signs in as an unknown one would.
        if (st.Step() && ctx.Reaches(st.Text(2))) {
            userId = st.Text(0);
            stored = st.Text(1);
        }
    }
    // The slow hash runs without holding the database; an unknown user costs the same time.
    ctx.Lease.Release();
    static const std::string dummy = BackofficeCrypto::HashPassword("karvel-no-such-user");
    const bool ok =
        BackofficeCrypto::VerifyPassword(passwordHash, userId.empty() ? dummy : stored) && !userId.empty();
    ctx.Lease.Acquire();
    if (ctx.Logins) {
        if (ok)
            ctx.Logins->Succeeded(username, ctx.ClientAddress);
        else
            ctx.Logins->Failed(username, ctx.ClientAddress, LoginThrottle::Clock::now());
    }
    if (!ok)
        throw ApiError(401, InvalidLogin);

    auto st = ctx.Db().Prepare(R"SQL(
        SELECT u.user_id, u.username, u.position_name, u.resto_id,
               COALESCE(r.resto_name, '') AS resto_name,
               m.frame_id, m.frame_name, m.frame_alias, m.frame_level, m.sub_from, m.frame_index,
               m.image_default, m.image_selected
        FROM users u
        LEFT JOIN restaurants r ON r.resto_id = u.resto_id
        JOIN user_menu g ON g.user_id = u.user_id
        JOIN menu_entries m ON m.frame_id = g.frame_id
        WHERE u.user_id = ?
        ORDER BY m.frame_index, m.frame_id)SQL");
    st.Bind(1, userId);
    auto rows = ApiSupport::Rows(st);
    if (rows.empty())
        throw ApiError(403, "This user has no screens granted");
    return rows;
}

} // namespace backoffice
