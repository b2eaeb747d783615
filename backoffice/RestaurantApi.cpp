/*
 * Reads and changes a restaurant's name and money settings, answering both requests with the row
 * as the database holds it. An update fills the members left out from the stored row, checks the
 * combined values and writes them back in one transaction. RequireRestaurant comes first in both
 * and supplies the id that the statements use.
 */
#include "RestaurantApi.h"

#include "ApiError.h"
#include "BillRules.h"
#include "OrderBill.h"
#include "OrderRules.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

namespace backoffice
{

namespace
{
nlohmann::ordered_json RowOf(ApiContext& ctx, const std::string& restoId)
{
    auto st = ctx.Db().Prepare(
        "SELECT resto_id, resto_name, currency_decimals, cash_rounding FROM restaurants WHERE resto_id = ?");
    st.Bind(1, restoId);
    return ApiSupport::Rows(st);
}
} // namespace

nlohmann::ordered_json RestaurantApi::GetData(ApiContext& ctx, const RequestBody& body)
{
    return RowOf(ctx, ApiSupport::RequireRestaurant(ctx, body));
}

nlohmann::ordered_json RestaurantApi::UpdateData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    // Opened before the stored values are read, so that they and the update built on them belong
    // to one transaction.
    TransactionScope tx(ctx.Db(), restoId);
    const MoneySettings stored = OrderBill::Money(ctx, restoId);
    std::string name;
    {
        auto st = ctx.Db().Prepare("SELECT resto_name FROM restaurants WHERE resto_id = ?");
        st.Bind(1, restoId);
        st.Step();
        // An empty name that was sent does not fall back to the stored one; it is refused below.
        // For the two money members, empty means keep.
        name = body.TextOr("resto_name", st.Text(0));
    }
    RequestBody::CheckNotEmpty("resto_name", name);
    RequestBody::CheckLength("resto_name", name, 100);
    const std::string decimalsText = body.TextOr("currency_decimals");
    const std::int64_t decimals =
        decimalsText.empty() ? stored.Decimals : RequestBody::ParseInteger("currency_decimals", decimalsText);
    if (decimals < 0 || decimals > BillRules::MaxDecimals)
        throw ApiError::BadRequest("currency_decimals must be from 0 to " +
                                   std::to_string(BillRules::MaxDecimals));
    // A stored step is tested against the new decimals too. Going from 2 decimals to 0 with a
    // stored step of 0.05 is refused, since 0.05 rounds to 0, unless a fitting cash_rounding is
    // sent along.
    const std::string roundingText = body.TextOr("cash_rounding");
    const double rounding =
        roundingText.empty() ? stored.CashRounding : RequestBody::ParseNumber("cash_rounding", roundingText);
    OrderRules::CheckAmount("cash_rounding", rounding);
    // A cash step is a whole number of the currency's units (100 or 500 rupiah, 0.05 of a franc).
    if (BillRules::Round(rounding, static_cast<int>(decimals)) != rounding)
        throw ApiError::BadRequest("cash_rounding must be a whole number of the currency's smallest unit");
    ctx.Db()
        .Prepare("UPDATE restaurants SET resto_name = ?, currency_decimals = ?, cash_rounding = ? WHERE "
                 "resto_id = ?")
        .BindAll(name, decimals, rounding, restoId)
        .Run();
    tx.Commit();
    return RowOf(ctx, restoId);
}

} // namespace backoffice
