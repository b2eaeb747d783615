/*
 * A repeating timer starts a background attempt to send the waiting orders, and whatever stays in
 * the journal is tried again at a later tick.
 */
#include "sales/JournalSender.h"

#include "order/OrderJournal.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"

#include <QTimer>

TJournalSender::TJournalSender(TOrderJournal* journal, QObject* parent)
    : QObject(parent), FJournal(journal), FTask(new TBackgroundTask(this)), FTimer(new QTimer(this))
{
    FTimer->setInterval(IntervalMs);
    connect(FTimer, &QTimer::timeout, this, &TJournalSender::SendNow);
    FTimer->start();
}

TJournalSender::~TJournalSender()
{
    // The running task uses the journal through a bare pointer, so the journal must outlive this
    // wait.
    FTask->Wait();
}

void TJournalSender::SendNow()
{
    if (!FJournal || FTask->IsBusy() || FJournal->WaitingCount() == 0)
        return;
    const ServerApi api = ServerApi::Configured();
    TOrderJournal* journal = FJournal;
    FTask->Run({QString(), false, [](const QString&) {}},
               [journal, api](TTaskContext&) -> TBackgroundTask::TUiStep {
                   journal->SendWaiting(api);
                   return {};
               });
}
