#pragma once

// The kitchen tickets not printed yet, as every till's dashboard shows them (red, until they
// print), without widgets: a Ticket/GetUnprinted reply applied, each job's texts, and where a
// Divert goes (the printer's fallback station, or a station the user picks when it has none).

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

class TRecordSet;

struct TUnprintedJob {
    QString JobID, TicketID, TicketNo;
    QString StationName;                          // the ticket's station
    QString PrinterStationID, PrinterStationName; // whose printer is to print it
    QString Heading;                              // "COPY 1", "DIVERTED FROM BAR", or empty
    QString LastError, Invoice, Table;
    int Attempts = 0;
    QDateTime Created;

    // "Kitchen #12 · Table 5" (or "Take Away"), with the heading when there is one.
    QString Title() const;
    // How long it has waited, the printer when it is another station's, and the invoice.
    QString Detail(const QDateTime& now) const;
    // Why it has not printed: the printer's last error, or that it was not tried yet.
    QString Reason() const;
};

// Where a Divert of one job goes.
struct TDivertTarget {
    QString FallbackID, FallbackName;       // the printer station's fallback; empty when it has none
    QList<QPair<QString, QString>> Choices; // else: the stations (id, name) the user picks from
};

class TUnprintedTickets
{
public:
    // Applies a Ticket/GetUnprinted reply; true when the jobs listed changed (not only their wait).
    // A reply that cannot be read leaves the list as it was (false).
    bool Apply(TRecordSet& reply);
    const QList<TUnprintedJob>& Jobs() const { return FJobs; }
    bool IsEmpty() const { return FJobs.isEmpty(); }
    const TUnprintedJob* Find(const QString& jobId) const;

    // "45 s", "3 min", "1 h 05 min"
    static QString Waited(const QDateTime& since, const QDateTime& now);
    // Of a Station/GetData reply: the fallback of `printerStationId` when it has an active one
    // with a printer, else the active stations with a printer other than it.
    static TDivertTarget DivertTarget(TRecordSet& stations, const QString& printerStationId);

private:
    QList<TUnprintedJob> FJobs;
};
