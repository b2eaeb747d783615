// The kitchen screen against the seeded back-office on the offscreen platform: with no station it
// says how to make one; the whole road of a kitchen (a station chosen and remembered, an order of
// dishes of two categories sent, the station's card with its lines, a line then the ticket bumped,
// the order Ready on the dashboard, Recall); the back-office away (said, the cards kept, a tap taken
// back) and a bump it refuses (taken back, its words shown).

#include "KitchenOrders.h"
#include "SeededScreenTest.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/RecordSet.h"
#include "kitchen/frKitchen.h"
#include "sales/DashboardModel.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace
{

class KitchenScreenTest : public SeededScreenTest
{
protected:
    void SetUp() override
    {
        TFKitchen::PollMs = 100;
        SeededScreenTest::SetUp();
        Register<TFKitchen>(QStringLiteral("KITCHEN"));
        Register<TFrame>(QStringLiteral("ELSEWHERE"));
    }
    void TearDown() override
    {
        SeededScreenTest::TearDown();
        TFKitchen::PollMs = 2500;
    }
    TFKitchen* Kitchen() const { return Screen<TFKitchen>(QStringLiteral("KITCHEN")); }

    QString Station(const QString& name, const QStringList& categories)
    {
        QString error;
        const QString id = KitchenOrders::MakeStation(ServerApi::Configured(), name, categories, error);
        EXPECT_FALSE(id.isEmpty()) << error.toStdString();
        return id;
    }
    QString Send(const QList<KitchenOrders::TDish>& dishes, int table = 0)
    {
        QString error;
        const QString id =
            KitchenOrders::SendOrder(ServerApi::Configured(), QStringLiteral("Maya"), table, dishes, error);
        EXPECT_FALSE(id.isEmpty()) << error.toStdString();
        return id;
    }
    // The order's progress as the dashboard shows it.
    QString Progress(const QString& transactionId)
    {
        TRecordSet reply;
        EXPECT_TRUE(ServerApi::Configured().TransactionGetDashboard(reply, QDate::currentDate()));
        reply.First();
        TDashboardModel model;
        model.Apply(reply);
        for (const TOrderTileState& tile : model.Orders())
            if (tile.TransactionID == transactionId)
                return tile.Progress;
        return QStringLiteral("(not on the dashboard)");
    }
    QPushButton* StationButton(const QString& name) const
    {
        for (QPushButton* b :
             Kitchen()->tiStations->findChildren<QPushButton*>(QStringLiteral("btnChooseStation")))
            if (b->text() == name && b->isVisible())
                return b;
        return nullptr;
    }
    bool WaitForCards(int count, int ms = 10000) const
    {
        return QTest::qWaitFor([this, count] { return Kitchen()->Board().Tickets().size() == count; }, ms);
    }
    bool WaitForBumps() const
    {
        return QTest::qWaitFor([this] { return !Kitchen()->BumpTask()->IsBusy(); }, 10000);
    }
    static QStringList Texts(QWidget* widget, const char* name)
    {
        QStringList texts;
        for (QLabel* label : widget->findChildren<QLabel*>(QString::fromLatin1(name)))
            texts << label->text();
        return texts;
    }
    static void Tap(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(20, widget->height() / 2));
    }
    // The open tickets of a station as the back-office has them.
    static QList<TKitchenTicket> Stored(const QString& stationId)
    {
        TRecordSet reply;
        QList<TKitchenTicket> tickets;
        QString error;
        EXPECT_TRUE(ServerApi::Configured().PostBody(
            reply, QStringLiteral("Kitchen/GetTickets"),
            {QStringLiteral("resto_id=") + Globals::ConfigApp->Server().RestoID,
             QStringLiteral("station_id=") + stationId}));
        EXPECT_TRUE(TKitchenBoard::ReadTickets(reply, tickets, error)) << error.toStdString();
        return tickets;
    }
    // Shows the board of a new station with one open ticket of two dishes.
    QString OneTicket()
    {
        const QString station = Station(QStringLiteral("Wok"), {QStringLiteral("Rice & Noodles")});
        Send({{QStringLiteral("Nasi Goreng"), 1}, {QStringLiteral("Mie Goreng"), 1}});
        Go(QStringLiteral("KITCHEN"));
        Kitchen()->ChooseStation(station, QStringLiteral("Wok"));
        EXPECT_TRUE(WaitForCards(1));
        return Kitchen()->Board().Tickets().value(0).TicketID;
    }
};

