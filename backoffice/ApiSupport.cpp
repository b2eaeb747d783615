/*
 * Gives endpoint handlers their shared pieces: the clock as text, new ids, checks on a request's
 * restaurant and dates, and statement rows as JSON. Row and Rows both go through RowWithNames,
 * which maps a column by the kind its value has in the current row. Checks that fail throw
 * ApiError, so a handler can use the returned value directly.
 */
#include "ApiSupport.h"

#include "ApiError.h"
#include "BackofficeCrypto.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>
#include <vector>

namespace backoffice
{

namespace
{
std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}
} // namespace

std::string ApiSupport::NowText()
{
    const std::tm tm = LocalNow();
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

std::string ApiSupport::TodayText()
{
    // The first ten characters are the date: "2024-05-17 09:30:00" gives "2024-05-17".
    return NowText().substr(0, 10);
}

std::int64_t ApiSupport::NowUnix()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string ApiSupport::NewId(const std::string& prefix)
{
    // Six random bytes print as twelve hex digits.
    return prefix + "-" + BackofficeCrypto::RandomHex(6);
}

bool ApiContext::Reaches(const std::string& restoId) const
{
    // A null list means no limit, while an empty list reaches no restaurant.
    return !Restaurants || std::find(Restaurants->begin(), Restaurants->end(), restoId) != Restaurants->end();
}

std::string ApiSupport::RequireRestaurant(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = body.Text("resto_id");
    RequestBody::CheckLength("resto_id", restoId, 11);
    // Missing, out of reach and nonexistent ids share one message, so the answer does not tell
    // them apart. The database is asked last, after the cheaper tests have passed.
    if (restoId.empty() || !ctx.Reaches(restoId) || !Storage::RestaurantExists(ctx.Db(), restoId))
        throw ApiError::BadRequest("Unknown resto_id");
    return restoId;
}

namespace
{
nlohmann::ordered_json RowWithNames(const Statement& st, const std::vector<std::string>& names)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    // Works on the object's underlying member list, which keeps the members in column order.
    auto& members = row.get_ref<nlohmann::ordered_json::object_t&>();
    members.reserve(names.size());
    for (int c = 0; c < static_cast<int>(names.size()); ++c) {
        // Column names of one statement are distinct, so members are appended without a lookup.
        members.emplace_back(names[c], nullptr);
        // Taken after the append, since it must refer to the member just added.
        nlohmann::ordered_json& value = members.back().second;
        switch (st.ColumnKind(c)) {
        case Statement::Kind::Integer:
            value = st.Integer(c);
            break;
        case Statement::Kind::Real:
            value = st.Real(c);
            break;
        case Statement::Kind::Null:
            // ApiData::RowsOf writes the same mapping as text, so a change to how a kind is shown
            // here must be made there too.
            value = "";
            break;
        default:
            value = st.Text(c);
            break;
        }
    }
    return row;
}

std::vector<std::string> ColumnNames(const Statement& st)
{
    std::vector<std::string> names;
    for (int c = 0; c < st.ColumnCount(); ++c)
        names.push_back(st.ColumnName(c));
    return names;
}
} // namespace

nlohmann::ordered_json ApiSupport::Row(const Statement& st)
{
    return RowWithNames(st, ColumnNames(st));
}

nlohmann::ordered_json ApiSupport::Rows(Statement& st)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    // The names are read once, as they are the same for each row of the statement.
    const std::vector<std::string> names = ColumnNames(st);
    while (st.Step())
        rows.push_back(RowWithNames(st, names));
    return rows;
}

std::string ApiSupport::DayBound(const std::string& name, const std::string& text, bool endOfDay)
{
    static const std::regex dateOnly(R"(\d{4}-\d{2}-\d{2})");
    static const std::regex dateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    // With endOfDay, "2024-05-17" becomes "2024-05-17 23:59:59", else "2024-05-17 00:00:00". A
    // text that already has a time is returned unchanged, whatever endOfDay says.
    if (std::regex_match(text, dateOnly))
        return text + (endOfDay ? " 23:59:59" : " 00:00:00");
    if (std::regex_match(text, dateTime))
        return text;
    throw ApiError::BadRequest(name + " must be yyyy-mm-dd or yyyy-mm-dd hh:mm:ss");
}

} // namespace backoffice
