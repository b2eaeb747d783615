// Folders, the extension table, the settings file and the small utilities of GlobalFunction.

#include "QtTestPrint.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

// Gives empty bytes when the file cannot be opened, so a comparison with expected content fails
// instead of crashing.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so the old content is replaced as a whole.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

using GlobalFunctionFiles = WorkDirTest;

// Checks the extension table row by row. Case does not matter, only the part after the last dot
// counts ("archive.tar.gz" goes by "gz"), and the match is exact, so "x.docx" is not taken for
// "doc". Unknown or absent extensions go to "other".
TEST_F(GlobalFunctionFiles, LoadFileChoosesTheFolderByExtension)
{
    const QString base = QDir::currentPath() + "/";
    EXPECT_EQ(GlobalFunction::GetBaseDirectory(), base);
    const struct {
        const char* Name;
        const char* Folder;
    } cases[] = {
        {"photo.JPG", "image"},
        {"a.jpeg", "image"},
        {"b.png", "image"},
        {"c.Bmp", "image"},
        {"d.pdf", "doc"},
        {"e.CSV", "doc"},
        {"f.txt", "doc"},
        {"g.xls", "doc"},
        {"h.rtf", "doc"},
        {"i.doc", "doc"},
        {"j.mp4", "video"},
        {"k.3gp", "video"},
        {"l.MKV", "video"},
        {"m.mp3", "music"},
        {"n.flac", "music"},
        {"o.m4a", "music"},
        {"server.config", "other"},
        {"list_menu.json", "other"},
        {"log_2024-11-20.log", "other"},
        {"README", "other"},
        {"archive.tar.gz", "other"},
        {"x.docx", "other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalFunction::LoadFile(QLatin1String(c.Name)),
                  base + "assets/" + QLatin1String(c.Folder) + "/" + QLatin1String(c.Name))
            << c.Name;
    for (const char* folder : {"image", "doc", "video", "music", "other"})
        EXPECT_TRUE(QFileInfo(base + "assets/" + folder).isDir()) << folder;
    // The name is appended as given, without any separator handling.
    EXPECT_EQ(GlobalFunction::LoadFile("sub/x.png"), base + "assets/image/sub/x.png");
}

TEST_F(GlobalFunctionFiles, SettingsFileLocationAndDefault)
{
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orv";
    // Must be checked before any settings call: it shows that the folder seen below was created by
    // the load itself, even though that load only returned the default.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "indexprinter", "-1"), "-1");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QString expected =
        folder + "/config_" + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".ini";
    EXPECT_EQ(GlobalFunction::SettingsFilePath(), expected);
    // The settings file is named after the running program, so renaming the test executable breaks
    // this line.
    EXPECT_TRUE(expected.endsWith("/config_test_foundation.ini"));
}

TEST_F(GlobalFunctionFiles, SettingsSaveAndLoadPerCall)
{
    // Four saves leave three entries, because the last one changes the first from 2 to 3. The same
    // key under "other" stays separate, and a missing key or section gives the caller's default.
    ASSERT_TRUE(GlobalFunction::SaveSettingString("config", "indexprinter", "2"));
    ASSERT_TRUE(GlobalFunction::SaveSettingString("config", "printer_print", "0"));
    ASSERT_TRUE(GlobalFunction::SaveSettingString("other", "indexprinter", "9"));
    ASSERT_TRUE(GlobalFunction::SaveSettingString("CONFIG", "IndexPrinter", "3")); // same key, any case
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "indexprinter", "-1"), "3");
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "printer_print", "1"), "0");
    EXPECT_EQ(GlobalFunction::LoadSettingString("other", "indexprinter", "-1"), "9");
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "missing", "x"), "x");
    EXPECT_EQ(GlobalFunction::LoadSettingString("nosection", "indexprinter", "-1"), "-1");
    const QByteArray text = ReadAll(GlobalFunction::SettingsFilePath());
    // Pins the exact layout: sections and keys in the order first saved, a blank line between
    // sections, and the first spelling kept although the last save used capitals.
    EXPECT_EQ(text, "[config]\nindexprinter=3\nprinter_print=0\n\n[other]\nindexprinter=9\n");

    // Another writer changed the file: the next read sees it (nothing is cached).
    WriteAll(GlobalFunction::SettingsFilePath(), "[config]\r\nindexprinter = 5 \r\n");
    // The line ends in CRLF and has spaces around the value, so reading must trim " 5 " to "5".
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "indexprinter", "-1"), "5");
    // A line break inside a value would spill into a second line of the file, so the save is
    // refused and the key stays absent.
    EXPECT_FALSE(GlobalFunction::SaveSettingString("config", "bad", "two\nlines"));
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "bad", "none"), "none");
}

