/*
 * Moves dishes of the open bill to a new one, merges a split bill into another of its group, and
 * follows a bill paid in shares. Splitting and merging go in three steps: a request gathers what
 * is needed from the open order, Split or Merge talks to the server using just its arguments, and
 * Apply brings the outcome back into the order. Apply is needed after a failure too, because the
 * bill may have been stored or changed before things went wrong. Shares are settled by watching
 * the order's paid amount grow between PayShare and Follow.
 */
#include "order/SplitFlow.h"

#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/OpenOrder.h"
#include "order/OrderSender.h"
#include "order/PaymentFlow.h"
#include "server/ServerApi.h"

#include <QCoreApplication>

#include <algorithm>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TSplitFlow", text);
}

// Checks for a closed set, a missing column and a missing row before reading, so replies of
// another shape give empty text.
QString Field(TRecordSet& rows, const char* field)
{
    const QString name = QLatin1String(field);
    return rows.Active() && rows.HasField(name) && !rows.Eof() ? rows.FieldByName(name).AsString()
                                                               : QString();
}

// What a refused request says; never empty.
QString Refusal(TRecordSet& reply)
{
    reply.First();
    const QString said = Field(reply, "messages").trimmed();
    return said.isEmpty() ? TPaymentFlow::SendFailed() : said;
}

// The part of `amount` that goes with `part` of `whole`, to the unit, as the back-office shares it.
double ShareOf(double amount, double part, double whole, int decimals)
{
    // Also keeps the division below away from a whole of 0.
    if (whole <= 0 || part <= 0)
        return 0;
    // Returned as it is, so moving everything takes the full amount with no rounding.
    if (part >= whole)
        return amount;
    // A tax of 10,000 for 30,000 out of 90,000 gives 3,333 at 0 decimals. The clamp keeps rounding
    // from passing the amount itself.
    return std::clamp(TPaymentRules::Round(amount * (part / whole), decimals), 0.0, amount);
}

bool IsOpen(const QString& status)
{
    return status == QLatin1String("Pending") || status == QLatin1String("Unpaid");
}

// Stores the bill first when asked: false (with the outcome saying why) when the split or merge
// cannot go on. `version` is the one to go on.
bool SendStoreFirst(const ServerApi& api, const TOrderSender& sender, const std::optional<TOrderBody>& store,
                    TSplitOutcome& out, QString& version)
{
    // Nothing to store: `version` keeps what the caller put in it, the request's own.
    if (!store)
        return true;
    const TSendResult sent = sender.Send(api, *store);
    if (!sent.Ok()) {
        out.Message = sent.Message;
        return false;
    }
    // Set before the Kept case returns, so that Apply tells the order about a kept bill as well as
    // a stored one.
    out.Stored = store;
    out.StoredVersion = sent.Version;
    if (sent.Outcome == TSendResult::TOutcome::Kept) {
        // Kept on the till to be sent later: the back-office cannot take a split now anyway.
        out.Message = Tr("The server could not be reached: the bill was kept on this till and not split. "
                         "Try again when the server answers.");
        return false;
    }
    // The request's version dates from before this store, so the split or merge has to go on with
    // the new one.
    version = sent.Version;
    return true;
}

// Reads the bill to open now; a blip of the network gets a second try.
bool ReadBack(const ServerApi& api, const QString& transactionId, TSplitOutcome& out)
{
    // Shared so that the outcome can carry the rows on to Apply after this function has returned.
    auto detail = std::make_shared<TRecordSet>();
    // An answer without rows counts as a failed try too. After two, the message comes from the
    // last reply and out.Detail is left unset.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (api.TransactionGetTransactionDetail(*detail, transactionId) && detail->RecordCount() > 0) {
            out.Detail = detail;
            return true;
        }
    out.Message = Refusal(*detail);
    return false;
}
} // namespace

