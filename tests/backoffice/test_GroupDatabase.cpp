// A group of restaurants on one database: branches kept apart (keys limited to some restaurants,
// another branch's rows answered as unknown ones), several back-office processes sharing one
// PostgreSQL database, and a restaurant's own file moved into the group.

#include "AssetFiles.h"
#include "BackofficeCrypto.h"
#include "BackofficeTestFixture.h"
#include "DatabaseCopy.h"
#include "DemoSeed.h"
#include "HttpService.h"
#include "ProgramRun.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace backoffice;
using namespace backoffice::test;
namespace fs = std::filesystem;

namespace
{
constexpr const char* Other = "KRV0002";
constexpr const char* BranchKey = "branch-one-key-0123";

class GroupDatabaseTest : public BackofficeTest
{
protected:
    // A second branch with one row of each kind, written as its own tills would.
    void AddOtherBranch()
    {
        {
            auto lease = Store->Connect();
            Database& db = lease.Db();
            db.Prepare("INSERT INTO restaurants(resto_id, resto_name, cdt) VALUES (?, 'Second Branch', ?)")
                .BindAll(std::string(Other), std::string("2026-12-01 08:00:00"))
                .Run();
            // The branch's cashier has the demo cashier's password.
            db.Prepare(
                  "INSERT INTO users(user_id, resto_id, username, position_name, password_hash, active, cdt) "
                  "SELECT 'usr-b2', ?, 'branch2', position_name, password_hash, 1, cdt FROM users "
                  "WHERE username = 'cashier'")
                .Bind(1, std::string(Other))
                .Run();
            db.Prepare("INSERT INTO user_menu(user_id, frame_id) SELECT 'usr-b2', frame_id FROM user_menu g "
                       "JOIN users u ON u.user_id = g.user_id WHERE u.username = 'cashier'")
                .Run();
            for (const char* sql :
                 {"INSERT INTO categories(category_id, resto_id, category_name, cdt) VALUES ('cat-b2', ?, "
                  "'Branch Soups', '2026-12-01 08:00:00')",
                  "INSERT INTO items(item_id, resto_id, category_id, item_name, price, cdt) VALUES "
                  "('itm-b2', ?, "
                  "'cat-b2', 'Branch Soto', 3.5, '2026-12-01 08:00:00')",
                  "INSERT INTO modifier_classes(modifier_class_id, resto_id, description, cdt) VALUES "
                  "('mod-b2', "
                  "?, 'Branch Spice', '2026-12-01 08:00:00')",
                  "INSERT INTO dining_tables(table_id, resto_id, table_number, status, cdt) VALUES "
                  "('tbl-b2', ?, "
                  "'B1', 'Available', '2026-12-01 08:00:00')"})
                db.Prepare(sql).Bind(1, std::string(Other)).Run();
            db.Prepare(
                  "INSERT INTO item_modifier_classes(item_id, modifier_class_id) VALUES ('itm-b2', 'mod-b2')")
                .Run();
            db.Prepare("INSERT INTO modifier_choices(modifier_item_id, modifier_class_id, item_name) VALUES "
                       "('chc-b2', 'mod-b2', 'Hot')")
                .Run();
        }
        Ok("Transaction/InsertData", Order("ord-b2", "Unpaid", 2, "INV.B2.1", nullptr, Other));
    }

    // Everything the second branch holds, as text, to see that nothing of it changed.
    std::string OtherBranchRows()
    {
        std::string all;
        auto lease = Store->Connect();
        for (const char* sql :
             {"SELECT category_name || active FROM categories WHERE resto_id = 'KRV0002'",
              "SELECT item_name || active || available || price FROM items WHERE resto_id = 'KRV0002'",
              "SELECT description || active FROM modifier_classes WHERE resto_id = 'KRV0002'",
              "SELECT table_number || status || invoice FROM dining_tables WHERE resto_id = 'KRV0002'",
              "SELECT status || order_progress || version FROM transactions WHERE resto_id = 'KRV0002'"}) {
            auto st = lease.Db().Prepare(sql);
            while (st.Step())
                all += st.Text(0) + "\n";
        }
        return all;
    }

    void RestartWithBranchKey()
    {
        StopService();
        LimitedKeys = {{BackofficeCrypto::Sha256Hex(BranchKey), {Resto}}};
        Store = std::make_unique<Storage>(DbTarget());
        StartService();
    }

    static std::string Answer(const Reply& r)
    {
        return std::to_string(r.HttpStatus) + " " + std::to_string(r.Status()) + " " + r.Messages();
    }
};
} // namespace

