// The dashboard's red band of kitchen tickets not printed, against the seeded back-office and its
// printing: a kitchen whose printer is a closed port gets an order's ticket and every reload shows
// it; Reprint adds a copy headed "COPY 1"; Divert sends it to the station the user picks (the
// kitchen has no fallback), whose printer (a TCP listener) prints "DIVERTED FROM KITCHEN", and the
// row goes; with a fallback Divert goes there at once. A reprint of a printed ticket is a copy on
// the printer it came out of.

#include "../order/OrderBodySupport.h"
#include "LoopbackPrinter.h"
#include "QtTestPrint.h"
#include "SalesScreenTest.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/RecordSet.h"
#include "order/OrderSender.h"
#include "sales/UnprintedBand.h"
#include "sales/frDashboard.h"
#include "server/ServerApi.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OverlayCard.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace
{

class DashboardUnprintedTest : public SalesScreenTest
{
protected:
    void SetUp() override
    {
        SalesScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(BarPrinter.Listening());
        const ServerApi api = ServerApi::Configured();
        TRecordSet categories, reply;
        ASSERT_TRUE(api.CategoryGetDataForOrder(categories));
        categories.First();
        // The kitchen cooks every dish; its printer is switched off. The bar cooks one category
        // (not the test's dish) and prints.
        ASSERT_TRUE(api.StationInsertData(
            reply, {QStringLiteral("station_name=Kitchen"),
                    QStringLiteral("printer=tcp://127.0.0.1:%1").arg(TLoopbackPrinter::UnusedPort())}));
        KitchenID = reply.FieldByName("station_id").AsString();
        ASSERT_TRUE(api.StationInsertData(
            reply, {QStringLiteral("station_name=Bar"),
                    QStringLiteral("printer=tcp://127.0.0.1:%1").arg(BarPrinter.Port()),
                    QStringLiteral("check_status=0"),
                    QStringLiteral("category_ids=") + categories.FieldByName("category_id").AsString()}));
        BarID = reply.FieldByName("station_id").AsString();
        RegisterScreen(QStringLiteral("DASHBOARD"),
                       [](QWidget* parent) -> TFrame* { return new TFDashboard(parent); });
        Dashboard = Screen<TFDashboard>(QStringLiteral("DASHBOARD"));
        ASSERT_NE(Dashboard, nullptr);
        Go(QStringLiteral("DASHBOARD"));
        ASSERT_TRUE(WaitForTasks());
        Band = Dashboard->loUnprinted;
    }
    void TearDown() override
    {
        if (Dashboard)
            Dashboard->tiLoad->stop();
        SalesScreenTest::TearDown();
    }

    void SendOrder(const QString& invoice)
    {
        const TOrderBody body = TakeAwayOrderBody(Server->RestoID(), GlobalFunction::GenerateGUID(), invoice,
                                                  QStringLiteral("Pending"), 2);
        const TSendResult sent = TOrderSender().Send(ServerApi::Configured(), body);
        ASSERT_EQ(sent.Outcome, TSendResult::TOutcome::Stored) << sent.Message.toStdString();
    }
    void Reload()
    {
        Dashboard->tiLoadTimer();
        ASSERT_TRUE(WaitForTasks());
    }
    // Reloads until `done` holds (the back-office prints on its own time); false after 20 s.
    bool ReloadUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            Reload();
            if (done())
                return true;
            QTest::qWait(200);
        }
        return false;
    }
    static QString Text(QWidget* row, const char* name)
    {
        const auto* label = row ? row->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }
    static void Click(QPushButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(WaitForTasks());
    }
    QPushButton* Button(const QString& jobId, const char* name) const
    {
        QWidget* row = Band->Row(jobId);
        return row ? row->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }

    TLoopbackPrinter BarPrinter;
    QString KitchenID, BarID;
    TFDashboard* Dashboard = nullptr;
    TUnprintedBand* Band = nullptr;
};

