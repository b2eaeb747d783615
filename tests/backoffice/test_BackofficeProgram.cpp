// The karvel-backoffice program itself: command line, start-up lines, key handling, shutdown.

#include "BackofficeTestFixture.h"
#include "ProgramRun.h"

#include "BackofficeCrypto.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <fstream>

using namespace backoffice;
using namespace backoffice::test;

namespace
{
int TableCall(int port, const std::string& keyName, const std::string& key)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(false);
    auto res = client.Post("/Table/GetData", httplib::Headers{{keyName, key}}, R"({"resto_id":"KRV0001"})",
                           "application/json");
    return res ? res->status : -1;
}

QProcessEnvironment WithoutKeyVariable()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KARVEL_API_KEY"));
    return env;
}
// Each test has a folder, and a database: a file in the folder, or a new PostgreSQL database.
class BackofficeProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KARVEL_SKIP_WITHOUT_POSTGRES();
        if (TestPostgres::Wanted())
            FPostgresDatabase = TestPostgres::CreateDatabase(false);
        Db = FPostgresDatabase.empty() ? (folder.Path() / "karvel.db").string()
                                       : TestPostgres::Url(FPostgresDatabase);
    }
    void TearDown() override
    {
        if (!FPostgresDatabase.empty())
            TestPostgres::DropDatabase(FPostgresDatabase);
    }

    QStringList Args(const TempFolder& in, QStringList extra) const
    {
        return QStringList{"--host",   "127.0.0.1",
                           "--port",   "0",
                           "--db",     QString::fromStdString(Db),
                           "--assets", QString::fromStdString((in.Path() / "assets").string())}
               << extra;
    }

    TempFolder folder;
    std::string Db;

private:
    std::string FPostgresDatabase;
};
} // namespace

TEST_F(BackofficeProgram, SeededStartPrintsWhatScriptsNeedAndStopsCleanly)
{
    ProgramRun run(Args(folder, {"--seed", "demo", "--demo-password", "s3cret-pass"}), WithoutKeyVariable());
    ASSERT_TRUE(run.WaitListening()) << run.Lines.join('\n').toStdString();
    ASSERT_EQ(run.Lines.size(), 5);
    EXPECT_EQ(run.Lines[0], "resto_id: KRV0001");
    EXPECT_TRUE(run.Lines[1].startsWith("key: x-api-key="));
    EXPECT_EQ(run.Lines[2], "login: cashier / s3cret-pass");
    EXPECT_EQ(run.Lines[3], "login: manager / s3cret-pass");
    const std::string key = run.Value("key: x-api-key=").toStdString();
    EXPECT_GE(key.size(), 32u);

    EXPECT_EQ(TableCall(run.Port, "x-api-key", key), 200);
    EXPECT_EQ(TableCall(run.Port, "x-api-key", key + "0"), 401);
    httplib::Client client("127.0.0.1", run.Port);
    auto login = client.Post(
        "/User/Login", httplib::Headers{{"x-api-key", key}},
        json{{"username", "manager"}, {"password_hash", BackofficeCrypto::HmacSha256Hex("s3cret-pass")}}
            .dump(),
        "application/json");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);
    // The demo's pictures are served (from the assets folder, or the PostgreSQL database).
    httplib::Client pictures("127.0.0.1", run.Port);
    auto picture = pictures.Get("/assets/itemproducts/dish_bakso.jpg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_GT(picture->body.size(), 2000u);

    EXPECT_EQ(run.Terminate(), 0);
    // The key made for the demo is kept and printed again on the next demo start.
    ProgramRun again(Args(folder, {"--seed", "demo"}), WithoutKeyVariable());
    ASSERT_TRUE(again.WaitListening());
    EXPECT_EQ(again.Value("key: x-api-key=").toStdString(), key);
    EXPECT_EQ(again.Value("resto_id: "), "KRV0001");
    EXPECT_EQ(TableCall(again.Port, "x-api-key", key), 200);
    EXPECT_EQ(again.Terminate(), 0);
}

TEST_F(BackofficeProgram, AMadeKeyIsShownOnceAndKeptOnlyAsItsHash)
{
    std::string key;
    {
        ProgramRun first(Args(folder, {}), WithoutKeyVariable());
        ASSERT_TRUE(first.WaitListening());
        ASSERT_EQ(first.Lines.size(), 2);
        key = first.Value("key: x-api-key=").toStdString();
        ASSERT_FALSE(key.empty());
        EXPECT_EQ(first.Terminate(), 0);
    }
    {
        Storage store(Db);
        auto lease = store.Connect();
        EXPECT_EQ(Storage::Setting(lease.Db(), "api_key_sha256"), BackofficeCrypto::Sha256Hex(key));
        EXPECT_FALSE(Storage::Setting(lease.Db(), "api_key_demo").has_value());
    }
    ProgramRun second(Args(folder, {"--key-name", "x-karvel"}), WithoutKeyVariable());
    ASSERT_TRUE(second.WaitListening());
    EXPECT_EQ(second.Lines.size(), 1); // only the listening line
    EXPECT_EQ(TableCall(second.Port, "x-karvel", key),
              400); // accepted; the empty database knows no restaurant
    EXPECT_EQ(TableCall(second.Port, "x-api-key", key), 401);
    EXPECT_EQ(second.Terminate(), 0);
}

