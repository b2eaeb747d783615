// Start-up and idle cost of the real program, started offscreen as a user would start it:
// - the time from starting the process to the splash screen's first frame (target < 300 ms);
// - the CPU the idle program uses on the login screen with its 30 ms repaint tick running.
// The program reports its first splash frame on stdout when KARVEL_REPORT_SPLASH=1.
// The karvel binary is taken from the build tree (or $KARVEL_BIN).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace
{

QString KarvelPath()
{
    if (!qEnvironmentVariableIsEmpty("KARVEL_BIN"))
        return qEnvironmentVariable("KARVEL_BIN");
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../src/app/karvel"));
}

// One run of the program in a fresh working folder. With a server.config in place the splash does
// not toast a missing file, so the idle measurement sees a quiet screen.
class TKarvelRun
{
public:
    explicit TKarvelRun(bool withServerConfig)
    {
        if (withServerConfig) {
            QDir().mkpath(FDir.filePath(QStringLiteral("assets/other")));
            QFile config(FDir.filePath(QStringLiteral("assets/other/server.config")));
            if (config.open(QIODevice::WriteOnly))
                config.write(
                    R"({"resto_id":"BENCH","host":"http://127.0.0.1:9/","keyname":"x-api-key","keyvalue":"k"})");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KARVEL_REPORT_SPLASH"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("xdg")));
        FProcess.setProcessEnvironment(env);
        FProcess.setWorkingDirectory(FDir.path());
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~TKarvelRun()
    {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }

    // Starts the program and returns the milliseconds until it reported the splash (-1 on failure).
    double StartUntilSplash()
    {
        QElapsedTimer clock;
        clock.start();
        FProcess.start(KarvelPath(), {});
        if (!FProcess.waitForStarted(5000))
            return -1;
        while (clock.elapsed() < 10000) {
            if (FProcess.canReadLine() || FProcess.waitForReadyRead(50)) {
                while (FProcess.canReadLine())
                    if (FProcess.readLine().startsWith("karvel: splash shown"))
                        return clock.nsecsElapsed() / 1e6;
            }
            if (FProcess.state() != QProcess::Running)
                return -1;
        }
        return -1;
    }

    // User plus system CPU time of the program so far, in seconds.
    double CpuSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(FProcess.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        // Fields after the command name (which sits in parentheses): utime and stime are 14 and 15.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        const double ticks = fields[11].toDouble() + fields[12].toDouble();
        return ticks / sysconf(_SC_CLK_TCK);
    }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
};

void BM_StartupToSplash(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        TKarvelRun run(false);
        const double ms = run.StartUntilSplash();
        if (ms < 0) {
            state.SkipWithError("karvel did not report its splash");
            return;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_StartupToSplash)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Idle on the login screen: started, handed over from the splash (about 1.8 s), then measured.
void BM_IdleCpuWithRepaintTick(benchmark::State& state)
{
    constexpr int SettleMs = 3000;
    constexpr int MeasureMs = 5000;
    double percent = 0;
    for (auto _ : state) {
        TKarvelRun run(true);
        if (run.StartUntilSplash() < 0) {
            state.SkipWithError("karvel did not report its splash");
            return;
        }
        QThread::msleep(SettleMs);
        const double before = run.CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(MeasureMs);
        const double after = run.CpuSeconds();
        const double wall = clock.nsecsElapsed() / 1e9;
        if (before < 0 || after < 0) {
            state.SkipWithError("cannot read the program's CPU time");
            return;
        }
        percent = 100.0 * (after - before) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent_of_one_core"] = percent;
}
BENCHMARK(BM_IdleCpuWithRepaintTick)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!QFileInfo::exists(KarvelPath())) {
        std::fprintf(stderr, "karvel not found at %s (build the karvel target or set KARVEL_BIN)\n",
                     qPrintable(KarvelPath()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
