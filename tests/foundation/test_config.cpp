// server.config: reading, saving, and what the user is told.

#include "QtTestPrint.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

// Has bare line feeds and none at the end, so the save test can see both the conversion to CRLF
// and the added last line end.
const char* const ValidConfig = "{\n    \"resto_id\": \"R1\",\n    \"host\": \"http://127.0.0.1:8080/\",\n"
                                "    \"keyname\": \"X-API-KEY\",\n    \"keyvalue\": \"k3y\"\n}";

// Gives each test its own message capture and an unloaded TConfigServer. The helpers reach the
// file directly, so a test can check the bytes on disk apart from what the class reports.
class ConfigServerTest : public WorkDirTest
{
protected:
    MessageCapture Messages;
    TConfigServer Server;

    QString ConfigPath() const { return GlobalFunction::LoadFile("server.config"); }
    // A missing file and an empty one both give empty bytes; tests that care use QFileInfo::exists
    // instead.
    QByteArray ConfigBytes() const
    {
        QFile file(ConfigPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A failed ASSERT here leaves only this helper, so the calling test records the failure but
    // carries on.
    void WriteConfig(const QByteArray& bytes) const
    {
        QFile file(ConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

} // namespace

TEST_F(ConfigServerTest, MissingFileToastsAndReturnsFalse)
{
    // Set beforehand to show that a failed load leaves the fields as they were.
    Server.Host = "kept";
    EXPECT_FALSE(Server.LoadConfig());
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Text, "Config not found!");
    EXPECT_EQ(Messages.Messages()[0].Type, TTypeMessage::Information);
    EXPECT_EQ(Server.Host, "kept");
}

TEST_F(ConfigServerTest, SetConfigSavesOwnerOnlyWithCrLfAndLoadsBack)
{
    Server.SetConfig(QString::fromLatin1(ValidConfig));
    EXPECT_EQ(Server.RestoID, "R1");
    EXPECT_EQ(Server.KeyValue, "k3y");
    ASSERT_EQ(Messages.Toasts(), QStringList({"Config server saved"}));
    EXPECT_EQ(Messages.Messages()[0].Type, TTypeMessage::Success);

    // The text has 5 line feeds, so the file must hold 6 CRLF pairs: the 5 converted ones and one
    // added at the end.
    QByteArray expected(ValidConfig);
    expected.replace("\n", "\r\n");
    expected += "\r\n";
    EXPECT_EQ(ConfigBytes(), expected);
    const QFile::Permissions permissions = QFileInfo(ConfigPath()).permissions();
    // Both owner bits must be set, and none of the seven bits below. Single bits are tested
    // because Qt may also report the current user's own permission bits in the same value.
    EXPECT_TRUE(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(permissions & (QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));

    // A fresh object, so these values can only have come from the file.
    TConfigServer loaded;
    EXPECT_TRUE(loaded.LoadConfig());
    EXPECT_EQ(loaded.RestoID, "R1");
    EXPECT_EQ(loaded.Host, "http://127.0.0.1:8080/");
    EXPECT_EQ(loaded.KeyName, "X-API-KEY");
    EXPECT_EQ(loaded.KeyValue, "k3y");
}

TEST_F(ConfigServerTest, SetConfigWithTextThatIsNotJsonChangesNothing)
{
    Server.SetConfig(QString::fromLatin1(ValidConfig));
    const QByteArray before = ConfigBytes();
    // Drops the "saved" toast of the first call, so that the count below covers the second call
    // alone.
    Messages.Clear();
    Server.SetConfig("host=nothing");
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Text, "");
    EXPECT_EQ(Messages.Messages()[0].Type, TTypeMessage::Information);
    EXPECT_EQ(ConfigBytes(), before);
    EXPECT_EQ(Server.Host, "http://127.0.0.1:8080/");
}

TEST_F(ConfigServerTest, SetConfigLackingAKeyRaisesAndSavesNothing)
{
    try {
        // Only keyname is absent. The fields before it are already set when the error comes, so a
        // caller that catches it holds a half-updated object while the file is untouched.
        Server.SetConfig(R"({"resto_id":"R9","host":"h/","keyvalue":"v"})");
        FAIL() << "no error";
    } catch (const EConfigError& error) {
        EXPECT_TRUE(error.Message().contains("keyname"));
    }
    EXPECT_EQ(Server.RestoID, "R9"); // the keys before the missing one keep their new values
    EXPECT_EQ(Server.Host, "h/");
    EXPECT_FALSE(QFileInfo::exists(ConfigPath()));
    EXPECT_TRUE(Messages.Toasts().isEmpty());
}

TEST_F(ConfigServerTest, FailedSaveReportsAnErrorAndLeavesThePathAlone)
{
    // The inner folder matters: a folder that is not empty can be neither opened for writing nor
    // replaced by a rename.
    ASSERT_TRUE(QDir().mkpath(ConfigPath() + "/inside")); // a folder where the file should go
    Server.SetConfig(QString::fromLatin1(ValidConfig));
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Type, TTypeMessage::Error);
    EXPECT_NE(Messages.Messages()[0].Text, "Config server saved");
    EXPECT_TRUE(QFileInfo(ConfigPath() + "/inside").isDir());
}

TEST_F(ConfigServerTest, LoadConfigEdgeCases)
{
    // An empty value: false, the other three still set.
    WriteConfig(R"({"resto_id":"R1","host":"h/","keyname":"K","keyvalue":"","extra":1})");
    // One Server goes through all the steps and keeps its fields between them, so each step checks
    // values that differ from the previous ones. The unknown member "extra" is ignored.
    EXPECT_FALSE(Server.LoadConfig());
    EXPECT_EQ(Server.RestoID, "R1");
    EXPECT_EQ(Server.Host, "h/");
    EXPECT_EQ(Server.KeyName, "K");
    EXPECT_EQ(Server.KeyValue, "");

    // Numbers are read as their text.
    WriteConfig(R"({"resto_id":12,"host":"h/","keyname":"K","keyvalue":"v"})");
    EXPECT_TRUE(Server.LoadConfig());
    EXPECT_EQ(Server.RestoID, "12");

    // Not JSON: an error with an empty text.
    WriteConfig("not json at all");
    // LoadConfig throws here, whereas SetConfig answers text that is not JSON with a message and
    // returns.
    try {
        Server.LoadConfig();
        FAIL() << "no error";
    } catch (const EConfigError& error) {
        EXPECT_EQ(error.Message(), "");
    }

    // A missing key: an error naming it.
    WriteConfig(R"({"resto_id":"R1","host":"h/","keyname":"K"})");
    try {
        Server.LoadConfig();
        FAIL() << "no error";
    } catch (const EConfigError& error) {
        EXPECT_TRUE(error.Message().contains("keyvalue"));
    }

    // Two members with one name: an error, not a crash.
    WriteConfig(R"({"host":"a","host":"b"})");
    EXPECT_THROW(Server.LoadConfig(), EConfigError);
    // Covers all the steps above: an empty value or a thrown error shows no toast, unlike a
    // missing file, which does.
    EXPECT_TRUE(Messages.Toasts().isEmpty());
}
