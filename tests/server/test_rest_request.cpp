// HelperRest against a stub listener: the envelope rules, every failure row, what goes on the wire,
// uploads and downloads, and the refusal of names that are not plain file names.

#include "RestTestSupport.h"
#include "StubHttpServer.h"

#include "foundation/OrvGlobalFunc.h"
#include "server/DownloadFile.h"
#include "server/OrvControlRest.h"
#include "server/ServerApi.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <future>
#include <thread>

namespace
{

// Calls the REST helpers against a stub HTTP server and checks both ends: the result the caller
// gets (return value, record set, file or exception) and the requests the stub recorded. Google
// Test builds a new fixture for each test, so the stub, connection and record set start afresh. A
// test sets the stub's reply or mode first, makes the call, then reads Requests(). Envelope
// handling is checked twice: by a table of expected outcomes, and by comparing the request routine
// with the same conversion done step by step. The TLS test at the end runs its own listener on a
// second thread.
class RestRequestTest : public WorkDirTest
{
protected:
    RestRequestTest()
    {
        // Set in the constructor body, where all members already exist, so Stub.Host() can be
        // called although Connection itself is declared after Stub.
        Connection = {QStringLiteral("R1"), Stub.Host(), QStringLiteral("x-api-key"),
                      QStringLiteral("s3cret")};
    }

