/*
 * Keeps the one order being worked on: its header, cart, payments and a record of what was last
 * sent or loaded. BeginNew() or LoadStored() starts it, Body() and PaymentBody() build what is to
 * be sent, and Sent() and PaymentSent() take the outcome back in, ignoring one that belongs to
 * another transaction. Two serialised copies of the cart lines steer the rest: FSentLines tells
 * whether there are unsent changes, and FStoredLines whether the stored totals still apply.
 * Changed is emitted for updates, and Replaced as well when another order takes the place of the
 * current one.
 */
#include "order/OpenOrder.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>

#include <algorithm>

namespace
{

// Reads the current row. A missing field and a set with no current row both give an empty text, so
// callers need not check which fields a reply carries.
QString Text(TRecordSet& data, const char* field)
{
    const int index = data.FieldIndex(QLatin1String(field));
    return index < 0 || data.Eof() ? QString() : data.Fields(index).AsString();
}

// Empty or unreadable text counts as 0, so a missing amount does not stop a load.
double Amount(TRecordSet& data, const char* field)
{
    double value = 0;
    return ProcessFormat::TextToFloat(Text(data, field), value) ? value : 0.0;
}

const QString TakeAway = QStringLiteral("Take Away");

} // namespace

TOpenOrder::TOpenOrder(QObject* parent) : QObject(parent), FCart(std::make_unique<TCartModel>())
{
    // No identity function is set at this point, so the cart gets the RestoID of a default
    // identity until SetIdentity() supplies the real one.
    Reset();
    connect(FCart.get(), &TCartModel::Changed, this, &TOpenOrder::Changed);
}

TOpenOrder::~TOpenOrder() = default;

void TOpenOrder::SetIdentity(std::function<TTillIdentity()> identity)
{
    FIdentity = std::move(identity);
    FCart->SetRestoID(Identity().RestoID);
}

TTillIdentity TOpenOrder::Identity() const
{
    return FIdentity ? FIdentity() : TTillIdentity();
}

// Resets the header, payments and stored state, but leaves the cart lines and FSentLines alone and
// emits nothing itself; callers replace the lines, then take a Snapshot(). The new TransactionID
// also makes late outcomes for the former order fail the id checks in Sent() and PaymentSent().
void TOpenOrder::Reset()
{
    FHeader = TOrderHeader();
    FHeader.TransactionID = GlobalFunction::GenerateGUID();
    FHeader.OrderProgress = QStringLiteral("Queue");
    FBegun = false;
    FStored = false;
    FStoredTotals.reset();
    FStoredLines.clear();
    FPayments.clear();
    FCart->SetRestoID(Identity().RestoID);
}

void TOpenOrder::Snapshot()
{
    FSentLines = FCart->LinesJSON();
}

bool TOpenOrder::HasUnsentChanges() const
{
    return FCart->LinesJSON() != FSentLines;
}

void TOpenOrder::BeginNew(const QString& customerName, bool dineIn, const QString& tableNumber,
                          const QString& tableId, const QString& invoice, const QDateTime& now)
{
    // Holds back the cart's signals until the function ends, so that its Changed is not forwarded
    // while header and lines belong to different orders. Signals of this object still go out.
    const QSignalBlocker quiet(FCart.get());
    Reset();
    FCart->Clear();
    // Taken after the cart is emptied, so an empty cart is the baseline and a new order starts
    // without unsent changes.
    Snapshot();
    FBegun = true;
    FHeader.UserID = Identity().UserID;
    ChangeCustomer(customerName, dineIn, tableNumber, tableId, invoice, now);
    emit Replaced();
}

