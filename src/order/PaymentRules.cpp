/*
 * Decides whether one payment can be taken and works out its amount, tip, cash and change. Cash
 * and other methods share one helper that checks the amount and tip and returns either a refusal
 * with its reason or a tender that is Ok; cash then goes on to check what was handed over. Amounts
 * are compared as units of the currency, not as raw doubles, so a stray binary fraction does not
 * decide a refusal. No state is kept between calls.
 */
#include "order/PaymentRules.h"

#include "foundation/HelperFormat.h"
#include "foundation/MoneyUnits.h"
#include "foundation/ProcessFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TPaymentRules", text);
}

using MoneyUnits::Scale;
using MoneyUnits::Units;

// The amount this payment pays: typed, or all that remains when left blank.
TTender Amount(double remaining, const QString& amountText, int decimals, double tip)
{
    TTender t;
    // Blank text leaves this at all that remains.
    double amount = remaining;
    if (!amountText.trimmed().isEmpty() && !ProcessFormat::TextToAmount(amountText, amount)) {
        t.Error = Tr("Type the amount as a number, for example 50,000.");
        return t;
    }
    if (Units(amount, decimals) <= 0) {
        // A blank amount on a settled bill also lands here, so what remains decides which of the
        // two reasons is given.
        t.Error = Units(remaining, decimals) <= 0 ? Tr("Nothing remains to be paid on this bill.")
                                                  : Tr("Type an amount above 0.");
        return t;
    }
    if (Units(amount, decimals) > Units(remaining, decimals)) {
        t.Error = Tr("Only %1 remains to be paid on this bill.").arg(HelperFormat::Currency(remaining));
        return t;
    }
    // The finite test is needed because NaN is not below 0 and would otherwise pass.
    if (!std::isfinite(tip) || tip < 0) {
        t.Error = Tr("A tip cannot be below 0.");
        return t;
    }
    t.Ok = true;
    t.Amount = TPaymentRules::Round(amount, decimals);
    t.Tip = TPaymentRules::Round(tip, decimals);
    return t;
}
} // namespace

double TPaymentRules::Round(double amount, int decimals)
{
    return MoneyUnits::Round(amount, decimals);
}

double TPaymentRules::Remaining(double grand, double paid, int decimals)
{
    return MoneyUnits::Remaining(grand, paid, decimals);
}

bool TPaymentRules::IsCash(const QString& method)
{
    return method.compare(QLatin1String("Cash"), Qt::CaseInsensitive) == 0;
}

TTender TPaymentRules::Cash(double remaining, const QString& amountText, const QString& tenderedText,
                            int decimals, double tip)
{
    TTender t = Amount(remaining, amountText, decimals, tip);
    if (!t.Ok)
        return t;
    // The tip is part of what the cash must cover: an amount of 50,000 with a tip of 5,000 makes
    // 55,000 due, so 100,000 gives 45,000 change.
    const double due = t.Amount + t.Tip;
    double tendered = due;
    if (!tenderedText.trimmed().isEmpty() && !ProcessFormat::TextToAmount(tenderedText, tendered)) {
        // Ok is already true from the amount check and has to be taken back.
        t.Ok = false;
        t.Error = Tr("Type the cash received as a number, for example 100,000.");
        return t;
    }
    if (Units(tendered, decimals) < Units(due, decimals)) {
        t.Ok = false;
        t.Error = Tr("%1 received is less than the %2 to pay.")
                      .arg(HelperFormat::Currency(tendered), HelperFormat::Currency(due));
        return t;
    }
    t.Tendered = Round(tendered, decimals);
    // Subtracted in units and scaled back once, so the change carries no error from subtracting
    // fractions.
    t.Change = (Units(tendered, decimals) - Units(due, decimals)) / Scale(decimals);
    return t;
}

TTender TPaymentRules::Other(double remaining, const QString& amountText, int decimals, double tip)
{
    return Amount(remaining, amountText, decimals, tip);
}

QList<double> TPaymentRules::QuickTenders(double due, const QList<double>& steps)
{
    QList<double> amounts;
    // Written this way round so that NaN gives no buttons either.
    if (!(due > 0))
        return amounts;
    amounts << due;
    for (double step : steps) {
        if (!(step > 0))
            continue;
        // The fewest notes of that step that cover what is due.
        const double next = std::ceil(due / step) * step;
        // Steps can meet on one amount: for 100,000 both default steps give 100,000, which is
        // already there as the exact amount.
        if (!amounts.contains(next))
            amounts << next;
    }
    // Needed because steps come in the caller's order: 120,000 with steps 100,000 and 50,000 is
    // gathered as 120,000, 200,000, 150,000.
    std::sort(amounts.begin(), amounts.end());
    return amounts;
}
