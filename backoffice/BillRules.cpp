/*
 * Works out the money of one payment and the share of a tax or discount that goes with moved
 * lines. Amounts are compared as counts of the smallest unit rather than as raw doubles, then
 * divided back into currency. CheckPayment validates its input first, then lets IsCash decide
 * whether change is possible. Nothing is stored between calls.
 */
#include "BillRules.h"

#include "ApiError.h"
#include "OrderRules.h"
#include "foundation/MoneyUnits.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <strings.h>

namespace backoffice
{

namespace
{
using MoneyUnits::Scale;
using MoneyUnits::Units;
} // namespace

double BillRules::Round(double amount, int decimals)
{
    return MoneyUnits::Round(amount, decimals);
}

double BillRules::Remaining(double grand, double paid, int decimals)
{
    return MoneyUnits::Remaining(grand, paid, decimals);
}

bool BillRules::Overpaid(double grand, double paid, int decimals)
{
    return Units(paid, decimals) > Units(grand, decimals);
}

bool BillRules::IsCash(const std::string& method)
{
    return strcasecmp(method.c_str(), "Cash") == 0;
}

BillRules::Payment BillRules::CheckPayment(const std::string& method, double amount,
                                           std::optional<double> tendered, double tip, double remaining,
                                           int decimals)
{
    OrderRules::CheckAmount("amount", amount);
    OrderRules::CheckAmount("tip_amount", tip);
    if (tendered)
        OrderRules::CheckAmount("tendered_amount", *tendered);
    const double scale = Scale(decimals);
    const double a = Units(amount, decimals), t = Units(tip, decimals);
    if (a <= 0)
        throw ApiError::BadRequest("amount must be more than 0");
    // The tip is not part of this limit: with 10.00 remaining, an amount of 10.00 with a tip of
    // 2.00 passes.
    if (a > Units(remaining, decimals))
        throw ApiError::BadRequest("amount must not be more than the " +
                                   AmountText(Round(remaining, decimals)) + " still to pay");
    Payment p;
    p.Amount = a / scale;
    p.Tip = t / scale;
    if (IsCash(method)) {
        // With 2 decimals, amount 10, tip 2 and tendered 15 count as 1000, 200 and 1500, so the
        // change is 300 units, or 3.00.
        const double given = tendered ? Units(*tendered, decimals) : a + t;
        if (given < a + t)
            throw ApiError::BadRequest("tendered_amount must be at least " + AmountText((a + t) / scale) +
                                       ": too little was tendered");
        p.Tendered = given / scale;
        p.Change = (given - a - t) / scale;
    } else if (tendered && *tendered != 0 && Units(*tendered, decimals) != a + t) {
        // A card or a transfer is charged exactly: there is no change to give.
        throw ApiError::BadRequest("tendered_amount is taken for cash payments only");
    }
    // Other methods arrive here with Tendered and Change still 0, even when a tendered amount
    // equal to amount plus tip was sent.
    return p;
}

double BillRules::ShareOf(double amount, double partTotal, double wholeTotal, int decimals)
{
    if (wholeTotal <= 0 || partTotal <= 0)
        return 0;
    if (partTotal >= wholeTotal)
        return amount;
    // A tax of 10 with lines worth 30 of 90 gives 3.33, leaving 6.67. The clamp keeps rounding
    // from taking more than the whole, and needs an amount that is not negative.
    return std::clamp(Round(amount * (partTotal / wholeTotal), decimals), 0.0, amount);
}

std::string BillRules::JoinMethods(const std::vector<std::string>& methods)
{
    std::vector<std::string> seen;
    std::string joined;
    for (const std::string& m : methods) {
        // The comparison is case-sensitive, unlike IsCash: "Cash", "Card", "Cash" gives "Cash,
        // Card", but "cash" would be listed separately.
        if (m.empty() || std::find(seen.begin(), seen.end(), m) != seen.end())
            continue;
        seen.push_back(m);
        joined += (joined.empty() ? "" : ", ") + m;
    }
    return joined;
}

std::string BillRules::AmountText(double amount)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, amount);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(amount);
}

} // namespace backoffice
