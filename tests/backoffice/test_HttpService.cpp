// The HTTP face: envelope, API key, unknown endpoints, unreadable bodies, picture transfers.

#include "BackofficeTestFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace backoffice::test;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace
{
// The fixture brings the running service, its folder and a client; this class adds a form upload
// and a count of the files on disk, so that a refused upload can be shown to leave nothing behind.
class HttpServiceTest : public BackofficeTest
{
protected:
    // urlName goes into the path as it stands, so the caller percent-encodes it. The form's own
    // file name is "picture.jpg" whatever urlName says: when a test reads the picture back under
    // urlName, the stored name came from the path and not from the form. The result holds no
    // response when the transfer failed.
    httplib::Result Upload(const std::string& urlName, const std::string& content, bool withKey = true,
                           const std::string& part = "file")
    {
        httplib::MultipartFormDataItems items{{part, content, "picture.jpg", "image/jpeg"}};
        httplib::Headers headers;
        if (withKey)
            headers.emplace(KeyName, KeyValue);
        return Client->Post(("/Upload/itemproducts/" + urlName).c_str(), headers, items);
    }

    // Counts regular files at any depth. Folders are left out, so an empty folder made on the way
    // would not show in the number.
    int FilesUnder(const fs::path& dir)
    {
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(HttpServiceTest, JsonEndpointsNeedTheKeyAndAnswerAnEnvelope)
{
    const std::string body = json{{"resto_id", Resto}}.dump();
    struct Case {
        bool WithKey;
        std::string Key;
        int Status;
        std::string Message;
    };
    // The third key begins with the right one and goes on for one more character, so a comparison
    // that stops at the end of the stored key would let it through. A header with an empty value
    // is answered like no header at all: "Missing", not "Invalid".
    const Case cases[] = {{false, "", 401, "Missing API key"},
                          {true, "wrong", 401, "Invalid API key"},
                          {true, std::string(KeyValue) + "x", 401, "Invalid API key"},
                          {true, "", 401, "Missing API key"},
                          {true, KeyValue, 200, "Success"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        Reply r = PostText("Table/GetData", body, c.WithKey, c.Key);
        EXPECT_EQ(r.HttpStatus, c.Status);
        // The status stands twice in an answer, in the HTTP line and inside the envelope, and the
        // two must agree.
        EXPECT_EQ(r.Status(), c.Status);
        EXPECT_EQ(r.Messages(), c.Message);
        EXPECT_TRUE(r.Data().is_array());
        // A refusal still carries the data member as an array, but an empty one, so a caller can
        // loop over it without looking at the status first.
        EXPECT_EQ(r.Data().empty(), c.Status != 200);
    }
    // The header name is matched without regard to case, as HTTP wants.
    auto res =
        Client->Post("/Table/GetData", httplib::Headers{{"X-API-KEY", KeyValue}}, body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(HttpServiceTest, UnreadableRequestsGet400AndTheServerKeepsAnswering)
{
    // The bodies go from text that is no JSON, over JSON that is no object, to a resto_id of the
    // wrong type, missing or unknown, and then to bad optional members beside a good resto_id. All
    // get the same 400, so none of them may fall back to a default or surface as a server error.
    const std::pair<std::string, std::string> cases[] = {
        {"Table/GetData", "not json"},
        {"Table/GetData", ""},
        {"Table/GetData", "[1,2]"},
        {"Table/GetData", "\"text\""},
        {"Table/GetData", "{\"resto_id\": {\"nested\": 1}}"},
        {"Table/GetData", "{\"resto_id\": [\"KRV0001\"]}"},
        {"Table/GetData", "{}"},
        {"Table/GetData", "{\"resto_id\": \"NOPE\"}"},
        {"Table/GetData", "{\"resto_id\": \"123456789012\"}"},
        {"Category/GetData", "{\"resto_id\": \"KRV0001\", \"page\": \"x\"}"},
        {"Category/GetData", "{\"resto_id\": \"KRV0001\", \"limit\": \"-1\"}"},
        {"Category/GetData", "{\"resto_id\": \"KRV0001\", \"order\": \"DESC; DROP TABLE items\"}"},
        {"Category/GetData", "{\"resto_id\": \"KRV0001\", \"only_item_not_null\": \"maybe\"}"},
        {"Transaction/GetData", "{\"resto_id\": \"KRV0001\", \"date_start\": \"yesterday\"}"},
        // Nesting deep enough to exhaust a thread's stack in a recursive writer.
        {"Table/GetData", "{\"resto_id\": " + std::string(200000, '[') + std::string(200000, ']') + "}"},
    };
    for (const auto& [endpoint, body] : cases) {
        // The trace repeats the body, so a failure of the deeply nested case prints some 400,000
        // brackets.
        SCOPED_TRACE(endpoint + " " + body);
        Reply r = PostText(endpoint, body);
        EXPECT_EQ(r.HttpStatus, 400);
        EXPECT_EQ(r.Status(), 400);
        EXPECT_FALSE(r.Messages().empty());
    }
    // An ordinary request after all the bad ones: the server must still be up and hand out its 12
    // tables.
    EXPECT_EQ(Ok("Table/GetData", {{"resto_id", Resto}}).size(), 12u);
}

TEST_F(HttpServiceTest, UnknownEndpointsAndMethodsAnswerAnEnvelope)
{
    Reply r = PostText("Nothing/Here", "{}");
    EXPECT_EQ(r.HttpStatus, 404);
    EXPECT_EQ(r.Status(), 404);

    // The path exists for POST. Asked for with GET it counts as unknown, 404, and the body is
    // still an envelope that parses.
    auto res = Client->Get("/Table/GetData", httplib::Headers{{KeyName, KeyValue}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(json::parse(res->body).at("status"), 404);
}

TEST_F(HttpServiceTest, NumbersAndBooleansAreAcceptedWhereTextsAreExpected)
{
    const json category = CategoryNamed("Drinks");
    // The index goes in as a number and the flag as a JSON boolean. The flag must come back as the
    // number 1; nlohmann::json does not hold true equal to 1, so a boolean handed back unchanged
    // would fail the check below.
    json row =
        Ok("Category/InsertData",
           {{"resto_id", Resto}, {"category_name", "Coffee"}, {"category_index", 7}, {"active", true}})[0];
    EXPECT_EQ(row.at("category_index"), 7);
    EXPECT_EQ(row.at("active"), 1);
    // The price has a fraction, so a path that reads numbers as whole ones would lose the half and
    // return 27500.
    json item = Ok("Item/InsertData", {{"resto_id", Resto},
                                       {"item_name", "Flat White"},
                                       {"description", ""},
                                       {"small_description", ""},
                                       {"price", 27500.5},
                                       {"category_id", category.at("category_id")},
                                       {"image_name", ""},
                                       {"active", 1}})[0];
    EXPECT_DOUBLE_EQ(item.at("price").get<double>(), 27500.5);
}

TEST_F(HttpServiceTest, PicturesAndIconsAreServedWithoutTheKey)
{
    // No key is sent with these requests, unlike those to the JSON endpoints.
    for (const std::string path :
         {"/assets/itemproducts/dish_nasi_goreng.jpg", "/assets/icons/menu_dashboard.png"}) {
        auto res = Client->Get(path.c_str());
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        // Keeps the comparison below from passing on two empty files.
        EXPECT_GT(res->body.size(), 100u);
        // The last two parts of the path name the folder and the file:
        // "/assets/icons/menu_dashboard.png" gives "icons" and "menu_dashboard.png". The served
        // bytes must be the stored ones, unchanged.
        EXPECT_EQ(res->body, Picture(fs::path(path).parent_path().filename().string(),
                                     fs::path(path).filename().string()));
    }
    EXPECT_EQ(Client->Get("/assets/itemproducts/dish_nasi_goreng.jpg")->get_header_value("Content-Type"),
              "image/jpeg");
    // A missing picture, an unknown folder and names that climb out of the folder in two encodings
    // all get the same 404. An upload under such a name gets 400 instead.
    for (const std::string path :
         {"/assets/itemproducts/missing.jpg", "/assets/other/x.png",
          "/assets/itemproducts/..%2F..%2Fkarvel.db", "/assets/icons/%2e%2e%2fkarvel.db"}) {
        auto res = Client->Get(path.c_str());
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

TEST_F(HttpServiceTest, UploadStoresThePictureForDownload)
{
    // The content holds a zero byte near its end. The s suffix keeps the literal's full length;
    // built from a plain char pointer the string would stop at that zero, and the test would no
    // longer show that binary bodies survive.
    const std::string content = "\xff\xd8\xff\xe0 a small jpeg body \x00\x01"s;
    auto res = Upload("3f2504e0-4f89-11d3-9a0c-0305e82c3301.jpg", content);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body).at("status"), 200);

    auto back = Client->Get("/assets/itemproducts/3f2504e0-4f89-11d3-9a0c-0305e82c3301.jpg");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200);
    EXPECT_EQ(back->body, content);

    // A second upload under the same name replaces the picture.
    ASSERT_EQ(Upload("3f2504e0-4f89-11d3-9a0c-0305e82c3301.jpg", "new")->status, 200);
    // The second body is much shorter than the first. Exactly three bytes must come back, so
    // nothing of the longer picture may remain behind them.
    EXPECT_EQ(Client->Get("/assets/itemproducts/3f2504e0-4f89-11d3-9a0c-0305e82c3301.jpg")->body, "new");
}

TEST_F(HttpServiceTest, UploadRefusesHostileNamesAndWritesNothing)
{
    // Taken before the refused uploads and compared after them all, so a temporary file left by
    // any of them shows as well.
    const int before = FilesUnder(Folder->Path());
    // One character over the longest name accepted; the 200 further down marks the other side of
    // the limit.
    const std::string tooLong = std::string(201, 'a');
    // The names hold slashes, a backslash, a colon, a line break and a zero byte, mostly
    // percent-encoded so that they appear once the server decodes the path. "a..b.jpg" climbs
    // nowhere and is refused all the same: two dots in a row are enough. "sub/picture.jpg" has a
    // plain slash and must get 400 too, not the 404 of an unknown endpoint. The last four decode
    // to bytes that are not valid UTF-8.
    const std::pair<std::string, int> cases[] = {
        {"..%2Fkarvel.db", 400},
        {"..%2F..%2Fescape.jpg", 400},
        {"sub%2Fpicture.jpg", 400},
        {"back%5Cslash.jpg", 400},
        {"..", 400},
        {"c%3Apicture.jpg", 400},
        {"a..b.jpg", 400},
        {tooLong, 400},
        {"line%0Abreak.jpg", 400},
        {"sub/picture.jpg", 400},
        {"%2Fetc%2Fpasswd", 400},
        {"nul%00.jpg", 400},
        {"latin1-caf%E9.jpg", 400},  // not UTF-8
        {"overlong%C0%AF.jpg", 400}, // "/" written the long way
        {"surrogate%ED%A0%80.jpg", 400},
        {"cut%E2%82.jpg", 400},
    };
    for (const auto& [name, status] : cases) {
        SCOPED_TRACE(name);
        auto res = Upload(name, "payload");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, status);
        EXPECT_EQ(json::parse(res->body).at("status"), status);
    }
    EXPECT_EQ(FilesUnder(Folder->Path()), before);
    // A file written above the folder would not change the count, so the parent folder is looked
    // at on its own.
    EXPECT_FALSE(fs::exists(Folder->Path().parent_path() / "escape.jpg"));
    // 200 characters is still fine, and so is any language's name.
    EXPECT_EQ(Upload(std::string(196, 'b') + ".jpg", "ok")->status, 200);
    // The accepted name holds characters of two, three and four UTF-8 bytes, so the check of the
    // encoding must let each of these lengths pass.
    EXPECT_EQ(Upload("caf%C3%A9-%E2%82%AC-%F0%9F%8D%9C.jpg", "ok")->status, 200);
}

TEST_F(HttpServiceTest, PicturesAreServedSoThatABrowserRunsNothingInThem)
{
    // An SVG is a picture that can carry script, so it is accepted and stored as it is, and the
    // headers of the answer have to keep a browser from running it.
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>)";
    ASSERT_EQ(Upload("menu.svg", svg)->status, 200);
    auto res = Client->Get("/assets/itemproducts/menu.svg");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/svg+xml");
    // The policy is searched for the two directives, so others may stand beside them. "sandbox"
    // without allowances blocks scripts, and default-src 'none' forbids loading anything.
    EXPECT_NE(res->get_header_value("Content-Security-Policy").find("sandbox"), std::string::npos);
    EXPECT_NE(res->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    // Tells the browser to keep to the declared type instead of guessing one from the content.
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
}

TEST_F(HttpServiceTest, UploadNeedsTheKeyAFilePartAndAModestSize)
{
    auto noKey = Upload("nokey.jpg", "x", false);
    ASSERT_TRUE(noKey);
    EXPECT_EQ(noKey->status, 401);

    // The key is right here but the form part is called "picture" instead of "file", so the
    // request is understood and refused as a bad one.
    auto wrongPart = Upload("part.jpg", "x", true, "picture");
    ASSERT_TRUE(wrongPart);
    EXPECT_EQ(wrongPart->status, 400);

    // 10 MB and one byte, 10,485,761 in all, is the smallest picture refused for its size.
    auto tooBig = Upload("big.jpg", std::string(10 * 1024 * 1024 + 1, 'x'));
    ASSERT_TRUE(tooBig);
    EXPECT_EQ(tooBig->status, 413);

    // Uploads go to itemproducts alone. The icons folder is served for reading but has no upload
    // endpoint, hence 404.
    auto wrongFolder = Client->Post("/Upload/icons/x.png", httplib::Headers{{KeyName, KeyValue}},
                                    httplib::MultipartFormDataItems{{"file", "x", "x.png", "image/png"}});
    ASSERT_TRUE(wrongFolder);
    EXPECT_EQ(wrongFolder->status, 404);

    for (const char* name : {"nokey.jpg", "part.jpg", "big.jpg"})
        EXPECT_FALSE(Picture("itemproducts", name).has_value()) << name;
    // The form's boundaries make this request longer than 10 MB although the picture is exactly
    // that size, so the limit must apply to the picture and leave room for what surrounds it.
    EXPECT_EQ(Upload("exactly10mb.jpg", std::string(10 * 1024 * 1024, 'x'))->status, 200);
}

// A request refused for its key is answered before its body is read: a till that keeps its
// connection open must not have that body taken for its next request, whose answer would then be
// the refusal of garbage rather than its own.
TEST_F(HttpServiceTest, ARefusedKeyLeavesTheConnectionFitForTheNextRequest)
{
    // The test needs one client that keeps its connection, since the harm it looks for shows in
    // the second request on the same socket.
    httplib::Client till("127.0.0.1", Port);
    till.set_keep_alive(true);
    // With bytes of the refused body taken for a request, the next answer might never come; the
    // time-out turns such a wait into a failure.
    till.set_read_timeout(5, 0);
    // A body of the size of an order, too long to vanish with the header's read-ahead.
    const std::string order = json{{"resto_id", Resto}, {"customer_name", std::string(2000, 'a')}}.dump();
    for (const httplib::Headers& refused :
         {httplib::Headers{}, httplib::Headers{{KeyName, "wrong"}}, httplib::Headers{{KeyName, ""}}}) {
        auto denied = till.Post("/Table/GetData", refused, order, "application/json");
        ASSERT_TRUE(denied);
        EXPECT_EQ(denied->status, 401);
        // The same client asks again at once. Whether the server drained the refused body or
        // closed the connection and the client opened a new one, the answer must be the one to
        // this request.
        auto next = till.Post("/Table/GetData", httplib::Headers{{KeyName, KeyValue}},
                              json{{"resto_id", Resto}}.dump(), "application/json");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->status, 200) << next->body;
    }
}

// A body without a length (chunked) is refused before it is read, however long it would run; the
// server stays up for the next request.
TEST_F(HttpServiceTest, ABodyWithoutALengthIsRefusedUnread)
{
    // Counts the bytes the client managed to hand over, which shows how far the server let the
    // body run.
    std::size_t offered = 0;
    // A content provider given without a length makes httplib send the body in chunks, with no
    // Content-Length header.
    auto chunked = Client->Post(
        "/Transaction/InsertData", httplib::Headers{{KeyName, KeyValue}},
        [&offered](std::size_t, httplib::DataSink& sink) {
            // Blocks of 64 KB reach the 64 MB stop after 1024 rounds.
            const std::string block(64 * 1024, ' ');
            // Stops on its own after 64 MB, should the server keep reading.
            if (offered >= 64u * 1024 * 1024 || !sink.write(block.data(), block.size())) {
                sink.done();
                // True after a failed write, which leaves the ending to httplib; false at the 64
                // MB stop, which makes it cancel the request.
                return offered < 64u * 1024 * 1024;
            }
            offered += block.size();
            return true;
        },
        "application/json");
    if (chunked) // the server may close before the client finished offering
        EXPECT_EQ(chunked->status, 411);
    EXPECT_LT(offered, 64u * 1024 * 1024);
    // A fresh client, as the server may have closed the first one's connection.
    httplib::Client next("127.0.0.1", Port);
    auto ok = next.Post("/Table/GetData", httplib::Headers{{KeyName, KeyValue}},
                        json{{"resto_id", Resto}}.dump(), "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
}

// 64 peers that connect and then send a header byte now and then (tablets half off the Wi-Fi, or
// someone on it on purpose) do not keep the other terminals from being served.
TEST_F(HttpServiceTest, StalledConnectionsLeaveTheOtherTerminalsServed)
{
    constexpr int Stalled = 64;
    std::vector<int> sockets;
    for (int i = 0; i < Stalled; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(Port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The header block is left open: no empty line follows, so the server cannot take the
        // request as complete, and X-Slow grows by one letter at a time.
        const std::string start = "POST /Table/GetData HTTP/1.1\r\nHost: till\r\nX-Slow: ";
        ASSERT_GT(::send(fd, start.data(), start.size(), MSG_NOSIGNAL), 0);
        sockets.push_back(fd);
    }
    std::atomic<bool> stop{false};
    // Sends one byte to every stalled socket about once a second. MSG_DONTWAIT keeps one full
    // socket from holding up the others, and MSG_NOSIGNAL turns a connection closed by the server
    // into an error code instead of a signal that ends the test.
    std::thread trickle([&] {
        while (!stop) {
            for (int fd : sockets)
                ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            // The second between bytes is cut into 20 waits of 50 ms, so the thread sees the stop
            // soon.
            for (int i = 0; i < 20 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    for (int i = 0; i < 3; ++i) {
        // A new client for each request, so that a new connection has to be accepted and served
        // while the 64 others hang.
        httplib::Client terminal("127.0.0.1", Port);
        terminal.set_read_timeout(3, 0);
        const auto started = std::chrono::steady_clock::now();
        auto res = terminal.Post("/Table/GetData", httplib::Headers{{KeyName, KeyValue}},
                                 json{{"resto_id", Resto}}.dump(), "application/json");
        ASSERT_TRUE(res) << "request " << i;
        EXPECT_EQ(res->status, 200);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    }
    stop = true;
    // The thread must be gone before the sockets are closed, or it would write to descriptors that
    // are closed or already belong to something else.
    trickle.join();
    for (int fd : sockets)
        ::close(fd);
}

TEST_F(HttpServiceTest, ConcurrentReadsAndWritesAllGetAnswers)
{
    const int categoriesBefore = Count("SELECT COUNT(*) FROM categories");
    std::atomic<int> answered{0}, failed{0};
    std::vector<std::thread> threads;
    // Six threads send 15 requests each, 90 in all. Those with i of 0, 3, 6, 9 and 12 write, which
    // makes 5 a thread and 30 new categories; the other 60 read.
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", Port);
            client.set_read_timeout(30);
            for (int i = 0; i < 15; ++i) {
                // The category name is built from the thread and the round, such as "C2-6", so no
                // two writes carry the same one.
                const bool write = (i % 3) == 0;
                const json body =
                    write ? json{{"resto_id", Resto},
                                 {"category_name", "C" + std::to_string(t) + "-" + std::to_string(i)},
                                 {"category_index", std::to_string(i)},
                                 {"active", "1"}}
                          : json{{"resto_id", Resto}};
                auto res =
                    client.Post(write ? "/Category/InsertData" : "/Item/GetData",
                                httplib::Headers{{KeyName, KeyValue}}, body.dump(), "application/json");
                // Item/GetData without a category is a list request with the default rules.
                if (res && res->status == 200)
                    ++answered;
                else
                    ++failed;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(answered, 90);
    // Checks the stored rows too: an insert answered with 200 but lost, or stored twice, would
    // show here.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM categories"), categoriesBefore + 30);
}