    StubHttpServer Stub;
    TServerConnection Connection;
    // Builds a new ServerApi on each call, so it starts from Connection as it stands then. A test
    // that changes Connection has to do so before calling Api().
    ServerApi Api() const { return ServerApi(Connection); }
    ScopedTimeouts Timeouts{3000};
    // Requests refill this one record set, so a test that makes several calls sees only what the
    // last one left.
    TRecordSet Data;
};

// One row of the table below. The rows are filled by position, so a member added or moved here
// shifts the values in every row.
struct EnvelopeCase {
    const char* Name;
    int HttpStatus;
    QByteArray Body;
    bool Result;
    int Rows;           // rows left in the record set
    QStringList Fields; // expected fields; empty means "not checked"
    QString Message;    // "messages" of the first row starts with this (when Rows > 0)
};

// Google Test finds this by argument lookup, which is why it sits in the same namespace as
// EnvelopeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EnvelopeCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Adds the parameter to the ordinary fixture. Each table row runs as a test of its own, with its
// own stub and an unused record set.
class EnvelopeTest : public RestRequestTest, public ::testing::WithParamInterface<EnvelopeCase>
{
};

// Must stay above EnvelopeCases: the table copies it while it is initialised, and objects at
// namespace scope in one file are initialised in the order they are written. The reply test also
// uses this layout to tell a row made by the client from one that was received.
const QStringList ErrorLayout{QStringLiteral("status"), QStringLiteral("messages")};

// Three outcomes are covered. Usable data gives true and the payload's own fields. Data without
// rows ([], "" or 5) still gives true, with no rows and the error layout. A failure gives false
// and one row: a refusal sent as a full envelope keeps the server's three fields, while an
// unreadable reply or an HTTP 5xx gets the two-field layout. HTTP 200 alone is not success: with
// "status":401 inside, the call returns false.
const EnvelopeCase EnvelopeCases[] = {
    {"PayloadRows",
     200,
     R"({"status":200,"messages":"ok","data":[{"a":"x"},{"a":"y"}]})",
     true,
     2,
     {QStringLiteral("a")},
     {}},
    {"PayloadOneObject",
     200,
     R"({"status":200,"messages":"ok","data":{"a":1,"b":"z"}})",
     true,
     1,
     {QStringLiteral("a"), QStringLiteral("b")},
     {}},
    {"StatusAsDigits",
     200,
     R"({"status":"200","messages":"ok","data":[{"a":"x"}]})",
     true,
     1,
     {QStringLiteral("a")},
     {}},
    {"EmptyData", 200, R"({"status":200,"messages":"","data":[]})", true, 0, ErrorLayout, {}},
    {"EmptyDataText", 200, R"({"status":200,"messages":"","data":""})", true, 0, ErrorLayout, {}},
    {"ScalarData", 200, R"({"status":200,"messages":"","data":5})", true, 0, ErrorLayout, {}},
    {"EnvelopeRefuses",
     200,
     R"({"status":401,"messages":"Wrong key","data":[]})",
     false,
     1,
     {QStringLiteral("status"), QStringLiteral("messages"), QStringLiteral("data")},
     QStringLiteral("Wrong key")},
    {"HttpUnauthorized",
     401,
     R"({"status":401,"messages":"Unauthorized","data":[]})",
     false,
     1,
     {},
     QStringLiteral("Unauthorized")},
    {"StatusInAnyCase",
     200,
     R"({"Status":200,"Messages":"ok","Data":[{"a":"x"}]})",
     true,
     1,
     {QStringLiteral("a")},
     {}},
    {"StatusTwiceInTwoCases", 200, R"({"Status":500,"status":200,"messages":"","data":[{"a":"x"}]})", false,
     1, ErrorLayout, QStringLiteral("Duplicate field name")},
    // Failures the server gave no words for get ours.
    {"HttpNotFoundNotJson", 404, "<html><body>Not Found</body></html>", false, 1, ErrorLayout,
     QStringLiteral("The server's reply could not be read (HTTP 404).")},
    {"HttpOkNotJson", 200, "<html>hello</html>", false, 1, ErrorLayout,
     QStringLiteral("The server's reply could not be read.")},
    {"HttpOkEmptyBody", 200, "", false, 1, ErrorLayout,
     QStringLiteral("The server's reply could not be read.")},
    {"HttpOkEmptyObject", 200, "{}", false, 1, ErrorLayout,
     QStringLiteral("The server's reply could not be read.")},
    {"HttpOkArray", 200, R"([{"status":200,"data":[{"a":"x"}]}])", false, 1, ErrorLayout,
     QStringLiteral("The server's reply could not be read.")},
    {"EnvelopeRefusesSilently",
     200,
     R"({"status":401,"messages":"","data":[]})",
     false,
     1,
     {QStringLiteral("status"), QStringLiteral("messages"), QStringLiteral("data")},
     QStringLiteral("The server refused the request (status 401).")},
    {"HttpRefusesWithNullMessage",
     403,
     R"({"status":403,"messages":null,"data":[]})",
     false,
     1,
     {QStringLiteral("status"), QStringLiteral("messages"), QStringLiteral("data")},
     QStringLiteral("The server refused the request (status 403).")},
    {"HttpRefusesWithoutMessages", 404, R"({"error":"no such path"})", false, 1, ErrorLayout,
     QStringLiteral("The server refused the request (status 404).")},
    {"ServerError", 500, R"({"status":500,"messages":"boom","data":[]})", false, 1, ErrorLayout,
     QStringLiteral("Server error (HTTP 500)")},
    {"ServerUnavailable", 503, "down", false, 1, ErrorLayout, QStringLiteral("Server error (HTTP 503)")},
    {"NoStatusMember", 200, R"({"messages":"x","data":[]})", false, 1, ErrorLayout, {}},
    {"NoDataMember", 200, R"({"status":200,"messages":"x"})", false, 1, ErrorLayout, {}},
};

// Tests the reply in stages: the return value, then the row count, then fields and message where
// the row gives them. The last two checks apply to failures only.
TEST_P(EnvelopeTest, ReplyBecomesPayloadOrErrorLayout)
{
    const EnvelopeCase& c = GetParam();
    Stub.SetReply(c.HttpStatus, c.Body);
    EXPECT_EQ(HelperRest::RequestAPI(Data, Connection, Stub.Host() + QStringLiteral("Item/GetData"),
                                     QStringLiteral("{}")),
              c.Result);
    // Even a refused or unreadable reply must leave an open record set, because callers read the
    // message from it.
    ASSERT_TRUE(Data.Active());
    EXPECT_EQ(Data.RecordCount(), c.Rows);
    // An empty list means the row makes no claim about fields, as in HttpUnauthorized. It does not
    // mean that no fields are expected.
    if (!c.Fields.isEmpty())
        EXPECT_EQ(FieldNames(Data), c.Fields);
    if (c.Rows > 0 && !c.Message.isEmpty())
        EXPECT_TRUE(Messages(Data).startsWith(c.Message)) << Messages(Data).toStdString();
    // A failure is shown to the cashier: it never comes without words.
    if (!c.Result)
        EXPECT_FALSE(Messages(Data).trimmed().isEmpty());
    // An error row made here (not received) carries status 400.
    if (!c.Result && c.Rows == 1 && FieldNames(Data) == ErrorLayout) {
        // Puts the cursor on the only row before its fields are read.
        Data.First();
        // The HTTP code is not copied into this field: the ServerError row arrives as HTTP 500,
        // yet its status reads 400 and the 500 appears only in the message. Received refusals have
        // a third field, "data", so they miss this branch and keep their own status, such as 401.
        EXPECT_EQ(Data.FieldByName(QStringLiteral("status")).AsInteger(), 400);
        EXPECT_FALSE(Messages(Data).isEmpty());
    }
}

// Uses the Name column as the test's suffix, so a failure reads .../PayloadRows instead of an
// index. Google Test needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Envelope, EnvelopeTest, ::testing::ValuesIn(EnvelopeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The envelope steps done by hand on a 200 reply: a body that is no JSON object with members is
// unreadable; otherwise convert the envelope, check "status", convert its "data" field's text.
bool ConvertEnvelopeByHand(TRecordSet& out, const QString& body)
{
    const QString trimmed = body.trimmed();
    // The empty object is singled out because it carries no members to check. Trimming lets "{}"
    // with white space around it count as empty too.
    if (HelperFunctionMemoryTable::GetType(body) != TTypeJSON::ObjectData || trimmed == QLatin1String("{}")) {
        HelperFunctionMemoryTable::FillErrorData(out, QStringLiteral("The server's reply could not be read."),
                                                 false);
        return false;
    }
    try {
        LoadFromJSON(out, body, false);
        // An envelope that converts to no rows counts as status 0 and so is refused, without
        // reading a field where there is no row. AsInteger makes "200" and 200 equal here.
        const int status = out.IsEmpty() ? 0 : out.FieldByName(QStringLiteral("status")).AsInteger();
        // Leaves the converted envelope in `out`, so the caller finds the server's own status,
        // messages and data in the row.
        if (status != 200)
            return false;
        // Copied out first, because the next conversion refills the same record set that holds
        // this field.
        const QString payload = out.FieldByName(QStringLiteral("data")).AsString();
        LoadFromJSON(out, payload, true);
        // The payload's row count plays no part: an empty "data" is still a success.
        return true;
    } catch (const std::exception& e) {
        // Replaces whatever a conversion had put in `out` before it threw, so the result is a
        // single error row and never half a payload.
        HelperFunctionMemoryTable::FillErrorData(out, QString::fromUtf8(e.what()), false);
        return false;
    }
}

// Flattens a record set into text, field definitions first and then one line per row, so that two
// sets can be compared with a single EXPECT_EQ and a mismatch shows both in full.
std::string Dump(TRecordSet& data)
{
    QStringList lines;
    // Type and size are part of the text, so two sets whose values read alike still differ when a
    // column was given another type.
    for (const TFieldDef& f : data.FieldList())
        lines << QStringLiteral("%1:%2:%3").arg(f.Name).arg(int(f.DataType)).arg(f.Size);
    // Walks the set's own cursor and leaves it at the end, which is why the parameter is not
    // const. Call First() before reading fields afterwards.
    for (data.First(); !data.Eof(); data.Next()) {
        QStringList values;
        for (int i = 0; i < data.FieldCount(); ++i)
            values << data.Fields(i).AsString();
        lines << values.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Whatever shortcut the request routine takes, a 200 reply ends exactly as the envelope steps say.
TEST_F(RestRequestTest, SuccessRepliesMatchTheEnvelopeSteps)
{
    const QByteArray bodies[] = {
        R"({"status":200,"messages":"","data":[{"name":"Caf\u00e9 \"Bali\"","price":15000.50,"qty":1e3,)"
        R"("note":null,"on":true,"tags":["a",{"b":1}]},{"name":"Teh","price":"12","qty":2,"note":"x\ny",)"
        R"("on":false,"tags":[]}]})",
        "{\n  \"status\" : 200 ,\n  \"messages\" : \"ok\",\n  \"data\" : [ ]\n}",
        R"({"status":200,"messages":"","data":{}})",
        R"({"status":200,"messages":"","data":{"total_new_order":{"total_data":3},"list_order":[{"a":"1"}]}})",
        R"({"status":"200","data":[{"x":"é 中"}],"messages":"reordered"})",
        R"({"status":200,"status":201,"messages":"","data":[{"a":"1"}]})",
        R"({"status":200,"messages":"","data":[{"a":"1"}],"data":[{"b":"2"}]})",
        R"({"status":200.0,"messages":"","data":[{"a":"1"}]})",
        R"({"status":200,"messages":"","data":"[{\"a\":\"1\"}]"})",
        R"({"status":200,"messages":"","data":[1,2]})",
        R"({"status":200,"messages":"a]}\"[{","data":[{"s":"]}\\","t":"{[\"x"}],"more":{"status":1}})",
        "{\"status\":200,\"messages\":\"\",\"data\":{ \n }}",
        R"({"status":200,"messages":"","data":[{"a":}]})",
        R"({"status":200,"messages":"","data":[{"a":"1"}]} trailing)",
        R"({"status":200,"messages":"","data":[{"a":"1"}])",
        R"({"status":200,"messages":"","d\u0061ta":[{"a":"1"}]})",
        R"({"status":200,"messages":"","data":[{"a":"1"}],"d\u0061ta":[{"b":"2"}]})",
        R"({"status":200,"":"","data":[{"a":"1"}]})",
        R"({"status":200,"messages":"","data":[{"a":"1"},{"a":true}]})",
        R"({"status":200,"messages":"","data":[{"a":"1"}}]})",
        // Member names compare without regard to case, as field names do.
        R"({"Status":200,"messages":"","Data":[{"a":"1"}]})",
        R"({"Status":500,"status":200,"messages":"","data":[{"a":"1"}]})",
        R"({"status":200,"messages":"","data":[{"a":"1"}],"DATA":[{"b":"2"}]})",
        R"({"status":200,"messages":"","data":[{"a":1e-400}]})",
        R"({"status":200,"tiny":1e-400,"data":[{"a":"1"}]})",
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        TRecordSet expected;
        // The reference result needs no server and goes into its own record set, so nothing from
        // it can leak into the received one.
        const bool expectedResult = ConvertEnvelopeByHand(expected, QString::fromUtf8(body));
        Stub.SetReply(200, body);
        TRecordSet received;
        EXPECT_EQ(HelperRest::RequestAPI(received, Connection, Stub.Host() + QStringLiteral("Item/GetData"),
                                         QStringLiteral("{}")),
                  expectedResult);
        // Compared for failures as well, so the error row must carry the same words whether the
        // body was refused by the steps above or by the request routine.
        EXPECT_EQ(Dump(received), Dump(expected));
    }
}

