// Where the program keeps its files when started from a folder it cannot write: the real program
// falls back to the per-user folder, and says so when no folder can be written.

#include "TestSupport.h"

#include "app/OrvInit.h"
#include "foundation/OrvGlobalFunc.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace
{

// The program started in `folder` with a home, data and settings folder of its own under `root`.
class ProgramRun
{
public:
    ProgramRun(const QTemporaryDir& root, const QString& folder, const QStringList& extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : extraEnv)
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        env.insert("HOME", root.filePath("home"));
        env.remove("XDG_DATA_HOME"); // the default under HOME: ~/.local/share
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        Process.setProcessEnvironment(env);
        Process.setWorkingDirectory(folder);
        Process.start(QStringLiteral(KARVEL_PROGRAM_PATH), QStringList());
    }
    ~ProgramRun()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(10000);
        }
    }

    // Waits until `done` holds, the program ends, or the time is up.
    bool WaitFor(const std::function<bool()>& done, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            if (Process.state() == QProcess::NotRunning)
                return done();
            Process.waitForReadyRead(100);
            Errors += Process.readAllStandardError();
        }
        return false;
    }

    QProcess Process;
    QByteArray Errors;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class StartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"install", "home", "config"})
            ASSERT_TRUE(QDir().mkpath(Root.filePath(folder)));
    }
    QTemporaryDir Root;
    QString Install() const { return Root.filePath("install"); }
    QString UserFolder() const { return Root.filePath("home/.local/share/Karvel/"); }
};

} // namespace

TEST_F(StartUpTest, FromAFolderItCannotWriteTheProgramKeepsItsFilesInThePerUserFolder)
{
    UnwritableFolder install(Install(), "assets");
    const QStringList before = Entries(Install());
    ProgramRun run(Root, Install());
    ASSERT_TRUE(run.Process.waitForStarted(10000));

    const QString other = UserFolder() + "assets/other/";
    auto logged = [&] {
        for (const QString& name : QDir(other).entryList({"log_*.log"}, QDir::Files))
            if (!name.startsWith("log_error_") && !name.startsWith("log_debug_") &&
                ReadAll(other + name).contains("keeping the files in"))
                return true;
        return false;
    };
    ASSERT_TRUE(run.WaitFor(logged)) << "exit " << run.Process.exitCode() << ": " << run.Errors.toStdString();
    EXPECT_EQ(run.Process.state(), QProcess::Running) << run.Errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(other + "list_menu.json"));
    EXPECT_TRUE(QFileInfo::exists(UserFolder() + "assets/image/imgnotfound.jpg"));
    EXPECT_EQ(Entries(Install()), before); // nothing landed in the folder it started from
}

// Neither folder can be written: the program does not abort; it says where it tried and waits for
// the message to be read.
TEST_F(StartUpTest, WhenNoFolderCanBeWrittenTheProgramSaysWhereItTried)
{
    UnwritableFolder install(Install(), "assets");
    ASSERT_TRUE(QDir().mkpath(Root.filePath("home/.local/share")));
    UnwritableFolder data(Root.filePath("home/.local/share"), "Karvel");
    ProgramRun run(Root, Install());
    ASSERT_TRUE(run.Process.waitForStarted(10000));

    const QByteArray expected =
        QStringLiteral("Karvel cannot write its files in %1/ or %2. Start it from a folder you can write to.")
            .arg(QDir::toNativeSeparators(Install()), QDir::toNativeSeparators(UserFolder()))
            .toUtf8();
    ASSERT_TRUE(run.WaitFor([&] { return run.Errors.contains(expected); }))
        << "exit " << run.Process.exitCode() << ": " << run.Errors.toStdString();
    QTest::qWait(500);
    EXPECT_EQ(run.Process.state(), QProcess::Running); // the message box waits; no abort
}

