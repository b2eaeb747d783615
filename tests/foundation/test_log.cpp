// The daily log files: start-up, line format, reload, and the change of day.

#include "QtTestPrint.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvLog.h"

#include <QFile>
#include <QFileInfo>

namespace
{

// Runs a log client on a clock that the tests set by hand, then reads its files back as raw bytes,
// so the time stamp and the CR LF line end are compared exactly. The fixture supplies the clock
// and the paths in the work folder. Each test builds its client first, because building it creates
// the day's files, then writes lines and looks at the result.
QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so existence has to be checked separately, as
    // the start-up test does with QFileInfo.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LogTest : public WorkDirTest
{
protected:
    QDateTime Now = QDateTime(QDate(2024, 11, 20), QTime(23, 59, 58));
    // The clock reads Now at each call, so changing Now also moves time for a client that is
    // already built.
    TLogClient::TClock Clock = [this] { return Now; };
    QString Other(const QString& name) const { return GlobalFunction::LoadFile(name); }
};

} // namespace

TEST_F(LogTest, StartCreatesThreeFilesAndLinesAreTimeStamped)
{
    TLogClient log(Clock);
    for (const char* name : {"log_2024-11-20.log", "log_error_2024-11-20.log", "log_debug_2024-11-20.log"}) {
        EXPECT_TRUE(QFileInfo::exists(Other(name))) << name;
        EXPECT_EQ(QFileInfo(Other(name)).size(), 0) << name;
    }
    EXPECT_EQ(log.FileNameLog(), Other("log_2024-11-20.log"));

    log.AddLog("first");
    log.AddLogError("broken");
    log.AddLog("two\nlines"); // written as it is
    log.Debug("ignored");
    EXPECT_EQ(ReadAll(Other("log_2024-11-20.log")),
              "2024-11-20 23:59:58: first\r\n2024-11-20 23:59:58: two\nlines\r\n");
    EXPECT_EQ(ReadAll(Other("log_error_2024-11-20.log")), "2024-11-20 23:59:58: broken\r\n");
    EXPECT_EQ(ReadAll(Other("log_debug_2024-11-20.log")), "");
    EXPECT_TRUE(log.LogDebug.isEmpty());
}

TEST_F(LogTest, SecondStartOnTheSameDayKeepsTheFirstRunsLines)
{
    {
        // The inner scope destroys the first client before the second one starts on the same
        // files.
        TLogClient first(Clock);
        first.AddLog("from the first run");
    }
    TLogClient second(Clock);
    EXPECT_EQ(second.Log, QStringList({"2024-11-20 23:59:58: from the first run"}));
    second.AddLog("from the second run");
    EXPECT_EQ(ReadAll(Other("log_2024-11-20.log")),
              "2024-11-20 23:59:58: from the first run\r\n2024-11-20 23:59:58: from the second run\r\n");
}

TEST_F(LogTest, FirstLineAfterMidnightStartsANewFile)
{
    TLogClient log(Clock);
    log.AddLog("before midnight");
    Now = Now.addSecs(3); // 00:00:01 next day
    log.AddLog("after midnight");
    EXPECT_EQ(ReadAll(Other("log_2024-11-21.log")), "2024-11-21 00:00:01: after midnight\r\n");
    EXPECT_EQ(ReadAll(Other("log_2024-11-20.log")), "2024-11-20 23:59:58: before midnight\r\n");
    // The list in memory starts again with the new day, so only the line after midnight is left.
    EXPECT_EQ(log.Log.size(), 1);
    EXPECT_EQ(log.FileNameLog(), Other("log_2024-11-21.log"));
}

TEST_F(LogTest, WriteFailureReachesTheCaller)
{
    TLogClient log(Clock);
    // The client has already started here, so only the later write fails. The file must go first,
    // as no folder can be made under its name while it exists.
    QFile::remove(Other("log_error_2024-11-20.log"));
    ASSERT_TRUE(QDir().mkpath(Other("log_error_2024-11-20.log") + "/x")); // a folder in the file's place
    EXPECT_THROW(log.AddLogError("lost"), ELogError);
}