void TOpenOrder::ChangeCustomer(const QString& customerName, bool dineIn, const QString& tableNumber,
                                const QString& tableId, const QString& invoice, const QDateTime& now)
{
    FHeader.CustomerName = customerName;
    FHeader.OrderType = dineIn ? QStringLiteral("Dine In") : TakeAway;
    FHeader.TableNumber = dineIn ? tableNumber : QString();
    FHeader.TableID = dineIn ? tableId : QString();
    FHeader.Invoice = invoice;
    FHeader.Created = now;
    // The stored creation text belongs to the previous Created value and would contradict the new
    // one.
    FHeader.CreatedText.clear();
    emit Changed();
}

bool TOpenOrder::LoadStored(TRecordSet& header, TRecordSet& lines, QString& error, TRecordSet* payments)
{
    // This check and the reading of the lines both come before Reset(), so a failed load leaves
    // the current order, its cart and its payments as they were.
    if (!header.Active() || header.RecordCount() == 0 || Text(header, "transaction_id").trimmed().isEmpty()) {
        error = QCoreApplication::translate(
            "TOpenOrder", "The order could not be found on the server. Nothing was changed.");
        return false;
    }
    QList<TCartLine> loaded;
    if (!TCartModel::ReadLines(lines, loaded, error))
        return false;

    const QSignalBlocker quiet(FCart.get());
    Reset();
    TOrderHeader& h = FHeader;
    h.TransactionID = Text(header, "transaction_id");
    h.Version = Text(header, "version");
    h.CustomerID = Text(header, "customer_id");
    h.CustomerName = Text(header, "customer_name");
    h.OrderType = Text(header, "order_type");
    h.OrderProgress = Text(header, "order_progress");
    h.Invoice = Text(header, "invoice");
    h.Status = Text(header, "status");
    h.UserID = Text(header, "user_id");
    h.SplitGroup = Text(header, "split_group");
    h.CreatedText = Text(header, "cdt");
    h.Created = ProcessFormat::TextToDateTime(h.CreatedText);
    h.Changed = ProcessFormat::TextToDateTime(Text(header, "udt"));
    // Any order type other than the exact text "Take Away" keeps its table, including an empty or
    // unknown one.
    if (h.OrderType != TakeAway) {
        h.TableNumber = Text(header, "table_number");
        h.TableID = Text(header, "table_id");
    }
    FCart->SetLines(loaded);
    FCart->SetSentQuantities(TCartModel::ReadSentQuantities(lines));
    // The amounts are kept as delivered and not worked out from the lines. They also serve as the
    // single payment of a "Paid" order when no active payment set is given.
    FStoredTotals = TCartTotals::Of(Amount(header, "total_amount"), Amount(header, "tax_amount"),
                                    Amount(header, "grand_amount"));
    // A paid order's receipt can be printed again: it says how it was paid.
    if (payments && payments->Active())
        for (payments->First(); !payments->Eof(); payments->Next())
            FPayments.append({Text(*payments, "payment_method"), Amount(*payments, "amount"),
                              Text(*payments, "payment_id"), Amount(*payments, "tendered_amount"),
                              Amount(*payments, "change_amount"), Amount(*payments, "tip_amount")});
    else if (h.Status == QLatin1String("Paid"))
        FPayments = {{Text(header, "payment_method"), FStoredTotals->Total}};
    // The baseline is taken from the cart after SetLines(), not from the reply's text, so later
    // comparisons are between texts made by the same LinesJSON().
    Snapshot();
    FStoredLines = FSentLines;
    FBegun = true;
    FStored = true;
    emit Changed();
    emit Replaced();
    return true;
}

// The reply's current row carries whole record sets as JSON text in its fields; each is unpacked
// into a set of its own before LoadStored() reads them.
bool TOpenOrder::LoadDetailReply(TRecordSet& reply, QString& error)
{
    reply.First();
    TRecordSet header, lines, payments;
    LoadFromJSON(header, Text(reply, "transaction"), true);
    LoadFromJSON(lines, Text(reply, "transaction_detail"), true);
    // A reply without the field is told apart from one with an empty list: only the first passes a
    // null pointer, which lets LoadStored() derive a payment from the header.
    const bool listed = reply.FieldIndex(QStringLiteral("payments")) >= 0;
    if (listed)
        LoadFromJSON(payments, Text(reply, "payments"), true);
    header.First();
    return LoadStored(header, lines, error, listed ? &payments : nullptr);
}