TEST_F(GroupDatabaseTest, AKeyForOneBranchReachesNoOtherAndIsAnsweredAsForAnUnknownRestaurant)
{
    AddOtherBranch();
    RestartWithBranchKey();
    const json loginBody = {{"username", "branch2"},
                            {"password_hash", BackofficeCrypto::HmacSha256Hex("karvel")}};
    // The key for every restaurant signs the branch's cashier in.
    ASSERT_EQ(Post("User/Login", loginBody).Status(), 200);

    const auto withBranchKey = [&](const std::string& endpoint, const json& body) {
        return PostText(endpoint, body.dump(), true, BranchKey);
    };
    for (const std::string endpoint : {"Category/GetData", "Item/GetData", "Modifier/GetDataModifier",
                                       "Table/GetData", "Transaction/GetData", "Transaction/GetDashboard"}) {
        EXPECT_EQ(withBranchKey(endpoint, {{"resto_id", Resto}}).Status(), 200) << endpoint;
        EXPECT_EQ(Answer(withBranchKey(endpoint, {{"resto_id", Other}})),
                  Answer(withBranchKey(endpoint, {{"resto_id", "KRV9999"}})))
            << endpoint;
    }
    json order = Order("ord-b2-new", "Pending", 1, "INV.B2.2", nullptr, Other);
    json unknown = order;
    unknown["resto_id"] = "KRV9999";
    EXPECT_EQ(Answer(withBranchKey("Transaction/InsertData", order)),
              Answer(withBranchKey("Transaction/InsertData", unknown)));
    // Its cashier signs in no more than a wrong password would.
    json wrongPassword = loginBody;
    wrongPassword["password_hash"] = BackofficeCrypto::HmacSha256Hex("not-it");
    EXPECT_EQ(Answer(withBranchKey("User/Login", loginBody)),
              Answer(withBranchKey("User/Login", wrongPassword)));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions WHERE transaction_id = 'ord-b2-new'"), 0);
}

TEST_F(GroupDatabaseTest, AnotherBranchsRowsAreAnsweredAsUnknownOnesAndStayUnchanged)
{
    AddOtherBranch();
    const std::string before = OtherBranchRows();
    ASSERT_FALSE(before.empty());
    // Each request names this restaurant and an id of the other branch's, then a made-up id.
    struct Case {
        const char* Endpoint;
        const char* IdField;
        const char* Id;
        json Extra;
    };
    const std::vector<Case> cases = {
        {"Category/UpdateData", "category_id", "cat-b2", {{"active", "0"}}},
        {"Item/UpdateData", "item_id", "itm-b2", {{"available", "0"}}},
        {"Modifier/UpdateData", "modifier_class_id", "mod-b2", {{"active", "0"}}},
        {"Modifier/GetData", "item_id", "itm-b2", json::object()},
        {"Table/UpdateData", "table_id", "tbl-b2", {{"status", "Disabled"}}},
        {"Transaction/GetTransactionDetail", "transaction_id", "ord-b2", json::object()},
        {"Transaction/UpdateOrderProgress", "transaction_id", "ord-b2", {{"order_progress", "Ready"}}},
    };
    for (const Case& c : cases) {
        json body = c.Extra;
        body["resto_id"] = Resto;
        body[c.IdField] = c.Id;
        json madeUp = body;
        madeUp[c.IdField] = std::string(c.Id) + "-none";
        const Reply reply = Post(c.Endpoint, body);
        EXPECT_NE(reply.Status(), 200) << c.Endpoint;
        EXPECT_EQ(Answer(reply), Answer(Post(c.Endpoint, madeUp))) << c.Endpoint;
    }
    // An order sent with the other branch's id is refused without saying whose it is.
    const Reply taken = Post("Transaction/InsertData", Order("ord-b2", "Paid", 2, "INV.B2.1"));
    EXPECT_EQ(taken.Status(), 400);
    EXPECT_EQ(taken.Messages().find(Other), std::string::npos) << taken.Messages();
    EXPECT_EQ(OtherBranchRows(), before);
    // The branch's own lists show only its own rows, and the first restaurant's none of them.
    const json history = Ok("Transaction/GetData", {{"resto_id", Other}});
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].at("transaction_id"), "ord-b2");
    for (const auto& row : Ok("Item/GetData", {{"resto_id", Resto}, {"keyword", "Soto"}}))
        EXPECT_NE(row.at("item_id"), "itm-b2");
}

