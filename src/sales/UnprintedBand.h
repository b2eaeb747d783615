#pragma once

// The dashboard's red band of kitchen tickets not printed yet: one row per print job (station,
// "#N", table or Take Away, invoice, why it failed, how long it has waited) with Reprint and
// Divert. Hidden while there are none. The band shares the dashboard's reload helper, so that an
// action and a reload never overlap; after an action the list comes again from the back-office.

#include "sales/UnprintedTickets.h"

#include <QDateTime>
#include <QFrame>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class TBackgroundTask;
class TOverlayCard;
class TRecordSet;
class ServerApi;

class TUnprintedBand : public QFrame
{
    Q_OBJECT
public:
    // `host`: the screen the station picker covers; `task`: the dashboard's reload helper.
    TUnprintedBand(QWidget* parent, QWidget* host, TBackgroundTask* task);

    // A Ticket/GetUnprinted reply (UI thread): the rows, or the band hidden when there are none.
    void ShowReply(TRecordSet& reply, const QDateTime& now = QDateTime::currentDateTime());
    const TUnprintedTickets& Tickets() const { return FTickets; }
    // The row of a job, or nullptr.
    QWidget* Row(const QString& jobId) const;

    // A copy of the job's ticket, headed "COPY n".
    void Reprint(const QString& jobId);
    // The job to its printer's fallback station, or to a station picked on the picker.
    void Divert(const QString& jobId);
    void DivertTo(const QString& jobId, const QString& stationId);

    QLabel* lblUnprintedTitle;
    QListWidget* lbUnprinted;
    TOverlayCard* loDivertPicker;
    QLabel* lblDivertTitle;
    QWidget* loDivertChoices;
    QPushButton* btnDivertCancel;

private:
    using TAction = std::function<bool(const ServerApi& api, TRecordSet& reply, QString& done)>;
    // Runs `action` on the shared helper (right after a reload that is running), then reads the
    // list again; `done` is the success toast, `after` runs on the UI thread once it is shown.
    void RunAction(const QString& overlay, const TAction& action, const std::function<void()>& after = {});
    void Rebuild(const QDateTime& now);
    void ShowWaits(const QDateTime& now);
    void SetActionsEnabled(bool enabled);
    void OpenPicker(const QString& jobId, const QList<QPair<QString, QString>>& choices);
    void ClosePicker();

    TUnprintedTickets FTickets;
    TBackgroundTask* FTask;
    std::function<void()> FPending; // an action pressed while a reload ran
};
