/*
 * Claims kitchen tickets from the back-office, passes them to the print service and reports how
 * each one went, in repeated rounds. The timer calls Round, which copies the shared state, talks
 * to the server in a background task and returns a UI step that applies the result. The task works
 * on copies of FOwed, FInFlight and FScanFor, not on the members themselves. A job enters
 * FInFlight in Print, gets an entry in FOwed once its outcome is known, and leaves both when the
 * back-office has answered for it.
 */
#include "kitchen/StationPrintOwner.h"

#include "foundation/RecordSet.h"
#include "printing/PrintService.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace
{
// Texts are looked up under the context "TStationPrintOwner", so their translations must be filed
// under that name.
QString Tr(const char* text)
{
    return QCoreApplication::translate("TStationPrintOwner", text);
}

// An unknown column or a cursor past the last row reads as an empty text, so the callers test for
// empty rather than for a missing field.
QString Field(TRecordSet& rows, const char* name)
{
    const int index = rows.FieldIndex(QLatin1String(name));
    return index < 0 || rows.Eof() ? QString() : rows.Fields(index).AsString();
}

const QString BluetoothPrefix = QStringLiteral("bluetooth:");

// What a round brings back to the UI thread.
struct TRoundResult {
    QList<TTicketOutcome> Told;    // the back-office took them (or refused them for good)
    QList<TClaimedTicket> Claimed; // to print
};
} // namespace

TStationPrintOwner::TStationPrintOwner(TPrintService* service, std::function<TPrintOwnerSession()> session,
                                       QObject* parent)
    : QObject(parent), FService(service), FSession(std::move(session)), FTask(new TBackgroundTask(this)),
      FTimer(new QTimer(this))
{
    // IntervalMs is read once here; a later change reaches only owners built after it.
    FTimer->setInterval(IntervalMs.load());
    connect(FTimer, &QTimer::timeout, this, &TStationPrintOwner::Round);
    FTimer->start();
}

TStationPrintOwner::~TStationPrintOwner()
{
    // The task's work uses the plain service pointer, so it must end before this object goes and
    // the service may follow.
    FTask->Wait();
}

QString TStationPrintOwner::PrinterName(const QString& stationId)
{
    return QStringLiteral("station:") + stationId;
}

QList<TClaimedTicket> TStationPrintOwner::ReadClaim(TRecordSet& rows)
{
    QList<TClaimedTicket> tickets;
    if (!rows.Active())
        return tickets;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TClaimedTicket ticket;
        ticket.JobID = Field(rows, "job_id");
        // A diverted job prints on its fallback's printer: that station's queue takes it.
        ticket.StationID = Field(rows, "printer_station_id");
        if (ticket.StationID.isEmpty())
            ticket.StationID = Field(rows, "station_id");
        ticket.StationName = Field(rows, "printer_station_name");
        if (ticket.StationName.isEmpty())
            ticket.StationName = Field(rows, "station_name");
        ticket.Printer = Field(rows, "printer").trimmed();
        // Only a literal "0" turns the check off; a missing or empty field leaves it on.
        ticket.CheckStatus = Field(rows, "check_status") != QLatin1String("0");
        // With this option one bad character fails the whole ticket. Qt's default skips such
        // characters, and damaged bytes would reach the printer.
        const auto decoded = QByteArray::fromBase64Encoding(Field(rows, "escpos").toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (ticket.JobID.isEmpty())
            continue; // nothing to tell the back-office about: its claim runs out
        // A ticket with a Problem is still returned: Print turns it into a failed outcome.
        if (!decoded || decoded.decoded.isEmpty())
            ticket.Problem = Tr("The ticket came without printable bytes.");
        else if (ticket.StationID.isEmpty())
            ticket.Problem = Tr("The ticket names no station.");
        else
            ticket.Bytes = decoded.decoded;
        tickets.append(ticket);
    }
    // The walk ended past the last row, so the cursor goes back to the start for whoever reads the
    // rows next.
    rows.First();
    return tickets;
}

