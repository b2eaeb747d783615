// The sign-in rules without widgets, against the seeded back-office.

#include "StubHttpServer.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/RecordSet.h"
#include "sales/LoginFlow.h"
#include "server/OrvControlRest.h"
#include "shell/BackgroundTask.h"

#include <QFileInfo>

namespace
{

// Fixture for the sign-in tests that need real replies. googletest builds a new fixture object for
// each test, so each one starts its own BackofficeServer before SetUp runs. If the server did not
// come up, the fatal assertion in SetUp skips the test body and prints what the server wrote.
class LoginFlowTest : public WorkDirTest
{
protected:
    void SetUp() override { ASSERT_TRUE(Server.Running()) << Server.Output().toStdString(); }
    // The inner braces fill the connection by position: restaurant id, host, key name, key value.
    // The same order is used wherever a connection is written out in this file.
    ServerApi Api() const
    {
        return ServerApi({Server.RestoID(), Server.Host(), Server.KeyName(), Server.KeyValue()});
    }
    BackofficeServer Server;
};

TEST_F(LoginFlowTest, SignInBringsTheUsersRowsTheirIconsAndTheMenuBuiltFromThem)
{
    QStringList statuses;
    const TLoginResult result = TLoginFlow::SignIn(Api(), QStringLiteral("cashier"), Server.DemoPassword(),
                                                   [&](const QString& text) { statuses << text; });
    // The whole list is compared, so a second progress text, or none, fails just as a different
    // one does.
    EXPECT_EQ(statuses, QStringList{QStringLiteral("check file assets")});
    TRecordSet& user = *result.User;
    // Without this guard an empty user set would skip the loop below, and the test would pass
    // without checking an alias or icon.
    ASSERT_GT(user.RecordCount(), 0);
    EXPECT_EQ(result.Menu.Entries().size(), user.RecordCount());
    for (user.First(); !user.Eof(); user.Next()) {
        EXPECT_TRUE(
            result.Menu.Aliases().contains(user.FieldByName(QStringLiteral("frame_alias")).AsString()));
        const QString icon = user.FieldByName(QStringLiteral("image_default")).AsString();
        EXPECT_TRUE(QFileInfo::exists(GlobalFunction::LoadFile(icon))) << icon.toStdString();
    }
}

TEST_F(LoginFlowTest, ARefusalRaisesTheServersReason)
{
    try {
        TLoginFlow::SignIn(Api(), QStringLiteral("cashier"), QStringLiteral("wrong"));
        // Reached only when SignIn returns normally. An exception of another type is not caught
        // here, and googletest reports it as a failure.
        FAIL() << "signed in with a wrong password";
    } catch (const ETaskError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid username or password"));
    }
}

// The restaurant's money unit comes with the sign-in.
TEST_F(LoginFlowTest, TheRestaurantsMoneyUnitComesWithTheSignIn)
{
    const TServerConnection connection{Server.RestoID(), Server.Host(), Server.KeyName(), Server.KeyValue()};
    TRecordSet updated;
    // The unit is stored before the sign-in, which has to pick it up from the server. Both values
    // go out as JSON strings, "0" and "500", and are expected back as the numbers 0 and 500.
    ASSERT_TRUE(HelperRest::RequestAPI(
        updated, connection, Server.Host() + QStringLiteral("Restaurant/UpdateData"),
        QStringLiteral(R"({"resto_id":"%1","currency_decimals":"0","cash_rounding":"500"})")
            .arg(Server.RestoID())));
    const TLoginResult result = TLoginFlow::SignIn(Api(), QStringLiteral("cashier"), Server.DemoPassword());
    EXPECT_EQ(result.Money.Decimals, 0);
    EXPECT_DOUBLE_EQ(result.Money.CashRounding, 500);
}

// A back-office that does not say (an older one), or says what no till can count in, leaves the
// defaults; a step it does not say is no step.
TEST(LoginFlowRules, AMoneyUnitNotSaidOrNotSensibleLeavesTheDefaults)
{
    StubHttpServer stub;
    const ServerApi api(
        {QStringLiteral("R1"), stub.Host(), QStringLiteral("x-api-key"), QStringLiteral("k")});
    // Defaults are 2 decimals and no rounding step. Refused decimals drop the step too: 7 with a
    // step of 100 gives 2 and 0. A refused step leaves good decimals alone: 3 with -5 gives 3 and
    // 0.
    const struct {
        int Status;
        const char* Data;
        int Decimals;
        double Rounding;
    } cases[] = {
        {404, "[]", 2, 0},
        {200, R"([{"resto_id":"R1"}])", 2, 0},
        {200, R"([{"currency_decimals":7,"cash_rounding":100}])", 2, 0},
        {200, R"([{"currency_decimals":-1,"cash_rounding":100}])", 2, 0},
        {200, R"([{"currency_decimals":2.5,"cash_rounding":100}])", 2, 0},
        {200, R"([{"currency_decimals":"abc","cash_rounding":100}])", 2, 0},
        {200, R"([{"currency_decimals":3,"cash_rounding":"x"}])", 3, 0},
        {200, R"([{"currency_decimals":3,"cash_rounding":-5}])", 3, 0},
        {200, R"([{"currency_decimals":0}])", 0, 0},
        {200, R"([{"currency_decimals":"0","cash_rounding":"100"}])", 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Data);
        // Wraps the case in the reply envelope, with the body's status equal to the HTTP status:
        // the first case becomes {"status":404,"messages":"x","data":[]}.
        stub.SetReply(c.Status, QByteArray(R"({"status":)") + QByteArray::number(c.Status) +
                                    R"(,"messages":"x","data":)" + c.Data + "}");
        const TMoneyUnit money = TLoginFlow::RestaurantMoney(api);
        EXPECT_EQ(money.Decimals, c.Decimals);
        EXPECT_DOUBLE_EQ(money.CashRounding, c.Rounding);
    }
}

TEST(LoginFlowRules, LoginButtonAndStoredHost)
{
    EXPECT_FALSE(TLoginFlow::CanLogin(QString(), QStringLiteral("x")));
    EXPECT_FALSE(TLoginFlow::CanLogin(QStringLiteral("x"), QString()));
    // A single space counts as filled in: the rule looks for empty text and does not trim.
    EXPECT_TRUE(TLoginFlow::CanLogin(QStringLiteral(" "), QStringLiteral(" ")));
    // The order of the entries counts, the host gains its closing slash, and without a certificate
    // argument there is no trusted_cert entry.
    EXPECT_EQ(TLoginFlow::SettingsList(QStringLiteral("R1"), QStringLiteral("http://h:1"),
                                       QStringLiteral("k"), QStringLiteral("v")),
              QStringList({"resto_id=R1", "host=http://h:1/", "keyname=k", "keyvalue=v"}));
    // A certificate set up for https survives the panel's save.
    EXPECT_EQ(TLoginFlow::SettingsList(QStringLiteral("R1"), QStringLiteral("https://h:1"),
                                       QStringLiteral("k"), QStringLiteral("v"),
                                       QStringLiteral("backoffice.pem"))
                  .last(),
              QStringLiteral("trusted_cert=backoffice.pem"));
    EXPECT_EQ(TLoginFlow::HostWithSlash(QString()), QStringLiteral("/"));
    EXPECT_EQ(TLoginFlow::HostWithSlash(QStringLiteral("http://h/")), QStringLiteral("http://h/"));
}

TEST(LoginFlowRules, PlainHttpToAnotherMachineIsSentInClear)
{
    // The scheme is matched whatever its case, the three spellings of this machine are exempt, and
    // an empty host is not reported.
    for (const auto& [host, clear] :
         {std::pair{"http://192.168.1.20:8080/", true}, std::pair{"HTTP://backoffice.local/", true},
          std::pair{"http://127.0.0.1:8080/", false}, std::pair{"http://localhost:8080/", false},
          std::pair{"http://[::1]:8080/", false}, std::pair{"https://192.168.1.20:8443/", false},
          std::pair{"", false}})
        EXPECT_EQ(TLoginFlow::SendsInClear(QString::fromLatin1(host)), clear) << host;
}

} // namespace