TEST_F(RestRequestTest, PayloadValuesArriveTyped)
{
    Stub.SetReply(200,
                  R"({"status":200,"messages":"","data":[{"item_name":"Tea","price":15000,"active":true}]})");
    ASSERT_TRUE(HelperRest::RequestAPI(Data, Connection, Stub.Host() + QStringLiteral("Item/GetData"),
                                       QStringLiteral("{}")));
    Data.First();
    EXPECT_EQ(Data.FieldByName(QStringLiteral("item_name")).AsString(), QStringLiteral("Tea"));
    EXPECT_EQ(Data.FieldByName(QStringLiteral("price")).AsFloat(), 15000.0);
    EXPECT_TRUE(Data.FieldByName(QStringLiteral("active")).AsBoolean());
}

TEST_F(RestRequestTest, RequestAPISendsKeyJsonBodyAndPost)
{
    Stub.SetReply(200, R"({"status":200,"messages":"","data":[]})");
    const QString body = QStringLiteral(R"({"resto_id":"R1","keyword":"é"})");
    // The return value is left unchecked on purpose of this test: only what reached the stub
    // matters here.
    HelperRest::RequestAPI(Data, Connection, Stub.Host() + QStringLiteral("Category/GetData"), body);
    HelperRest::Request(Data, Stub.Host() + QStringLiteral("Open/Call"), body);

    const auto requests = Stub.Requests();
    // An ASSERT, since the indexed reads below would run past the end if a request had not
    // arrived.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Path, "/Category/GetData");
    EXPECT_EQ(requests[0].Headers.value("x-api-key"), "s3cret");
    EXPECT_EQ(requests[0].Headers.value("content-type"), "application/json");
    // Decoded as UTF-8 before comparing, so the "é" in the body shows that the text was sent in
    // that encoding.
    EXPECT_EQ(QString::fromUtf8(requests[0].Body), body);
    // Request is the same call without the key.
    EXPECT_EQ(requests[1].Path, "/Open/Call");
    EXPECT_FALSE(requests[1].Headers.contains("x-api-key"));
    EXPECT_EQ(QString::fromUtf8(requests[1].Body), body);
}

