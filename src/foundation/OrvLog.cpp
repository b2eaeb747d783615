#include "foundation/OrvLog.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/ProcessFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace
{

const QString GeneralPrefix = QStringLiteral("log_");
const QString ErrorPrefix = QStringLiteral("log_error_");
const QString DebugPrefix = QStringLiteral("log_debug_");

QString Tr(const char* text)
{
    return QCoreApplication::translate("TLogClient", text);
}

// Lines split at CR LF, LF or CR; a final line break does not make an empty last line.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ELogError(Tr("Cannot read log file %1: %2").arg(path, file.errorString()));
    QString text = QString::fromLocal8Bit(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void WriteLines(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toLocal8Bit()) < 0 || !file.commit())
        throw ELogError(Tr("Cannot write log file %1: %2").arg(path, file.errorString()));
}

// An empty file is made without the save-and-sync of WriteLines: losing it in a crash loses no
// line, and the first line rewrites it whole anyway. Start-up makes three of them before the splash,
// where each sync would keep the user waiting.
void CreateEmpty(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFile::exists(path))
        throw ELogError(Tr("Cannot write log file %1: %2").arg(path, file.errorString()));
}

void OpenLog(QStringList& lines, QString& storedPath, const QString& path)
{
    storedPath = path;
    if (QFile::exists(path))
        lines = ReadLines(path);
    else
        CreateEmpty(path);
}

} // namespace

TLogClient::TLogClient(TClock clock) : FClock(std::move(clock))
{
    const QDate today = Now().date();
    OpenLog(LogError, FFileNameLogError, PathFor(ErrorPrefix, today));
    OpenLog(Log, FFileNameLog, PathFor(GeneralPrefix, today));
    OpenLog(LogDebug, FFileNameDebugLog, PathFor(DebugPrefix, today));
}

TLogClient::~TLogClient() = default;

QString TLogClient::PathFor(const QString& prefix, const QDate& date)
{
    return GlobalFunction::LoadFile(prefix + ProcessFormat::DateToText(date) + QStringLiteral(".log"));
}

QDateTime TLogClient::Now() const
{
    return FClock ? FClock() : QDateTime::currentDateTime();
}

void TLogClient::AddLog(const QString& message)
{
    Append(Log, FFileNameLog, GeneralPrefix, message);
}

void TLogClient::AddLogError(const QString& message)
{
    Append(LogError, FFileNameLogError, ErrorPrefix, message);
}

void TLogClient::Debug(const QString&) {}

void TLogClient::Append(QStringList& lines, QString& storedPath, const QString& prefix,
                        const QString& message)
{
    const QDateTime now = Now();
    const QString path = PathFor(prefix, now.date());
    if (path != storedPath)
        lines.clear(); // a new day starts a new file
    storedPath = path;
    lines << ProcessFormat::DateTimeToText(now) + QStringLiteral(": ") + message;
    WriteLines(path, lines);
}
