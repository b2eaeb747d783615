#include "BackofficeTestFixture.h"

#include <cstdio>

#include "BackofficeCrypto.h"
#include "DemoSeed.h"

#include <cstdlib>
#include <mutex>

namespace backoffice::test
{

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "karvel-bo-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempFolder::~TempFolder()
{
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
    static TempFolder folder;
    static std::once_flag once;
    std::call_once(once, [] {
        Storage store((folder.Path() / "karvel.db").string());
        DemoSeed::Run(store, folder.Path() / "assets", BackofficeTest::SeedDir(), "karvel");
    });
    return folder.Path();
}
} // namespace

std::string AmountText(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

void BackofficeTest::SetUp()
{
    const fs::path& seeded = SeededTemplate();
    Folder = std::make_unique<TempFolder>();
    fs::copy_file(seeded / "karvel.db", Folder->Path() / "karvel.db");
    fs::copy(seeded / "assets", Folder->Path() / "assets", fs::copy_options::recursive);
    AssetsDir = Folder->Path() / "assets";
    Store = std::make_unique<Storage>(DbPath().string());
    StartService();
}

fs::path BackofficeTest::DbPath() const
{
    return Folder->Path() / "karvel.db";
}

void BackofficeTest::StartService()
{
    HttpServiceOptions options;
    options.KeyName = KeyName;
    options.KeySha256 = BackofficeCrypto::Sha256Hex(KeyValue);
    options.AssetsDir = AssetsDir;
    options.LogRequests = false;
    Service = std::make_unique<HttpService>(*Store, options);
    Port = Service->StartInBackground("127.0.0.1", 0);
    ASSERT_GT(Port, 0);
    Client = std::make_unique<httplib::Client>("127.0.0.1", Port);
    Client->set_connection_timeout(5);
    Client->set_read_timeout(15);
    Client->set_keep_alive(false);
}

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
    Folder.reset();
}

void BackofficeTest::ReopenAfter(const std::function<void(Database&)>& change)
{
    StopService();
    {
        Database db(DbPath().string());
        change(db);
    }
    Store = std::make_unique<Storage>(DbPath().string());
    StartService();
}

Reply BackofficeTest::PostText(const std::string& endpoint, const std::string& body, bool withKey,
                               const std::string& key)
{
    httplib::Headers headers;
    if (withKey)
        headers.emplace(KeyName, key);
    auto res = Client->Post(("/" + endpoint).c_str(), headers, body, "application/json");
    Reply reply;
    if (!res) {
        ADD_FAILURE() << "no answer from " << endpoint;
        return reply;
    }
    reply.HttpStatus = res->status;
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
    if (!r.Envelope.is_object() || r.Envelope.value("status", 0) != 200)
        return json::array();
    return r.Data();
}

int BackofficeTest::Count(const std::string& sqlCountQuery)
{
    std::lock_guard<std::mutex> lock(Store->Mutex());
    auto st = Store->Db().Prepare(sqlCountQuery);
    st.Step();
    return static_cast<int>(st.Integer(0));
}

std::string BackofficeTest::ScalarText(const std::string& sql, const std::string& param)
{
    std::lock_guard<std::mutex> lock(Store->Mutex());
    auto st = Store->Db().Prepare(sql);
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