void TStationPrintOwner::Round()
{
    // A call that finds a round still running is dropped, not queued, so two rounds never work on
    // the same outcomes.
    if (FTask->IsBusy() || !FSession)
        return;
    const TPrintOwnerSession session = FSession();
    if (!session.SignedIn || session.TillID.isEmpty() || session.Connection.Host.isEmpty())
        return;
    // Copies for the worker: the members may change while the round is running, for instance when
    // a print ends.
    const QList<TTicketOutcome> owed = FOwed;
    const QSet<QString> inFlight = FInFlight;
    const ServerApi api(session.Connection);
    const QString till = session.TillID;
    // Taking the names empties the set, so each request leads to one scan; Prepare adds the name
    // again if the printer is still not found. The early returns above leave the set as it is.
    const QSet<QString> scanFor = std::exchange(FScanFor, {});
    TPrintService* service = FService;
    QPointer<TStationPrintOwner> self(this);
    FTask->Run(
        // Quiet: a back-office away is no news every two seconds; the round is simply tried again.
        {QString(), false,
         [self](const QString&) {
             if (self)
                 emit self->RoundEnded();
         }},
        [self, owed, inFlight, api, till, scanFor,
         service](TTaskContext& context) -> TBackgroundTask::TUiStep {
            auto result = std::make_shared<TRoundResult>();
            // A Bluetooth printer paired since the list was read: the adapter is asked here, off
            // the UI thread (the service outlives its owner's tasks).
            for (const QString& name : scanFor)
                service->ScanDevices(name);
            for (const TTicketOutcome& outcome : owed) {
                if (context.IsCancelled())
                    break;
                TRecordSet reply;
                bool answered = false;
                api.TicketAck(reply, till, outcome.JobID, outcome.Printed, outcome.Error, &answered);
                // Refused (the claim ran out, the job was diverted): the back-office has decided,
                // telling it again changes nothing. Not reached: told at the next round.
                if (answered)
                    result->Told.append(outcome);
            }
            TRecordSet claimed;
            bool answered = false;
            // A failed claim leaves Claimed empty, but the outcomes told above are still applied.
            if (!context.IsCancelled() && api.TicketClaim(claimed, till, &answered)) {
                for (const TClaimedTicket& ticket : ReadClaim(claimed))
                    if (!inFlight.contains(ticket.JobID)) // still printing here: never twice
                        result->Claimed.append(ticket);
            }
            return [self, result] {
                if (!self)
                    return;
                for (const TTicketOutcome& outcome : result->Told) {
                    self->FInFlight.remove(outcome.JobID);
                    // Matched by job id, not by position, because FOwed may have grown since the
                    // round copied it.
                    self->FOwed.erase(
                        std::remove_if(self->FOwed.begin(), self->FOwed.end(),
                                       [&](const TTicketOutcome& o) { return o.JobID == outcome.JobID; }),
                        self->FOwed.end());
                    emit self->Told(outcome);
                }
                for (const TClaimedTicket& ticket : result->Claimed)
                    self->Print(ticket);
                emit self->RoundEnded();
            };
        });
}

bool TStationPrintOwner::Prepare(const QString& name, const QString& printer, bool checkStatus,
                                 QString& error)
{
    // Set before the early return below, so a changed check setting takes effect even when the
    // printer stays the same.
    FService->Port(name).SetStatusChecks(checkStatus ? TPrinterPort::TStatusChecks::Required
                                                     : TPrinterPort::TStatusChecks::Off);
    if (FSetUp.value(name) == printer && FService->UsesLink(name))
        return true;
    TPrinterSettings settings;
    if (printer.startsWith(BluetoothPrefix, Qt::CaseInsensitive)) {
        const QString address = printer.mid(BluetoothPrefix.size()).trimmed();
        int index = -1;
        const QList<TBluetoothDevice> paired = FService->PairedDevices();
        // The settings take the device's position in the paired list, not its address, so the
        // position is looked up here.
        for (int i = 0; i < paired.size(); ++i)
            if (paired[i].Address.compare(address, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0) {
            FScanFor.insert(name);
            error = Tr("The Bluetooth printer %1 is not paired with this till.").arg(address);
            return false;
        }
        settings.Link = TPrinterSettings::TLink::Bluetooth;
        settings.BluetoothIndex = index;
    } else {
        settings.Target = TPrinterTarget::Parse(printer);
        if (settings.Target.Kind == TPrinterTarget::TKind::None) {
            error = Tr("The station's printer \"%1\" is not one this till can reach.").arg(printer);
            return false;
        }
        settings.Link = settings.Target.Kind == TPrinterTarget::TKind::Network
                            ? TPrinterSettings::TLink::Network
                            : TPrinterSettings::TLink::Serial;
    }
    // Another printer than before: the next job attaches it anew.
    FService->Port(name).Detach();
    FService->SetSettings(name, settings);
    // Recorded only on success, so a printer that was turned down above goes through the whole
    // setup again with its next ticket.
    FSetUp.insert(name, printer);
    return true;
}

void TStationPrintOwner::Print(const TClaimedTicket& ticket)
{
    const QString name = PrinterName(ticket.StationID);
    QString error = ticket.Problem;
    // Marked before Prepare, so a ticket that fails at once also counts as outstanding until it is
    // told.
    FInFlight.insert(ticket.JobID);
    if (!error.isEmpty() || !Prepare(name, ticket.Printer, ticket.CheckStatus, error)) {
        // No Round is started here: Print runs inside a round's own UI step, and a later round
        // tells this outcome.
        FOwed.append({ticket.JobID, false, error});
        return;
    }
    QPointer<TStationPrintOwner> self(this);
    const QString jobId = ticket.JobID;
    FService->PrintTicket(name, ticket.Bytes, [self, jobId](bool printed, const QString& failure) {
        if (!self)
            return;
        self->FOwed.append({jobId, printed, printed ? QString() : failure});
        // Told at once rather than at the next tick: the dashboards stop showing it unprinted.
        self->Round();
    });
}