// The plan starts empty and Reset fills it from the cart at once, so `order` must be a live object
// already.
TSplitFlow::TSplitFlow(TOpenOrder* order) : FOrder(order), FPlan({})
{
    Reset();
}

void TSplitFlow::Discard()
{
    // Drops the dishes chosen to move by starting again from the cart; the shares and the ids of
    // the last split request stay.
    FPlan = TSplitPlan(FOrder->Cart().Lines());
}

void TSplitFlow::Reset()
{
    Discard();
    FShares.Reset();
    // Payments made before this point are the baseline, so Follow does not take them for a share's
    // payment.
    FPaidSeen = FOrder->PaidAmount();
    FShares.Refresh(FOrder->Remaining(), FOrder->Money());
    FSentMoves.clear();
}

double TSplitFlow::NewBillTotal() const
{
    const TCartTotals totals = FOrder->Totals();
    const int decimals = FOrder->Money().Decimals;
    // Worked example: a subtotal of 100,000 with tax 10,000 and total 99,000 has a discount of
    // 11,000. Moving 30,000 takes 30% of each, tax 3,000 and discount 3,300, so the new bill comes
    // to 29,700.
    const double part = FPlan.MovingSubTotal();
    const double whole = part + FPlan.StayingSubTotal();
    const double tax = ShareOf(totals.Tax, part, whole, decimals);
    // The discount is derived from the totals; when the total is above subtotal and tax it counts
    // as 0 rather than negative.
    const double discount =
        std::max(0.0, TPaymentRules::Round(totals.SubTotal + totals.Tax - totals.Total, decimals));
    // The discount is capped at part plus tax, so the new bill cannot fall below 0.
    return TPaymentRules::Round(part + tax - std::min(ShareOf(discount, part, whole, decimals), part + tax),
                                decimals);
}

double TSplitFlow::ThisBillTotal() const
{
    // Taken as the difference rather than worked out separately, so the two bills add up to the
    // original: 99,000 less 29,700 leaves 69,300.
    return TPaymentRules::Round(FOrder->Totals().Total - NewBillTotal(), FOrder->Money().Decimals);
}

QString TSplitFlow::CheckSplit() const
{
    const QString plan = FPlan.Check();
    if (!plan.isEmpty())
        return plan;
    // Money taken stays on this bill: what is left on it must be worth at least that.
    const double paid = FOrder->PaidAmount();
    // The payments stand in the place of the bill's total here, so a result above 0 is how far
    // they exceed what stays: 80,000 paid against 69,300 left gives 10,700 and is refused.
    if (paid > 0 && TPaymentRules::Remaining(paid, ThisBillTotal(), FOrder->Money().Decimals) > 0)
        return Tr("This bill has payments of %1: the dishes left on it must be worth at least that.")
            .arg(HelperFormat::Currency(paid));
    return QString();
}

std::optional<TOrderBody> TSplitFlow::StoreFirst() const
{
    const TOrderHeader& h = FOrder->Header();
    // Storing is skipped just when the back-office already holds this very state and its version
    // is known to go on from.
    if (FOrder->IsStored() && !FOrder->HasUnsentChanges() && !h.Version.isEmpty())
        return std::nullopt;
    // Stored as not paid yet, as before a payment of part of the bill.
    const QString status = h.Status == QLatin1String("Pending") ? h.Status : QStringLiteral("Unpaid");
    return FOrder->Body(status, QString(), QString());
}

TSplitRequest TSplitFlow::SplitRequest(const QString& invoice)
{
    const QString moves = FPlan.MovesJSON();
    // Asking again for the same moves reuses the new bill's id and invoice, and the `invoice`
    // passed in is then ignored, so a retry names the same new bill instead of a second one. Other
    // moves get a new id.
    if (moves != FSentMoves || FNewTransactionID.isEmpty()) {
        FSentMoves = moves;
        FNewTransactionID = GlobalFunction::GenerateGUID();
        FNewInvoice = invoice;
    }
    TSplitRequest request;
    request.Store = StoreFirst();
    request.TransactionID = FOrder->Header().TransactionID;
    request.Version = FOrder->Header().Version;
    request.NewTransactionID = FNewTransactionID;
    request.Invoice = FNewInvoice;
    request.Moves = moves;
    request.UserID = FOrder->SignedInUserID();
    return request;
}