void TOpenOrder::ClearIfUnchanged(const QString& transactionId)
{
    // The id check protects an order opened in the meantime, and the comparison protects lines
    // edited since the last send.
    if (!transactionId.isEmpty() && FHeader.TransactionID == transactionId && !HasUnsentChanges())
        Clear();
}

void TOpenOrder::Clear()
{
    const QSignalBlocker quiet(FCart.get());
    Reset();
    FCart->Clear();
    Snapshot();
    emit Changed();
    emit Replaced();
}

TCartTotals TOpenOrder::Totals() const
{
    // While the lines match the stored ones, the stored amounts win over a new calculation. An
    // order stored as 100 plus 10 tax stays at 110 even if the till's tax percentage changes;
    // editing a line recalculates it, and undoing that edit brings 110 back.
    if (FStoredTotals && FCart->LinesJSON() == FStoredLines)
        return *FStoredTotals;
    return FCart->CalculateTotal(Identity().TaxPercent);
}

TOrderBody TOpenOrder::Body(const QString& status, const QString& paymentMethod, const QString& updateTable,
                            const QString& orderProgress) const
{
    const TTillIdentity identity = Identity();
    const TCartTotals totals = Totals();
    TOrderBody body;
    TDetailOrder& h = body.Header;
    h.TransactionID = FHeader.TransactionID;
    h.RestoID = identity.RestoID;
    // An order keeps the user it was begun or stored under; the till's current user only fills an
    // empty one.
    h.UserID = FHeader.UserID.isEmpty() ? identity.UserID : FHeader.UserID;
    h.CustomerID = FHeader.CustomerID;
    h.TableID = FHeader.TableID;
    h.TableNumber = FHeader.TableNumber;
    h.Invoice = FHeader.Invoice;
    h.TotalAmount = totals.SubTotal;
    h.TaxAmount = totals.Tax;
    h.GrandAmount = totals.Total;
    h.TransactionType = QStringLiteral("Order");
    h.PaymentMethod = paymentMethod;
    h.Status = status;
    h.OrderType = FHeader.OrderType;
    h.OrderProgress = orderProgress.isEmpty() ? FHeader.OrderProgress : orderProgress;
    h.CustomerName = FHeader.CustomerName;
    h.UpdateTable = updateTable;
    h.Version = FHeader.Version;
    body.Lines = FCart->Lines();
    body.VoidReason = FCart->RemovedVoidReason();
    return body;
}

void TOpenOrder::Sent(const TOrderBody& body, const QString& version)
{
    if (body.Header.TransactionID != FHeader.TransactionID)
        return;
    // An empty version means none was reported, so the known one stays for the next send to build
    // on.
    if (!version.isEmpty())
        FHeader.Version = version;
    FHeader.Status = body.Header.Status;
    FHeader.OrderProgress = body.Header.OrderProgress;
    FHeader.Changed = QDateTime::currentDateTime();
    FStored = true;
    if (body.Header.Status == QLatin1String("Paid")) {
        // As the back-office takes it: one payment of what remained.
        const int decimals = Identity().Money.Decimals;
        // Earlier part payments are taken off first: with 50 due and 20 paid, a payment of 30 is
        // added. If nothing remains and the list is empty, an entry of 0 is still added so that
        // the method is on record.
        const double remaining = TPaymentRules::Remaining(body.Header.GrandAmount, PaidAmount(), decimals);
        if (remaining > 0 || FPayments.isEmpty())
            FPayments.append({body.Header.PaymentMethod, remaining});
    }
    // What was sent is what the back-office holds now, amounts included.
    FStoredTotals = TCartTotals::Of(body.Header.TotalAmount, body.Header.TaxAmount, body.Header.GrandAmount);
    // Taken from the body and not from the cart, so lines edited while the send was under way
    // still count as unsent changes.
    FSentLines = TCartModel::LinesJSON(body.Lines);
    FStoredLines = FSentLines;
    // The kitchen holds what was sent (kept on the till: what the journal will send); a cancelled
    // order holds nothing, and without stations nothing reaches a kitchen.
    QMap<int, int> kitchen;
    if (Identity().KitchenStations && body.Header.Status != QLatin1String("Cancelled"))
        for (const TCartLine& line : body.Lines)
            if (line.ItemType == QLatin1String("MAIN"))
                kitchen.insert(line.IndexOrder, line.Quantity);
    FCart->SetSentQuantities(kitchen);
    emit Changed();
}

