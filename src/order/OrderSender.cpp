#include "order/OrderSender.h"

#include "order/OrderJournal.h"
#include "order/PaymentFlow.h"

TSendResult TOrderSender::Send(const ServerApi& api, const TOrderBody& body) const
{
    TSendResult result;
    if (FJournal) {
        try {
            switch (FJournal->Send(api, body, result.Message, &result.Version)) {
            case TOrderJournal::TOutcome::Stored:
                result.Outcome = TSendResult::TOutcome::Stored;
                break;
            case TOrderJournal::TOutcome::Kept:
                result.Outcome = TSendResult::TOutcome::Kept;
                result.Message = TPaymentFlow::KeptOnTill();
                break;
            case TOrderJournal::TOutcome::Refused:
                result.Outcome = TSendResult::TOutcome::Failed;
                break;
            }
        } catch (const EJournalError& e) {
            result.Outcome = TSendResult::TOutcome::Failed;
            result.Message = e.Message();
        }
    } else if (TOrderJournal::TrySend(api, body, result.Message, result.Version) ==
               TOrderJournal::TTry::Stored) {
        result.Outcome = TSendResult::TOutcome::Stored;
    }
    if (result.Outcome == TSendResult::TOutcome::Failed && result.Message.isEmpty())
        result.Message = TPaymentFlow::SendFailed();
    return result;
}