TSplitOutcome TSplitFlow::Split(const ServerApi& api, const TOrderSender& sender,
                                const TSplitRequest& request)
{
    TSplitOutcome out;
    QString version = request.Version;
    // On failure `out` already holds the message and, for a bill kept on the till, what was
    // stored.
    if (!SendStoreFirst(api, sender, request.Store, out, version))
        return out;
    TRecordSet rows;
    if (!api.TransactionSplitOrder(rows, request.TransactionID, version, request.NewTransactionID,
                                   request.Invoice, request.Moves, request.UserID)) {
        out.Message = Refusal(rows);
        return out;
    }
    // Set before the read back: from here the split stands on the server even if opening the new
    // bill fails, and Apply relies on that difference between Made and Ok.
    out.Made = true;
    rows.First();
    out.OtherInvoice = Field(rows, "invoice");
    if (!ReadBack(api, request.NewTransactionID, out)) {
        // The reason ReadBack left in out.Message is wrapped into this longer text.
        out.Message = Tr("The bill was split, but the new bill %1 could not be opened: %2 Open it from the "
                         "dashboard to take its payment.")
                          .arg(request.Invoice, out.Message);
        return out;
    }
    out.Ok = true;
    return out;
}

bool TSplitFlow::CanMerge() const
{
    const TOrderHeader& h = FOrder->Header();
    return FOrder->IsStored() && !h.SplitGroup.isEmpty() && FOrder->Remaining() > 0;
}

TMergeRequest TSplitFlow::MergeRequest() const
{
    const TOrderHeader& h = FOrder->Header();
    TMergeRequest request;
    request.Store = StoreFirst();
    request.TransactionID = h.TransactionID;
    request.Version = h.Version;
    request.SplitGroup = h.SplitGroup;
    request.UserID = FOrder->SignedInUserID();
    // Just narrows the list that Merge searches; the split group decides which bill matches.
    request.Keyword = !h.TableNumber.isEmpty() ? h.TableNumber : h.CustomerName;
    return request;
}

QString TSplitFlow::MergeTarget(TRecordSet& rows, const QString& group, const QString& self)
{
    QString target;
    if (!rows.Active())
        return target;
    // Newest first, as the list comes.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString id = Field(rows, "transaction_id");
        // Passes over the bill being merged, bills of another group and bills no longer open.
        if (id == self || Field(rows, "split_group") != group || !IsOpen(Field(rows, "status")))
            continue;
        // The bill whose id is the group's own wins wherever it stands in the list. With group 3
        // and open bills 7, 5 and 3, the target is 3; were 3 already paid, it would be 7, the
        // first match.
        if (id == group)
            return id;
        if (target.isEmpty())
            target = id;
    }
    return target;
}

