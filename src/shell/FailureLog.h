#pragma once

// What support reads after a cashier saw something fail: every Error toast and popup, every modal
// message, and every background task that failed (a refused sign-in, a server that cannot be
// reached, a printer that refuses a receipt), one line each in the day's error log, with the
// time, the screen shown and the reason. The server key never reaches the file. The presenter and
// the background-task helper call this; screens do not.

#include <QString>

namespace FailureLog
{

// Writes "<screen>: <what>: <reason>" to the error log; nothing when no log is open. A log that
// cannot be written is reported to the debug output only: a failure to log never stops the till.
// UI thread.
void Record(const QString& screen, const QString& what, const QString& reason);
// The same for work that runs unasked (a periodic reload): a line the same as the last one
// written, within five minutes of it, is left out, so that a server away for hours does not fill
// the log every few seconds.
void RecordRepeating(const QString& screen, const QString& what, const QString& reason);
// The screen shown now ("-" before the first).
QString CurrentScreen();

// While one lives, a failure being shown has been recorded already (a failed task's toast):
// the presenter does not record it again. UI thread.
class TAlreadyRecorded
{
public:
    TAlreadyRecorded();
    ~TAlreadyRecorded();
    TAlreadyRecorded(const TAlreadyRecorded&) = delete;
    TAlreadyRecorded& operator=(const TAlreadyRecorded&) = delete;
    static bool Active();
};

} // namespace FailureLog