double TOpenOrder::PaidAmount() const
{
    double paid = 0;
    for (const TOrderPayment& p : FPayments)
        paid += p.Amount;
    // Rounding after the sum removes the drift of binary fractions, where 0.1 + 0.2 is not exactly
    // 0.3.
    return TPaymentRules::Round(paid, Identity().Money.Decimals);
}

double TOpenOrder::Remaining() const
{
    // A cancelled order owes nothing, whatever its totals and payments say.
    if (FHeader.Status == QLatin1String("Cancelled"))
        return 0;
    return TPaymentRules::Remaining(Totals().Total, PaidAmount(), Identity().Money.Decimals);
}

TPaymentBody TOpenOrder::PaymentBody(const QString& method, const TTender& tender) const
{
    const TTillIdentity identity = Identity();
    TPaymentBody body;
    body.RestoID = identity.RestoID;
    body.TransactionID = FHeader.TransactionID;
    body.Invoice = FHeader.Invoice;
    // Each call makes a new id, so calling twice for the same tender gives two distinct payments.
    // Sending one payment again means reusing its body.
    body.PaymentID = GlobalFunction::GenerateGUID();
    body.Method = method;
    body.TillID = identity.TillID;
    body.UserID = identity.UserID;
    body.Amount = tender.Amount;
    body.Tendered = tender.Tendered;
    body.Tip = tender.Tip;
    body.Version = FHeader.Version;
    return body;
}

void TOpenOrder::PaymentSent(const TPaymentBody& body, const TPaymentResult& result)
{
    if (body.TransactionID != FHeader.TransactionID || !result.Ok())
        return;
    const bool stored = result.Outcome == TSendResult::TOutcome::Stored;
    // Change is first worked out here, and for cash only: 50 tendered for an amount of 42 with a
    // tip of 3 gives 5. The last value marks the payment as kept on the till when its outcome is
    // anything but Stored.
    TOrderPayment payment{body.Method,
                          body.Amount,
                          body.PaymentID,
                          body.Tendered,
                          TPaymentRules::IsCash(body.Method) ? body.Tendered - body.Amount - body.Tip : 0.0,
                          body.Tip,
                          !stored};
    if (stored) {
        // For a stored payment the reported change replaces the one worked out here, while an
        // empty version or status leaves the header's value in place.
        payment.Change = result.ChangeAmount;
        if (!result.Version.isEmpty())
            FHeader.Version = result.Version;
        if (!result.Status.isEmpty())
            FHeader.Status = result.Status;
    }
    // Stored ones before those still on this till, as the back-office will list them.
    auto at = FPayments.end();
    // Finds the first kept payment, or the end if there is none. With stored A and kept B in the
    // list, a newly stored C gives A, C, B; a newly kept one goes last.
    if (stored)
        at = std::find_if(FPayments.begin(), FPayments.end(), [](const TOrderPayment& p) { return p.Kept; });
    FPayments.insert(at, payment);
    FHeader.Changed = QDateTime::currentDateTime();
    emit Changed();
}
