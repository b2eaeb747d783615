/*
 * Delivers orders and payments to the server and keeps in a JSON file those that could not reach
 * it. Send and SendPayment wrap their request in an entry and pass it to Deliver, which first
 * sends what is waiting, then tries the new entry or appends it to the list and saves. Every post
 * goes through TrySendEntry, whose result decides whether an entry is done, refused or still
 * waiting. FSendMutex is held for a whole delivery and FMutex just while the entries are touched;
 * where both are needed, FSendMutex is taken first. When an entry is stored, its new version is
 * passed on to later entries of the same order.
 */
#include "order/OrderJournal.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/RecordSet.h"
#include "order/PaymentFlow.h"
#include "server/ServerApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("TOrderJournal", text);
}

// Written to the disk itself, not only handed to the system: the entry must outlive a power cut
// as well as a killed program.
bool SyncToDisk(QSaveFile& file)
{
    // flush() moves Qt's buffer to the system, fsync() moves it from there to the disk; without
    // the flush first, fsync() could miss the last bytes.
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

// On Unix a rename is recorded in the folder, so the folder needs its own fsync or a power cut
// could bring the old file back. It is done as far as possible: a failure here is not reported,
// since the new file is already in place.
void SyncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd); // the rename that replaced the file
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// The request is nested as an object under a key named after its kind, "payment" or "order", and
// FromJson chooses its reader by these. The id is written as text, so a large qint64 keeps all its
// digits.
QJsonObject ToJson(const TJournalEntry& e)
{
    const bool payment = e.Kind == TJournalEntry::TKind::Payment;
    return {{QStringLiteral("id"), QString::number(e.Id)},
            {QStringLiteral("kind"), payment ? QStringLiteral("payment") : QStringLiteral("order")},
            {QStringLiteral("transaction_id"), e.TransactionID},
            {QStringLiteral("invoice"), e.Invoice},
            {QStringLiteral("status"), e.Status},
            {QStringLiteral("table_number"), e.TableNumber},
            {QStringLiteral("customer_name"), e.CustomerName},
            {QStringLiteral("grand_amount"), e.GrandAmount},
            {QStringLiteral("queued_at"), e.QueuedAt.toString(Qt::ISODateWithMs)},
            {QStringLiteral("last_error"), e.LastError},
            {QStringLiteral("refused"), e.Refused},
            {payment ? QStringLiteral("payment") : QStringLiteral("order"),
             QJsonDocument::fromJson(payment ? e.Payment.ToJSON() : e.Body.ToJSON()).object()}};
}

// False when the id is no number or the request cannot be read; `e` may then be partly filled and
// must be dropped. The other fields are not checked: a missing one reads as empty, 0 or false.
bool FromJson(const QJsonObject& o, TJournalEntry& e)
{
    bool idRead = false;
    e.Id = o.value(QStringLiteral("id")).toString().toLongLong(&idRead);
    if (!idRead)
        return false;
    // Journals written before bodies were data keep them as "name=value" lines under "body".
    std::optional<TOrderBody> body;
    const QJsonValue order = o.value(QStringLiteral("order"));
    const QJsonValue pairs = o.value(QStringLiteral("body"));
    const QJsonValue payment = o.value(QStringLiteral("payment"));
    if (o.value(QStringLiteral("kind")).toString() == QLatin1String("payment")) {
        // The nested object is turned into text again because the body's reader takes bytes.
        const std::optional<TPaymentBody> kept =
            payment.isObject()
                ? TPaymentBody::FromJSON(QJsonDocument(payment.toObject()).toJson(QJsonDocument::Compact))
                : std::nullopt;
        if (!kept)
            return false;
        e.Kind = TJournalEntry::TKind::Payment;
        e.Payment = *kept;
        // A payment has no order body; an empty one lets it pass the check shared by all kinds
        // below.
        body = TOrderBody();
    } else if (order.isObject()) {
        body = TOrderBody::FromJSON(QJsonDocument(order.toObject()).toJson(QJsonDocument::Compact));
    } else if (pairs.isArray()) {
        QStringList lines;
        for (const QJsonValue& line : pairs.toArray()) {
            if (!line.isString())
                return false;
            lines << line.toString();
        }
        body = TOrderBody::FromNameValues(lines);
    }
    // Also reached when an order entry has neither "order" nor "body".
    if (!body)
        return false;
    e.Body = *body;
    e.TransactionID = o.value(QStringLiteral("transaction_id")).toString();
    e.Invoice = o.value(QStringLiteral("invoice")).toString();
    e.Status = o.value(QStringLiteral("status")).toString();
    e.TableNumber = o.value(QStringLiteral("table_number")).toString();
    e.CustomerName = o.value(QStringLiteral("customer_name")).toString();
    e.GrandAmount = o.value(QStringLiteral("grand_amount")).toDouble();
    e.QueuedAt = QDateTime::fromString(o.value(QStringLiteral("queued_at")).toString(), Qt::ISODateWithMs);
    e.LastError = o.value(QStringLiteral("last_error")).toString();
    e.Refused = o.value(QStringLiteral("refused")).toBool();
    return true;
}

} // namespace