TEST_F(DashboardUnprintedTest, UnprintedTicketIsShownRedUntilDivertedToAPrinterThatPrints)
{
    EXPECT_FALSE(Band->isVisible()) << "nothing unprinted: no band";
    SendOrder(QStringLiteral("INV.KITCHEN.1"));
    // Shown as soon as it is written; its reason once the printer was tried.
    ASSERT_TRUE(ReloadUntil([this] {
        return Band->Tickets().Jobs().size() == 1 && !Band->Tickets().Jobs()[0].LastError.isEmpty();
    }));
    EXPECT_TRUE(Band->isVisible());
    ExpectFingerSized(Band, 2);
    const TUnprintedJob job = Band->Tickets().Jobs()[0];
    QWidget* row = Band->Row(job.JobID);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Text(row, "lblUnprintedJob"), "Kitchen #1 · Take Away");
    EXPECT_TRUE(Text(row, "lblUnprintedWait").startsWith(" · waiting "))
        << Text(row, "lblUnprintedWait").toStdString();
    EXPECT_TRUE(Text(row, "lblUnprintedWait").endsWith(" · INV.KITCHEN.1"));
    EXPECT_EQ(Text(row, "lblUnprintedReason"), job.LastError);
    EXPECT_EQ(Band->lblUnprintedTitle->text(), "1 kitchen ticket not printed");

    // Reprint: a copy of the ticket, headed "COPY 1", waits beside it (the kitchen's printer is
    // still off).
    Click(Button(job.JobID, "btnReprint"));
    ASSERT_EQ(Band->Tickets().Jobs().size(), 2);
    const TUnprintedJob copy = Band->Tickets().Jobs()[1];
    EXPECT_EQ(copy.Heading, "COPY 1");
    EXPECT_EQ(Text(Band->Row(copy.JobID), "lblUnprintedJob"), "Kitchen #1 · Take Away · COPY 1");
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast,
                             QStringLiteral("COPY 1 of ticket #1 sent to Kitchen's printer")),
              1);

    // Divert: the kitchen has no fallback, so the user picks the bar.
    Click(Button(job.JobID, "btnDivert"));
    ASSERT_TRUE(Band->loDivertPicker->isVisible());
    const auto choices = Band->loDivertChoices->findChildren<QPushButton*>(QStringLiteral("btnDivertTo"));
    ASSERT_EQ(choices.size(), 1);
    EXPECT_EQ(choices[0]->text(), "Bar");
    ExpectFingerSized(Band->loDivertPicker->Card(), 2);
    Click(choices[0]);
    EXPECT_FALSE(Band->loDivertPicker->isVisible());
    ASSERT_TRUE(BarPrinter.WaitForBytes(1, 15000));
    ASSERT_TRUE(ReloadUntil([this] { return BarPrinter.Received().contains("DIVERTED FROM KITCHEN"); }));
    ASSERT_TRUE(ReloadUntil([this, &job] { return Band->Row(job.JobID) == nullptr; }));
    EXPECT_TRUE(Band->isVisible()) << "the copy still waits";

    // With a fallback, Divert goes there without asking.
    TRecordSet reply;
    ASSERT_TRUE(ServerApi::Configured().StationUpdateData(
        reply, {QStringLiteral("station_id=") + KitchenID, QStringLiteral("fallback_station_id=") + BarID}));
    const qsizetype before = BarPrinter.Received().size();
    const QString diverted = QStringLiteral("Ticket #1 diverted to Bar");
    const int toldBefore = Capture->Count(CapturedMessage::Toast, diverted);
    Click(Button(copy.JobID, "btnDivert"));
    EXPECT_FALSE(Band->loDivertPicker->isVisible());
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, diverted), toldBefore + 1);
    ASSERT_TRUE(BarPrinter.WaitForBytes(before + 1, 15000));
    ASSERT_TRUE(ReloadUntil([this] { return Band->Tickets().IsEmpty(); }));
    EXPECT_FALSE(Band->isVisible());
    EXPECT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
}

TEST_F(DashboardUnprintedTest, ReprintOfAPrintedTicketIsACopyWhereItCameOut)
{
    // The bar's ticket prints at once; a copy of it is asked for later.
    TRecordSet reply;
    ASSERT_TRUE(ServerApi::Configured().StationUpdateData(
        reply, {QStringLiteral("station_id=") + KitchenID, QStringLiteral("active=0")}));
    ASSERT_TRUE(ServerApi::Configured().StationUpdateData(
        reply, {QStringLiteral("station_id=") + BarID, QStringLiteral("category_ids=")}));
    SendOrder(QStringLiteral("INV.BAR.1"));
    ASSERT_TRUE(BarPrinter.WaitForBytes(1, 15000));
    ASSERT_TRUE(ReloadUntil([this] { return Band->Tickets().IsEmpty(); }));
    EXPECT_FALSE(BarPrinter.Received().contains("COPY"));

    TRecordSet tickets;
    ASSERT_TRUE(ServerApi::Configured().PostBody(
        tickets, QStringLiteral("Kitchen/GetTickets"),
        {QStringLiteral("resto_id=") + Server->RestoID(), QStringLiteral("station_id=") + BarID}));
    ASSERT_EQ(tickets.RecordCount(), 1);
    TRecordSet copy;
    ASSERT_TRUE(ServerApi::Configured().TicketReprint(copy, tickets.FieldByName("ticket_id").AsString()));
    EXPECT_EQ(copy.FieldByName("heading").AsString(), "COPY 1");
    EXPECT_EQ(copy.FieldByName("printer_station_name").AsString(), "Bar");
    ASSERT_TRUE(ReloadUntil([this] { return BarPrinter.Received().contains("COPY 1"); }));
    ASSERT_TRUE(ReloadUntil([this] { return Band->Tickets().IsEmpty(); }));
}

} // namespace
