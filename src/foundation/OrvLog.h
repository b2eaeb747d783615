#pragma once

// Three plain-text logs per day in the "other" folder: general, error and debug. Each is kept in
// memory and rewritten whole after every new line. One thread at a time.

#include "foundation/KarvelError.h"
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

// A log file that could not be read or written.
class ELogError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

class TLogClient
{
public:
    using TClock = std::function<QDateTime()>;

    // Opens today's three logs: loads the lines of a file that exists, creates an empty one
    // otherwise. `clock` gives the local time (the system clock when empty).
    explicit TLogClient(TClock clock = {});
    ~TLogClient();

    void AddLog(const QString& message);
    void AddLogError(const QString& message);
    // Accepts a message for the debug log and records nothing.
    void Debug(const QString& message);

    QStringList Log;
    QStringList LogError;
    QStringList LogDebug;

    QString FileNameLog() const { return FFileNameLog; }
    QString FileNameLogError() const { return FFileNameLogError; }
    QString FileNameDebugLog() const { return FFileNameDebugLog; }

    // "log_" / "log_error_" / "log_debug_" + yyyy-mm-dd + ".log" in the "other" folder.
    static QString PathFor(const QString& prefix, const QDate& date);

private:
    TClock FClock;
    QString FFileNameLog;
    QString FFileNameLogError;
    QString FFileNameDebugLog;

    QDateTime Now() const;
    void Append(QStringList& lines, QString& storedPath, const QString& prefix, const QString& message);
};
