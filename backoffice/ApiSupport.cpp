#include "ApiSupport.h"

#include "ApiError.h"
#include "BackofficeCrypto.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>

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
    return NowText().substr(0, 10);
}

std::int64_t ApiSupport::NowUnix()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string ApiSupport::NewId(const std::string& prefix)
{
    return prefix + "-" + BackofficeCrypto::RandomHex(6);
}

std::string ApiSupport::RequireRestaurant(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = body.Text("resto_id");
    RequestBody::CheckLength("resto_id", restoId, 11);
    if (restoId.empty() || !ctx.Store.RestaurantExists(restoId))
        throw ApiError::BadRequest("Unknown resto_id");
    return restoId;
}

nlohmann::ordered_json ApiSupport::Row(const Statement& st)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int c = 0; c < st.ColumnCount(); ++c) {
        const std::string name = st.ColumnName(c);
        switch (st.ColumnKind(c)) {
        case Statement::Kind::Integer:
            row[name] = st.Integer(c);
            break;
        case Statement::Kind::Real:
            row[name] = st.Real(c);
            break;
        case Statement::Kind::Null:
            row[name] = "";
            break;
        default:
            row[name] = st.Text(c);
            break;
        }
    }
    return row;
}

nlohmann::ordered_json ApiSupport::Rows(Statement& st)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    while (st.Step())
        rows.push_back(Row(st));
    return rows;
}

std::string ApiSupport::DayBound(const std::string& name, const std::string& text, bool endOfDay)
{
    static const std::regex dateOnly(R"(\d{4}-\d{2}-\d{2})");
    static const std::regex dateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    if (std::regex_match(text, dateOnly))
        return text + (endOfDay ? " 23:59:59" : " 00:00:00");
    if (std::regex_match(text, dateTime))
        return text;
    throw ApiError::BadRequest(name + " must be yyyy-mm-dd or yyyy-mm-dd hh:mm:ss");
}

} // namespace backoffice