// Load runs without FMutex: no other thread can know the journal before it is constructed.
TOrderJournal::TOrderJournal(QString path) : FPath(std::move(path))
{
    Load();
}

QString TOrderJournal::DefaultPath()
{
    return GlobalFunction::LoadFile(QStringLiteral("order_journal.json"));
}

QString TJournalEntry::Version() const
{
    return Kind == TKind::Payment ? Payment.Version : Body.Header.Version;
}

void TJournalEntry::SetVersion(const QString& version)
{
    (Kind == TKind::Payment ? Payment.Version : Body.Header.Version) = version;
}

// The fields copied beside the body describe the entry in the list, but TransactionID does more:
// versions are passed on between entries by it.
TOrderJournal::TOutcome TOrderJournal::Send(const ServerApi& api, const TOrderBody& body, QString& message,
                                            QString* version)
{
    TJournalEntry entry;
    entry.TransactionID = body.Header.TransactionID;
    entry.Invoice = body.Header.Invoice;
    entry.Status = body.Header.Status;
    entry.TableNumber = body.Header.TableNumber;
    entry.CustomerName = body.Header.CustomerName;
    entry.GrandAmount = body.Header.GrandAmount;
    entry.Body = body;
    return Deliver(api, entry, message, version, nullptr);
}

// Table number and customer name stay empty, since they are not taken from the payment.
TOrderJournal::TOutcome TOrderJournal::SendPayment(const ServerApi& api, const TPaymentBody& body,
                                                   QString& message, QString* version, TRecordSet* reply)
{
    TJournalEntry entry;
    entry.Kind = TJournalEntry::TKind::Payment;
    entry.TransactionID = body.TransactionID;
    entry.Invoice = body.Invoice;
    entry.Status = QStringLiteral("Payment");
    entry.GrandAmount = body.Amount;
    entry.Payment = body;
    return Deliver(api, entry, message, version, reply);
}

// Exactly one of three ends: stored now, refused with nothing kept, or kept on disk. Kept is
// returned only after Save succeeded, so the caller may tell the cashier that the order is safe
// from a restart.
TOrderJournal::TOutcome TOrderJournal::Deliver(const ServerApi& api, TJournalEntry entry, QString& message,
                                               QString* version, TRecordSet* reply)
{
    // Held until the entry is stored or appended, so no other send can slip in between the waiting
    // entries and this one.
    std::lock_guard<std::mutex> sending(FSendMutex);
    SendWaitingLocked(api);
    QString stored;
    TTry result = TTry::Unreached;
    // Something still waiting means the server was just not reached. The new entry is then not
    // even tried, as it would overtake older ones: with entries 4 and 5 waiting, this one becomes
    // 6. Refused entries do not count and hold nothing up.
    if (WaitingCount() > 0) {
        message = Tr("Orders kept on this till are still waiting to be sent");
    } else {
        // A change kept earlier for this order may have reached the server since the open order
        // was built on it: this send goes on the version that change got, or it is refused as
        // changed on another terminal.
        TJournalEntry current = entry;
        current.SetVersion(LatestVersion(entry.TransactionID, entry.Version()));
        result = TrySendEntry(api, current, message, stored, reply);
    }
    if (result == TTry::Stored) {
        if (version)
            *version = stored;
        return TOutcome::Stored;
    }
    // `version` is left untouched here, and `message` holds the server's reason.
    if (result == TTry::Refused)
        return TOutcome::Refused;
    if (version)
        *version = entry.Version(); // what the kept order or payment is built on

    entry.QueuedAt = QDateTime::currentDateTime();
    entry.LastError = message;
    // Held from the new id through Save, which takes no lock itself and needs the list to stand
    // still.
    std::lock_guard<std::mutex> lock(FMutex);
    // The id is not given back if Save fails. Gaps do no harm, since ids need only grow.
    entry.Id = FNextId++;
    FEntries << entry;
    try {
        Save();
    } catch (...) {
        FEntries.removeLast(); // not on disk: the caller keeps the cart instead
        throw;
    }
    return TOutcome::Kept;
}

// Takes the send lock for callers from outside. Deliver already holds it and calls
// SendWaitingLocked directly, because locking a std::mutex twice in one thread is not allowed.
int TOrderJournal::SendWaiting(const ServerApi& api)
{
    std::lock_guard<std::mutex> sending(FSendMutex);
    return SendWaitingLocked(api);
}