TEST_F(RestRequestTest, ServerDownGivesRequestFailedRow)
{
    const QString host = QStringLiteral("http://127.0.0.1:%1/").arg(StubHttpServer::ClosedPort());
    EXPECT_FALSE(HelperRest::RequestAPI(Data, Connection, host + QStringLiteral("Item/GetData"),
                                        QStringLiteral("{}")));
    ASSERT_EQ(Data.RecordCount(), 1);
    EXPECT_EQ(FieldNames(Data), ErrorLayout);
    EXPECT_EQ(Data.FieldByName(QStringLiteral("status")).AsInteger(), 400);
    EXPECT_TRUE(Messages(Data).startsWith(QStringLiteral("REST request failed: ")))
        << Messages(Data).toStdString();
    // The prefix alone is not enough: some detail about the cause has to follow it.
    EXPECT_GT(Messages(Data).size(), QStringLiteral("REST request failed: ").size());
}

TEST_F(RestRequestTest, SilentServerTimesOut)
{
    // Replaces the fixture's 3000 for this test, so the silent server is given up on much sooner.
    ScopedTimeouts quick(300);
    Stub.SetMode(StubHttpServer::Mode::NeverAnswer);
    EXPECT_FALSE(HelperRest::RequestAPI(Data, Connection, Stub.Host() + QStringLiteral("Item/GetData"),
                                        QStringLiteral("{}")));
    ASSERT_EQ(Data.RecordCount(), 1);
    EXPECT_TRUE(Messages(Data).startsWith(QStringLiteral("REST request failed: ")))
        << Messages(Data).toStdString();
    EXPECT_TRUE(Messages(Data).contains(QStringLiteral("timed out"), Qt::CaseInsensitive))
        << Messages(Data).toStdString();
}

