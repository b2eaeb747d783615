// A till that owns a station prints its tickets: against the real back-office, with the station's
// printer a network printer on 127.0.0.1. The ticket reaches the printer once and the back-office
// records it printed; a printer that is away is told as the error, and the ticket prints once when
// the printer is back.

#include "FakeBluetooth.h"
#include "LoopbackPrinter.h"
#include "TestSupport.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "kitchen/StationPrintOwner.h"
#include "printing/PrintService.h"
#include "server/OrvControlRest.h"
#include "server/ServerApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <vector>

namespace
{
// Runs a station print owner against a live back-office and loopback printers, from the order to
// the bytes on the printer. A test makes a station owned by this till id, sends an order that
// becomes a ticket, and starts the owner, whose rounds claim tickets, print them through the
// shared print service and tell the outcome. The fixture counts rounds and keeps outcomes through
// signals, so these move on while a wait runs the event loop. The last test reads claimed rows
// alone and needs none of this.
const QString Till = QStringLiteral("till-owner-1");

class StationPrintOwnerTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        GlobalFunction::CreateBaseDirectory();
        // Shortens the pause between rounds so that the waits stay brief. It is a static value, so
        // TearDown sets it again for whatever test runs next in this process.
        TStationPrintOwner::IntervalMs = 100;
        Server = std::make_unique<BackofficeServer>();
        ASSERT_TRUE(Server->Running()) << Server->Output().toStdString();
        Connection = {Server->RestoID(), Server->Host(), Server->KeyName(), Server->KeyValue(), {}};
    }
    void TearDown() override
    {
        // Prints under way are cancelled first and the owner is destroyed next, while the service
        // it points to still exists.
        Service.CancelPrints();
        Owner.reset();
        TStationPrintOwner::IntervalMs = 2000;
    }

    // Adds the resto_id to each request. A failed request marks the test as failed but still
    // returns the reply, never null, so callers can use the result directly.
    std::unique_ptr<TRecordSet> Post(const char* path, TNameValueList body)
    {
        auto reply = std::make_unique<TRecordSet>();
        body << QStringLiteral("resto_id=") + Connection.RestoID;
        EXPECT_TRUE(HelperRest::RequestAPI(*reply, Connection, Connection.Host + QLatin1String(path),
                                           HelperJSONRequest::toJSON(body)))
            << path << ": " << reply->FieldByName("messages").AsString().toStdString();
        return reply;
    }
    void MakeStation(quint16 port)
    {
        // The print_owner is what ties the station to this till; the owner started below runs
        // under the same id.
        Post("Station/InsertData",
             {"station_name=Kitchen", "printer=tcp://127.0.0.1:" + QString::number(port),
              "print_owner=" + Till, "check_status=1"});
    }
    // One take-away order of one dish, as a till sends it: the kitchen gets one ticket.
    void SendOrder(const QString& id)
    {
        const ServerApi api(Connection);
        TRecordSet items;
        // A failed ASSERT leaves this helper and not the test that called it, so the test goes on
        // without an order.
        ASSERT_TRUE(api.ItemGetData(items, QString()));
        ASSERT_GT(items.RecordCount(), 0);
        items.First();
        // Kept for the tests, which look for this name in the bytes the printer received.
        Dish = items.FieldByName("item_name").AsString();
        const QString price = items.FieldByName("price").AsString();
        const QJsonArray lines{QJsonObject{{"item_id", items.FieldByName("item_id").AsString()},
                                           {"resto_id", Connection.RestoID},
                                           {"item_name", Dish},
                                           {"price", price},
                                           {"item_type", "MAIN"},
                                           {"quantity", "1"},
                                           {"index_order", "0"}}};
        // With one dish, no discount and no tax, the total and the grand amount both equal its
        // price. The order lines travel as JSON text inside "data", not as a nested array.
        const QJsonObject body{
            {"transaction_id", id},
            {"resto_id", Connection.RestoID},
            {"invoice", "INV." + id},
            {"total_amount", price},
            {"discount_amount", "0"},
            {"tax_amount", "0"},
            {"grand_amount", price},
            {"status", "Pending"},
            {"order_type", "Take Away"},
            {"customer_name", "Ayu"},
            {"data", QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact))}};
        TRecordSet reply;
        ASSERT_TRUE(api.TransactionInsertJSON(reply, QJsonDocument(body).toJson(QJsonDocument::Compact)))
            << reply.FieldByName("messages").AsString().toStdString();
    }
    std::unique_ptr<TRecordSet> Unprinted() { return Post("Ticket/GetUnprinted", {}); }
    void StartOwner()
    {
        Owner = std::make_unique<TStationPrintOwner>(&Service, [this] {
            return TPrintOwnerSession{true, Connection, Till};
        });
        // The owner is also the context of both connections, so they end with it and cannot reach
        // the fixture afterwards.
        QObject::connect(Owner.get(), &TStationPrintOwner::Told, Owner.get(),
                         [this](const TTicketOutcome& outcome) { Told.push_back(outcome); });
        QObject::connect(Owner.get(), &TStationPrintOwner::RoundEnded, Owner.get(), [this] { ++Rounds; });
    }
    // Lets `count` more rounds run.
    void RunRounds(int count)
    {
        // Counts from the present number of rounds, so rounds already over do not satisfy the
        // wait.
        const int until = Rounds + count;
        EXPECT_TRUE(QTest::qWaitFor([&] { return Rounds >= until; }, 20000));
    }
    // How many times the printer got the dish.
    static int TimesPrinted(const TLoopbackPrinter& printer, const QString& dish)
    {
        // Counts the name in the raw bytes, so a ticket printed twice gives 2. The name has to be
        // plain Latin-1 for the bytes to match.
        return int(printer.Received().count(dish.toLatin1()));
    }

    std::unique_ptr<BackofficeServer> Server;
    TServerConnection Connection;
    TPrintService Service{std::make_unique<TFakeBluetoothPlatform>()};
    // Declared after Service and so destroyed before it, even if TearDown did not get to it.
    std::unique_ptr<TStationPrintOwner> Owner;
    std::vector<TTicketOutcome> Told;
    int Rounds = 0;
    QString Dish;
};
} // namespace

