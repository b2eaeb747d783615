#pragma once

// What an order may become and what its money must add up to. An order goes Pending → Unpaid,
// Paid or Cancelled, and Unpaid → Paid or Cancelled (a bill voided); a paid or cancelled order
// changes no more. Its total is the
// sum of its lines' price × quantity, its grand amount that total plus tax less discount, every
// amount finite, not negative and within reason. A send built on an older version of the order
// than the stored one is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

struct OrderAmounts {
    double Total = 0, Discount = 0, Tax = 0, Grand = 0;
};

struct PricedLine {
    double Price = 0;
    std::int64_t Quantity = 0;
};

class OrderRules
{
public:
    // The largest amount or price taken: far above any bill, far below where sums lose cents.
    static constexpr double MaxAmount = 1e12;
    // How far a sent sum may be from the one worked out: the display shows whole cents.
    static constexpr double Tolerance = 0.01;

    // What a send does to the stored order (none when new).
    struct Decision {
        bool Write = true;  // false: the order already is what was sent (a retry): store nothing
        std::string Status; // the status to store
    };
    // Throws ApiError 409 when the order may not go from `stored` to `sent`. `sameContent` says
    // whether the send carries the stored amounts and lines (a retry of the last send). An unpaid
    // order sent as "Pending" (dishes added to a reopened bill) keeps its content and stays unpaid.
    static Decision CheckStatus(const std::optional<std::string>& stored, const std::string& sent,
                                bool sameContent);
    // Throws ApiError 400 naming the amount unless it is finite, not negative and at most MaxAmount.
    static void CheckAmount(const char* name, double value);
    // Throws ApiError 400 naming what does not add up.
    static void CheckAmounts(const OrderAmounts& amounts, const std::vector<PricedLine>& lines);
    // Throws ApiError 409 when `sent` (when given) is older than `stored`. A `retry` (a send that
    // finds the order already as it asks) may be one behind: it is the very send that made the
    // stored version, sent again because its reply was lost.
    static void CheckVersion(const std::optional<std::int64_t>& sent, std::int64_t stored,
                             bool retry = false);
};

} // namespace backoffice
