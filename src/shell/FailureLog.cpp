/*
 * Joins screen, action and reason into one cleaned line and hands it to the error log, if one is
 * open. The last line and its time are shared by both recording calls, so a repeat is measured
 * against either. This state has no lock: callers stay on one thread.
 */
#include "shell/FailureLog.h"

#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvLog.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"

#include <QDateTime>
#include <QtDebug>

namespace FailureLog
{

namespace
{
// A count, not a flag, so that nested TAlreadyRecorded objects keep it active until the outermost
// one ends.
int RecordedDepth = 0;
QString LastLine;
QDateTime LastLineAt;
constexpr qint64 RepeatQuietSecs = 5 * 60;

// One line per failure, and nothing that opens the restaurant's data.
QString Clean(QString text)
{
    // The CR LF pair goes first: replaced after the single characters, one such line break would
    // give two separators.
    text.replace(QLatin1String("\r\n"), QLatin1String(" / "))
        .replace(QLatin1Char('\n'), QLatin1String(" / "))
        .replace(QLatin1Char('\r'), QLatin1String(" / "));
    if (Globals::ConfigApp) {
        const QString key = Globals::ConfigApp->Server().KeyValue;
        if (!key.isEmpty())
            text.replace(key, QStringLiteral("***"));
    }
    return text.trimmed();
}

QString Line(const QString& screen, const QString& what, const QString& reason)
{
    return Clean(screen) + QStringLiteral(": ") + Clean(what) + QStringLiteral(": ") + Clean(reason);
}

void Write(const QString& line)
{
    LastLine = line;
    LastLineAt = QDateTime::currentDateTimeUtc();
    try {
        Globals::Log->AddLogError(line);
    } catch (const ELogError& e) {
        qWarning("%s", qUtf8Printable(e.Message()));
    }
}
} // namespace

QString CurrentScreen()
{
    const QString alias = Globals::Frame ? Globals::Frame->FrameAliasNow() : QString();
    return alias.isEmpty() ? QStringLiteral("-") : alias;
}

void Record(const QString& screen, const QString& what, const QString& reason)
{
    if (Globals::Log)
        Write(Line(screen, what, reason));
}

void RecordRepeating(const QString& screen, const QString& what, const QString& reason)
{
    if (!Globals::Log)
        return;
    const QString line = Line(screen, what, reason);
    // A line left out does not move LastLineAt: a failure that repeats every 10 seconds is written
    // about once in 300 seconds, not silenced for good.
    if (line == LastLine && LastLineAt.secsTo(QDateTime::currentDateTimeUtc()) < RepeatQuietSecs)
        return;
    Write(line);
}

TAlreadyRecorded::TAlreadyRecorded()
{
    ++RecordedDepth;
}

TAlreadyRecorded::~TAlreadyRecorded()
{
    --RecordedDepth;
}

bool TAlreadyRecorded::Active()
{
    return RecordedDepth > 0;
}

} // namespace FailureLog