TEST_F(StationPrintOwnerTest, TheTicketReachesThePrinterOnceAndIsRecordedPrinted)
{
    TLoopbackPrinter kitchen({.Status = TStatusResponder::Online()});
    ASSERT_TRUE(kitchen.Listening());
    MakeStation(kitchen.Port());
    SendOrder("ord-owner-1");
    // One ticket must be waiting before the owner starts. Otherwise the 0 awaited below would also
    // be true of an order that never made a ticket.
    ASSERT_EQ(Unprinted()->RecordCount(), 1);

    StartOwner();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unprinted()->RecordCount() == 0; }, 20000));
    RunRounds(5); // nothing claimed again
    EXPECT_EQ(TimesPrinted(kitchen, Dish), 1) << kitchen.Received().toStdString();
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_TRUE(Told.front().Printed) << Told.front().Error.toStdString();
    EXPECT_EQ(Owner->Outstanding(), 0);
}

TEST_F(StationPrintOwnerTest, APrinterAwayIsToldAndTheTicketPrintsOnceItIsBack)
{
    // Nothing listens on this port yet, so the first attempts fail. The printer started later
    // takes the same port, because the station's address does not change.
    const quint16 port = TLoopbackPrinter::UnusedPort();
    ASSERT_NE(port, 0);
    MakeStation(port);
    SendOrder("ord-owner-2");
    StartOwner();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Told.empty(); }, 20000));
    EXPECT_FALSE(Told.front().Printed);
    EXPECT_FALSE(Told.front().Error.isEmpty());
    // The reply is kept in a variable because its fields are read in the lines that follow.
    auto unprinted = Unprinted();
    ASSERT_EQ(unprinted->RecordCount(), 1);
    unprinted->First();
    EXPECT_EQ(unprinted->FieldByName("last_error").AsString(), Told.front().Error);

    TLoopbackPrinter back({.Status = TStatusResponder::Online(), .Port = port});
    ASSERT_TRUE(back.Listening());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unprinted()->RecordCount() == 0; }, 30000));
    RunRounds(5);
    EXPECT_EQ(TimesPrinted(back, Dish), 1) << back.Received().toStdString();
    // Several failures may have been told before the printer came back, so the last outcome is the
    // one that must say printed.
    EXPECT_TRUE(Told.back().Printed);
}

