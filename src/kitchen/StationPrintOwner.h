#pragma once

// Prints the kitchen and bar tickets of the stations whose print owner is this till (a printer only
// this till reaches, such as its Bluetooth printer, or a back-office that is remote). While a user
// is signed in it claims the due tickets every IntervalMs (Ticket/Claim, off the UI thread), hands
// each to the print service's queue of that station's printer, and tells the back-office how each
// went (Ticket/Ack: printed, or the printer's error; the back-office tries a failed one again
// later). It never waits on the UI thread, and each station's printer has its own queue, so a
// failing printer holds up neither the receipt printer nor another station.

#include "foundation/OrvGlobalVariable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>

class QTimer;
class TBackgroundTask;
class TPrintService;
class TRecordSet;

// Who the till is now: asked at every round.
struct TPrintOwnerSession {
    bool SignedIn = false;
    TServerConnection Connection;
    QString TillID;
};

// One ticket claimed for printing.
struct TClaimedTicket {
    QString JobID, StationID, StationName, Printer;
    bool CheckStatus = true;
    QByteArray Bytes; // ESC/POS, decoded from the claim's Base64
    QString Problem;  // why it cannot be printed (told to the back-office as its error)
};

// What became of one claimed ticket, owed to the back-office until it is told.
struct TTicketOutcome {
    QString JobID;
    bool Printed = false;
    QString Error;
};

class TStationPrintOwner : public QObject
{
    Q_OBJECT
public:
    static inline std::atomic<int> IntervalMs{2000};

    TStationPrintOwner(TPrintService* service, std::function<TPrintOwnerSession()> session,
                       QObject* parent = nullptr);
    ~TStationPrintOwner() override;

    // One round now unless one is running: outcomes owed are told, then due tickets claimed.
    void Round();
    // Tickets claimed and not yet told to the back-office.
    int Outstanding() const { return FInFlight.size(); }

    // The print service's name for a station's printer.
    static QString PrinterName(const QString& stationId);
    // The tickets of a Ticket/Claim reply; one without bytes or a station says so in its Problem,
    // a row without a job id is left out.
    static QList<TClaimedTicket> ReadClaim(TRecordSet& rows);

signals:
    // A round ended (its tickets handed to the printers, or its failure swallowed).
    void RoundEnded();
    // The back-office took an outcome.
    void Told(const TTicketOutcome& outcome);

private:
    void Print(const TClaimedTicket& ticket);
    // The station printer `name` set up for `printer` ("tcp://", "serial:", "bluetooth:").
    bool Prepare(const QString& name, const QString& printer, bool checkStatus, QString& error);

    TPrintService* FService;
    std::function<TPrintOwnerSession()> FSession;
    TBackgroundTask* FTask;
    QTimer* FTimer;
    QSet<QString> FInFlight;        // claimed, printing or not yet told
    QList<TTicketOutcome> FOwed;    // printed or failed, not yet told
    QHash<QString, QString> FSetUp; // station printer name -> the printer text it is set up for
    QSet<QString> FScanFor;         // station printers whose Bluetooth device was not in the list
};