// Terminals spread over two back-office processes on one PostgreSQL database, besides this
// test's own: every acknowledged order stored once, paid on the version the other process gave,
// and a new order sent to both processes at once stored once.
TEST_F(GroupDatabaseTest, TwoProcessesOnOneDatabaseNeitherDoubleNorLoseOrders)
{
    if (!OnPostgres())
        GTEST_SKIP() << "several processes share a PostgreSQL database; a SQLite file has one";
    const QStringList args = ServingArgs(DbTarget(), AssetsDir, Folder->Path() / "api.key", KeyValue);
    ProgramRun first(args), second(args);
    ASSERT_TRUE(first.WaitListening());
    ASSERT_TRUE(second.WaitListening());
    const int ports[2] = {first.Port, second.Port};

    constexpr int Terminals = 8;
    constexpr int OrdersEach = 20;
    // Made beforehand: the helper reads the menu through this test's one client.
    std::map<std::string, std::pair<json, json>> orders;
    for (int t = 0; t < Terminals; ++t)
        for (int n = 0; n < OrdersEach; ++n) {
            const std::string id = "ord-" + std::to_string(t) + "-" + std::to_string(n);
            // Invoices as the tills make them, one series per terminal.
            const std::string invoice = "INV.T" + std::to_string(t) + "." + std::to_string(n);
            orders[id] = {Order(id, "Pending", 1 + n % 3, invoice), Order(id, "Paid", 1 + n % 3, invoice)};
        }
    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::atomic<int> failures{0};
    const auto send = [&](int port, const json& body) -> json {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30);
        auto res = client.Post("/Transaction/InsertData", httplib::Headers{{KeyName, KeyValue}}, body.dump(),
                               "application/json");
        if (!res)
            return nullptr;
        json envelope = json::parse(res->body, nullptr, false);
        if (!envelope.is_object() || envelope.value("status", 0) != 200)
            return nullptr;
        return envelope.at("data")[0];
    };
    std::vector<std::thread> terminals;
    for (int t = 0; t < Terminals; ++t)
        terminals.emplace_back([&, t] {
            for (int n = 0; n < OrdersEach; ++n) {
                const std::string id = "ord-" + std::to_string(t) + "-" + std::to_string(n);
                const json& order = orders.at(id).first;
                json stored;
                if (n % 5 == 0) {
                    // The same new order to both processes at once, as a till retrying on another.
                    json answers[2];
                    std::thread other([&] { answers[1] = send(ports[1], order); });
                    answers[0] = send(ports[0], order);
                    other.join();
                    stored = answers[0].is_null() ? answers[1] : answers[0];
                } else {
                    stored = send(ports[(t + n) % 2], order);
                }
                if (stored.is_null()) {
                    ++failures;
                    continue;
                }
                json paid = orders.at(id).second;
                paid["version"] = stored.at("version");
                if (send(ports[(t + n + 1) % 2], paid).is_null()) {
                    ++failures;
                    continue;
                }
                std::lock_guard<std::mutex> lock(mutex);
                acknowledged.insert(id);
            }
        });
    for (auto& t : terminals)
        t.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(acknowledged.size(), size_t(Terminals * OrdersEach));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions WHERE transaction_id LIKE 'ord-%'"),
              Terminals * OrdersEach);
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM transactions WHERE transaction_id LIKE 'ord-%' AND status = 'Paid'"),
        Terminals * OrdersEach);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT invoice) FROM transactions"),
              Count("SELECT COUNT(*) FROM transactions"));
    // One line per order, whichever process wrote it last.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transaction_lines WHERE transaction_id LIKE 'ord-%'"),
              Terminals * OrdersEach);
    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_EQ(second.Terminate(), 0);
}

namespace
{
std::map<std::string, int> RowCounts(Database& db)
{
    std::map<std::string, int> counts;
    for (const char* table : {"restaurants", "users", "menu_entries", "user_menu", "categories", "items",
                              "modifier_classes", "modifier_choices", "item_modifier_classes",
                              "dining_tables", "transactions", "transaction_lines"}) {
        auto st = db.Prepare(std::string("SELECT COUNT(*) FROM ") + table);
        st.Step();
        counts[table] = int(st.Integer(0));
    }
    return counts;
}

// An empty group database: a new PostgreSQL database, or a new file.
class GroupTarget
{
public:
    explicit GroupTarget(const fs::path& folder)
    {
        if (TestPostgres::Wanted()) {
            FName = TestPostgres::CreateDatabase(false);
            Target = TestPostgres::Url(FName);
        } else {
            Target = (folder / "group.db").string();
        }
    }
    ~GroupTarget()
    {
        if (!FName.empty())
            TestPostgres::DropDatabase(FName);
    }
    std::string Target;

private:
    std::string FName;
};
} // namespace

