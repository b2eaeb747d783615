/*
 * Gives each test its own seeded database and pictures with a real HTTP service over them. SetUp
 * copies the template, opens Store on the copy and starts the service; the posting helpers then go
 * through Client over the loopback port, while Count, ScalarText and the picture helpers reach the
 * storage directly. Service is built over a reference to Store, so Store is opened first and
 * released last. On PostgreSQL the copy is a new database made from a template on the server,
 * dropped again in TearDown.
 */
#include "BackofficeTestFixture.h"

#include <cstdio>

#include "AssetFiles.h"
#include "BackofficeCrypto.h"
#include "DemoSeed.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace backoffice::test
{

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    // mkdtemp overwrites the X's in place, so it needs a writable string, and that string then
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / "karvel-bo-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempFolder::~TempFolder()
{
    // With an error code a failed removal is ignored; a destructor must not throw.
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

fs::path BackofficeTest::SeedDir()
{
    return fs::path(KARVEL_SOURCE_DIR) / "backoffice" / "seed";
}

namespace
{
// Seeding hashes passwords and copies pictures; it is done once and the result copied per test.
const fs::path& SeededTemplate()
{
    // Being static, the folder lives until the program ends, and the returned reference stays
    // valid as long. Storage is destroyed on leaving the lambda, before anything copies its file.
    // If seeding throws, call_once leaves the flag unset and the next caller tries again.
    static TempFolder folder;
    static std::once_flag once;
    std::call_once(once, [] {
        Storage store((folder.Path() / "karvel.db").string());
        DemoSeed::Run(store, folder.Path() / "assets", BackofficeTest::SeedDir(), "karvel");
    });
    return folder.Path();
}
} // namespace

bool TestPostgres::Wanted()
{
    // A variable that is set but empty counts as not asked for.
    const char* state = std::getenv("KARVEL_TEST_POSTGRES");
    return state && *state;
}

namespace
{
fs::path PostgresState()
{
    // Call only when Wanted() holds: a path cannot be built from the null that getenv gives for an
    // unset variable.
    return fs::path(std::getenv("KARVEL_TEST_POSTGRES"));
}

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Connects to the server's own database, where databases are made and dropped.
Database AdminConnection()
{
    ::setenv("PGPASSFILE", (PostgresState() / "pgpass").c_str(), 1);
    // libpq looks up PGPASSFILE when it connects, so it is set before this line. It stays set for
    // the process, which also serves later connections made through Url.
    return Database(TestPostgres::Url("postgres"));
}
} // namespace

std::string TestPostgres::Unavailable()
{
    // This check comes first because PostgresState needs the variable.
    if (!Wanted())
        return "KARVEL_TEST_POSTGRES is not set";
    std::error_code ec;
    if (fs::exists(PostgresState() / "unavailable", ec))
        return FirstLine(PostgresState() / "unavailable");
    if (!fs::exists(PostgresState() / "url", ec))
        return "no server was started in " + PostgresState().string() + " (scripts/postgres-for-tests start)";
    return {};
}

std::string TestPostgres::Url(const std::string& database)
{
    std::string url = FirstLine(PostgresState() / "url");
    // Swaps whatever follows the last slash for the database name: a stored URL ending in
    // "/postgres" ends in "/karvel_t42_1" for that name.
    return url.substr(0, url.rfind('/') + 1) + database;
}

std::string TestPostgres::CreateDatabase(bool seeded)
{
    // The process id separates test programs sharing a server, the counter separates the tests
    // within one: process 42 makes karvel_t42_1, then karvel_t42_2.
    static std::atomic<int> counter{0};
    const std::string name = "karvel_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    Database admin = AdminConnection();
    // The schema version is part of the template's name, so a new version gets a freshly seeded
    // template instead of reusing an old one.
    if (seeded) {
        // The template is seeded once per server, by whichever test program comes first.
        const std::string templateName = "karvel_seeded_" + std::to_string(Storage::SchemaVersion);
        // This lock belongs to the session, so it spans the check, the creation and the seeding. A
        // second program waits here and then finds the template present.
        admin.ExecuteScript("SELECT pg_advisory_lock(7215)");
        auto exists = admin.Prepare("SELECT 1 FROM pg_database WHERE datname = ?");
        exists.Bind(1, templateName);
        if (!exists.Step()) {
            admin.ExecuteScript("CREATE DATABASE " + templateName);
            TempFolder pictures;
            // The block closes this connection before the copy below; PostgreSQL refuses to copy a
            // template that other sessions are using.
            Storage store(Url(templateName));
            DemoSeed::Run(store, pictures.Path() / "assets", BackofficeTest::SeedDir(), "karvel");
        }
        admin.ExecuteScript("SELECT pg_advisory_unlock(7215)");
        admin.ExecuteScript("CREATE DATABASE " + name + " TEMPLATE " + templateName);
    } else {
        admin.ExecuteScript("CREATE DATABASE " + name);
    }
    return name;
}

void TestPostgres::DropDatabase(const std::string& name)
{
    Database admin = AdminConnection();
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    admin.ExecuteScript("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

fs::path BackofficeTest::SeededFolder()
{
    return SeededTemplate();
}

std::string AmountText(double value)
{
    char buffer[40];
    // Fifteen digits hide binary rounding: 3 * 0.1 is held as 0.30000000000000004 and written
    // "0.3".
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

void BackofficeTest::SetUp()
{
    // The skip returns from SetUp, but GoogleTest still runs TearDown, which therefore has to cope
    // with members never filled.
    KARVEL_SKIP_WITHOUT_POSTGRES();
    const fs::path& seeded = SeededTemplate();
    Folder = std::make_unique<TempFolder>();
    if (OnPostgres())
        PostgresDatabase = TestPostgres::CreateDatabase(true);
    else
        fs::copy_file(seeded / "karvel.db", Folder->Path() / "karvel.db");
    // The demo's picture names are fixed, so one copy of its pictures serves both engines.
    fs::copy(seeded / "assets", Folder->Path() / "assets", fs::copy_options::recursive);
    AssetsDir = Folder->Path() / "assets";
    Store = std::make_unique<Storage>(DbTarget());
    StartService();
}

std::optional<std::string> BackofficeTest::Picture(const std::string& folder, const std::string& name)
{
    return AssetFiles(AssetsDir, *Store).Read(folder, name);
}

void BackofficeTest::PutPicture(const std::string& folder, const std::string& name,
                                const std::string& content)
{
    AssetFiles(AssetsDir, *Store).Store(folder, name, content);
}

std::string BackofficeTest::DbTarget() const
{
    return OnPostgres() ? TestPostgres::Url(PostgresDatabase) : DbPath().string();
}

fs::path BackofficeTest::DbPath() const
{
    return Folder->Path() / "karvel.db";
}

// Needs an open Store and AssetsDir already set. Keys and proxies are read here, so later changes
// to those members do not reach a running service.
void BackofficeTest::StartService()
{
    HttpServiceOptions options;
    options.KeyName = KeyName;
    options.KeySha256 = BackofficeCrypto::Sha256Hex(KeyValue);
    options.Keys = LimitedKeys;
    options.TrustedProxies = TrustedProxies;
    options.AssetsDir = AssetsDir;
    options.LogRequests = false;
    Service = std::make_unique<HttpService>(*Store, options);
    // Port 0 lets the system pick a free port, so test programs can run side by side.
    Port = Service->StartInBackground("127.0.0.1", 0);
    ASSERT_GT(Port, 0);
    Client = std::make_unique<httplib::Client>("127.0.0.1", Port);
    Client->set_connection_timeout(5);
    Client->set_read_timeout(15);
    Client->set_keep_alive(false);
}

// Works backwards from the client to the database, and may be called when nothing was started.
// Store is null afterwards, so it must be reopened before StartService, as ReopenAfter does.
void BackofficeTest::StopService()
{
    Client.reset();
    if (Service)
        Service->Stop();
    Service.reset();
    Store.reset();
}

void BackofficeTest::TearDown()
{
    StopService();
    // Dropped only after the service and Store are gone; the name is empty on SQLite or after a
    // skip.
    if (!PostgresDatabase.empty())
        TestPostgres::DropDatabase(PostgresDatabase);
    Folder.reset();
}

void BackofficeTest::ReopenAfter(const std::function<void(Database&)>& change)
{
    StopService();
    {
        // The inner block closes this connection before Storage opens the same database. The
        // restart makes a new Client, and Port may change.
        Database db(DbTarget());
        change(db);
    }
    Store = std::make_unique<Storage>(DbTarget());
    StartService();
}

Reply BackofficeTest::PostText(const std::string& endpoint, const std::string& body, bool withKey,
                               const std::string& key)
{
    httplib::Headers headers;
    // Without the key the header is left out altogether, which differs from sending an empty key.
    if (withKey)
        headers.emplace(KeyName, key);
    auto res = Client->Post(("/" + endpoint).c_str(), headers, body, "application/json");
    Reply reply;
    if (!res) {
        ADD_FAILURE() << "no answer from " << endpoint;
        return reply;
    }
    reply.HttpStatus = res->status;
    // Parsing without exceptions turns a malformed body into a discarded value, which the object
    // check below reports as a test failure.
    reply.Envelope = json::parse(res->body, nullptr, false);
    EXPECT_TRUE(reply.Envelope.is_object()) << "not an envelope: " << res->body;
    if (reply.Envelope.is_object()) {
        EXPECT_TRUE(reply.Envelope.contains("status"));
        EXPECT_TRUE(reply.Envelope.contains("messages"));
        EXPECT_TRUE(reply.Envelope.contains("data"));
    }
    return reply;
}

Reply BackofficeTest::Post(const std::string& endpoint, const json& body)
{
    return PostText(endpoint, body.dump());
}

json BackofficeTest::Ok(const std::string& endpoint, const json& body)
{
    Reply r = Post(endpoint, body);
    EXPECT_EQ(r.HttpStatus, 200) << endpoint << ": " << r.Envelope.dump();
    // The empty array makes the lookup loops below run zero times, so they answer null.
    if (!r.Envelope.is_object() || r.Envelope.value("status", 0) != 200)
        return json::array();
    return r.Data();
}

int BackofficeTest::Count(const std::string& sqlCountQuery)
{
    auto lease = Store->Connect();
    auto st = lease.Db().Prepare(sqlCountQuery);
    // The query must yield a row, as SELECT COUNT does; the result of Step is not checked.
    st.Step();
    return static_cast<int>(st.Integer(0));
}

std::string BackofficeTest::ScalarText(const std::string& sql, const std::string& param)
{
    auto lease = Store->Connect();
    auto st = lease.Db().Prepare(sql);
    // An empty param is not bound, so it suits only SQL without a placeholder. No row and an empty
    // text both come back as "".
    if (!param.empty())
        st.Bind(1, param);
    return st.Step() ? st.Text(0) : std::string();
}

json BackofficeTest::CategoryNamed(const std::string& name)
{
    for (const auto& row : Ok("Category/GetData", {{"resto_id", Resto}}))
        if (row.at("category_name") == name)
            return row;
    return nullptr;
}

json BackofficeTest::ItemNamed(const std::string& name)
{
    json body = {{"resto_id", Resto}, {"keyword", name}, {"page", "0"}, {"limit", "1000"}, {"order", "DESC"}};
    // The comparison demands the exact name, whatever else the keyword search returns.
    for (const auto& row : Ok("Item/GetData", body))
        if (row.at("item_name") == name)
            return row;
    return nullptr;
}

json BackofficeTest::TableNumbered(const std::string& number)
{
    for (const auto& row : Ok("Table/GetData", {{"resto_id", Resto}}))
        if (row.at("table_number") == number)
            return row;
    return nullptr;
}

} // namespace backoffice::test
