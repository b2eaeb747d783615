/*
 * Judges whether a send may change an order, working purely on the values passed in: nothing is
 * loaded, stored or remembered between calls. Figures that are out of range or do not add up end
 * in a 400, and a clash with the stored order's status or version ends in a 409. CheckStatus hands
 * back the status to store, so the caller must use that one rather than the one sent.
 */
#include "OrderRules.h"

#include "ApiError.h"

#include <cmath>

namespace backoffice
{

namespace
{
ApiError Conflict(const std::string& message)
{
    return ApiError(409, message);
}

// The second term grows with b and absorbs binary rounding: at b = 100 a gap of 0.01 still passes
// when the subtraction gives a hair more than 0.01.
bool Near(double a, double b)
{
    return std::fabs(a - b) <= OrderRules::Tolerance + 1e-12 * std::fabs(b);
}
} // namespace

void OrderRules::CheckAmount(const char* name, double value)
{
    if (!std::isfinite(value) || value < 0 || value > MaxAmount)
        throw ApiError::BadRequest(std::string(name) + " must be a number from 0 to 1000000000000");
}

OrderRules::Decision OrderRules::CheckStatus(const std::optional<std::string>& stored,
                                             const std::string& sent, bool sameContent)
{
    if (!stored || *stored == "Pending")
        return {true, sent};
    const std::string& from = *stored;
    if (from == "Paid" || from == "Cancelled") {
        if (sent == from && sameContent)
            return {false, from};
        throw Conflict(from == "Paid" ? "This order is paid already and cannot be changed"
                                      : "This order is cancelled and cannot be changed");
    }
    // Unpaid: never back to pending.
    return {true, sent == "Pending" ? from : sent};
}

void OrderRules::CheckAmounts(const OrderAmounts& amounts, const std::vector<PricedLine>& lines)
{
    CheckAmount("total_amount", amounts.Total);
    CheckAmount("discount_amount", amounts.Discount);
    CheckAmount("tax_amount", amounts.Tax);
    CheckAmount("grand_amount", amounts.Grand);
    double sum = 0;
    for (const PricedLine& line : lines) {
        CheckAmount("price", line.Price);
        sum += line.Price * double(line.Quantity);
    }
    if (!Near(amounts.Total, sum))
        throw ApiError::BadRequest("total_amount must be the sum of the lines' price times quantity");
    // Tested before the grand amount so that too large a discount gets its own message. With total
    // 20, tax 2 and discount 5 the grand amount must be 17.
    if (amounts.Discount > amounts.Total + amounts.Tax + Tolerance)
        throw ApiError::BadRequest("discount_amount must not be more than the order");
    if (!Near(amounts.Grand, amounts.Total + amounts.Tax - amounts.Discount))
        throw ApiError::BadRequest("grand_amount must be total_amount plus tax_amount less discount_amount");
}

void OrderRules::CheckVersion(const std::optional<std::int64_t>& sent, std::int64_t stored, bool retry)
{
    // With version 5 stored, a send built on 4 passes only as a retry, and one built on 3 is
    // refused either way. A send without a version skips the test.
    if (sent && *sent < stored - (retry ? 1 : 0))
        throw Conflict("This order was changed on another terminal. Open it again and repeat the change");
}

} // namespace backoffice