TSplitOutcome TSplitFlow::Merge(const ServerApi& api, const TOrderSender& sender,
                                const TMergeRequest& request)
{
    TSplitOutcome out;
    QString version = request.Version;
    if (!SendStoreFirst(api, sender, request.Store, out, version))
        return out;
    TRecordSet bills;
    if (!api.TransactionGetDataList(bills, request.Keyword)) {
        out.Message = Refusal(bills);
        return out;
    }
    const QString into = MergeTarget(bills, request.SplitGroup, request.TransactionID);
    if (into.isEmpty()) {
        out.Message = Tr("No other bill of this table is open to merge into.");
        return out;
    }
    // The bill merged into goes on the version it has now.
    TSplitOutcome target;
    // Read into an outcome of its own because this is the bill before the merge; its detail must
    // not reach Apply through `out`.
    if (!ReadBack(api, into, target)) {
        out.Message = target.Message;
        return out;
    }
    TRecordSet header;
    target.Detail->First();
    // The "transaction" field holds the bill's header as JSON text, which has to be loaded as a
    // table before its version can be read.
    LoadFromJSON(header, Field(*target.Detail, "transaction"), true);
    header.First();
    TRecordSet rows;
    if (!api.TransactionMergeOrder(rows, request.TransactionID, version, into, Field(header, "version"),
                                   request.UserID)) {
        out.Message = Refusal(rows);
        return out;
    }
    out.Made = true;
    rows.First();
    // A merge takes the invoice from the second row of the reply, where a split takes it from the
    // first; with a single row it stays empty.
    rows.Next();
    out.OtherInvoice = Field(rows, "invoice");
    // Read a second time because the merge has changed the bill since the version was fetched.
    if (!ReadBack(api, into, out)) {
        // The invoice comes from the earlier read, as the fresh one brought nothing.
        out.Message = Tr("The bills were merged, but the bill %1 could not be opened: %2 Open it from the "
                         "dashboard to take its payment.")
                          .arg(Field(header, "invoice"), out.Message);
        return out;
    }
    out.Ok = true;
    return out;
}

bool TSplitFlow::Apply(const TSplitOutcome& outcome, QString& error)
{
    // Done first and whatever came after, since the bill was stored or kept even when the split
    // failed; it must precede the clearing or loading below, which replaces the order's content.
    if (outcome.Stored)
        FOrder->Sent(*outcome.Stored, outcome.StoredVersion);
    // A finished split gives up its id so that the next one gets a new bill. When nothing was
    // made, the id stays for a retry.
    if (outcome.Made) {
        FSentMoves.clear();
        FNewTransactionID.clear();
    }
    if (!outcome.Ok) {
        // Made but not read back: what the till holds is no longer a bill of the back-office.
        if (outcome.Made)
            FOrder->Clear();
        error = outcome.Message;
        return false;
    }
    // If loading fails, the plan and the shares are not rebuilt, and `error` is left to the
    // loader.
    if (!FOrder->LoadDetailReply(*outcome.Detail, error))
        return false;
    // The plan and shares still describe the former bill and have to be rebuilt from the one just
    // loaded.
    Reset();
    return true;
}

std::optional<double> TSplitFlow::PayShare(int index)
{
    // Settles a payment taken since the last call and refreshes the amounts first, so the checks
    // below see current figures.
    Follow();
    // No amount is offered while the plan has an error, because the shares do not add up to the
    // bill then.
    if (index < 0 || index >= FShares.Count() || FShares.Shares()[index].Paid || !FShares.Error().isEmpty() ||
        FShares.Shares()[index].Amount <= 0)
        return std::nullopt;
    FShares.StartPaying(index);
    FPaidSeen = FOrder->PaidAmount();
    return FShares.Shares()[index].Amount;
}

void TSplitFlow::Follow()
{
    // What the order's payments grew by since the share's payment began is what paid it.
    const int decimals = FOrder->Money().Decimals;
    const double paid = FOrder->PaidAmount();
    // With 50,000 seen before and 80,000 paid now, 30,000 was taken. A paid amount that has not
    // grown gives 0, so no share is settled.
    const double taken = TPaymentRules::Remaining(paid, FPaidSeen, decimals);
    // When no share is being paid, the growth settles none, but it still lowers what the open
    // shares divide below.
    if (taken > 0 && FShares.Paying() >= 0)
        FShares.Taken(taken);
    // Moving the baseline on keeps a second call from counting the same payment again.
    FPaidSeen = paid;
    // Comes after Taken, so the share just paid is left out and the remainder is spread over the
    // open ones.
    FShares.Refresh(FOrder->Remaining(), FOrder->Money());
}