TEST_F(GlobalFunctionFiles, BrokenSettingsFileYieldsDefaultsAndKeepsItsContent)
{
    const QString path = GlobalFunction::SettingsFilePath();
    static const char raw[] = "\xff\xfe\x00junk\x01\n=novalue\n[config\nindexprinter";
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end; the -1 drops only the closing terminator.
    const QByteArray garbage(raw, sizeof raw - 1);
    WriteAll(path, garbage);
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "indexprinter", "-1"), "-1");
    // The old text ends in a bare "indexprinter" with no line break. The new entry must still be
    // readable after it, which the next load proves.
    ASSERT_TRUE(GlobalFunction::SaveSettingString("config", "indexprinter", "1"));
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "indexprinter", "-1"), "1");
    EXPECT_TRUE(ReadAll(path).startsWith(garbage)); // nothing of the old content is lost

    // A settings path that cannot be read as a file: defaults, and a save fails without harm.
    QFile::remove(path);
    // The file has to be removed first, or mkpath could not make a folder of the same name. The
    // inner folder keeps it from being empty, so it cannot simply be replaced.
    ASSERT_TRUE(QDir().mkpath(path + "/keep"));
    EXPECT_EQ(GlobalFunction::LoadSettingString("config", "printer_print", "1"), "1");
    EXPECT_FALSE(GlobalFunction::SaveSettingString("config", "printer_print", "0"));
    EXPECT_TRUE(QFileInfo(path + "/keep").isDir());
}