// The station's printer takes the connection and then reads nothing: the receipt printer still
// prints, the rounds go on, and the ticket prints once the printer reads again.
TEST_F(StationPrintOwnerTest, AStalledStationPrinterHoldsUpNeitherTheReceiptPrinterNorTheRounds)
{
    // A small receive buffer, and no reading once held, leave little room for the ticket's bytes
    // before the sender has to wait.
    TLoopbackPrinter kitchen({.ReceiveBuffer = 4096, .Status = TStatusResponder::Online()});
    TLoopbackPrinter receipt;
    kitchen.Hold();
    MakeStation(kitchen.Port());
    SendOrder("ord-owner-3");
    StartOwner();
    // Waits until the ticket's connection is open, so the stall has begun before the receipt
    // printer is tried.
    ASSERT_TRUE(QTest::qWaitFor([&] { return kitchen.Connections() > 0; }, 20000));

    TPrinterSettings settings;
    settings.Link = TPrinterSettings::TLink::Network;
    settings.Target = TPrinterTarget::Parse("tcp://127.0.0.1:" + QString::number(receipt.Port()));
    Service.SetSettings(TPrintService::ReceiptPrinter(), settings);
    Service.SendRaw(TPrintService::ReceiptPrinter(), "Total 16,000\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return receipt.Received().contains("Total 16,000"); }, 10000));
    // Would run into its time limit if a round waited for the stalled printer.
    RunRounds(3);
    EXPECT_EQ(Unprinted()->RecordCount(), 1);

    // It took the bytes but never said it printed them: not counted printed, so tried again.
    kitchen.Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Unprinted()->RecordCount() == 0; }, 30000));
    // An attempt that was not confirmed may still have reached the paper, so the dish can appear
    // more than once and an exact count would be wrong here.
    EXPECT_GE(TimesPrinted(kitchen, Dish), 1);
}

TEST(StationPrintOwnerClaim, EachClaimedJobIsReadForItsPrinter)
{
    TRecordSet rows;
    ASSERT_TRUE(LoadFromJSON(
        rows,
        QStringLiteral(
            R"([{"job_id":"j1","station_id":"s1","station_name":"Kitchen","printer_station_id":"",)"
            R"("printer_station_name":"","printer":"tcp://10.0.0.5:9100","check_status":1,"escpos":"G0BLaXRjaGVu"},)"
            R"({"job_id":"j2","station_id":"s1","station_name":"Kitchen","printer_station_id":"s2",)"
            R"("printer_station_name":"Bar","printer":"bluetooth:00:11:22:33:44:55","check_status":0,"escpos":"QQ=="},)"
            R"({"job_id":"j3","station_id":"s1","station_name":"Kitchen","printer_station_id":"",)"
            R"("printer_station_name":"","printer":"tcp://10.0.0.5:9100","check_status":1,"escpos":"not base64!"},)"
            R"({"job_id":"","station_id":"s1","station_name":"Kitchen","printer_station_id":"",)"
            R"("printer_station_name":"","printer":"tcp://10.0.0.5:9100","check_status":1,"escpos":"QQ=="}])"),
        false));
    const QList<TClaimedTicket> tickets = TStationPrintOwner::ReadClaim(rows);
    // Four rows give three tickets.
    ASSERT_EQ(tickets.size(), 3); // the row without a job id cannot be told about
    // The hex escape ends at @, which is no hex digit, so this is ESC, @ and seven letters: the 9
    // bytes that 12 base64 characters stand for.
    EXPECT_EQ(tickets[0].Bytes, QByteArray("\x1b@Kitchen"));
    EXPECT_TRUE(tickets[0].CheckStatus);
    EXPECT_TRUE(tickets[0].Problem.isEmpty());
    // A diverted job goes to the queue of the station whose printer prints it.
    EXPECT_EQ(tickets[1].StationID, "s2");
    EXPECT_EQ(tickets[1].StationName, "Bar");
    EXPECT_FALSE(tickets[1].CheckStatus);
    // Bytes that cannot be decoded do not drop the ticket. It has a job id, so it stays in the
    // list with its problem noted and can be told as failed.
    EXPECT_FALSE(tickets[2].Problem.isEmpty());
}
