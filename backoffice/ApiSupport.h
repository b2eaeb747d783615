#pragma once

// What every endpoint handler gets, and the small pieces they share.

#include "Storage.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace backoffice
{

class AssetFiles;
class LoginThrottle;
class RequestBody;

struct ApiContext {
    Storage& Store;
    const AssetFiles& Assets;
    // Held while the handler runs; a handler may release it around slow work that needs no database.
    Storage::Lease& Lease;
    // Where the request came from ("" when not over HTTP), and the sign-in throttle (none: not slowed).
    std::string ClientAddress = {};
    LoginThrottle* Logins = nullptr;
    // The restaurants the request's key may reach; null: every one.
    const std::vector<std::string>* Restaurants = nullptr;

    // Whether the key reaches this restaurant. One it may not reach is answered as one that does
    // not exist, so that a branch's key learns nothing of the others.
    bool Reaches(const std::string& restoId) const;

    Database& Db() { return Lease.Db(); }
};

class ApiSupport
{
public:
    // Local time as "yyyy-mm-dd hh:mm:ss", the form the client reads.
    static std::string NowText();
    static std::string TodayText();
    static std::int64_t NowUnix();
    // A new identifier: prefix, "-", twelve hex digits.
    static std::string NewId(const std::string& prefix);

    // The body's "resto_id": required, at most 11 characters, an existing restaurant.
    static std::string RequireRestaurant(ApiContext& ctx, const RequestBody& body);

    // The current row as a JSON object: integers and reals as numbers, texts as strings, NULL as "".
    static nlohmann::ordered_json Row(const Statement& st);
    // Every remaining row of the statement as a JSON array.
    static nlohmann::ordered_json Rows(Statement& st);

    // "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"; a date alone becomes the start or the end of that day.
    static std::string DayBound(const std::string& name, const std::string& text, bool endOfDay);
};

} // namespace backoffice