TEST_F(GroupDatabaseTest, TheDemoRestaurantMovesIntoTheGroupOnceWithItsPictures)
{
    const fs::path source = SeededFolder() / "karvel.db";
    const fs::path groupAssets = Folder->Path() / "group-assets";
    GroupTarget group(Folder->Path());
    const QStringList args = {"--migrate-from", QString::fromStdString(source.string()),
                              "--db",           QString::fromStdString(group.Target),
                              "--assets",       QString::fromStdString(groupAssets.string())};
    {
        ProgramRun run(args);
        ASSERT_EQ(run.WaitExit(), 0) << run.FProcess.readAllStandardError().toStdString();
        const QString summary = QString::fromUtf8(run.FProcess.readAllStandardOutput());
        EXPECT_TRUE(summary.contains(QStringLiteral("1 restaurants"))) << summary.toStdString();
    }
    std::map<std::string, int> sourceCounts, groupCounts;
    {
        Storage from(source.string());
        Storage to(group.Target);
        sourceCounts = RowCounts(from.Connect().Db());
        groupCounts = RowCounts(to.Connect().Db());
        // The pictures go where the group's server keeps them: its folder, or its database.
        const AssetFiles pictures(groupAssets, to);
        EXPECT_EQ(pictures.Read("itemproducts", "dish_bakso.jpg"),
                  AssetFiles(SeededFolder() / "assets", from).Read("itemproducts", "dish_bakso.jpg"));
        EXPECT_TRUE(pictures.Exists("icons", "menu_account.png"));
    }
    EXPECT_EQ(groupCounts, sourceCounts);
    EXPECT_GT(groupCounts["transaction_lines"], 0);

    // A second run copies nothing twice.
    {
        ProgramRun again(args);
        ASSERT_EQ(again.WaitExit(), 0);
        const QString summary = QString::fromUtf8(again.FProcess.readAllStandardOutput());
        EXPECT_TRUE(summary.startsWith(QStringLiteral("copied: no rows; 0 pictures")))
            << summary.toStdString();
    }
    Storage to(group.Target);
    EXPECT_EQ(RowCounts(to.Connect().Db()), sourceCounts);
}

TEST_F(GroupDatabaseTest, ARestaurantWhoseUserNameIsTakenInTheGroupIsNotCopiedAtAll)
{
    GroupTarget group(Folder->Path());
    Storage to(group.Target);
    {
        auto lease = to.Connect();
        lease.Db().ExecuteScript(
            "INSERT INTO restaurants(resto_id, resto_name, cdt) VALUES ('GRP0001', 'Group "
            "Kitchen', '2026-12-01 08:00:00');"
            "INSERT INTO users(user_id, resto_id, username, password_hash, cdt) VALUES "
            "('usr-grp', 'GRP0001', 'cashier', 'x', '2026-12-01 08:00:00')");
    }
    try {
        DatabaseCopy::Run((SeededFolder() / "karvel.db").string(), to, SeededFolder() / "assets",
                          Folder->Path() / "group-assets");
        ADD_FAILURE() << "copied a restaurant whose cashier's name is taken";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("cashier"), std::string::npos) << e.what();
    }
    auto lease = to.Connect();
    EXPECT_EQ(RowCounts(lease.Db())["restaurants"], 1);
    EXPECT_EQ(RowCounts(lease.Db())["transactions"], 0);
    EXPECT_FALSE(AssetFiles(Folder->Path() / "group-assets", to).Exists("itemproducts", "dish_bakso.jpg"));
}

