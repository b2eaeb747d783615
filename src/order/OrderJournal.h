#pragma once

// Orders and payments the till confirmed while the back-office could not be reached. Each is
// kept on disk before the cashier is told anything, and sent again, oldest first and with its own
// transaction id (a payment with its own payment id), once the server answers; the back-office
// answers a send whose first try did arrive as stored, so a resend never makes a second order nor
// takes a payment twice. What the server refuses stays in the journal, marked with the server's
// reason, until someone removes it: it is never dropped silently.

#include "foundation/KarvelError.h"
#include "order/OrderBody.h"
#include "order/PaymentBody.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <mutex>

class ServerApi;
class TRecordSet;

class EJournalError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

struct TJournalEntry {
    enum class TKind { Order, Payment };
    qint64 Id = 0; // increases with every entry kept; the order they are sent in
    TKind Kind = TKind::Order;
    QString TransactionID, Invoice, Status, TableNumber, CustomerName;
    double GrandAmount = 0; // an order's grand amount, a payment's amount
    QDateTime QueuedAt;
    TOrderBody Body;      // an order's request as the till made it
    TPaymentBody Payment; // a payment's request as the till made it (Status "Payment")
    QString LastError;    // why the last try did not store it
    bool Refused = false; // the server answered and refused it: not sent again by itself

    // The stored order's version the request is built on.
    QString Version() const;
    void SetVersion(const QString& version);
};

class TOrderJournal
{
public:
    // What became of one order handed to Send.
    enum class TOutcome {
        Stored, // the server has it
        Kept,   // the server was not reached: kept here, sent later
        Refused // the server answered and refused it: nothing kept, the caller shows why
    };

    // `path`: the journal file. Entries kept by an earlier run are read at once; a file that
    // cannot be read is set aside under a name of its own (never overwritten) and the journal
    // starts empty, with Problem() saying so.
    explicit TOrderJournal(QString path);
    static QString DefaultPath(); // "order_journal.json" in the program's data folder

    // Sends one order: the orders kept before it go first, in order; while any of them still
    // waits, this one is kept behind them. `version` receives the stored order's version when it
    // was stored now. Raises EJournalError when an order that must be kept cannot be written.
    TOutcome Send(const ServerApi& api, const TOrderBody& body, QString& message, QString* version = nullptr);
    // The same for one payment; `reply`, when stored now, receives the server's row (the payment
    // and the order's state after it).
    TOutcome SendPayment(const ServerApi& api, const TPaymentBody& body, QString& message,
                         QString* version = nullptr, TRecordSet* reply = nullptr);
    // Sends the waiting orders, oldest first, until one does not reach the server. Returns how
    // many were stored.
    int SendWaiting(const ServerApi& api);

    QList<TJournalEntry> Entries() const;
    int WaitingCount() const; // kept and not refused
    // Removes one entry (a refused order a manager has dealt with).
    bool Remove(qint64 id);
    QString Problem() const;

    // One post of `body`, nothing kept: Stored (`version` the stored order's), Refused (the server
    // answered no) or Unreached; `message` says why when not stored, never empty.
    enum class TTry { Stored, Unreached, Refused };
    static TTry TrySend(const ServerApi& api, const TOrderBody& body, QString& message, QString& version);
    static TTry TrySendPayment(const ServerApi& api, const TPaymentBody& body, QString& message,
                               QString& version, TRecordSet* reply = nullptr);

private:
    TOutcome Deliver(const ServerApi& api, TJournalEntry entry, QString& message, QString* version,
                     TRecordSet* reply);
    static TTry TrySendEntry(const ServerApi& api, const TJournalEntry& entry, QString& message,
                             QString& version, TRecordSet* reply);
    int SendWaitingLocked(const ServerApi& api);
    // The version a kept change of this order was built on leads to the version it got when sent.
    QString LatestVersion(const QString& transactionId, QString version) const;
    void Load();
    void Save() const; // raises EJournalError

    QString FPath;
    mutable std::mutex FMutex; // the entries
    std::mutex FSendMutex;     // one sender at a time keeps the order
    QList<TJournalEntry> FEntries;
    QHash<QPair<QString, QString>, QString> FSentVersions; // (transaction id, built on) -> stored
    qint64 FNextId = 1;
    QString FProblem;
};
