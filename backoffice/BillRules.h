#pragma once

// What a bill's money must add up to once it is paid in parts or split: amounts are counted in the
// currency's smallest unit (a restaurant setting: 2 decimals by default, 0 for rupiah), an order is
// paid when its payments cover the grand amount to that unit, a payment never pays more than what
// remains, cash gives change from what was tendered, and a tip is kept apart from the bill. The
// part of an order's tax and discount that goes with moved lines is their share of its total.

#include "foundation/MoneyUnits.h"

#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

class BillRules
{
public:
    static constexpr int DefaultDecimals = 2;
    static constexpr int MaxDecimals = MoneyUnits::MaxDecimals;

    // Half away from zero, so that both stores and the till round alike.
    static double Round(double amount, int decimals);
    // What is still to pay: 0 once the payments cover the grand amount to the unit, never below.
    static double Remaining(double grand, double paid, int decimals);
    // Whether payments of `paid` go beyond a grand amount of `grand` (to the unit).
    static bool Overpaid(double grand, double paid, int decimals);

    static bool IsCash(const std::string& method);

    struct Payment {
        double Amount = 0, Tendered = 0, Change = 0, Tip = 0;
    };
    // Checks one payment against what remains and works out the change, every amount rounded to
    // the unit. Cash: `tendered` (the amount when not given) covers amount and tip, the rest is
    // change. Other methods: no tendered amount, no change. Throws ApiError 400 saying what is wrong.
    static Payment CheckPayment(const std::string& method, double amount, std::optional<double> tendered,
                                double tip, double remaining, int decimals);

    // The part of `amount` (an order's tax or discount) that goes with lines worth `partTotal` of a
    // `wholeTotal` order, rounded to the unit; the order keeps the rest, so the parts add up.
    static double ShareOf(double amount, double partTotal, double wholeTotal, int decimals);

    // The distinct methods in the order they were first used, joined by ", ": the order's
    // payment_method once several payments paid it.
    static std::string JoinMethods(const std::vector<std::string>& methods);
    // The shortest text that reads back as the amount, for messages.
    static std::string AmountText(double amount);
};

} // namespace backoffice
