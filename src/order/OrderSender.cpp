/*
 * Carries one order or payment to the back-office and folds whatever happens into a result the
 * caller can show. With a journal, the send runs inside a wrapper that translates the journal's
 * outcome or its exception; without one, a single direct try either succeeds or leaves the result
 * at its default, Failed. A stored payment then has its figures read out of the reply. Both paths
 * end by giving a wordless failure a general message. The journal pointer is the sender's whole
 * state.
 */
#include "order/OrderSender.h"

#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "order/OrderJournal.h"
#include "order/PaymentFlow.h"

#include <functional>

namespace
{
// Gives 0 for a missing field, an empty reply or text that is not a number, so a thin reply does
// not turn a stored payment into an error.
double Amount(TRecordSet& row, const char* field)
{
    double value = 0;
    const QString name = QLatin1String(field);
    return row.HasField(name) && !row.Eof() &&
                   ProcessFormat::TextToFloat(row.FieldByName(name).AsString(), value)
               ? value
               : 0.0;
}

// A send through the journal: stored, kept for later, or refused (the journal's message says why).
void ThroughJournal(const std::function<TOrderJournal::TOutcome()>& send, TSendResult& result)
{
    // Just EJournalError becomes a failed result here; another exception passes on to the caller.
    try {
        switch (send()) {
        case TOrderJournal::TOutcome::Stored:
            result.Outcome = TSendResult::TOutcome::Stored;
            break;
        case TOrderJournal::TOutcome::Kept:
            result.Outcome = TSendResult::TOutcome::Kept;
            result.Message = TPaymentFlow::KeptOnTill();
            break;
        case TOrderJournal::TOutcome::Refused:
            // No message is set: send() writes its reason into result.Message itself, and
            // SayWhyWhenFailed fills in when it left none.
            result.Outcome = TSendResult::TOutcome::Failed;
            break;
        }
    } catch (const EJournalError& e) {
        result.Outcome = TSendResult::TOutcome::Failed;
        result.Message = e.Message();
    }
}

void SayWhyWhenFailed(TSendResult& result)
{
    if (result.Outcome == TSendResult::TOutcome::Failed && result.Message.isEmpty())
        result.Message = TPaymentFlow::SendFailed();
}
} // namespace

TSendResult TOrderSender::Send(const ServerApi& api, const TOrderBody& body) const
{
    TSendResult result;
    if (FJournal)
        ThroughJournal([&] { return FJournal->Send(api, body, result.Message, &result.Version); }, result);
    else if (TOrderJournal::TrySend(api, body, result.Message, result.Version) == TOrderJournal::TTry::Stored)
        result.Outcome = TSendResult::TOutcome::Stored;
    SayWhyWhenFailed(result);
    return result;
}

TPaymentResult TOrderSender::SendPayment(const ServerApi& api, const TPaymentBody& body) const
{
    TPaymentResult result;
    TRecordSet reply;
    if (FJournal)
        ThroughJournal(
            [&] { return FJournal->SendPayment(api, body, result.Message, &result.Version, &reply); },
            result);
    else if (TOrderJournal::TrySendPayment(api, body, result.Message, result.Version, &reply) ==
             TOrderJournal::TTry::Stored)
        result.Outcome = TSendResult::TOutcome::Stored;
    // Kept and Failed skip this, so their status stays empty and their amounts 0, which says
    // nothing about the order.
    if (result.Outcome == TSendResult::TOutcome::Stored) {
        reply.First();
        if (reply.HasField(QStringLiteral("status")) && !reply.Eof())
            result.Status = reply.FieldByName(QStringLiteral("status")).AsString();
        result.PaidAmount = Amount(reply, "paid_amount");
        result.RemainingAmount = Amount(reply, "remaining_amount");
        result.ChangeAmount = Amount(reply, "change_amount");
    }
    SayWhyWhenFailed(result);
    return result;
}
