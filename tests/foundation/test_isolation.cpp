// No test writes into the folders of the user who runs the tests: not the settings folder, not the
// per-user data folder, not the folder the run starts in, even a test that uses no private folder
// of its own. The test program is started as a user would start it, and the user's folders are
// looked at afterwards.

#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

QStringList EverythingIn(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

TEST(TestIsolation, ATestWithoutFoldersOfItsOwnWritesNothingIntoTheUsersFolders)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    const QString home = user.filePath(QStringLiteral("home"));
    const QString start = user.filePath(QStringLiteral("start"));
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(start));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("KARVEL_ISOLATION_CHILD"), QStringLiteral("1"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(start);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TestIsolationChild.WritesSettingsAndFiles")});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    ASSERT_EQ(run.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();

    EXPECT_EQ(EverythingIn(home), QStringList()) << "written into the user's home";
    EXPECT_EQ(EverythingIn(start), QStringList()) << "written into the folder the run started in";
}

// The test program's part above: settings, a program file and a per-user data file written with
// no private folder set up by the test.
TEST(TestIsolationChild, WritesSettingsAndFiles)
{
    if (qEnvironmentVariableIsEmpty("KARVEL_ISOLATION_CHILD"))
        GTEST_SKIP() << "run by ATestWithoutFoldersOfItsOwnWritesNothingIntoTheUsersFolders";
    ASSERT_TRUE(GlobalFunction::SaveSettingString(QStringLiteral("config"), QStringLiteral("indexprinter"),
                                                  QStringLiteral("2")));
    QFile file(GlobalFunction::LoadFile(QStringLiteral("server.config")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    const QString user = GlobalFunction::UserDataDirectory();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(QDir().mkpath(user));
}

} // namespace