// Needs FSendMutex held by the caller. Each round copies the oldest waiting entry, posts it
// without FMutex, then records the result. The loop ends because each round stores an entry, marks
// it refused or stops, so the waiting ones run out.
int TOrderJournal::SendWaitingLocked(const ServerApi& api)
{
    int stored = 0;
    for (;;) {
        TJournalEntry next;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            // The list is in id order (Load sorts it, Deliver appends), so the first entry not
            // refused is the oldest one waiting.
            auto it = std::find_if(FEntries.cbegin(), FEntries.cend(),
                                   [](const TJournalEntry& e) { return !e.Refused; });
            if (it == FEntries.cend())
                break;
            // A copy, because the post below runs without the lock: a slow server must not block
            // Entries() or Remove().
            next = *it;
        }
        QString message, version;
        const TTry result = TrySendEntry(api, next, message, version, nullptr);

        std::lock_guard<std::mutex> lock(FMutex);
        // Looked up again by id, since Remove() may have changed the list during the post and an
        // old iterator would be invalid. If the entry is gone, there is nothing left to mark.
        const auto it = std::find_if(FEntries.begin(), FEntries.end(),
                                     [&next](const TJournalEntry& e) { return e.Id == next.Id; });
        if (it != FEntries.end()) {
            if (result == TTry::Stored) {
                // Example: two changes of one order were kept, both built on version 3. The first
                // is stored as 4, so the second is moved to 4 before its own turn comes.
                FEntries.erase(it);
                // What follows for the same order was built before this reached the server: it
                // goes on the version just stored.
                for (TJournalEntry& later : FEntries)
                    if (later.TransactionID == next.TransactionID && !version.isEmpty())
                        later.SetVersion(version);
                // Built on nothing (the order's first send) leads to its first version too: what the
                // open order builds on it later goes on from there.
                if (!version.isEmpty())
                    FSentVersions.insert({next.TransactionID, next.Version()}, version);
            } else {
                // An unreached entry keeps Refused false and stays first in line; a refused one is
                // passed over from now on, so the loop goes on with the next.
                it->LastError = message;
                it->Refused = result == TTry::Refused;
            }
        }
        // Saved after each try, so a restart in mid-run finds the results so far. A failed write
        // does not stop the sending; it shows in Problem().
        try {
            Save();
        } catch (const EJournalError& e) {
            // Sent but still on disk: sent again after a restart, and answered as stored then.
            FProblem = e.Message();
        }
        // The entries behind it would not get through either, and sending them first would break
        // the order.
        if (result == TTry::Unreached)
            break;
        if (result == TTry::Stored)
            ++stored;
    }
    return stored;
}

// Follows the steps recorded by SendWaitingLocked: with "" leading to 1 and 1 leading to 2 for an
// order, asking for "" gives 2. A version without a record comes back unchanged. The records live
// in memory only and are empty after a restart.
QString TOrderJournal::LatestVersion(const QString& transactionId, QString version) const
{
    std::lock_guard<std::mutex> lock(FMutex);
    // Versions only grow, so the chain ends; the bound guards against a server that says otherwise.
    for (int step = 0; step < 1000; ++step) {
        const auto it = FSentVersions.constFind({transactionId, version});
        if (it == FSentVersions.cend())
            break;
        version = *it;
    }
    return version;
}

// Just the body is filled in, because TrySendEntry reads nothing of an entry but its kind and its
// request.
TOrderJournal::TTry TOrderJournal::TrySend(const ServerApi& api, const TOrderBody& body, QString& message,
                                           QString& version)
{
    TJournalEntry entry;
    entry.Body = body;
    return TrySendEntry(api, entry, message, version, nullptr);
}

TOrderJournal::TTry TOrderJournal::TrySendPayment(const ServerApi& api, const TPaymentBody& body,
                                                  QString& message, QString& version, TRecordSet* reply)
{
    TJournalEntry entry;
    entry.Kind = TJournalEntry::TKind::Payment;
    entry.Payment = body;
    return TrySendEntry(api, entry, message, version, reply);
}