// The database server restarts under a running back-office (an upgrade, a fail-over): every pooled
// connection is dead, and the next requests are served on new ones, none refused for it.
TEST_F(GroupDatabaseTest, AfterTheDatabaseServerRestartsEveryRequestIsServed)
{
    if (!OnPostgres())
        GTEST_SKIP() << "a database server restart concerns PostgreSQL";
    // A server of its own: restarting the shared one would drop the other tests' connections.
    const fs::path state = Folder->Path() / "own-postgres";
    const std::string script = std::string(KARVEL_SOURCE_DIR) + "/scripts/postgres-for-tests";
    ASSERT_EQ(std::system((script + " start " + state.string() + " >/dev/null").c_str()), 0);
    struct Stop {
        std::string Command;
        ~Stop() { std::system(Command.c_str()); }
    } stop{script + " stop " + state.string()};
    if (fs::exists(state / "unavailable"))
        GTEST_SKIP() << "no second PostgreSQL server here";
    // Both servers' passwords in one file: the variable is the whole process's.
    const fs::path both = Folder->Path() / "pgpass";
    {
        std::ofstream out(both);
        out << std::ifstream(state / "pgpass").rdbuf() << std::ifstream(std::getenv("PGPASSFILE")).rdbuf();
    }
    fs::permissions(both, fs::perms::owner_read | fs::perms::owner_write);
    const std::string previous = std::getenv("PGPASSFILE");
    ::setenv("PGPASSFILE", both.c_str(), 1);
    std::string url;
    {
        std::ifstream in(state / "url");
        std::getline(in, url);
    }

    Storage store(url, 2);
    DemoSeed::Run(store, Folder->Path() / "own-assets", SeedDir(), "karvel");
    HttpServiceOptions options;
    options.KeySha256 = BackofficeCrypto::Sha256Hex(KeyValue);
    options.LogRequests = false;
    HttpService service(store, options);
    const int port = service.StartInBackground("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    const auto status = [&](const std::string& endpoint, const json& body) {
        auto res = client.Post(("/" + endpoint).c_str(), httplib::Headers{{KeyName, KeyValue}}, body.dump(),
                               "application/json");
        return res ? res->status : -1;
    };
    // Both pooled connections in use before the restart.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(status("Table/GetData", {{"resto_id", Resto}}), 200);

    ASSERT_EQ(std::system((script + " restart " + state.string()).c_str()), 0);

    // More requests than connections: reads, and an order (a transaction begun on a dead connection).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(status("Table/GetData", {{"resto_id", Resto}}), 200) << i;
    EXPECT_EQ(status("Transaction/InsertData", Order("ord-after-restart", "Paid", 1, "INV.RESTART")), 200);
    {
        auto lease = store.Connect();
        auto st =
            lease.Db().Prepare("SELECT status FROM transactions WHERE transaction_id = 'ord-after-restart'");
        ASSERT_TRUE(st.Step());
        EXPECT_EQ(st.Text(0), "Paid");
    }
    service.Stop();
    ::setenv("PGPASSFILE", previous.c_str(), 1);
}

TEST(ClientAddress, XForwardedForCountsOnlyFromATrustedProxy)
{
    const std::vector<std::string> balancer = {"10.0.0.2", "10.0.0.3"};
    struct Case {
        const char* Peer;
        const char* ForwardedFor;
        const char* Expected;
    };
    for (const Case& c : std::vector<Case>{
             {"192.168.1.20", "", "192.168.1.20"},
             {"192.168.1.20", "1.2.3.4", "192.168.1.20"}, // a till cannot name another address
             {"10.0.0.2", "", "10.0.0.2"},                // the balancer's own request
             {"10.0.0.2", "192.168.1.20", "192.168.1.20"},
             {"10.0.0.2", "6.6.6.6, 192.168.1.20", "192.168.1.20"}, // the left part is the client's own
             {"10.0.0.2", "192.168.1.20,10.0.0.3", "192.168.1.20"}, // two balancers in a row
             {"10.0.0.2", " , ", "10.0.0.2"},
         })
        EXPECT_EQ(HttpService::ClientAddress(c.Peer, c.ForwardedFor, balancer), c.Expected)
            << c.Peer << " / " << c.ForwardedFor;
}

// Behind a load balancer every till reaches the back-office from the balancer's address: the
// sign-in throttle counts by the address the balancer names, and only when it is trusted.
TEST_F(GroupDatabaseTest, BehindATrustedBalancerSignInsAreCountedPerTill)
{
    const auto login = [&](const std::string& password, const std::string& forwardedFor) {
        const json body = {{"username", "cashier"},
                           {"password_hash", BackofficeCrypto::HmacSha256Hex(password)}};
        auto res = Client->Post("/User/Login",
                                httplib::Headers{{KeyName, KeyValue}, {"X-Forwarded-For", forwardedFor}},
                                body.dump(), "application/json");
        return res ? res->status : -1;
    };
    // Not trusted: a guesser naming a new address each time is slowed all the same.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login("guess", "10.9.0." + std::to_string(i)), 401);
    EXPECT_EQ(login("karvel", "10.9.0.99"), 429);

    StopService();
    TrustedProxies = {"127.0.0.1"};
    Store = std::make_unique<Storage>(DbTarget());
    StartService();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login("guess", "192.168.1.66"), 401);
    EXPECT_EQ(login("karvel", "192.168.1.66"), 429);
    // Another till of the group signs the same cashier in at once.
    EXPECT_EQ(login("karvel", "192.168.1.20"), 200);
}
