/*
 * Keeps the last poll's tickets and the taps held over them as two layers, and works out the shown
 * list afresh from both whenever a poll, a bump, an answer or a refusal comes in. The new list is
 * compared with the previous one to tell the screen which cards to touch. One counter stamps poll
 * starts and answers alike, which decides when an answered tap can be let go. A tap gets its id
 * from Bump or Recall, is handed out by NextToSend and ends in Settled or Refused with that id.
 */
#include "kitchen/KitchenBoard.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace
{
// A field the reply lacks reads as empty text, where FieldByName alone would raise
// ERecordSetError.
QString Text(TRecordSet& data, const char* name)
{
    const QString field = QString::fromLatin1(name);
    return data.HasField(field) ? data.FieldByName(field).AsString() : QString();
}

// done_ms: 0 while open, the time it was done otherwise.
bool IsDone(const QString& doneMs)
{
    return !doneMs.isEmpty() && doneMs != QLatin1String("0");
}

// Adds to `lines` without clearing it. No text or an empty array means a ticket without lines,
// which is a success. Numbers are read through text, so a missing or malformed one becomes 0.
bool ReadLines(const QString& json, QList<TKitchenLine>& lines)
{
    TRecordSet rows;
    if (json.trimmed().isEmpty() || json.trimmed() == QLatin1String("[]"))
        return true;
    if (!LoadFromJSON(rows, json, false))
        return false;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TKitchenLine line;
        line.LineNo = Text(rows, "line_no").toInt();
        line.Kind = Text(rows, "kind");
        line.IndexOrder = Text(rows, "index_order").toInt();
        line.ItemName = Text(rows, "item_name");
        line.Quantity = Text(rows, "quantity").toInt();
        line.Modifiers = Text(rows, "modifiers").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        line.Note = Text(rows, "note");
        line.Reason = Text(rows, "reason");
        line.Done = IsDone(Text(rows, "done_ms"));
        lines << line;
    }
    return true;
}

// Also true for a ticket without lines, as all_of is on an empty range.
bool AllDone(const TKitchenTicket& ticket)
{
    return std::all_of(ticket.Lines.begin(), ticket.Lines.end(),
                       [](const TKitchenLine& l) { return l.Done; });
}

qsizetype IndexOf(const QList<TKitchenTicket>& tickets, const QString& ticketId)
{
    for (qsizetype i = 0; i < tickets.size(); ++i)
        if (tickets[i].TicketID == ticketId)
            return i;
    return -1;
}

// Puts a ticket brought back among the others by the time it was written (the back-office's order).
void InsertByAge(QList<TKitchenTicket>& tickets, const TKitchenTicket& ticket)
{
    // Comparing the texts compares the times, because the year comes first and each part has a
    // fixed width. A ticket with an equal time goes after those already there.
    auto later = std::find_if(tickets.begin(), tickets.end(),
                              [&ticket](const TKitchenTicket& t) { return t.Created > ticket.Created; });
    tickets.insert(later, ticket);
}
} // namespace

QString TKitchenTicket::Where() const
{
    if (OrderType == QLatin1String("Take Away") || TableNumber.isEmpty())
        return QCoreApplication::translate("TFKitchen", "Take Away");
    return QCoreApplication::translate("TFKitchen", "Table %1").arg(TableNumber);
}

TKitchenAge TKitchenBoard::AgeBand(qint64 ageSeconds)
{
    // Red is tested first, since a red age also passes the amber test: 299 s is calm, 300 to 599 s
    // amber, 600 s red.
    if (ageSeconds >= qint64(RedAfterMinutes) * 60)
        return TKitchenAge::Red;
    if (ageSeconds >= qint64(AmberAfterMinutes) * 60)
        return TKitchenAge::Amber;
    return TKitchenAge::Calm;
}