// Touches neither the list nor the file, so it needs no lock. `version` is set only when stored,
// `message` only when not.
TOrderJournal::TTry TOrderJournal::TrySendEntry(const ServerApi& api, const TJournalEntry& entry,
                                                QString& message, QString& version, TRecordSet* answer)
{
    TRecordSet own;
    // The caller's record set is used when there is one, so the server's row reaches it without a
    // copy.
    TRecordSet& reply = answer ? *answer : own;
    bool answered = false;
    const bool stored = entry.Kind == TJournalEntry::TKind::Payment
                            ? api.PaymentInsertJSON(reply, entry.Payment.ToJSON(), &answered)
                            : api.TransactionInsertJSON(reply, entry.Body.ToJSON(), &answered);
    if (stored) {
        reply.First();
        // Stays empty when the reply brings no version; SendWaitingLocked then leaves later
        // entries as they are.
        version = reply.HasField(QStringLiteral("version")) && !reply.Eof()
                      ? reply.FieldByName(QStringLiteral("version")).AsString()
                      : QString();
        return TTry::Stored;
    }
    message = reply.Active() && reply.HasField(QStringLiteral("messages")) && reply.RecordCount() > 0
                  ? reply.FieldByName(QStringLiteral("messages")).AsString().trimmed()
                  : QString();
    // Covers a missing reply as well as a message of blanks alone, which trimmed() made empty.
    if (message.isEmpty())
        message = TPaymentFlow::SendFailed();
    // This decides the entry's fate: an answered no would be no again, so it is not repeated,
    // while silence means trying later.
    return answered ? TTry::Refused : TTry::Unreached;
}

// Returns a copy, so the caller can go through it while a send changes the list.
QList<TJournalEntry> TOrderJournal::Entries() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FEntries;
}

int TOrderJournal::WaitingCount() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return int(
        std::count_if(FEntries.cbegin(), FEntries.cend(), [](const TJournalEntry& e) { return !e.Refused; }));
}

// False when no entry has this id, and the file is then not written. A send already under way for
// the entry is not stopped.
bool TOrderJournal::Remove(qint64 id)
{
    std::lock_guard<std::mutex> lock(FMutex);
    // Kept to put the list back as it was, order included, if the file cannot be written.
    const QList<TJournalEntry> before = FEntries;
    if (FEntries.removeIf([id](const TJournalEntry& e) { return e.Id == id; }) == 0)
        return false;
    try {
        Save();
    } catch (...) {
        FEntries = before; // still on disk: still here
        throw;
    }
    return true;
}

QString TOrderJournal::Problem() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FProblem;
}

// Takes the whole file or nothing, and never throws for a bad one: the till must start either way.
void TOrderJournal::Load()
{
    QFile file(FPath);
    // No file yet is the normal first start: an empty journal and no problem to report.
    if (!file.exists())
        return;
    QJsonParseError error{};
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    // Closed before the rename below, which some systems refuse for an open file.
    file.close();
    bool readable = document.isObject() && document.object().value(QStringLiteral("orders")).isArray();
    QList<TJournalEntry> entries;
    if (readable) {
        for (const QJsonValue& value : document.object().value(QStringLiteral("orders")).toArray()) {
            TJournalEntry entry;
            if (!value.isObject() || !FromJson(value.toObject(), entry)) {
                // One bad entry rejects them all. Taking just the good ones would lose the bad one
                // at the next save, which writes the file anew from the list.
                readable = false;
                break;
            }
            entries << entry;
        }
    }
    if (!readable) {
        // Kept for whoever can still read what is in it; the next save starts a new file.
        const QString aside = FPath + QStringLiteral(".unreadable-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        // Moved away under the time of day, so the next Save cannot overwrite it.
        QFile::rename(FPath, aside);
        FProblem = Tr("The orders kept on this till could not be read; the file was kept as %1").arg(aside);
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const TJournalEntry& a, const TJournalEntry& b) { return a.Id < b.Id; });
    FEntries = entries;
    // Above the highest id in the file, so new entries sort last: after 3 and 7 comes 8.
    FNextId = entries.isEmpty() ? 1 : entries.last().Id + 1;
}

// Writes the full list each time; once others can use the journal, the caller must hold FMutex.
// QSaveFile fills a temporary file and puts it in place at commit(), so a failure before that
// leaves the previous journal whole.
void TOrderJournal::Save() const
{
    QJsonArray orders;
    for (const TJournalEntry& entry : FEntries)
        orders << ToJson(entry);
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("orders"), orders}}).toJson();
    QDir().mkpath(QFileInfo(FPath).absolutePath());
    QSaveFile file(FPath);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved) {
        // Set before any content is written, as the entries hold customer names and payments: only
        // the owner may read them.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The order matters: commit() comes last, so a short write or a failed sync never replaces
        // the good file.
        saved = file.write(text) == text.size() && SyncToDisk(file) && file.commit();
    }
    if (!saved)
        throw EJournalError(Tr("The order could not be kept on this till: %1").arg(file.errorString()));
    // Only after commit(), as it is that rename which has to reach the disk.
    SyncFolder(QFileInfo(FPath).absolutePath());
}
