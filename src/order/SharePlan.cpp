/*
 * Holds the shares of one bill and works out what the open ones must pay. Changing the count,
 * typing an amount or taking a payment only alters the plan; Refresh must follow with the bill's
 * current remainder to bring amounts and error up to date. StartPaying marks the share that the
 * next Taken settles. Paid shares keep their amount and stay out of later calculations.
 */
#include "order/SharePlan.h"

#include "foundation/HelperFormat.h"
#include "foundation/MoneyUnits.h"

#include <QCoreApplication>

#include <algorithm>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TSharePlan", text);
}
} // namespace

void TSharePlan::Reset(int count)
{
    FShares = QList<TShare>(std::clamp(count, TBillShares::MinShares, TBillShares::MaxShares));
    FError.clear();
    FPaying = -1;
}

int TSharePlan::PaidCount() const
{
    return int(std::count_if(FShares.cbegin(), FShares.cend(), [](const TShare& s) { return s.Paid; }));
}

int TSharePlan::SetCount(int count)
{
    // At least one share is left to pay while the bill is open here.
    const int least = std::min(std::max(TBillShares::MinShares, PaidCount() + 1), TBillShares::MaxShares);
    // With 3 of 4 shares paid, asking for 2 still gives 4, so one stays open. The lower bound is
    // itself capped at the maximum, since clamp needs its bounds in order.
    count = std::clamp(count, least, TBillShares::MaxShares);
    while (Count() < count)
        FShares.append(TShare());
    // Goes from the end so that a removal does not shift the shares still to be visited.
    for (int i = Count() - 1; i >= 0 && Count() > count; --i)
        if (!FShares[i].Paid)
            FShares.removeAt(i);
    if (FPaying >= Count())
        FPaying = -1;
    return Count();
}

void TSharePlan::Type(int index, std::optional<double> amount)
{
    if (index < 0 || index >= Count() || FShares[index].Paid)
        return;
    // Without an amount the share falls back to 0 until the next Refresh gives it its part.
    FShares[index].Typed = amount.has_value();
    FShares[index].Amount = amount.value_or(0.0);
}

void TSharePlan::Refresh(double remaining, const TMoneyUnit& unit)
{
    FError.clear();
    // Indexes into FShares; `typed` runs parallel to it, and the amounts worked out below are
    // matched by the same position.
    QList<int> open;
    QList<std::optional<double>> typed;
    for (int i = 0; i < Count(); ++i)
        if (!FShares[i].Paid) {
            open << i;
            typed << (FShares[i].Typed ? std::optional<double>(FShares[i].Amount) : std::nullopt);
        }
    const auto clearOpen = [&] {
        for (int i : open)
            if (!FShares[i].Typed)
                FShares[i].Amount = 0;
    };
    const int decimals = std::clamp(unit.Decimals, 0, TPaymentRules::MaxDecimals);
    if (MoneyUnits::Units(remaining, decimals) <= 0) {
        clearOpen();
        if (!open.isEmpty())
            FError = Tr("Nothing remains to be paid on this bill.");
        return;
    }
    if (open.isEmpty()) {
        FError = Tr("%1 remains to be paid: add a share for it.").arg(HelperFormat::Currency(remaining));
        return;
    }
    if (open.size() == 1) {
        // The last share is what remains, whatever was typed for it.
        const double rest = TPaymentRules::Round(remaining, decimals);
        // With 70,000 remaining, a typed 60,000 is refused because 10,000 would have no share; a
        // typed 70,000 passes.
        if (typed.front() &&
            MoneyUnits::Units(*typed.front(), decimals) != MoneyUnits::Units(rest, decimals)) {
            FError = Tr("The last share is what remains: %1.").arg(HelperFormat::Currency(rest));
            return;
        }
        FShares[open.front()].Amount = rest;
        return;
    }
    const bool anyTyped =
        std::any_of(typed.cbegin(), typed.cend(), [](const auto& t) { return t.has_value(); });
    const TShares shares = anyTyped ? TBillShares::Typed(remaining, typed, unit)
                                    : TBillShares::Equal(remaining, int(open.size()), unit);
    if (!shares.Ok) {
        clearOpen();
        FError = shares.Error;
        return;
    }
    for (int k = 0; k < open.size(); ++k)
        FShares[open[k]].Amount = shares.Amounts[k];
}

void TSharePlan::StartPaying(int index)
{
    // An index out of range or a share already paid gives -1, which makes a following Taken do
    // nothing.
    FPaying = index >= 0 && index < Count() && !FShares[index].Paid ? index : -1;
}

void TSharePlan::Taken(double amount)
{
    if (FPaying < 0 || FPaying >= Count())
        return;
    TShare& share = FShares[FPaying];
    share.Paid = true;
    share.Typed = false;
    // What was really paid replaces the plan: a share of 50,000 paid with 60,000 holds 60,000, and
    // the next Refresh spreads the smaller remainder over the others.
    share.Amount = amount;
    FPaying = -1;
}
