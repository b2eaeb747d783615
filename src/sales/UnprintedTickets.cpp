/*
 * Turns server replies into plain data and texts for kitchen jobs still to be printed, without
 * touching a widget. Apply reads a reply into a fresh list, compares it with FJobs and then
 * replaces FJobs; the text methods work later from the stored fields and a time the caller passes
 * in. DivertTarget uses no stored state: it reads a station reply once and decides from that and
 * the printer's station id.
 */
#include "sales/UnprintedTickets.h"

#include "foundation/RecordSet.h"
#include "shell/ReplyText.h"

#include <QCoreApplication>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TUnprintedTickets", text);
}

QString Field(TRecordSet& row, const char* name)
{
    return ReplyText::Field(row, QString::fromLatin1(name));
}

// Ticket number, station, table and invoice are not compared: a reply that differs just there is
// stored, yet reported as unchanged.
bool SameShown(const TUnprintedJob& a, const TUnprintedJob& b)
{
    return a.JobID == b.JobID && a.LastError == b.LastError && a.Heading == b.Heading &&
           a.PrinterStationName == b.PrinterStationName && a.Attempts == b.Attempts;
}
} // namespace

QString TUnprintedJob::Title() const
{
    const QString where = Table.isEmpty() ? Tr("Take Away") : Tr("Table %1").arg(Table);
    // One arg() call with three texts, so that a percent sign in a station name is not taken for a
    // placeholder.
    QString title = QStringLiteral("%1 #%2 · %3").arg(StationName, TicketNo, where);
    if (!Heading.isEmpty())
        title += QStringLiteral(" · ") + Heading;
    return title;
}

QString TUnprintedJob::Detail(const QDateTime& now) const
{
    // The wait first: on a narrow row the invoice is what gives way.
    QStringList parts{Tr("waiting %1").arg(TUnprintedTickets::Waited(Created, now))};
    if (!PrinterStationName.isEmpty() && PrinterStationName != StationName)
        parts << Tr("on %1's printer").arg(PrinterStationName);
    if (!Invoice.isEmpty())
        parts << Invoice;
    return parts.join(QStringLiteral(" · "));
}

QString TUnprintedJob::Reason() const
{
    if (!LastError.isEmpty())
        return LastError;
    return Attempts > 0 ? Tr("The printer did not confirm it printed") : Tr("Not tried yet");
}

bool TUnprintedTickets::Apply(TRecordSet& reply)
{
    if (!reply.Active())
        return false;
    QList<TUnprintedJob> jobs;
    // A readable reply without this column counts as an empty list, so the held jobs go.
    if (reply.HasField(QStringLiteral("job_id")))
        for (reply.First(); !reply.Eof(); reply.Next()) {
            TUnprintedJob job;
            job.JobID = Field(reply, "job_id");
            if (job.JobID.isEmpty())
                continue;
            job.TicketID = Field(reply, "ticket_id");
            job.TicketNo = Field(reply, "ticket_no");
            job.StationName = Field(reply, "station_name");
            job.PrinterStationID = Field(reply, "printer_station_id");
            job.PrinterStationName = Field(reply, "printer_station_name");
            job.Heading = Field(reply, "heading");
            job.LastError = Field(reply, "last_error");
            job.Invoice = Field(reply, "invoice");
            job.Table = Field(reply, "table_number");
            job.Attempts = Field(reply, "attempts").toInt();
            // A date that does not parse gives an invalid time, which Waited shows as "a while".
            job.Created = QDateTime::fromString(Field(reply, "cdt"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            jobs << job;
        }
    // Sizes first: std::equal would read past the end of a shorter FJobs. The same jobs in another
    // order count as a change.
    const bool changed =
        jobs.size() != FJobs.size() || !std::equal(jobs.cbegin(), jobs.cend(), FJobs.cbegin(), SameShown);
    FJobs = std::move(jobs);
    return changed;
}

// The pointer leads into FJobs, so it must not be kept across an Apply.
const TUnprintedJob* TUnprintedTickets::Find(const QString& jobId) const
{
    for (const TUnprintedJob& job : FJobs)
        if (job.JobID == jobId)
            return &job;
    return nullptr;
}

QString TUnprintedTickets::Waited(const QDateTime& since, const QDateTime& now)
{
    if (!since.isValid())
        return Tr("a while");
    // A creation time ahead of this clock gives 0 s.
    const qint64 seconds = std::max<qint64>(0, since.secsTo(now));
    if (seconds < 60)
        return Tr("%1 s").arg(seconds);
    if (seconds < 3600)
        return Tr("%1 min").arg(seconds / 60);
    // 3900 seconds give 3900 / 3600 = 1 and 300 / 60 = 5, padded to "05".
    return Tr("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

TDivertTarget TUnprintedTickets::DivertTarget(TRecordSet& stations, const QString& printerStationId)
{
    struct TRow {
        QString ID, Name, Fallback;
        bool Usable;
    };
    QList<TRow> rows;
    if (stations.Active() && stations.HasField(QStringLiteral("station_id")))
        for (stations.First(); !stations.Eof(); stations.Next())
            rows << TRow{Field(stations, "station_id"), Field(stations, "station_name"),
                         Field(stations, "fallback_station_id"),
                         Field(stations, "active") != QLatin1String("0") &&
                             !Field(stations, "printer").isEmpty()};
    TDivertTarget target;
    QString fallback;
    for (const TRow& row : rows)
        if (row.ID == printerStationId)
            fallback = row.Fallback;
    // A fallback that is the station itself, inactive or without a printer is passed over, and the
    // choices below are offered instead.
    for (const TRow& row : rows)
        if (!fallback.isEmpty() && row.ID == fallback && row.ID != printerStationId && row.Usable) {
            target.FallbackID = row.ID;
            target.FallbackName = row.Name;
            return target;
        }
    for (const TRow& row : rows)
        if (row.ID != printerStationId && row.Usable)
            target.Choices << qMakePair(row.ID, row.Name);
    return target;
}