TEST_F(KitchenScreenTest, WithNoStationItSaysHowToMakeOne)
{
    Go(QStringLiteral("KITCHEN"));
    TFKitchen* kitchen = Kitchen();
    ASSERT_TRUE(QTest::qWaitFor([kitchen] { return !kitchen->lblStationHint->text().isEmpty(); }, 10000));
    EXPECT_TRUE(kitchen->btnReloadStations->isVisible());
    EXPECT_EQ(kitchen->tcKitchen->currentWidget(), kitchen->tiStations);
    EXPECT_NE(kitchen->lblStationHint->text().indexOf("No station yet"), -1)
        << kitchen->lblStationHint->text().toStdString();
    EXPECT_NE(kitchen->lblStationHint->text().indexOf("Settings > Stations"), -1);
    EXPECT_FALSE(kitchen->btnRecall->isVisible()); // nothing to recall without a station
    ExpectFingerSized(kitchen, 1);

    // Made meanwhile: "Look Again" offers it.
    Station(QStringLiteral("Grill"), {QStringLiteral("Grill")});
    QTest::mouseClick(kitchen->btnReloadStations, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return StationButton(QStringLiteral("Grill")) != nullptr; }, 10000));
    EXPECT_FALSE(kitchen->btnReloadStations->isVisible());
}

