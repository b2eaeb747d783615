#pragma once

// A kitchen station's open tickets as the kitchen screen shows them, without widgets: read from the
// back-office's answers (Kitchen/GetTickets, Bump, Recall), each ticket's age band, and what a
// poll changed so that the screen rebuilds only those cards. A tap is shown at once and held over
// the polls until the back-office has answered it and a poll begun after that answer tells the
// same; a bump the back-office refuses is taken back.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TRecordSet;

struct TKitchenLine {
    int LineNo = 0;
    QString Kind; // "add", "void" (a CANCEL) or "note" (a changed note)
    int IndexOrder = 0;
    QString ItemName;
    int Quantity = 0;
    QStringList Modifiers;
    QString Note;
    QString Reason; // a void's
    bool Done = false;

    bool IsVoid() const { return Kind == QLatin1String("void"); }
    bool IsNote() const { return Kind == QLatin1String("note"); }
    bool operator==(const TKitchenLine&) const = default;
};

struct TKitchenTicket {
    QString TicketID;
    QString TicketNo;
    QString TransactionID;
    QString Invoice;
    QString TableNumber;
    QString OrderType;
    QString CustomerName;
    QString Waiter;
    QString Created; // the back-office's local time, yyyy-mm-dd hh:mm:ss
    bool Done = false;
    QList<TKitchenLine> Lines;

    // "Take Away", or the table's number.
    QString Where() const;
    bool operator==(const TKitchenTicket&) const = default;
};

// How long a ticket has waited, as the card's colour says it.
enum class TKitchenAge { Calm, Amber, Red };

class TKitchenBoard
{
public:
    // A ticket turns amber after this many minutes and red after the second.
    static constexpr int AmberAfterMinutes = 5;
    static constexpr int RedAfterMinutes = 10;

    static TKitchenAge AgeBand(qint64 ageSeconds);
    // Seconds since the ticket was written, by this till's clock (never negative).
    static qint64 AgeSeconds(const TKitchenTicket& ticket, const QDateTime& now);
    // "4 min", "1 h 05".
    static QString AgeText(qint64 ageSeconds);

    // The tickets of a reply, in its order; false with `error` when it cannot be read.
    static bool ReadTickets(TRecordSet& reply, QList<TKitchenTicket>& tickets, QString& error);

    // What a change did to the cards: ids of tickets whose card is new, gone or to be drawn again,
    // and whether the cards' order changed.
    struct TChanges {
        QStringList Added, Removed, Changed;
        bool Reordered = false;
        bool Any() const { return !Added.isEmpty() || !Removed.isEmpty() || !Changed.isEmpty() || Reordered; }
    };

    // The open tickets shown now, oldest first.
    const QList<TKitchenTicket>& Tickets() const { return FShown; }
    const TKitchenTicket* Find(const QString& ticketId) const;

    // A poll's stamp, taken when it starts (UI thread), and its answer.
    quint64 PollStarted() { return ++FClock; }
    TChanges Apply(const QList<TKitchenTicket>& open, quint64 pollStamp);

    // A tap: the ticket (lineNo 0) or one line done, shown at once; queued for the back-office.
    // Nothing happens (0) for a ticket or line not shown or already done.
    int Bump(const QString& ticketId, int lineNo, TChanges* changes = nullptr);
    // "Recall": queued; the ticket shows once the back-office names it.
    int Recall();

    // The next tap to send, marked as on its way; 0 when none waits.
    struct TTap {
        int Id = 0;
        QString TicketID; // empty for a recall
        int LineNo = 0;
        bool IsRecall() const { return TicketID.isEmpty(); }
    };
    TTap NextToSend();
    bool HasUnsent() const;
    // The back-office took the tap and answered with the ticket as it is now.
    TChanges Settled(int tapId, const TKitchenTicket& ticket);
    // The back-office refused the tap (or could not be reached): a bump is taken back.
    TChanges Refused(int tapId);

private:
    struct THeld {
        int Id = 0;
        QString TicketID;
        int LineNo = 0; // 0: the whole ticket
        bool Recall = false;
        bool Sent = false;
        quint64 SettledAt = 0;                // the clock when answered; 0 while not
        std::optional<TKitchenTicket> Ticket; // as the back-office answered
    };

    // The shown list: the last poll's tickets with every held tap laid over them.
    TChanges Rebuild();

    QList<TKitchenTicket> FPolled; // as the last poll answered
    QList<TKitchenTicket> FShown;
    QList<THeld> FHeld;
    quint64 FClock = 0;
    int FNextTap = 0;
};
