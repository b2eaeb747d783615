#pragma once

// A bill paid in shares, without widgets: 2 to 20 equal shares, or amounts typed for some shares
// with the rest shared equally. Shares are counted in whole cash steps (the restaurant's cash
// rounding, e.g. 100 or 500 rupiah, else the currency's unit) and handed out by largest remainder,
// the first shares taking the odd steps; what is below one step goes on the last share, so the
// shares always add up to the bill exactly.

#include "order/PaymentRules.h"

#include <QList>
#include <QString>

#include <optional>

struct TShares {
    bool Ok = false;
    QString Error; // never empty when not Ok
    QList<double> Amounts;
};

class TBillShares
{
public:
    static constexpr int MinShares = 2;
    static constexpr int MaxShares = 20;

    static TShares Equal(double total, int count, const TMoneyUnit& unit);
    // One element per share: a typed amount, or none for a share of the rest. Every share typed:
    // they must add up to the bill.
    static TShares Typed(double total, const QList<std::optional<double>>& typed, const TMoneyUnit& unit);
};
