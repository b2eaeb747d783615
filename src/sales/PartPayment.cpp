/*
 * Decides from an order's status and two amount texts whether it is partly paid. OfRow fetches the
 * texts and passes them to Of, and RemainingText words the result for a list.
 */
#include "sales/PartPayment.h"

#include "foundation/HelperFormat.h"
#include "foundation/ProcessFormat.h"
#include "sales/OrdersFlow.h"

#include <QCoreApplication>

namespace
{
bool Settled(const QString& status)
{
    return status == QLatin1String("Paid") || status == QLatin1String("Cancelled");
}
} // namespace

TPartPayment TPartPayment::OfRow(TRecordSet& row)
{
    return Of(TOrdersFlow::FieldText(row, "status"), TOrdersFlow::FieldText(row, "paid_amount"),
              TOrdersFlow::FieldText(row, "remaining_amount"));
}

TPartPayment TPartPayment::Of(const QString& status, const QString& paidText, const QString& remainingText)
{
    TPartPayment part;
    double paid = 0, remaining = 0;
    // Text that does not parse ends here too, so the caller gets the default value: not partly
    // paid, both amounts 0.
    if (Settled(status) || !ProcessFormat::TextToFloat(paidText, paid) ||
        !ProcessFormat::TextToFloat(remainingText, remaining))
        return part;
    // Both must be positive: 0 paid with 500 remaining is not partly paid.
    part.PartlyPaid = paid > 0 && remaining > 0;
    if (part.PartlyPaid) {
        part.Paid = paid;
        part.Remaining = remaining;
    }
    return part;
}

QString TPartPayment::RemainingText() const
{
    if (!PartlyPaid)
        return {};
    return QCoreApplication::translate("TPartPayment", "Remaining %1")
        .arg(HelperFormat::Currency(Remaining, true));
}

QString TPartPayment::MarkText()
{
    return QCoreApplication::translate("TPartPayment", "Partly paid");
}

bool TPartPayment::PaysOnFromHistory(const QString& status, double paid, double remaining)
{
    // Accepted before the amounts are looked at, so zeros in both do not matter.
    if (status == QLatin1String("Unpaid"))
        return true;
    return !Settled(status) && paid > 0 && remaining > 0;
}
