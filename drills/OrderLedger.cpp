/*
 * Sets what the tills were told against what the database holds. Orders gathers the sent orders;
 * Check() reads the rows under both prefixes once, then walks the orders and sorts each into its
 * counters. It judges only what is in Orders at that moment, so the sends must be over by then.
 */
#include "OrderLedger.h"

#include <cmath>

namespace drill
{

OrderLedger::OrderLedger(std::string idPrefix, std::string invoicePrefix)
    : FIdPrefix(std::move(idPrefix)), FInvoicePrefix(std::move(invoicePrefix))
{
}

void OrderLedger::Add(std::vector<SentOrder> orders)
{
    for (auto& o : orders)
        Orders.push_back(std::move(o));
}

Tally OrderLedger::Check(StoredOrders& db) const
{
    const auto stored = db.WithPrefix(FIdPrefix);
    const auto invoices = db.InvoiceCounts(FInvoicePrefix);
    Tally t;
    // The counters take in every fault, while only the first ten texts are kept.
    const auto fault = [&t](int& counter, const std::string& text) {
        ++counter;
        if (t.Faults.size() < 10)
            t.Faults.push_back(text);
    };
    for (const SentOrder& o : Orders) {
        ++t.Sent;
        if (auto it = invoices.find(o.Invoice); it != invoices.end() && it->second > 1)
            fault(t.Doubled, o.Invoice + " is held by " + std::to_string(it->second) + " orders");
        const auto it = stored.find(o.Id);
        if (o.InDoubt) {
            ++t.InDoubt;
            // An unanswered payment counts as stored only when the row reads Paid, since a Pending
            // row merely shows the earlier send; for an unanswered new order the row itself is
            // enough.
            const bool paying = o.InDoubt->at("status") == "Paid";
            if (it != stored.end() && (!paying || it->second.Status == "Paid"))
                ++t.InDoubtStored;
        }
        if (o.Acknowledged == Stage::None)
            continue;
        ++t.Acknowledged;
        if (o.Acknowledged == Stage::Paid)
            ++t.PaidAcknowledged;
        if (it == stored.end()) {
            fault(t.Lost, o.Id + " was acknowledged and is not stored");
            continue;
        }
        const StoredOrder& s = it->second;
        if (s.Lines > o.Lines) {
            fault(t.Doubled, o.Id + " holds " + std::to_string(s.Lines) + " lines, " +
                                 std::to_string(o.Lines) + " were sent");
            continue;
        }
        // The 0.005 absorbs rounding: 77000.004 passes against 77000, 77000.01 does not.
        if (o.Acknowledged == Stage::Paid && s.Status != "Paid")
            fault(t.Lost, o.Id + " was acknowledged as paid and is stored as " + s.Status);
        else if (s.Lines < o.Lines || std::fabs(s.Grand - o.Grand) > 0.005)
            fault(t.Lost, o.Id + " is stored with other lines or amounts than were acknowledged");
        else
            ++t.Stored;
    }
    return t;
}

} // namespace drill