TEST_F(KitchenScreenTest, AStationsTicketIsCookedBumpedAndRecalled)
{
    const QString kitchenId = Station(QStringLiteral("Kitchen"), {QStringLiteral("Rice & Noodles")});
    const QString barId = Station(QStringLiteral("Bar"), {QStringLiteral("Drinks")});
    const QString order = Send({{QStringLiteral("Nasi Goreng"), 2, {}, QStringLiteral("Less oil")},
                                {QStringLiteral("Mie Goreng"), 1},
                                {QStringLiteral("Es Teh Manis"), 1}});
    ASSERT_FALSE(order.isEmpty());

    // The station is chosen on the screen and kept by this till.
    Go(QStringLiteral("KITCHEN"));
    TFKitchen* kitchen = Kitchen();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return StationButton(QStringLiteral("Kitchen")) != nullptr; }, 10000));
    ASSERT_NE(StationButton(QStringLiteral("Bar")), nullptr);
    QTest::mouseClick(StationButton(QStringLiteral("Kitchen")), Qt::LeftButton);
    EXPECT_EQ(kitchen->tcKitchen->currentWidget(), kitchen->tiBoard);
    EXPECT_EQ(GlobalFunction::LoadSettingString(TFKitchen::SettingsSection(), "station_id", {}), kitchenId);
    ASSERT_TRUE(WaitForCards(1));

    // The kitchen's card: its dishes only, the drink is the bar's.
    const TKitchenTicket ticket = kitchen->Board().Tickets().first();
    QFrame* card = kitchen->Card(ticket.TicketID);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(Texts(card, "lblTicketNo"), QStringList({"#1"}));
    EXPECT_EQ(Texts(card, "lblTicketWhere"), QStringList({ticket.Where()}));
    EXPECT_TRUE(ticket.Where().startsWith("Table "));
    EXPECT_NE(Texts(card, "lblTicketPeople").join("").indexOf("Maya"), -1);
    EXPECT_NE(Texts(card, "lblTicketPeople").join("").indexOf("cashier"), -1);
    EXPECT_EQ(Texts(card, "lblLineText"), QStringList({"2 x Nasi Goreng", "1 x Mie Goreng"}));
    EXPECT_EQ(Texts(card, "lblLineNote"), QStringList({"Note: Less oil"}));
    EXPECT_EQ(card->property("band").toString(), "calm");
    ExpectFingerSized(kitchen, 2);
    EXPECT_GE(kitchen->CardHead(ticket.TicketID)->height(), 44);
    EXPECT_GE(kitchen->CardLine(ticket.TicketID, 1)->height(), 44);

    // One line done: shown done at once, and kept by the back-office.
    Tap(kitchen->CardLine(ticket.TicketID, 1));
    EXPECT_TRUE(kitchen->CardLine(ticket.TicketID, 1)->property("done").toBool());
    ASSERT_TRUE(WaitForBumps());
    QList<TKitchenTicket> stored = Stored(kitchenId);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].Lines[0].Done);
    EXPECT_FALSE(stored[0].Lines[1].Done);
    // A poll after it leaves the card as it is: the same widgets, the line still done.
    QFrame* sameCard = kitchen->Card(ticket.TicketID);
    QTest::qWait(3 * TFKitchen::PollMs);
    EXPECT_EQ(kitchen->Card(ticket.TicketID), sameCard);
    EXPECT_TRUE(kitchen->CardLine(ticket.TicketID, 1)->property("done").toBool());

    // The ticket done: its card goes at once; the order waits for the bar.
    Tap(kitchen->CardHead(ticket.TicketID));
    EXPECT_EQ(kitchen->Card(ticket.TicketID), nullptr);
    ASSERT_TRUE(WaitForBumps());
    EXPECT_TRUE(Stored(kitchenId).isEmpty());
    EXPECT_EQ(Progress(order), "Queue");
    ASSERT_TRUE(QTest::qWaitFor([kitchen] { return kitchen->lblEmpty->isVisible(); }, 5000));
    EXPECT_NE(kitchen->lblEmpty->text().indexOf("No open tickets at Kitchen"), -1);

    // The bar's screen: the drink, bumped; every ticket of the order is done, so it is Ready.
    QTest::mouseClick(kitchen->btnStation, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return StationButton(QStringLiteral("Bar")) != nullptr; }, 10000));
    QTest::mouseClick(StationButton(QStringLiteral("Bar")), Qt::LeftButton);
    ASSERT_TRUE(WaitForCards(1));
    const TKitchenTicket drink = kitchen->Board().Tickets().first();
    EXPECT_EQ(Texts(kitchen->Card(drink.TicketID), "lblLineText"), QStringList({"1 x Es Teh Manis"}));
    Capture->Clear();
    Tap(kitchen->CardHead(drink.TicketID));
    ASSERT_TRUE(WaitForBumps());
    EXPECT_EQ(Progress(order), "Ready");
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, ticket.Where() + " (" + ticket.Invoice + ") is Ready."),
              1)
        << Capture->Toasts().join(" | ").toStdString();

    // Recall brings the bar's ticket back, and the order is cooking again.
    QTest::mouseClick(kitchen->btnRecall, Qt::LeftButton);
    ASSERT_TRUE(WaitForBumps());
    ASSERT_NE(kitchen->Card(drink.TicketID), nullptr);
    EXPECT_EQ(Stored(barId).size(), 1);
    EXPECT_EQ(Progress(order), "In Progress");
    // Nothing else to bring back: said, not an error.
    QTest::mouseClick(kitchen->btnRecall, Qt::LeftButton);
    ASSERT_TRUE(WaitForBumps());
    EXPECT_EQ(
        Capture->Count(CapturedMessage::Toast, "Nothing was bumped at this station in the last 15 minutes"),
        1)
        << Capture->Toasts().join(" | ").toStdString();
    EXPECT_TRUE(Capture->Errors().isEmpty());
    EXPECT_NE(kitchen->Card(drink.TicketID), nullptr);

    // Polls stop while the screen is hidden; a screen made anew starts on the station kept.
    Go(QStringLiteral("ELSEWHERE"));
    EXPECT_FALSE(kitchen->tiPoll->isActive());
    TFKitchen again;
    again.resize(900, 600);
    again.show();
    again.Show();
    EXPECT_EQ(again.StationID(), barId);
    EXPECT_EQ(again.tcKitchen->currentWidget(), again.tiBoard);
    EXPECT_TRUE(QTest::qWaitFor([&again] { return again.Board().Tickets().size() == 1; }, 10000));
    again.hide();
}