qint64 TKitchenBoard::AgeSeconds(const TKitchenTicket& ticket, const QDateTime& now)
{
    const QDateTime created = QDateTime::fromString(ticket.Created, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A time that cannot be read counts as age 0, so the card stays calm.
    if (!created.isValid())
        return 0;
    // A till whose clock is behind the back-office's would count backwards.
    return std::max<qint64>(0, created.secsTo(now));
}

QString TKitchenBoard::AgeText(qint64 ageSeconds)
{
    const qint64 minutes = ageSeconds / 60;
    if (minutes < 60)
        return QCoreApplication::translate("TFKitchen", "%1 min").arg(minutes);
    // The minutes are padded to two digits: 3900 s is 65 minutes, shown as "1 h 05".
    return QCoreApplication::translate("TFKitchen", "%1 h %2")
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A closed or empty reply is a success with no tickets. On false, `tickets` holds those read
// before the bad one, so use the list only after true.
bool TKitchenBoard::ReadTickets(TRecordSet& reply, QList<TKitchenTicket>& tickets, QString& error)
{
    tickets.clear();
    if (!reply.Active() || reply.IsEmpty())
        return true;
    for (reply.First(); !reply.Eof(); reply.Next()) {
        TKitchenTicket ticket;
        ticket.TicketID = Text(reply, "ticket_id");
        if (ticket.TicketID.isEmpty()) {
            error = QCoreApplication::translate("TFKitchen", "The back-office sent a ticket without its id.");
            return false;
        }
        ticket.TicketNo = Text(reply, "ticket_no");
        ticket.TransactionID = Text(reply, "transaction_id");
        ticket.Invoice = Text(reply, "invoice");
        ticket.TableNumber = Text(reply, "table_number");
        ticket.OrderType = Text(reply, "order_type");
        ticket.CustomerName = Text(reply, "customer_name");
        ticket.Waiter = Text(reply, "waiter");
        ticket.Created = Text(reply, "cdt");
        ticket.Done = IsDone(Text(reply, "done_ms"));
        if (!ReadLines(Text(reply, "lines"), ticket.Lines)) {
            error = QCoreApplication::translate("TFKitchen", "The lines of ticket #%1 could not be read.")
                        .arg(ticket.TicketNo);
            return false;
        }
        tickets << ticket;
    }
    return true;
}

// The pointer leads into the shown list, which Rebuild replaces: do not keep it over a call that
// changes the board.
const TKitchenTicket* TKitchenBoard::Find(const QString& ticketId) const
{
    const qsizetype at = IndexOf(FShown, ticketId);
    return at < 0 ? nullptr : &FShown[at];
}

// A tap not yet answered has SettledAt 0 and stays whatever the stamp. An answer stamped 7 is kept
// over a poll begun at 6, whose reply may be older than the answer, and dropped by one begun at 8.
TKitchenBoard::TChanges TKitchenBoard::Apply(const QList<TKitchenTicket>& open, quint64 pollStamp)
{
    FPolled = open;
    // A tap answered before this poll began is in the poll's answer: it need not be held any more.
    FHeld.removeIf(
        [pollStamp](const THeld& held) { return held.SettledAt != 0 && held.SettledAt < pollStamp; });
    return Rebuild();
}

int TKitchenBoard::Bump(const QString& ticketId, int lineNo, TChanges* changes)
{
    // A second tap on a whole ticket ends here, because the first has already taken it out of the
    // shown list.
    const TKitchenTicket* ticket = Find(ticketId);
    if (!ticket)
        return 0;
    if (lineNo != 0) {
        const auto line = std::find_if(ticket->Lines.begin(), ticket->Lines.end(),
                                       [lineNo](const TKitchenLine& l) { return l.LineNo == lineNo; });
        if (line == ticket->Lines.end() || line->Done)
            return 0;
    }
    THeld held;
    held.Id = ++FNextTap;
    held.TicketID = ticketId;
    held.LineNo = lineNo;
    FHeld << held;
    // `ticket` and the line found in it must not be used after this, as the shown list is
    // replaced.
    const TChanges made = Rebuild();
    if (changes)
        *changes = made;
    return held.Id;
}

// Needs no Rebuild: which ticket returns is known only from the answer. Ids start at 1, which
// leaves 0 to mean no tap.
int TKitchenBoard::Recall()
{
    THeld held;
    held.Id = ++FNextTap;
    held.Recall = true;
    FHeld << held;
    return held.Id;
}

// Hands out taps in the order they were made, each once, as Sent is set before it leaves. The
// empty result has no ticket id either and so looks like a recall: test Id for 0 first.
TKitchenBoard::TTap TKitchenBoard::NextToSend()
{
    for (THeld& held : FHeld)
        if (!held.Sent) {
            held.Sent = true;
            return {held.Id, held.Recall ? QString() : held.TicketID, held.LineNo};
        }
    return {};
}

bool TKitchenBoard::HasUnsent() const
{
    return std::any_of(FHeld.begin(), FHeld.end(), [](const THeld& held) { return !held.Sent; });
}

TKitchenBoard::TChanges TKitchenBoard::Settled(int tapId, const TKitchenTicket& ticket)
{
    for (THeld& held : FHeld)
        if (held.Id == tapId) {
            held.SettledAt = ++FClock;
            held.Ticket = ticket;
            // A recall learns here which ticket it brought back; Rebuild needs the id to find it.
            held.TicketID = ticket.TicketID;
        }
    return Rebuild();
}

TKitchenBoard::TChanges TKitchenBoard::Refused(int tapId)
{
    // Dropping the tap is enough to undo it, since Rebuild starts from the polled tickets, which
    // taps do not alter.
    FHeld.removeIf([tapId](const THeld& held) { return held.Id == tapId; });
    return Rebuild();
}

TKitchenBoard::TChanges TKitchenBoard::Rebuild()
{
    QList<TKitchenTicket> shown = FPolled;
    // Taps are laid over in the order made, so a later one wins: a bump answered as done removes
    // the ticket, and a later recall answered with the same ticket puts it back.
    for (const THeld& held : FHeld) {
        if (held.Ticket) {
            // The back-office's answer stands for the ticket until a later poll has it too.
            const qsizetype at = IndexOf(shown, held.TicketID);
            if (held.Ticket->Done) {
                if (at >= 0)
                    shown.removeAt(at);
            } else if (at >= 0) {
                shown[at] = *held.Ticket;
            } else {
                InsertByAge(shown, *held.Ticket);
            }
            continue;
        }
        if (held.Recall)
            continue; // shown once answered
        const qsizetype at = IndexOf(shown, held.TicketID);
        if (at < 0)
            continue;
        if (held.LineNo == 0) {
            shown.removeAt(at);
            continue;
        }
        for (TKitchenLine& line : shown[at].Lines)
            if (line.LineNo == held.LineNo)
                line.Done = true;
        if (AllDone(shown[at]))
            shown.removeAt(at); // the back-office closes a ticket with its last line
    }

    TChanges changes;
    // These point into FShown, so it must stay unchanged until the comparison is over; that is why
    // it is assigned last.
    QHash<QString, const TKitchenTicket*> before;
    for (const TKitchenTicket& t : FShown)
        before.insert(t.TicketID, &t);
    QSet<QString> after;
    QStringList commonNow;
    for (const TKitchenTicket& t : shown) {
        after.insert(t.TicketID);
        const auto old = before.constFind(t.TicketID);
        if (old == before.constEnd()) {
            changes.Added << t.TicketID;
            continue;
        }
        commonNow << t.TicketID;
        if (!(**old == t))
            changes.Changed << t.TicketID;
    }
    // Only tickets in both lists count for the order: from A, B, C to A, D, C both sides give A, C
    // and nothing moved; to C, A it did.
    QStringList commonBefore;
    for (const TKitchenTicket& t : FShown) {
        if (!after.contains(t.TicketID))
            changes.Removed << t.TicketID;
        else
            commonBefore << t.TicketID;
    }
    // New cards join in their place; the cards already there moved only if their order changed.
    changes.Reordered = commonBefore != commonNow;
    FShown = shown;
    return changes;
}
