#pragma once

// Money counted in whole smallest units of the restaurant's currency (0 to 4 decimals). The till
// and the back-office both count with these, so that a bill the till shows as paid is paid on the
// back-office too. Standard C++ only: the back-office has no Qt.

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace MoneyUnits
{
inline constexpr int MaxDecimals = 4;

inline double Scale(int decimals)
{
    return std::pow(10.0, std::clamp(decimals, 0, MaxDecimals));
}

// The amount as a whole number of smallest units. The nudge of a few binary places keeps a half
// that the binary form stores a hair below (1.005 is 1.00499999...) rounding up, as it reads.
inline double Units(double amount, int decimals)
{
    const double scaled = amount * Scale(decimals);
    return std::round(scaled + std::copysign(std::fabs(scaled) * 8 * DBL_EPSILON, scaled));
}

// Half away from zero, to the unit.
inline double Round(double amount, int decimals)
{
    return Units(amount, decimals) / Scale(decimals);
}

// What is still to pay: 0 once `paid` covers `grand` to the unit (0.1 + 0.2 paid on 0.3 leaves
// nothing), never below.
inline double Remaining(double grand, double paid, int decimals)
{
    const double left = Units(grand, decimals) - Units(paid, decimals);
    return left > 0 ? left / Scale(decimals) : 0.0;
}
} // namespace MoneyUnits
