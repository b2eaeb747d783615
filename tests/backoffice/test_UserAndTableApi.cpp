// Login with the menu rows it grants, and the table endpoints.

#include "BackofficeTestFixture.h"
#include "LoginThrottle.h"

#include "BackofficeCrypto.h"

using namespace backoffice;
using namespace backoffice::test;

namespace
{
// Sends login and table requests through the fixture and compares status, message and data of each
// reply with what a client relies on. Login hashes the password and posts it; the table test uses
// Ok where success is expected and Post where a refusal is. LoginThrottle is tested twice: once
// through the endpoint, and once directly with time points made by hand, so no test has to sleep.
// Both count up to LoginThrottle::FreeFailures, so the number and order of failed attempts before
// each check matter.
class UserAndTableApiTest : public BackofficeTest
{
protected:
    // Returns the reply unjudged, because callers expect 200, 401 or 429 depending on the case.
    Reply Login(const std::string& user, const std::string& password)
    {
        return Post("User/Login",
                    {{"username", user}, {"password_hash", BackofficeCrypto::HmacSha256Hex(password)}});
    }
};
} // namespace

TEST_F(UserAndTableApiTest, LoginAnswersOneRowPerGrantedMenuEntry)
{
    Reply r = Login("cashier", "karvel");
    ASSERT_EQ(r.Status(), 200) << r.Messages();
    const json& rows = r.Data();
    // The list of aliases below names 18 entries, so this count is what notices an extra or
    // repeated row. It is an ASSERT because rows[0] is read at the end.
    ASSERT_EQ(rows.size(), 20u);
    std::set<std::string> aliases;
    for (const auto& row : rows) {
        // Missing fields are named here first; the at() calls below would throw on them and end
        // the test.
        for (const char* field :
             {"user_id", "username", "position_name", "frame_id", "frame_name", "frame_alias", "frame_level",
              "sub_from", "frame_index", "image_default", "image_selected"})
            EXPECT_TRUE(row.contains(field)) << field;
        EXPECT_EQ(row.at("username"), "cashier");
        // The restaurant's name, for the head of its receipts.
        EXPECT_FALSE(row.value("resto_name", "").empty());
        aliases.insert(row.at("frame_alias").get<std::string>());
        if (row.at("frame_level") == 1)
            EXPECT_FALSE(row.at("sub_from").get<std::string>().empty());
    }
    for (const char* alias :
         {"DASHBOARD", "MENU", "ORDERS", "TABLE", "ACCOUNTING", "SETTINGS", "TRANSACTIONHISTORY", "CATEGORY",
          "PRODUCT", "MODIFIERCLASS", "MODIFIERITEM", "MODIFIERLIST", "ACCOUNT", "FORMATVALUE", "PRINTER",
          "VAT", "KITCHEN", "STATIONS"})
        EXPECT_TRUE(aliases.count(alias)) << alias;
    EXPECT_EQ(rows[0].at("frame_alias"), "DASHBOARD");
}

TEST_F(UserAndTableApiTest, WrongLoginsAreRefusedAlike)
{
    // A wrong password, an unknown name, a right name in the wrong case and empty input must give
    // one and the same answer, so that a reply does not tell whether the name exists. The throttle
    // counts names without regard to case, so the first and third case add up for one user;
    // reaching FreeFailures here would turn a 401 into 429.
    const std::pair<std::string, std::string> cases[] = {
        {"cashier", "wrong"}, {"nobody", "karvel"}, {"CASHIER", "karvel"}, {"", ""}};
    for (const auto& [user, password] : cases) {
        SCOPED_TRACE(user);
        Reply r = Login(user, password);
        EXPECT_EQ(r.Status(), 401);
        EXPECT_EQ(r.Messages(), "Invalid username or password");
        EXPECT_TRUE(r.Data().empty());
    }
    // The value the client sends is not what the database keeps.
    const std::string stored = ScalarText("SELECT password_hash FROM users WHERE username = ?", "cashier");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(stored.find(BackofficeCrypto::HmacSha256Hex("karvel")), std::string::npos);
    // Both users log in with the same password, so different stored values show that the stored
    // text does not depend on the password alone.
    EXPECT_NE(stored, ScalarText("SELECT password_hash FROM users WHERE username = ?", "manager"));

    // A request without password_hash is malformed and gets 400, not the 401 of a wrong password.
    EXPECT_EQ(Post("User/Login", {{"username", "cashier"}}).Status(), 400);
}

TEST_F(UserAndTableApiTest, RepeatedWrongLoginsMustWaitAndOthersAreNotSlowed)
{
    // Each of the free failures is still answered with 401; the wait shows only from the next
    // attempt on.
    for (int i = 0; i < LoginThrottle::FreeFailures; ++i)
        EXPECT_EQ(Login("cashier", "guess" + std::to_string(i)).Status(), 401);
    // Now even the right password waits: guessing on would otherwise go on at full speed.
    const Reply waiting = Login("cashier", "karvel");
    EXPECT_EQ(waiting.Status(), 429);
    EXPECT_NE(waiting.Messages().find("Try again in"), std::string::npos) << waiting.Messages();
    // The other user logs in right after the failures, so the wait is not applied to all logins at
    // once.
    EXPECT_EQ(Login("manager", "karvel").Status(), 200);
}