// A reply larger than the till keeps is cut off with a message, not read into memory whole.
TEST_F(RestRequestTest, AnOversizedReplyEndsTheRequest)
{
    // The limit is shared by all requests in the program, so the old value is kept to be put back.
    const qint64 normal = TRestTimeouts::MaxReplyBytes;
    TRestTimeouts::MaxReplyBytes = 1024 * 1024;
    // The JSON is well formed and about 2 MB long, twice the limit of 1024 * 1024 bytes, so only
    // its size can make the request fail. The "1.0 MB" expected below is that lowered limit.
    Stub.SetReply(200, R"({"status":200,"messages":"ok","data":[{"x":")" + QByteArray(2 * 1024 * 1024, 'a') +
                           R"("}]})");
    EXPECT_FALSE(HelperRest::RequestAPI(Data, Connection, Stub.Host() + QStringLiteral("Item/GetData"),
                                        QStringLiteral("{}")));
    // Restored before the ASSERT, which leaves the function when it fails and would otherwise pass
    // the small limit on to later tests.
    TRestTimeouts::MaxReplyBytes = normal;
    ASSERT_EQ(Data.RecordCount(), 1);
    EXPECT_TRUE(Messages(Data).contains(QStringLiteral("larger than 1.0 MB")))
        << Messages(Data).toStdString();
}

TEST_F(RestRequestTest, BadUrlGivesErrorRowNotException)
{
    // RequestAPI reports an unusable URL through its return value and the error row, so its
    // callers need no try block.
    EXPECT_FALSE(
        HelperRest::RequestAPI(Data, Connection, QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("{}")));
    EXPECT_EQ(Data.RecordCount(), 1);
    EXPECT_TRUE(Messages(Data).startsWith(QStringLiteral("REST request failed: ")));
    EXPECT_TRUE(Stub.Requests().empty());
}

TEST_F(RestRequestTest, KeyThatWouldSplitTheHeaderIsRefused)
{
    // Sent as it stands, the line break would end the key's header and turn the rest into a header
    // of its own. The key has to be refused before anything is sent, as the empty request list
    // shows.
    Connection.KeyValue = QStringLiteral("abc\r\nX-Injected: 1");
    Stub.SetReply(200, R"({"status":200,"messages":"","data":[]})");
    EXPECT_FALSE(HelperRest::RequestAPI(Data, Connection, Stub.Host() + QStringLiteral("Item/GetData"),
                                        QStringLiteral("{}")));
    EXPECT_EQ(Data.RecordCount(), 1);
    EXPECT_FALSE(Messages(Data).contains(QStringLiteral("abc"))); // the key value never shows
    EXPECT_TRUE(Stub.Requests().empty());
}

