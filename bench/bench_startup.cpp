// Start-up and idle cost of the real program, started offscreen as a user would start it:
// - the time from starting the process to the splash screen's first frame, beside the time a bare
//   Qt Widgets window takes to its first frame, runs of the two taking turns so that both see the
//   same machine (target: the program within 1.5 times the bare window);
// - the CPU the idle program uses on the login screen with its 30 ms repaint tick running.
// The program reports its first splash frame on stdout when KARVEL_REPORT_SPLASH=1.
// The karvel binary is taken from the build tree (or $KARVEL_BIN), the bare window from beside
// this bench.

#include "BenchSupport.h"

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

QString BareWindowPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("bench_bare_window"));
}

// One run of a program in a fresh working folder: the karvel program unless `program` names
// another. With a server.config in place the splash does not toast a missing file, so the idle
// measurement sees a quiet screen.
class TKarvelRun
{
public:
    explicit TKarvelRun(bool withServerConfig, const QString& program = KarvelPath()) : FProgram(program)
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

    // Starts the program and returns the milliseconds until it reported its first frame (-1 on
    // failure).
    double StartUntilSplash()
    {
        QElapsedTimer clock;
        clock.start();
        FProcess.start(FProgram, {});
        if (!FProcess.waitForStarted(5000))
            return -1;
        while (clock.elapsed() < 10000) {
            if (FProcess.canReadLine() || FProcess.waitForReadyRead(50)) {
                while (FProcess.canReadLine())
                    if (FProcess.readLine().endsWith(" shown\n"))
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
    QString FProgram;
    QTemporaryDir FDir;
    QProcess FProcess;
};

// Manual time is the program's; the counters give both medians and their ratio.
void BM_StartupToSplash(benchmark::State& state)
{
    std::vector<double> karvel, bare;
    for (auto _ : state) {
        const double bareMs = TKarvelRun(false, BareWindowPath()).StartUntilSplash();
        const double karvelMs = TKarvelRun(false).StartUntilSplash();
        if (bareMs < 0 || karvelMs < 0) {
            state.SkipWithError(bareMs < 0 ? "the bare window did not report its first frame"
                                           : "karvel did not report its splash");
            return;
        }
        bare.push_back(bareMs);
        karvel.push_back(karvelMs);
        state.SetIterationTime(karvelMs / 1000.0);
    }
    const double median = BenchSupport::Median(karvel);
    const double bareMedian = BenchSupport::Median(bare);
    state.counters["median_ms"] = median;
    state.counters["max_ms"] = *std::max_element(karvel.begin(), karvel.end());
    state.counters["bare_median_ms"] = bareMedian;
    state.counters["ratio_to_bare"] = median / bareMedian;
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
    for (const QString& program : {KarvelPath(), BareWindowPath()})
        if (!QFileInfo::exists(program)) {
            std::fprintf(stderr, "%s not found (build the bench_startup target, or set KARVEL_BIN)\n",
                         qPrintable(program));
            return 1;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