TEST(LoginThrottle, WaitsGrowPerUserAndAddressUpToAMinute)
{
    LoginThrottle throttle;
    const auto t0 = LoginThrottle::Clock::now();
    const auto at = [&](int seconds) { return t0 + std::chrono::seconds(seconds); };
    // Stops one failure short of the limit, where the wait is still 0; the next failure at the
    // same moment brings the first wait of 1 second.
    for (int i = 0; i < LoginThrottle::FreeFailures - 1; ++i)
        throttle.Failed("ayu", "10.0.0.5", t0);
    EXPECT_EQ(throttle.WaitSeconds("ayu", "10.0.0.5", t0), 0);
    throttle.Failed("ayu", "10.0.0.5", t0);
    EXPECT_EQ(throttle.WaitSeconds("AYU", "10.0.0.5", t0), 1) << "names in any case are one user";
    EXPECT_EQ(throttle.WaitSeconds("ayu", "10.0.0.6", t0), 0) << "another tablet";
    EXPECT_EQ(throttle.WaitSeconds("budi", "10.0.0.5", t0), 0) << "another user";
    // One more failure, made when the first wait has just run out, doubles the wait from 1 to 2
    // seconds.
    throttle.Failed("ayu", "10.0.0.5", at(1));
    EXPECT_EQ(throttle.WaitSeconds("ayu", "10.0.0.5", at(1)), 2);
    // Twenty more failures would take a doubling wait far past the cap, so the result must be
    // exactly MaxWaitSeconds. At second 161, 61 seconds after the last failure, it has run out.
    for (int i = 0; i < 20; ++i)
        throttle.Failed("ayu", "10.0.0.5", at(100));
    EXPECT_EQ(throttle.WaitSeconds("ayu", "10.0.0.5", at(100)), LoginThrottle::MaxWaitSeconds);
    EXPECT_EQ(throttle.WaitSeconds("ayu", "10.0.0.5", at(161)), 0);
    throttle.Succeeded("ayu", "10.0.0.5");
    throttle.Failed("ayu", "10.0.0.5", at(200));
    EXPECT_EQ(throttle.WaitSeconds("ayu", "10.0.0.5", at(200)), 0) << "a success starts the count again";
}

TEST_F(UserAndTableApiTest, TablesInsertUpdateAndStatusRules)
{
    const json tables = Ok("Table/GetData", {{"resto_id", Resto}});
    ASSERT_EQ(tables.size(), 12u);
    for (const char* field : {"table_id", "resto_id", "table_number", "status", "invoice"})
        EXPECT_TRUE(tables[0].contains(field)) << field;

    // Even a single inserted row comes back in an array, hence the [0].
    const json added =
        Ok("Table/InsertData",
           {{"resto_id", Resto}, {"table_number", "C1"}, {"qr_code_data", ""}, {"status", "Available"}})[0];
    EXPECT_EQ(added.at("status"), "Available");
    EXPECT_EQ(Ok("Table/GetData", {{"resto_id", Resto}}).size(), 13u);

    // Finishing an occupied table: the whole row comes back with the status replaced.
    json row = TableNumbered("A2");
    ASSERT_EQ(row.at("status"), "Occupied");
    row["status"] = "Available";
    const json freed = Ok("Table/UpdateData", row)[0];
    EXPECT_EQ(freed.at("status"), "Available");
    // The row was posted with the invoice as it had been read; setting the table to Available must
    // leave it empty in the reply.
    EXPECT_EQ(freed.at("invoice"), "");

    // In order: a number already inserted above, a status that is not accepted, a blank number and
    // a missing status.
    const json refused[] = {
        {{"resto_id", Resto}, {"table_number", "C1"}, {"qr_code_data", ""}, {"status", "Available"}},
        {{"resto_id", Resto}, {"table_number", "C2"}, {"qr_code_data", ""}, {"status", "Broken"}},
        {{"resto_id", Resto}, {"table_number", " "}, {"qr_code_data", ""}, {"status", "Available"}},
        {{"resto_id", Resto}, {"table_number", "C3"}, {"qr_code_data", ""}},
    };
    for (const json& body : refused)
        EXPECT_EQ(Post("Table/InsertData", body).Status(), 400) << body.dump();
    // Copied from a row that was just accepted, so the id is the only thing that can cause the
    // refusal.
    json unknown = row;
    unknown["table_id"] = "tbl-unknown";
    EXPECT_EQ(Post("Table/UpdateData", unknown).Status(), 400);
    json badStatus = TableNumbered("A1");
    badStatus["status"] = "Gone";
    EXPECT_EQ(Post("Table/UpdateData", badStatus).Status(), 400);
    // Still the 12 seeded tables plus C1: a refused request must not leave a row behind or change
    // A1.
    EXPECT_EQ(Ok("Table/GetData", {{"resto_id", Resto}}).size(), 13u);
    EXPECT_EQ(TableNumbered("A1").at("status"), "Available");
}