TEST_F(RestRequestTest, UploadSendsFilePartWithKey)
{
    QFile local(GlobalFunction::LoadFile(QStringLiteral("tea.jpg")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    // The length is 4 marker bytes plus the 13 characters of "picture-bytes". The hex escape \xe0
    // ends where it should because "p" is not a hex digit.
    local.write(QByteArray("\xff\xd8\xff\xe0picture-bytes", 17));
    // Closing flushes the buffered bytes, so the upload finds the whole file on disk.
    local.close();

    Stub.SetReply(200, "stored");
    // "stored" is not JSON, so an upload is judged by the HTTP status and needs no envelope in the
    // reply.
    EXPECT_TRUE(Api().UploadItemPicture(QStringLiteral("tea.jpg")));
    Stub.SetReply(500, "broken");
    EXPECT_FALSE(Api().UploadItemPicture(QStringLiteral("tea.jpg")));
    Stub.SetReply(401, R"({"status":401,"messages":"no","data":[]})");
    EXPECT_FALSE(Api().UploadItemPicture(QStringLiteral("tea.jpg")));

    const auto requests = Stub.Requests();
    // Three recorded requests show that the two failures came from the server's answers and not
    // from a problem with the local file.
    ASSERT_EQ(requests.size(), 3u);
    const RecordedRequest& r = requests[0];
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, "/Upload/itemproducts/tea.jpg");
    EXPECT_EQ(r.Headers.value("x-api-key"), "s3cret");
    // Only the start is compared, because the boundary after it is chosen by the client.
    EXPECT_TRUE(r.Headers.value("content-type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(r.Body.contains("name=\"file\"; filename=\"tea.jpg\""));
    EXPECT_TRUE(r.Body.contains("Content-Type: image/jpeg"));
    EXPECT_TRUE(r.Body.contains(QByteArray("\xff\xd8\xff\xe0picture-bytes", 17)));
}

TEST_F(RestRequestTest, UploadOfMissingFileFailsWithoutRequest)
{
    EXPECT_FALSE(HelperRest::UploadFile(Connection,
                                        Stub.Host() + QStringLiteral("Upload/itemproducts/none.jpg"),
                                        GlobalFunction::LoadFile(QStringLiteral("none.jpg"))));
    // The second half uses a file that does exist, so this failure can only come from the
    // connection. UploadFile returns false for both causes.
    const int closed = StubHttpServer::ClosedPort();
    QFile local(GlobalFunction::LoadFile(QStringLiteral("x.png")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("png");
    local.close();
    EXPECT_FALSE(HelperRest::UploadFile(
        Connection, QStringLiteral("http://127.0.0.1:%1/Upload/itemproducts/x.png").arg(closed),
        local.fileName()));
    EXPECT_TRUE(Stub.Requests().empty());
}

TEST_F(RestRequestTest, DownloadWritesOnlyOn200)
{
    Stub.SetReply(200, "PNGDATA", "image/png");
    EXPECT_TRUE(HelperDownload::DownloadFile(Stub.Host() + QStringLiteral("assets/itemproducts/a.png"),
                                             QStringLiteral("a.png")));
    // The path is spelled out instead of asking LoadFile, which pins down the folder where
    // downloads land.
    QFile written(WorkDir->File(QStringLiteral("work/assets/image/a.png")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "PNGDATA");
    EXPECT_FALSE(Stub.Requests().front().Headers.contains("x-api-key")); // downloads are plain GETs
    EXPECT_EQ(Stub.Requests().front().Method, "GET");

    for (int status : {404, 500}) {
        Stub.SetReply(status, "nope", "text/plain");
        // An HTTP refusal returns false, whereas a transfer that breaks off raises ERestError.
        // Callers have to handle both.
        EXPECT_FALSE(HelperDownload::DownloadFile(Stub.Host() + QStringLiteral("assets/itemproducts/b.png"),
                                                  QStringLiteral("b.png")));
        EXPECT_FALSE(QFileInfo::exists(GlobalFunction::LoadFile(QStringLiteral("b.png"))));
    }
}

TEST_F(RestRequestTest, BrokenDownloadKeepsThePreviousFile)
{
    const QString path = GlobalFunction::LoadFile(QStringLiteral("c.png"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("OLD");
    old.close();

    Stub.SetReply(200, "HALF", "image/png");
    Stub.SetMode(StubHttpServer::Mode::CutShort);
    EXPECT_THROW(HelperDownload::DownloadFile(Stub.Host() + QStringLiteral("assets/itemproducts/c.png"),
                                              QStringLiteral("c.png")),
                 ERestError);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "OLD");
    // The folder must hold this one file and nothing else, so a broken transfer may not leave a
    // partial or temporary file behind.
    EXPECT_EQ(FilesUnder(WorkDir->File(QStringLiteral("work/assets/image"))),
              QStringList{QStringLiteral("c.png")});
}

TEST_F(RestRequestTest, ADownloadRunsWhileBytesFlowAndEndsWhenTheyStop)
{
    // Over two seconds of a slow Wi-Fi, well past a fixed total of 1.2 s, still bring the picture.
    ScopedTimeouts quick(600);
    const QByteArray picture(120, 'P');
    Stub.SetReply(200, picture, "image/png");
    Stub.SetMode(StubHttpServer::Mode::Trickle);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(HelperDownload::DownloadFile(Stub.Host() + QStringLiteral("assets/itemproducts/slow.png"),
                                             QStringLiteral("slow.png")));
    // Guards the test itself: 1200 is twice the 600 set above, so a transfer that finished sooner
    // would not show that a steady download may outlast the limit.
    EXPECT_GT(clock.elapsed(), 1200);
    QFile slow(GlobalFunction::LoadFile(QStringLiteral("slow.png")));
    ASSERT_TRUE(slow.open(QIODevice::ReadOnly));
    EXPECT_EQ(slow.readAll(), picture);

    // Half a picture and then silence: cut once nothing has come for the stall time, nothing kept.
    Stub.SetMode(StubHttpServer::Mode::StallHalfway);
    // Written as try and catch because EXPECT_THROW would not give access to the message.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        HelperDownload::DownloadFile(Stub.Host() + QStringLiteral("assets/itemproducts/half.png"),
                                     QStringLiteral("half.png"));
        ADD_FAILURE() << "a stalled download must fail";
    } catch (const ERestError& e) {
        EXPECT_TRUE(e.Message().contains("nothing came from the server")) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(GlobalFunction::LoadFile(QStringLiteral("half.png"))));
}

TEST_F(RestRequestTest, DownloadFromDeadServerRaises)
{
    const QString host = QStringLiteral("http://127.0.0.1:%1/").arg(StubHttpServer::ClosedPort());
    EXPECT_THROW(
        HelperDownload::DownloadFile(host + QStringLiteral("assets/icons/i.png"), QStringLiteral("i.png")),
        ERestError);
}

TEST_F(RestRequestTest, HostileNamesAreRefusedWithoutTraffic)
{
    // A good reply is waiting, so a name that slipped through would produce a recorded request or
    // a new file and fail the checks below.
    Stub.SetReply(200, "EVIL", "image/png");
    // Both slashes and the colon are refused on every platform, so a name means the same wherever
    // the program runs. Two dots in a row are refused anywhere, which is why "a..png" is here
    // although it names no other folder.
    const QStringList hostile{QStringLiteral("../evil.png"),
                              QStringLiteral("..\\evil.png"),
                              QStringLiteral("sub/evil.png"),
                              QStringLiteral("sub\\evil.png"),
                              QStringLiteral("/tmp/evil.png"),
                              QStringLiteral("C:evil.png"),
                              QStringLiteral("C:\\evil.png"),
                              QStringLiteral(".."),
                              QStringLiteral(""),
                              QStringLiteral("evil\n.png"),
                              QStringLiteral("evil.png:stream"),
                              QStringLiteral("a..png")};
    const QStringList before = FilesUnder(WorkDir->Path());
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(HelperRest::IsPlainFileName(name));
        // The URL is harmless here, so the refusal must come from the local name alone.
        EXPECT_FALSE(
            HelperDownload::DownloadFile(Stub.Host() + QStringLiteral("assets/itemproducts/x.png"), name));
        EXPECT_FALSE(Api().DownloadItemPicture(name));
        EXPECT_FALSE(Api().DownloadIcon(name));
        EXPECT_FALSE(Api().UploadItemPicture(name));
    }
    EXPECT_TRUE(Stub.Requests().empty());
    // LoadFile may create the asset folders; no file appears anywhere.
    EXPECT_EQ(FilesUnder(WorkDir->Path()), before);
    // The rule must not be too strict either: spaces, brackets, hyphens, capitals and a missing
    // extension are all accepted.
    for (const QString& plain : {QStringLiteral("tea.jpg"), QStringLiteral("Nasi Goreng (1).png"),
                                 QStringLiteral("A1B2-C3.JPG"), QStringLiteral("noext")})
        EXPECT_TRUE(HelperRest::IsPlainFileName(plain)) << plain.toStdString();
}

TEST_F(RestRequestTest, PictureNamesArePercentEncodedAndFetchedOnce)
{
    Stub.SetReply(200, "JPEG", "image/jpeg");
    // Unencoded, "#" would begin a fragment and "?" a query, and the server would be asked for a
    // shorter path. They become %23 and %3F, and the space becomes %20.
    const QString name = QStringLiteral("nasi goreng#1?.jpg");
    EXPECT_EQ(Api().ItemPictureURL(name),
              Stub.Host() + QStringLiteral("assets/itemproducts/nasi%20goreng%231%3F.jpg"));
    EXPECT_TRUE(Api().DownloadItemPicture(name));
    EXPECT_TRUE(Api().DownloadItemPicture(name)); // already there: no second request
    EXPECT_TRUE(Api().DownloadIcon(QStringLiteral("menu icon.png")));

    const auto requests = Stub.Requests();
    // Three downloads, but two requests: one for the picture and one for the icon.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Path, "/assets/itemproducts/nasi%20goreng%231%3F.jpg");
    EXPECT_EQ(requests[1].Path, "/assets/icons/menu%20icon.png");
    // Encoding is for the URL only; the file on disk keeps the name as given.
    EXPECT_TRUE(QFileInfo::exists(GlobalFunction::LoadFile(name)));
}

TEST_F(RestRequestTest, RequestObjectParameterKinds)
{
    Stub.SetReply(200, "{}");
    TRequestAPI request;
    request.URL = Stub.Host() + QStringLiteral("items/{id}");
    request.AddParameter(QStringLiteral("id"), QStringLiteral("a b"),
                         TRESTRequestParameterKind::pkURLSEGMENT);
    // No kind is given, so the method decides where the value goes: into the query for this GET,
    // into a form body for the PUT below.
    request.AddParameter(QStringLiteral("q"), QStringLiteral("x&y"));
    request.AddParameter(QStringLiteral("page"), QStringLiteral("2"), TRESTRequestParameterKind::pkQUERY);
    request.AddParameter(QStringLiteral("X-Trace"), QStringLiteral("t1"),
                         TRESTRequestParameterKind::pkHTTPHEADER);
    request.AddParameter(QStringLiteral("sid"), QStringLiteral("42"), TRESTRequestParameterKind::pkCOOKIE);
    request.Execute(true);
    EXPECT_EQ(request.StatusCode(), 200);
    EXPECT_EQ(request.Content(), QStringLiteral("{}"));

    TRequestAPI form;
    form.URL = Stub.Host() + QStringLiteral("form");
    form.Method = TRESTRequestMethod::rmPUT;
    form.AddParameter(QStringLiteral("name"), QStringLiteral("a=b c"));
    form.Execute(true);

    const auto requests = Stub.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method, "GET");
    // The segment replaces {id}, and the query keeps the order of the AddParameter calls. The "&"
    // inside the value becomes %26, or it would start another parameter.
    EXPECT_EQ(requests[0].Path, "/items/a%20b?q=x%26y&page=2");
    EXPECT_EQ(requests[0].Headers.value("x-trace"), "t1");
    EXPECT_EQ(requests[0].Headers.value("cookie"), "sid=42");
    EXPECT_EQ(requests[1].Method, "PUT");
    EXPECT_EQ(requests[1].Headers.value("content-type"), "application/x-www-form-urlencoded");
    // The "=" inside the value is encoded so that it is not taken for the separator, and a space
    // is sent as %20 rather than "+".
    EXPECT_EQ(requests[1].Body, "name=a%3Db%20c");
}

} // namespace