TEST_F(BackofficeProgram, KeyFromAFileOrTheEnvironmentNeverTheCommandLine)
{
    {
        const std::filesystem::path keyFile = folder.Path() / "api.key";
        // The first key for every restaurant is the one printed; another reaches only the one named.
        std::ofstream(keyFile) << "# the group's keys\n  from-option \nbranch-key KRV0001,KRV0009\n";
        ProgramRun run(
            Args(folder, {"--seed", "demo", "--key-file", QString::fromStdString(keyFile.string())}),
            WithoutKeyVariable());
        ASSERT_TRUE(run.WaitListening());
        EXPECT_EQ(run.Value("key: x-api-key="), "from-option");
        EXPECT_EQ(TableCall(run.Port, "x-api-key", "from-option"), 200);
        EXPECT_EQ(TableCall(run.Port, "x-api-key", "branch-key"), 200);
        EXPECT_EQ(run.Terminate(), 0);
    }
    QProcessEnvironment env = WithoutKeyVariable();
    env.insert(QStringLiteral("KARVEL_API_KEY"), QStringLiteral("from-environment"));
    ProgramRun run(Args(folder, {"--seed", "demo"}), env);
    ASSERT_TRUE(run.WaitListening());
    EXPECT_EQ(run.Value("key: x-api-key="), "from-environment");
    EXPECT_EQ(TableCall(run.Port, "x-api-key", "from-environment"), 200);
    EXPECT_EQ(TableCall(run.Port, "x-api-key", "from-option"), 401);
    EXPECT_EQ(run.Terminate(), 0);
}

TEST_F(BackofficeProgram, BadCommandLinesStopWithAMessage)
{
    const QStringList cases[] = {{"--port", "70000"},
                                 {"--port", "http"},
                                 {"--seed", "production"},
                                 {"--unknown"},
                                 {"--db"},
                                 {"--key-value", "secret"},
                                 {"--key-file", "/nonexistent/api.key"},
                                 {"--tls-cert", "cert.pem"},
                                 {"--tls-key", "key.pem"},
                                 {"--key-file", QString::fromStdString((folder.Path() / "bad.key").string())},
                                 {"--db-connections", "0"},
                                 {"--migrate-from", "same.db", "--db", "same.db"}};
    // A key followed by more than its restaurant ids.
    std::ofstream(folder.Path() / "bad.key") << "key KRV0001 KRV0002\n";
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        ProgramRun run(QStringList{"--db", QString::fromStdString((folder.Path() / "k.db").string())}
                       << args);
        EXPECT_EQ(run.WaitExit(), 2);
        EXPECT_FALSE(run.FProcess.readAllStandardError().isEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "k.db"));
}

TEST_F(BackofficeProgram, GivenACertificateItSpeaksHttpsOnly)
{
    const QString dir = QString::fromStdString(folder.Path().string());
    QString cert, key;
    if (!MakeSelfSignedPair(dir, cert, key))
        GTEST_SKIP() << "no openssl tool here";
    ProgramRun run(Args(folder, {"--seed", "demo", "--tls-cert", cert, "--tls-key", key}),
                   WithoutKeyVariable());
    ASSERT_TRUE(run.WaitListening());
    EXPECT_TRUE(run.Lines.last().startsWith(QStringLiteral("listening on https://")));
    const std::string apiKey = run.Value("key: x-api-key=").toStdString();

    httplib::SSLClient tls("127.0.0.1", run.Port);
    tls.set_ca_cert_path(cert.toStdString().c_str());
    tls.enable_server_certificate_verification(true);
    auto res = tls.Post("/Table/GetData", httplib::Headers{{"x-api-key", apiKey}},
                        R"({"resto_id":"KRV0001"})", "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    // The key never crosses in clear: plain http gets no answer.
    EXPECT_EQ(TableCall(run.Port, "x-api-key", apiKey), -1);
    EXPECT_EQ(run.Terminate(), 0);
}

TEST_F(BackofficeProgram, ACertificateWithAnotherKeyStopsTheStart)
{
    const std::filesystem::path other = folder.Path() / "other";
    std::filesystem::create_directories(other);
    QString cert, key, otherCert, otherKey;
    if (!MakeSelfSignedPair(QString::fromStdString(folder.Path().string()), cert, key) ||
        !MakeSelfSignedPair(QString::fromStdString(other.string()), otherCert, otherKey))
        GTEST_SKIP() << "no openssl tool here";
    ProgramRun run(Args(folder, {"--tls-cert", cert, "--tls-key", otherKey}));
    EXPECT_EQ(run.WaitExit(), 1);
    EXPECT_TRUE(run.FProcess.readAllStandardError().contains("TLS certificate"));
}

// A database password never goes on a command line, where every user of the machine reads it.
TEST_F(BackofficeProgram, APasswordInTheDatabaseUrlIsRefusedUnshown)
{
    ProgramRun run(QStringList{"--port", "0", "--db", "postgresql://karvel:s3cret-word@127.0.0.1:1/group"});
    EXPECT_EQ(run.WaitExit(), 1);
    const QString error = QString::fromUtf8(run.FProcess.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("PGPASSWORD"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("s3cret-word"))) << error.toStdString();
}