TEST_F(KitchenScreenTest, TheBackofficeAwayIsSaidAndTheCardsStay)
{
    const QString ticketId = OneTicket();
    ASSERT_FALSE(ticketId.isEmpty());
    TFKitchen* kitchen = Kitchen();
    Unreachable();
    ASSERT_TRUE(QTest::qWaitFor([kitchen] { return kitchen->lblStatus->isVisible(); }, 10000));
    EXPECT_NE(kitchen->lblStatus->text().indexOf("cannot be reached"), -1)
        << kitchen->lblStatus->text().toStdString();
    ASSERT_NE(kitchen->Card(ticketId), nullptr);
    EXPECT_TRUE(kitchen->Card(ticketId)->isVisible());

    // A tap cannot be kept: the card comes back, and the cook is told.
    Capture->Clear();
    Tap(kitchen->CardHead(ticketId));
    EXPECT_EQ(kitchen->Card(ticketId), nullptr);
    ASSERT_TRUE(WaitForBumps());
    ASSERT_NE(kitchen->Card(ticketId), nullptr);
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_NE(Capture->Errors()[0].Text.indexOf("not saved"), -1);

    // Back again: the line goes, the ticket is still open.
    Server->ApplyToConfig();
    ASSERT_TRUE(QTest::qWaitFor([kitchen] { return !kitchen->lblStatus->isVisible(); }, 10000));
    EXPECT_EQ(kitchen->Board().Tickets().size(), 1);
}

TEST_F(KitchenScreenTest, ABumpTheBackofficeRefusesIsTakenBack)
{
    const QString ticketId = OneTicket();
    ASSERT_FALSE(ticketId.isEmpty());
    TFKitchen* kitchen = Kitchen();
    ASSERT_TRUE(QTest::qWaitFor([kitchen] { return !kitchen->Task()->IsBusy(); }, 10000));
    kitchen->tiPoll->stop();
    // Another restaurant's till would be refused this ticket.
    const QString resto = Globals::ConfigApp->Server().RestoID;
    Globals::ConfigApp->Server().RestoID = QStringLiteral("KRV-OTHER");
    Capture->Clear();
    Tap(kitchen->CardLine(ticketId, 2));
    EXPECT_TRUE(kitchen->CardLine(ticketId, 2)->property("done").toBool());
    ASSERT_TRUE(WaitForBumps());
    Globals::ConfigApp->Server().RestoID = resto;
    ASSERT_NE(kitchen->CardLine(ticketId, 2), nullptr);
    EXPECT_FALSE(kitchen->CardLine(ticketId, 2)->property("done").toBool());
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_EQ(Capture->Errors()[0].Text.indexOf("cannot be reached"), -1)
        << Capture->Errors()[0].Text.toStdString();
    EXPECT_FALSE(kitchen->lblStatus->isVisible());
}

// A station taken out of service is let go: the screen says so and offers what is left.
TEST_F(KitchenScreenTest, AStationTakenOutOfServiceIsLetGo)
{
    const QString ticketId = OneTicket();
    ASSERT_FALSE(ticketId.isEmpty());
    TFKitchen* kitchen = Kitchen();
    const QString station = kitchen->StationID();
    TRecordSet updated;
    ASSERT_TRUE(ServerApi::Configured().PostBody(
        updated, QStringLiteral("Station/UpdateData"),
        {QStringLiteral("resto_id=") + Globals::ConfigApp->Server().RestoID,
         QStringLiteral("station_id=") + station, QStringLiteral("active=0")}));
    QTest::mouseClick(kitchen->btnStation, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([kitchen] { return kitchen->StationID().isEmpty(); }, 10000));
    EXPECT_NE(kitchen->lblStationHint->text().indexOf("no longer there"), -1);
    EXPECT_NE(kitchen->lblStationHint->text().indexOf("No station yet"), -1);
    EXPECT_EQ(kitchen->Card(ticketId), nullptr);
    EXPECT_TRUE(kitchen->Board().Tickets().isEmpty());
    EXPECT_TRUE(GlobalFunction::LoadSettingString(TFKitchen::SettingsSection(), "station_id", {}).isEmpty());
}

} // namespace