// The splash comes first: libcurl and the TLS libraries under it wait for the first request, Qt
// Network, SerialPort and Bluetooth for the first scan, connect or print, Qt PrintSupport for the
// first print on the system printer, the table pictures (drawn and synced to disk) for the
// splash's first frame; then they are written.
TEST_F(StartUpTest, TheSplashShowsBeforeTheHttpAndPrinterLibrariesAndTheTablePictures)
{
    ProgramRun run(Root, Install(), {QStringLiteral("KARVEL_REPORT_SPLASH=1")});
    ASSERT_TRUE(run.Process.waitForStarted(10000));
    QByteArray out;
    const auto splashShown = [&] {
        return (out += run.Process.readAllStandardOutput()).contains("splash shown");
    };
    ASSERT_TRUE(run.WaitFor(splashShown)) << run.Errors.toStdString();

    const QByteArray maps = ReadAll(QStringLiteral("/proc/%1/maps").arg(run.Process.processId()));
    ASSERT_TRUE(maps.contains("libQt6Core")); // the map of the running program was read
    for (const char* library :
         {"libcurl", "libcrypto", "libkarvel_http", "libQt6Network", "libQt6SerialPort", "libQt6Bluetooth",
          "libkarvel_transports", "libQt6PrintSupport", "libkarvel_systemprint"})
        EXPECT_FALSE(maps.contains(library)) << library << " is loaded before the splash";

    const QString images = Install() + "/assets/image/";
    EXPECT_TRUE(run.WaitFor([&] {
        return !QImage(images + "table.png").isNull() && !QImage(images + "table_orange.png").isNull();
    })) << run.Errors.toStdString();
}

// Product pictures a month old are removed once the splash is on screen; newer ones, and files the
// program did not name, stay.
TEST_F(StartUpTest, MonthOldProductPicturesGoOnceTheSplashShows)
{
    const QString images = Install() + "/assets/image/";
    ASSERT_TRUE(QDir().mkpath(images));
    const QString old = images + "0A1B2C3D-0000-4000-8000-00000000000A.jpg";
    const QString recent = images + "0A1B2C3D-0000-4000-8000-00000000000B.jpg";
    const QString foreign = images + "menu.jpg";
    const QDateTime monthsAgo = QDateTime::currentDateTime().addDays(-40);
    for (const QString& path : {old, recent, foreign}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        file.flush(); // a later write would make the file new again
        if (path != recent)
            ASSERT_TRUE(file.setFileTime(monthsAgo, QFileDevice::FileModificationTime));
    }
    ProgramRun run(Root, Install());
    ASSERT_TRUE(run.Process.waitForStarted(10000));

    EXPECT_TRUE(run.WaitFor([&] { return !QFileInfo::exists(old); })) << run.Errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_TRUE(QFileInfo::exists(foreign));
}

TEST_F(StartUpTest, InitFilesChoosesTheFolderAndPutsTheDefaultsThere)
{
    ScopedWorkDir work;
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString user = data + "/Karvel/";

    EXPECT_EQ(TInitControls::InitFiles(), "");
    EXPECT_TRUE(QFileInfo::exists(work.File("work/assets/other/list_menu.json")));
    EXPECT_FALSE(QFileInfo::exists(user));

    ASSERT_TRUE(QDir(work.File("work/assets")).removeRecursively());
    UnwritableFolder current(work.File("work"), "assets");
    EXPECT_EQ(TInitControls::InitFiles(), "");
    EXPECT_TRUE(GlobalFunction::BaseDirectoryChoice().FellBack());
    EXPECT_TRUE(QFileInfo::exists(user + "assets/other/list_menu.json"));
    EXPECT_TRUE(QFileInfo::exists(user + "assets/image/imgnotfound.jpg"));

    ASSERT_TRUE(QDir(user).removeRecursively());
    UnwritableFolder perUser(data, "Karvel");
    EXPECT_EQ(
        TInitControls::InitFiles(),
        QStringLiteral("Karvel cannot write its files in %1 or %2. Start it from a folder you can write to.")
            .arg(QDir::toNativeSeparators(work.File("work") + "/"), QDir::toNativeSeparators(user)));
    EXPECT_FALSE(QFileInfo::exists(user));
}