TEST(GlobalFunction, IdentifiersHashesAndEncodings)
{
    // 32 hex digits and 4 dashes make 36 characters; groups of 8, 4, 4, 4 and 12 put the dashes at
    // 8, 13, 18 and 23.
    const QString guid = GlobalFunction::GenerateGUID();
    ASSERT_EQ(guid.size(), 36);
    for (int dash : {8, 13, 18, 23})
        EXPECT_EQ(guid[dash], QLatin1Char('-'));
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_FALSE(guid.contains('{'));
    EXPECT_NE(guid, GlobalFunction::GenerateGUID());

    EXPECT_EQ(GlobalFunction::HashHMAC256(""),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
    // A SHA-256 result is 32 bytes, written as two hex digits each, whatever the input length.
    EXPECT_EQ(GlobalFunction::HashHMAC256("secret").size(), 64);

    // Shows that the text is encoded as UTF-8: the accented letter takes two bytes, so 9 bytes
    // give 12 characters with no padding.
    EXPECT_EQ(GlobalFunction::EncodeBase64("Karvel é"), "S2FydmVsIMOp");
    const QString longText(100, QLatin1Char('a'));
    const QString encoded = GlobalFunction::EncodeBase64(longText);
    // 100 bytes fill 34 groups of 4, or 136 characters. The break after 76 leaves 60, so there is
    // one break and none at the end.
    EXPECT_EQ(encoded.indexOf("\r\n"), 76);
    EXPECT_EQ(encoded.count("\r\n"), 1);
    EXPECT_EQ(GlobalFunction::DecodeBase64(encoded), longText);
    EXPECT_EQ(GlobalFunction::DecodeBase64("S2FydmVsIMOp"), "Karvel é");
}

TEST(GlobalFunction, NumbersAndText)
{
    // Covers the subtractive pairs (1994 is M, CM, XC, IV) and both ends of the range 1 to 3999;
    // values outside it give a fixed text, not an exception.
    const struct {
        int Number;
        const char* Roman;
    } romans[] = {{1, "I"},
                  {4, "IV"},
                  {9, "IX"},
                  {14, "XIV"},
                  {40, "XL"},
                  {90, "XC"},
                  {400, "CD"},
                  {1994, "MCMXCIV"},
                  {3999, "MMMCMXCIX"},
                  {0, "Invalid input"},
                  {4000, "Invalid input"},
                  {-1, "Invalid input"}};
    for (const auto& r : romans)
        EXPECT_EQ(GlobalFunction::ConvertToRoman(r.Number), QLatin1String(r.Roman)) << r.Number;

    // Pads with zeros on the left up to the width. Text already longer than the width gives an
    // empty string, not a shortened number.
    EXPECT_EQ(GlobalFunction::CreateNumber("45", 5), "00045");
    EXPECT_EQ(GlobalFunction::CreateNumber("12345", 5), "12345");
    EXPECT_EQ(GlobalFunction::CreateNumber("123456", 5), "");

    // With true the match ignores case and the outer spaces are trimmed; with false, in the next
    // line, the spaces stay.
    EXPECT_EQ(GlobalFunction::ReplaceStr("  Hello HELLO hello  ", "hello", "x", true), "x x x");
    EXPECT_EQ(GlobalFunction::ReplaceStr(" a,b ", ",", ";", false), " a;b ");
    // An empty search text must leave the input alone; QString::replace would insert the
    // replacement between the characters.
    EXPECT_EQ(GlobalFunction::ReplaceStr("abc", "", "x", false), "abc");
}

// The base directory is chosen once: the current directory when its folders can be written there,
// else the per-user data folder; every file path then follows the choice.
TEST_F(GlobalFunctionFiles, BaseDirectoryFallsBackToThePerUserFolder)
{
    const QString current = QDir::currentPath() + "/";
    const QString user = qEnvironmentVariable("XDG_DATA_HOME") + "/Karvel/";
    EXPECT_EQ(GlobalFunction::UserDataDirectory(), user);

    // Each call tests the folders again and also replaces the stored choice that GetBaseDirectory
    // and LoadFile go by, so the three calls in this test build on one another.
    TBaseDirectoryChoice choice = GlobalFunction::ChooseBaseDirectory();
    EXPECT_EQ(choice.Base, current);
    EXPECT_FALSE(choice.FellBack());
    EXPECT_FALSE(QFileInfo::exists(user)); // not touched when the current directory will do

    // The folder has to go before something unwritable can take its name. The blocker is a named
    // local, so it lasts to the end of the test and the current directory is still unusable at the
    // third choice.
    ASSERT_TRUE(QDir(current + "assets").removeRecursively());
    UnwritableFolder blockCurrent(QDir::currentPath(), "assets");
    choice = GlobalFunction::ChooseBaseDirectory();
    // Both candidate folders are reported whichever one was chosen, so a caller can say what was
    // tried.
    EXPECT_EQ(choice.Current, current);
    EXPECT_EQ(choice.UserFolder, user);
    EXPECT_EQ(choice.Base, user);
    EXPECT_TRUE(choice.FellBack());
    EXPECT_EQ(GlobalFunction::BaseDirectoryChoice().Base, user);
    EXPECT_EQ(GlobalFunction::GetBaseDirectory(), user);
    EXPECT_EQ(GlobalFunction::LoadFile("server.config"), user + "assets/other/server.config");
    EXPECT_EQ(GlobalFunction::LoadFile("a.png"), user + "assets/image/a.png");
    for (const char* folder : {"image", "doc", "video", "music", "other"})
        EXPECT_TRUE(QFileInfo(user + "assets/" + folder).isDir()) << folder;
    {
        // The inner scope ends the log object before the per-user folder is removed below.
        TLogClient log;
        log.AddLog("kept in the per-user folder");
        EXPECT_TRUE(log.FileNameLog().startsWith(user + "assets/other/log_"));
        EXPECT_TRUE(QFileInfo::exists(log.FileNameLog()));
    }
    // The probes that tested the folders leave nothing behind.
    EXPECT_TRUE(QDir(user + "assets/image").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // Neither can be written: nothing is chosen, and the caller learns both places.
    ASSERT_TRUE(QDir(user).removeRecursively());
    // Blocks the second candidate as well; the fallback above had created this folder, so it is
    // removed first.
    UnwritableFolder blockUser(qEnvironmentVariable("XDG_DATA_HOME"), "Karvel");
    choice = GlobalFunction::ChooseBaseDirectory();
    EXPECT_FALSE(choice.Ok());
    EXPECT_EQ(choice.Current, current);
    EXPECT_EQ(choice.UserFolder, user);
    // The failed choice replaces the stored one too; the earlier per-user folder is not kept as a
    // leftover success.
    EXPECT_FALSE(GlobalFunction::BaseDirectoryChoice().Ok());
}
