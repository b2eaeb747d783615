#include "order/OrderSender.h"

#include "foundation/RecordSet.h"
#include "order/OrderJournal.h"
#include "order/PaymentFlow.h"
#include "server/ServerApi.h"

namespace
{
QString Field(TRecordSet& reply, const QString& name)
{
    if (!reply.Active() || reply.RecordCount() == 0 || !reply.HasField(name))
        return {};
    reply.First();
    return reply.FieldByName(name).AsString().trimmed();
}
} // namespace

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
    } else {
        TRecordSet reply;
        if (api.TransactionInsertJSON(reply, body.ToJSON())) {
            result.Outcome = TSendResult::TOutcome::Stored;
            result.Version = Field(reply, QStringLiteral("version"));
        } else {
            result.Message = Field(reply, QStringLiteral("messages"));
        }
    }
    if (result.Outcome == TSendResult::TOutcome::Failed && result.Message.isEmpty())
        result.Message = TPaymentFlow::SendFailed();
    return result;
}
