#pragma once

// Sends the orders the till kept while the back-office was away, every little while, whatever
// screen is shown, quietly: a server still away is no news to the cashier (the dashboard shows
// what waits).

#include <QObject>

class QTimer;
class TBackgroundTask;
class TOrderJournal;

class TJournalSender : public QObject
{
    Q_OBJECT
public:
    // How often the waiting orders are tried.
    static inline int IntervalMs = 15000;

    TJournalSender(TOrderJournal* journal, QObject* parent = nullptr);
    ~TJournalSender() override;

    // Tries now unless a try is running or nothing waits.
    void SendNow();

private:
    TOrderJournal* FJournal;
    TBackgroundTask* FTask;
    QTimer* FTimer;
};
