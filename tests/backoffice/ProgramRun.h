#pragma once

// One run of the karvel-backoffice program, read line by line up to "listening on ...".

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <string>

namespace backoffice::test
{

// The command line of a program on a free loopback port serving `db` and `assets` with `key`,
// which it reads from `keyFile` (written here).
inline QStringList ServingArgs(const std::string& db, const std::filesystem::path& assets,
                               const std::filesystem::path& keyFile, const std::string& key)
{
    std::ofstream(keyFile) << key << "\n";
    return {"--host",     "127.0.0.1",
            "--port",     "0",
            "--db",       QString::fromStdString(db),
            "--assets",   QString::fromStdString(assets.string()),
            "--key-file", QString::fromStdString(keyFile.string())};
}

// One run of the program; Start() reads its lines up to "listening on ...".
class ProgramRun
{
public:
    explicit ProgramRun(const QStringList& args,
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start(QStringLiteral(KARVEL_BACKOFFICE_PATH), args);
    }
    ~ProgramRun()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    bool WaitListening()
    {
        static const QRegularExpression listening(
            QStringLiteral("^listening on https?://127\\.0\\.0\\.1:(\\d+)/$"));
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && FProcess.state() != QProcess::NotRunning) {
            if (!FProcess.canReadLine() && !FProcess.waitForReadyRead(200))
                continue;
            while (FProcess.canReadLine()) {
                const QString line = QString::fromUtf8(FProcess.readLine()).trimmed();
                Lines << line;
                if (auto m = listening.match(line); m.hasMatch()) {
                    Port = m.captured(1).toInt();
                    return true;
                }
            }
        }
        return false;
    }

    QString Value(const QString& prefix) const
    {
        for (const QString& line : Lines)
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        return {};
    }

    // SIGTERM, then the exit code (-1 when it did not stop).
    int Terminate()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(10000))
            return -1;
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    }

    int WaitExit()
    {
        FProcess.waitForFinished(10000);
        return FProcess.exitCode();
    }

    QStringList Lines;
    int Port = 0;
    QProcess FProcess;
};

} // namespace backoffice::test
