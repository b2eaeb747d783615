/*
 * Turns a send of an order into tickets for the stations concerned, using kitchen_sent as the
 * memory of what each was told. RecordSend compares the order with that memory through
 * KitchenDelta, rewrites the memory, then stores the tickets and queues their print jobs.
 * CarrySplit and CarryMerge move the memory along when orders are split or joined, so that the
 * next send does not cook or cancel the moved dishes again. No transaction is opened here: the
 * writes stand or fall together only if the caller holds one.
 */
#include "KitchenOutbox.h"

#include "ApiSupport.h"
#include "KitchenDelta.h"
#include "PrintJobs.h"
#include "StationApi.h"

#include <algorithm>
#include <sstream>

namespace backoffice
{

namespace
{
// The columns follow the field order of SentDish, because SentOf fills it by position; change both
// together.
const char* const SentColumns =
    "SELECT index_order, station_id, item_id, item_name, modifiers, note, quantity "
    "FROM kitchen_sent WHERE transaction_id = ?";

// Returns a finished copy, so callers can change kitchen_sent while they loop over it.
std::vector<SentDish> SentOf(Database& db, const std::string& transactionId)
{
    auto st = db.Prepare(SentColumns);
    st.Bind(1, transactionId);
    std::vector<SentDish> out;
    while (st.Step())
        out.push_back(
            {st.Integer(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5), st.Integer(6)});
    return out;
}

// A row already there for the same order, number and station gains the quantity: 2 stored and 1
// inserted give 3. Its name, modifiers and note stay those of the first row. To replace a row,
// delete it first, as RecordSend does.
void InsertSent(Database& db, const std::string& transactionId, const SentDish& s)
{
    db.Prepare(
          "INSERT INTO kitchen_sent(transaction_id, index_order, station_id, item_id, item_name, quantity, "
          "modifiers, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (transaction_id, index_order, "
          "station_id) DO UPDATE SET quantity = kitchen_sent.quantity + excluded.quantity")
        .BindAll(transactionId, s.IndexOrder, s.StationId, s.ItemId, s.ItemName, s.Quantity, s.Modifiers,
                 s.Note)
        .Run();
}

// Falls back to the user id when no such user is stored.
std::string Waiter(Database& db, const std::string& userId)
{
    auto st = db.Prepare("SELECT username FROM users WHERE user_id = ?");
    st.Bind(1, userId);
    return st.Step() ? st.Text(0) : userId;
}

void WriteTicket(Database& db, const OrderHeader& order, const StationRow& station,
                 const std::vector<TicketLine>& lines, const std::string& waiter)
{
    // Numbered from 1 each day, per station, as the kitchen calls them out. The day is the
    // back-office's local calendar day.
    const std::string day = ApiSupport::TodayText();
    // With no ticket yet today MAX is null and the number is 1; after ticket 7 it is 8. The
    // aggregate always yields one row, so the result of Step needs no test.
    auto next = db.Prepare("SELECT COALESCE(MAX(ticket_no), 0) + 1 FROM kitchen_tickets WHERE station_id = ? "
                           "AND business_day = ?");
    next.BindAll(station.StationId, day);
    next.Step();
    const std::int64_t number = next.Integer(0);
    next.Reset();
    const std::string ticketId = ApiSupport::NewId("tkt");
    // Read once, so that the ticket and its print job carry the same time.
    const std::int64_t now = PrintJobs::NowMs();
    db.Prepare(
          "INSERT INTO kitchen_tickets(ticket_id, resto_id, station_id, ticket_no, transaction_id, invoice, "
          "table_number, order_type, customer_name, waiter, cdt, created_ms, business_day) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .BindAll(ticketId, order.RestoId, station.StationId, number, order.TransactionId, order.Invoice,
                 order.TableNumber, order.OrderType, order.CustomerName, waiter, ApiSupport::NowText(), now,
                 day)
        .Run();
    // Lines count from 1 in the order Compute left them, cancellations first.
    std::int64_t lineNo = 0;
    for (const TicketLine& l : lines)
        db.Prepare(
              "INSERT INTO kitchen_ticket_lines(ticket_id, line_no, kind, index_order, item_name, quantity, "
              "modifiers, note, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .BindAll(ticketId, ++lineNo, l.Kind, l.IndexOrder, l.ItemName, l.Quantity, l.Modifiers, l.Note,
                     l.Reason)
            .Run();
    // A station without a printer is a kitchen screen only: it reads its tickets, nothing prints.
    if (!station.Printer.empty())
        PrintJobs::Add(db, order.RestoId, ticketId, station.StationId, "", now);
}
} // namespace

// Returns the number of tickets written, 0 when nothing changed for an active station.
int KitchenOutbox::RecordSend(Database& db, const OrderHeader& order, const std::vector<OrderLine>& lines,
                              const std::string& sendReason)
{
    const std::vector<StationRow> stations = StationApi::Active(db, order.RestoId);
    if (stations.empty())
        return 0;
    std::vector<StationRoute> routes;
    for (const StationRow& s : stations) {
        StationRoute route{s.StationId, {}};
        // Empty pieces are skipped, so an empty list leaves the set empty and the station takes
        // the dishes no other station names. Storing an empty id would end that and make the
        // station claim dishes without a category.
        std::istringstream ids(s.CategoryIds);
        for (std::string id; std::getline(ids, id, ',');)
            if (!id.empty())
                route.Categories.insert(id);
        routes.push_back(std::move(route));
    }
    std::map<std::string, std::string> categoryOf;
    for (const OrderLine& line : lines)
        if (!categoryOf.count(line.Texts[0])) {
            // A product not found is stored with an empty category, so it is not looked up again
            // and goes to the stations without a list.
            auto st = db.Prepare("SELECT category_id FROM items WHERE item_id = ? AND resto_id = ?");
            st.BindAll(line.Texts[0], order.RestoId);
            categoryOf[line.Texts[0]] = st.Step() ? st.Text(0) : std::string();
        }
    // A cancelled order takes every dish back; the cancellation is its reason unless one is given.
    const bool cancelled = order.Status == "Cancelled";
    // With no dishes to compare, Compute finds everything in the memory left over and voids it in
    // full.
    const std::vector<KitchenDish> dishes =
        cancelled ? std::vector<KitchenDish>() : KitchenDelta::Dishes(lines, categoryOf);
    // Only active stations take part: what a station switched off was sent stays as it was.
    std::vector<SentDish> sent = SentOf(db, order.TransactionId);
    // Without this, Compute could address lines to a station that is switched off. A dish known
    // only to such a station is routed afresh, as if never sent.
    sent.erase(std::remove_if(sent.begin(), sent.end(),
                              [&](const SentDish& s) {
                                  return std::none_of(
                                      routes.begin(), routes.end(),
                                      [&](const StationRoute& r) { return r.StationId == s.StationId; });
                              }),
               sent.end());
    // Throws when something is taken back without a reason; nothing has been written by then.
    const KitchenChange change = KitchenDelta::Compute(
        dishes, sent, routes, sendReason.empty() && cancelled ? std::string("Order cancelled") : sendReason);
    if (change.Tickets.empty())
        return 0;

    // The old rows must go first because InsertSent adds to what it finds: 2 sent before and 3 now
    // would be remembered as 5. Deleting station by station spares the rows of inactive ones.
    for (const StationRoute& r : routes)
        db.Prepare("DELETE FROM kitchen_sent WHERE transaction_id = ? AND station_id = ?")
            .BindAll(order.TransactionId, r.StationId)
            .Run();
    for (const SentDish& s : change.Sent)
        InsertSent(db, order.TransactionId, s);
    const std::string waiter = Waiter(db, order.UserId);
    for (const StationRow& station : stations) {
        const auto lines = change.Tickets.find(station.StationId);
        if (lines != change.Tickets.end())
            WriteTicket(db, order, station, lines->second, waiter);
    }
    return int(change.Tickets.size());
}

// Expects the lines as they were before the split, since the moved quantity is measured against
// the original one. The first line with the number stands for the dish.
void KitchenOutbox::CarrySplit(Database& db, const std::string& fromId, const std::string& toId,
                               const std::vector<OrderLine>& before, const std::vector<LineMove>& moves)
{
    const std::vector<SentDish> sent = SentOf(db, fromId);
    for (const LineMove& move : moves) {
        const auto main = std::find_if(before.begin(), before.end(),
                                       [&](const OrderLine& l) { return l.IndexOrder == move.IndexOrder; });
        if (main == before.end())
            continue;
        // A dish moved whole takes all that was sent, even beyond what is ordered: with 2 sent and
        // 1 ordered, the void of 1 still due follows it to the new order.
        const bool whole = move.Quantity >= main->Quantity;
        for (const SentDish& s : sent) {
            // Example: 4 ordered, 3 sent, 2 moved. The new order gets 2 as sent and the old keeps
            // 1 sent of its 2, so the next sends add 1 in all, as before the split.
            if (s.IndexOrder != move.IndexOrder)
                continue;
            // The moved part takes what was sent first: the two halves still add up to it.
            const std::int64_t moved = whole ? s.Quantity : std::min(move.Quantity, s.Quantity);
            // The row is deleted, not left at 0, because Compute would take a leftover row for a
            // dish to cancel.
            if (moved == s.Quantity)
                db.Prepare("DELETE FROM kitchen_sent WHERE transaction_id = ? AND index_order = ? AND "
                           "station_id = ?")
                    .BindAll(fromId, s.IndexOrder, s.StationId)
                    .Run();
            else
                db.Prepare("UPDATE kitchen_sent SET quantity = quantity - ? WHERE transaction_id = ? AND "
                           "index_order = ? AND station_id = ?")
                    .BindAll(moved, fromId, s.IndexOrder, s.StationId)
                    .Run();
            // The dish keeps its number, so the new order's lines must use the same one.
            SentDish part = s;
            part.Quantity = moved;
            InsertSent(db, toId, part);
        }
    }
}

// Here `numbers` maps the part's index_order values to those in the receiving order; a number not
// listed stays as it is. Where both orders have the same number at one station, the quantities add
// up.
void KitchenOutbox::CarryMerge(Database& db, const std::string& partId, const std::string& intoId,
                               const std::map<std::int64_t, std::int64_t>& numbers)
{
    for (SentDish s : SentOf(db, partId)) {
        const auto number = numbers.find(s.IndexOrder);
        if (number != numbers.end())
            s.IndexOrder = number->second;
        InsertSent(db, intoId, s);
    }
    // Removed once copied, or the emptied order would still count as having these dishes in the
    // kitchen.
    db.Prepare("DELETE FROM kitchen_sent WHERE transaction_id = ?").Bind(1, partId).Run();
}

} // namespace backoffice