namespace
{

// A TLS listener on loopback whose certificate nobody vouches for.
class UntrustedTlsServer : public QTcpServer
{
public:
    UntrustedTlsServer(const QSslCertificate& certificate, const QSslKey& key)
        : FCertificate(certificate), FKey(key)
    {
    }

protected:
    // The base class would create a plain QTcpSocket here. Overriding it puts a TLS socket in the
    // queue instead, which the listener's cast further down relies on.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key have to be in place before startServerEncryption() begins the
        // handshake that presents them.
        socket->setLocalCertificate(FCertificate);
        socket->setPrivateKey(FKey);
        socket->startServerEncryption();
        // An override has to queue the socket itself; otherwise nextPendingConnection() would
        // never return it.
        addPendingConnection(socket);
    }

private:
    QSslCertificate FCertificate;
    QSslKey FKey;
};

TEST_F(RestRequestTest, HttpsRefusesUntrustedCertificate)
{
    QString cert, key;
    // Skipped, not failed, where the machine cannot make a certificate or Qt has no TLS support.
    if (!MakeSelfSignedPair(WorkDir->Path(), cert, key) || !QSslSocket::supportsSsl())
        GTEST_SKIP() << "no openssl tool or TLS backend here";
    QFile certFile(cert), keyFile(key);
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey privateKey(&keyFile, QSsl::Ec, QSsl::Pem);

    // Carries the port from the listener thread to the test. Waiting on it also ensures that the
    // server is listening before the request starts.
    std::promise<int> ready;
    std::atomic<bool> stop{false};
    // RequestAPI blocks this thread until it is done, so the server needs another. It is created
    // inside that thread because Qt sockets must be used in the thread they belong to, and the
    // waitFor calls do the work of an event loop.
    std::thread listener([&] {
        UntrustedTlsServer server(certificate, privateKey);
        // Port 0 asks the system for a free port. A failed listen reports 0, which the test checks
        // for.
        ready.set_value(server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0);
        while (!stop) {
            // The short wait lets the loop look at `stop` about every 50 ms when nobody connects.
            if (!server.waitForNewConnection(50))
                continue;
            // Owned here although the server is its parent: deleting the socket detaches it from
            // the server, so it is not deleted twice.
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            // The result is ignored, since the client is expected to break off the handshake.
            static_cast<QSslSocket*>(socket.get())->waitForEncrypted(3000);
        }
    });
    const int port = ready.get_future().get();
    ASSERT_GT(port, 0);

    EXPECT_FALSE(HelperRest::RequestAPI(Data, Connection,
                                        QStringLiteral("https://127.0.0.1:%1/Item/GetData").arg(port),
                                        QStringLiteral("{}")));
    // Must come before join(), because the listener's loop ends only when it sees this flag.
    stop = true;
    listener.join();
    ASSERT_EQ(Data.RecordCount(), 1);
    EXPECT_TRUE(Messages(Data).startsWith(QStringLiteral("REST request failed: ")));
    // The message has to mention the certificate, so a refused connection or a timeout cannot pass
    // for the failure wanted here.
    EXPECT_TRUE(Messages(Data).contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << Messages(Data).toStdString();
}

} // namespace
