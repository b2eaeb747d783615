/*
 * Lists kitchen tickets that did not print and lets the user reprint one or divert it to another
 * station. ShowReply feeds a server reply into FTickets and either rebuilds the rows or only
 * refreshes their waiting times. Reprint, Divert and DivertTo go through RunAction, which runs the
 * server calls as a task, fetches the list again and hands it back to ShowReply. Divert may end by
 * opening the picker, whose buttons call DivertTo. The shared task runs one job at a time, so an
 * action that finds it busy waits in FPending until the task reports Finished.
 */
#include "sales/UnprintedBand.h"

#include "foundation/HelperFunction.h"
#include "foundation/RecordSet.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OverlayCard.h"
#include "shell/ReplyText.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace
{
constexpr int RowHeight = 60;
constexpr int RowsInView = 2; // the list scrolls past them; the dashboard keeps its room
// Keeps the job id on the list item, where Row finds it again.
constexpr int JobRole = Qt::UserRole + 20;
} // namespace

TUnprintedBand::TUnprintedBand(QWidget* parent, QWidget* host, TBackgroundTask* task)
    : QFrame(parent), FTask(task)
{
    setObjectName(QStringLiteral("loUnprinted"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(6);
    lblUnprintedTitle =
        HelperWidget::MakeLabel(this, QStringLiteral("lblUnprintedTitle"), QString(), 17, true);
    column->addWidget(lblUnprintedTitle);
    lbUnprinted = HelperWidget::MakeRowList(this, QStringLiteral("lbUnprinted"));
    column->addWidget(lbUnprinted);
    hide();

    // The picker is a child of the host and not of the band, so it can cover the whole screen and
    // is not clipped to the band.
    loDivertPicker = new TOverlayCard(host, QStringLiteral("reDivert"));
    loDivertPicker->setObjectName(QStringLiteral("loDivertPicker"));
    loDivertPicker->OnVeilTap([this] { ClosePicker(); });
    auto* card = new QFrame(loDivertPicker);
    card->setObjectName(QStringLiteral("loDivertCard"));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(24, 20, 24, 20);
    rows->setSpacing(8);
    lblDivertTitle =
        HelperWidget::MakeWrappedLabel(card, QStringLiteral("lblDivertTitle"), QString(), 18, true);
    rows->addWidget(lblDivertTitle);
    loDivertChoices = new QWidget(card);
    loDivertChoices->setObjectName(QStringLiteral("loDivertChoices"));
    auto* choices = new QVBoxLayout(loDivertChoices);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(8);
    rows->addWidget(loDivertChoices);
    btnDivertCancel = HelperWidget::MakeButton(card, QStringLiteral("btnDivertCancel"), tr("Cancel"),
                                               QStringLiteral("btnGray"));
    connect(btnDivertCancel, &QPushButton::clicked, this, &TUnprintedBand::ClosePicker);
    rows->addWidget(btnDivertCancel);
    loDivertPicker->SetCardWidth(400, 16);
    loDivertPicker->SetCard(card);
    loDivertPicker->FillHost(host);
    loDivertPicker->hide();

    // The exchange empties FPending before the action is called. RunAction may find the task busy
    // again and store itself anew, and clearing afterwards would lose that.
    connect(FTask, &TBackgroundTask::Finished, this, [this] {
        if (FPending)
            std::exchange(FPending, {})();
    });
}

void TUnprintedBand::ShowReply(TRecordSet& reply, const QDateTime& now)
{
    // When Apply returns false the row widgets are kept and only their waiting times change, so a
    // button under the user's finger is not replaced by a periodic refresh.
    if (FTickets.Apply(reply))
        Rebuild(now);
    else
        ShowWaits(now);
}

// Returns null when the job has no row.
QWidget* TUnprintedBand::Row(const QString& jobId) const
{
    for (int i = 0; i < lbUnprinted->count(); ++i)
        if (lbUnprinted->item(i)->data(JobRole).toString() == jobId)
            return lbUnprinted->itemWidget(lbUnprinted->item(i));
    return nullptr;
}

void TUnprintedBand::Rebuild(const QDateTime& now)
{
    const QList<TUnprintedJob>& jobs = FTickets.Jobs();
    // Painting is held back until the rows are complete, so the list does not flicker while it is
    // emptied and filled.
    lbUnprinted->setUpdatesEnabled(false);
    lbUnprinted->clear();
    for (const TUnprintedJob& job : jobs) {
        auto* item = new QListWidgetItem(lbUnprinted);
        // Leaves out the selectable flag: a row is worked through its buttons and does not light
        // up when tapped.
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(JobRole, job.JobID);
        item->setSizeHint(QSize(0, RowHeight));
        auto* row = new QFrame(lbUnprinted);
        row->setObjectName(QStringLiteral("loUnprintedRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setProperty("jobId", job.JobID);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 4, 6, 4);
        line->setSpacing(8);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        // With an ignored width a long text is cut off instead of making the row wider and pushing
        // the buttons out of view.
        const auto shrinking = [](QLabel* label) {
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            return label;
        };
        // The ticket, then the invoice and the wait beside it; under them why it did not print.
        auto* first = new QHBoxLayout();
        first->setSpacing(0);
        first->addWidget(
            HelperWidget::MakeLabel(row, QStringLiteral("lblUnprintedJob"), job.Title(), 15, true));
        first->addWidget(
            shrinking(HelperWidget::MakeLabel(row, QStringLiteral("lblUnprintedWait"),
                                              QStringLiteral(" · ") + job.Detail(now), 13, false)),
            1);
        texts->addLayout(first);
        QLabel* reason = shrinking(
            HelperWidget::MakeLabel(row, QStringLiteral("lblUnprintedReason"), job.Reason(), 13, false));
        // The label may be cut off, so the tooltip holds the full reason.
        reason->setToolTip(job.Reason());
        texts->addWidget(reason);
        line->addLayout(texts, 1);
        QPushButton* reprint = HelperWidget::MakeButton(row, QStringLiteral("btnReprint"), tr("Reprint"),
                                                        QStringLiteral("btnUnprinted"));
        QPushButton* divert = HelperWidget::MakeButton(row, QStringLiteral("btnDivert"), tr("Divert"),
                                                       QStringLiteral("btnUnprinted"));
        for (QPushButton* button : {reprint, divert}) {
            button->setMinimumWidth(100);
            button->setFixedHeight(48);
            line->addWidget(button, 0, Qt::AlignVCenter);
        }
        // The handlers keep a copy of the id. `job` refers into the list held by FTickets, which a
        // later reply can change while the button still exists.
        const QString id = job.JobID;
        connect(reprint, &QPushButton::clicked, this, [this, id] { Reprint(id); });
        connect(divert, &QPushButton::clicked, this, [this, id] { Divert(id); });
        lbUnprinted->setItemWidget(item, row);
    }
    // One job gives 1 * 60 + 4 = 64 pixels; five give 2 * 60 + 4 = 124 and the rest is reached by
    // scrolling.
    lbUnprinted->setFixedHeight(int(qMin<qsizetype>(jobs.size(), RowsInView)) * RowHeight + 4);
    lbUnprinted->setUpdatesEnabled(true);
    lblUnprintedTitle->setText(jobs.size() == 1 ? tr("1 kitchen ticket not printed")
                                                : tr("%1 kitchen tickets not printed").arg(jobs.size()));
    setVisible(!jobs.isEmpty());
    // Without jobs there is nothing left to divert, so an open picker goes away with the band.
    if (jobs.isEmpty())
        ClosePicker();
}

void TUnprintedBand::ShowWaits(const QDateTime& now)
{
    // Rows are found by job id and not by position, and a job without a row is skipped.
    for (const TUnprintedJob& job : FTickets.Jobs())
        if (QWidget* row = Row(job.JobID))
            if (auto* wait = row->findChild<QLabel*>(QStringLiteral("lblUnprintedWait")))
                wait->setText(QStringLiteral(" · ") + job.Detail(now));
}

void TUnprintedBand::SetActionsEnabled(bool enabled)
{
    // Reaches the buttons in the rows only; those of the picker lie outside this list.
    for (QPushButton* button : lbUnprinted->findChildren<QPushButton*>())
        button->setEnabled(enabled);
}

// Runs `action` in the task and `after` once it has succeeded. `action` returns false for a
// failure, with the server's answer left in `reply`, and may fill `done` with the text of the
// success message. It is called from the task's work function, so it should not touch widgets;
// that belongs in `after`.
void TUnprintedBand::RunAction(const QString& overlay, const TAction& action,
                               const std::function<void()>& after)
{
    // A second tap on a row must not make a second copy: the buttons wait for the list to come again.
    SetActionsEnabled(false);
    if (FTask->IsBusy()) {
        // The arguments are captured by value because the references end with this call. There is
        // one slot, so a later waiting action replaces an earlier one. The buttons stay disabled
        // meanwhile.
        FPending = [this, overlay, action, after] { RunAction(overlay, action, after); };
        return;
    }
    const ServerApi api = ServerApi::Configured();
    FTask->Run({overlay, true,
                [this](const QString& error) {
                    // No new list comes after a failure, so the old rows have to be made usable
                    // again here.
                    SetActionsEnabled(true);
                    HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
                }},
               [this, api, action, after](TTaskContext&) -> TBackgroundTask::TUiStep {
                   auto reply = std::make_shared<TRecordSet>();
                   QString done;
                   // The throw leaves before the list is fetched, so neither the success message
                   // nor `after` follows a failed action.
                   if (!action(api, *reply, done))
                       throw ETaskError(ReplyText::Message(*reply));
                   auto rows = std::make_shared<TRecordSet>();
                   // A failed fetch does not undo the action: the old rows stay, and the success
                   // message is still shown.
                   const bool listed = api.TicketGetUnprinted(*rows);
                   return [this, rows, listed, done, after] {
                       if (listed)
                           ShowReply(*rows);
                       // Rebuilt rows come with enabled buttons, but when only the waiting times
                       // changed the old, disabled ones are still there.
                       SetActionsEnabled(true);
                       // An empty text means that the action ended without an error but has
                       // nothing to announce, as when Divert finds no fallback.
                       if (!done.isEmpty())
                           HelperFunction::ShowToastMessage(done, TTypeMessage::Success);
                       // Comes last so that it works on the refreshed list: OpenPicker looks its
                       // job up there, and a rebuild can no longer close the picker it opens.
                       if (after)
                           after();
                   };
               });
}

void TUnprintedBand::Reprint(const QString& jobId)
{
    const TUnprintedJob* job = FTickets.Find(jobId);
    if (!job)
        return;
    // Copied out now, because `job` points into FTickets and the action may run much later. A
    // reprint is asked for by ticket id, a divert by job id.
    const QString ticketId = job->TicketID;
    RunAction(tr("Reprint"), [ticketId](const ServerApi& api, TRecordSet& reply, QString& done) {
        if (!api.TicketReprint(reply, ticketId))
            return false;
        done = tr("%1 of ticket #%2 sent to %3's printer")
                   .arg(ReplyText::Field(reply, QStringLiteral("heading")),
                        ReplyText::Field(reply, QStringLiteral("ticket_no")),
                        ReplyText::Field(reply, QStringLiteral("printer_station_name")));
        return true;
    });
}

void TUnprintedBand::Divert(const QString& jobId)
{
    const TUnprintedJob* job = FTickets.Find(jobId);
    if (!job)
        return;
    const QString printerStation = job->PrinterStationID;
    // The fallback is read at the moment of the tap: a manager may have just set one.
    auto target = std::make_shared<TDivertTarget>();
    // Both lambdas are copied on their way through the task, so they share `target` through a
    // pointer: this one fills it and the one passed as `after` reads it.
    const auto action = [jobId, printerStation, target](const ServerApi& api, TRecordSet& reply,
                                                        QString& done) {
        if (!api.StationGetData(reply))
            return false;
        *target = TUnprintedTickets::DivertTarget(reply, printerStation);
        // Having no fallback is not a failure. Returning true with `done` empty skips the message
        // and leads on to the picker.
        if (target->FallbackID.isEmpty())
            return true;
        // The same record set takes the answer of the next call, so the station data is closed
        // first. What is needed from it is already in `target`.
        reply.Close();
        if (!api.TicketDivert(reply, jobId, target->FallbackID))
            return false;
        done = tr("Ticket #%1 diverted to %2")
                   .arg(ReplyText::Field(reply, QStringLiteral("ticket_no")), target->FallbackName);
        return true;
    };
    // Without a fallback the user picks the station.
    RunAction(tr("Divert"), action, [this, jobId, target] {
        if (!target->FallbackID.isEmpty())
            return;
        if (target->Choices.isEmpty())
            HelperFunction::ShowToastMessage(tr("No other station has a printer to take this ticket: add one "
                                                "on the Stations screen."),
                                             TTypeMessage::Information);
        else
            OpenPicker(jobId, target->Choices);
    });
}

void TUnprintedBand::DivertTo(const QString& jobId, const QString& stationId)
{
    // Closed before the action starts, so that a second station cannot be tapped for the same
    // ticket.
    ClosePicker();
    RunAction(tr("Divert"), [jobId, stationId](const ServerApi& api, TRecordSet& reply, QString& done) {
        if (!api.TicketDivert(reply, jobId, stationId))
            return false;
        // Only the station's id is known here, so its name is taken from the server's reply.
        done = tr("Ticket #%1 diverted to %2")
                   .arg(ReplyText::Field(reply, QStringLiteral("ticket_no")),
                        ReplyText::Field(reply, QStringLiteral("printer_station_name")));
        return true;
    });
}

void TUnprintedBand::OpenPicker(const QString& jobId, const QList<QPair<QString, QString>>& choices)
{
    const TUnprintedJob* job = FTickets.Find(jobId);
    // The list was fetched again before this call, and the ticket may have left it in the
    // meantime; then there is nothing to ask.
    if (!job)
        return;
    lblDivertTitle->setText(
        tr("%1 has no fallback station. Print ticket #%2 on:")
            .arg(job->PrinterStationName.isEmpty() ? job->StationName : job->PrinterStationName,
                 job->TicketNo));
    // The buttons of the previous ticket carry its job id in their handlers and must not remain
    // among the new ones.
    qDeleteAll(loDivertChoices->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly));
    for (const auto& [id, name] : choices) {
        // A button takes a single "&" as the mark of a shortcut key and hides it. Doubled, "Bar &
        // Grill" becomes "Bar && Grill" and reads correctly.
        QPushButton* choice = HelperWidget::MakeButton(
            loDivertChoices, QStringLiteral("btnDivertTo"),
            QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), QStringLiteral("btnMain"));
        choice->setProperty("stationId", id);
        connect(choice, &QPushButton::clicked, this, [this, jobId, id] { DivertTo(jobId, id); });
        loDivertChoices->layout()->addWidget(choice);
    }
    // The height of the card depends on the number of choices and the title's line breaks, so it
    // is laid out again before it shows.
    loDivertPicker->LayOut();
    loDivertPicker->show();
    loDivertPicker->raise();
}

void TUnprintedBand::ClosePicker()
{
    loDivertPicker->hide();
}
