/*
 * Splits a bill into share amounts, either equally or around amounts already typed. Both entry
 * points turn money into whole units, do their checks and sums on those integers through the
 * shared helpers, and convert back to doubles only for the result. A failed check returns early
 * with a text and no amounts, so callers get a complete split or none. Nothing is kept between
 * calls.
 */
#include "order/BillShares.h"

#include "foundation/HelperFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TBillShares", text);
}

// Counted as whole smallest units in 64 bits: no sum of shares drifts from the bill.
qint64 Units(double amount, int decimals)
{
    // The product can land just under a whole number (1.15 * 100 gives 114.99...), so it is
    // rounded; truncating would lose a unit.
    return std::llround(TPaymentRules::Round(amount, decimals) * std::pow(10.0, decimals));
}

double Amount(qint64 units, int decimals)
{
    return double(units) / std::pow(10.0, decimals);
}

// `units` in `count` shares of whole steps, largest remainder first (all quotas are equal, so the
// first shares take the odd steps); the part of a step left over goes on the last share.
QList<qint64> Share(qint64 units, int count, qint64 step)
{
    // For 100050 units, 3 shares and step 500: 200 steps give 67, 67 and 66, so 33500, 33500 and
    // 33000; the odd 50 makes the last 33050. `count` must be above 0.
    const qint64 steps = units / step;
    QList<qint64> shares;
    for (int i = 0; i < count; ++i)
        shares << (steps / count + (i < steps % count ? 1 : 0)) * step;
    shares.last() += units % step;
    return shares;
}

int DecimalsOf(const TMoneyUnit& unit)
{
    return std::clamp(unit.Decimals, 0, TPaymentRules::MaxDecimals);
}

qint64 StepOf(const TMoneyUnit& unit)
{
    const qint64 step = Units(unit.CashRounding, DecimalsOf(unit));
    // A rounding of zero or less falls back to single units, which also keeps Share from dividing
    // by zero.
    return step > 0 ? step : 1;
}

TShares Refused(const QString& error)
{
    TShares s;
    s.Error = error;
    return s;
}
} // namespace

TShares TBillShares::Equal(double total, int count, const TMoneyUnit& unit)
{
    if (count < MinShares || count > MaxShares)
        return Refused(Tr("A bill is shared by %1 to %2 guests.").arg(MinShares).arg(MaxShares));
    const int decimals = DecimalsOf(unit);
    const qint64 units = Units(total, decimals);
    if (units <= 0)
        return Refused(Tr("Nothing remains to be shared on this bill."));
    const QList<qint64> shares = Share(units, count, StepOf(unit));
    // Fewer steps than guests leaves zeros: 1000 by 3 at step 500 gives 500, 500, 0. With 1050 the
    // last share gets 50 and passes.
    if (shares.contains(0))
        return Refused(Tr("%1 is too little to share by %2.").arg(HelperFormat::Currency(total)).arg(count));
    TShares s;
    s.Ok = true;
    for (qint64 share : shares)
        s.Amounts << Amount(share, decimals);
    return s;
}

TShares TBillShares::Typed(double total, const QList<std::optional<double>>& typed, const TMoneyUnit& unit)
{
    const int count = int(typed.size());
    if (count < MinShares || count > MaxShares)
        return Refused(Tr("A bill is shared by %1 to %2 guests.").arg(MinShares).arg(MaxShares));
    const int decimals = DecimalsOf(unit);
    const qint64 units = Units(total, decimals);
    qint64 typedUnits = 0;
    int open = 0;
    for (const std::optional<double>& amount : typed) {
        if (!amount) {
            ++open;
            continue;
        }
        // Finiteness comes first because llround has no defined result for NaN or infinity.
        if (!std::isfinite(*amount) || Units(*amount, decimals) <= 0)
            return Refused(Tr("Every typed share must be above 0."));
        typedUnits += Units(*amount, decimals);
    }
    const qint64 rest = units - typedUnits;
    if (open == 0 && rest != 0)
        return Refused(
            Tr("The shares add up to %1; the bill is %2.")
                .arg(HelperFormat::Currency(Amount(typedUnits, decimals)), HelperFormat::Currency(total)));
    if (rest < 0 || (open > 0 && rest == 0))
        return Refused(Tr("The typed shares leave nothing for the others: the bill is %1.")
                           .arg(HelperFormat::Currency(total)));
    // Share is skipped when nothing is open, as it would divide by zero.
    QList<qint64> others = open > 0 ? Share(rest, open, StepOf(unit)) : QList<qint64>();
    if (others.contains(0))
        return Refused(Tr("%1 is too little to share by %2.")
                           .arg(HelperFormat::Currency(Amount(rest, decimals)))
                           .arg(open));
    TShares s;
    s.Ok = true;
    int next = 0;
    // Typed amounts keep their place and are not forced to cash steps; `next` advances only on
    // open shares, matching the size of `others`.
    for (const std::optional<double>& amount : typed)
        s.Amounts << (amount ? Amount(Units(*amount, decimals), decimals) : Amount(others[next++], decimals));
    return s;
}
