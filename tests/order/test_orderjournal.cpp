// The till's order journal against the seeded back-office on loopback: orders kept while the
// server is away, sent in order once it answers, a lost answer that makes no second order, a
// refused order that stays visible, an unreadable file, and a till killed in the middle of a rush.

#include "LoopbackServerSupport.h"
#include "OrderBodySupport.h"
#include "ScreenHarness.h"
#include "StubHttpServer.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/DetailOrder.h"
#include "order/OrderJournal.h"
#include "order/PaymentFlow.h"
#include "server/ApiBody.h"
#include "server/ServerApi.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>

namespace
{

class OrderJournalTest : public LoopbackServerTest
{
protected:
    TOrderBody Order(const QString& id, const QString& status, int quantity, const QString& version = {})
    {
        return TakeAwayOrderBody(Server.RestoID(), id, QStringLiteral("INV.J.") + id, status, quantity,
                                 version);
    }
    // The order as the back-office holds it (null when it has none).
    nlohmann::json Stored(const QString& id)
    {
        TRecordSet detail;
        if (!ServerApi(Live).TransactionGetTransactionDetail(detail, id) || detail.RecordCount() == 0)
            return {};
        return nlohmann::json::parse(detail.FieldByName("transaction").AsString().toStdString());
    }
    int StoredWithInvoice(const QString& invoice)
    {
        TRecordSet rows;
        if (!ServerApi(Live).TransactionGetDataList(rows, invoice))
            return 0;
        int n = 0;
        for (rows.First(); !rows.Eof(); rows.Next())
            n += rows.HasField("invoice") && rows.FieldByName("invoice").AsString() == invoice;
        return n;
    }
};

TEST_F(OrderJournalTest, OrdersKeptWhileTheServerIsAwayAreSentInOrderOnceItAnswers)
{
    QString message, version;
    {
        TOrderJournal journal(JournalPath());
        // The order is started, then paid, with the server away both times.
        EXPECT_EQ(journal.Send(ServerApi(Away), Order("j-1", "Pending", 2), message, &version),
                  TOrderJournal::TOutcome::Kept);
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(journal.Send(ServerApi(Away), Order("j-1", "Paid", 2), message),
                  TOrderJournal::TOutcome::Kept);
        EXPECT_EQ(journal.Send(ServerApi(Away), Order("j-2", "Unpaid", 1), message),
                  TOrderJournal::TOutcome::Kept);
        EXPECT_EQ(journal.WaitingCount(), 3);
    }
    // A new run of the till finds them on disk, in order.
    TOrderJournal journal(JournalPath());
    const QList<TJournalEntry> kept = journal.Entries();
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0].Status, "Pending");
    EXPECT_EQ(kept[1].Status, "Paid");
    EXPECT_EQ(kept[1].Invoice, "INV.J.j-1");
    EXPECT_DOUBLE_EQ(kept[1].GrandAmount, 44000);
    EXPECT_TRUE(journal.Problem().isEmpty());

    // Still away: nothing leaves, nothing is lost.
    EXPECT_EQ(journal.SendWaiting(ServerApi(Away)), 0);
    EXPECT_EQ(journal.WaitingCount(), 3);
    EXPECT_FALSE(journal.Entries().front().LastError.isEmpty());

    // A send while older orders wait queues behind them even when the server is back.
    EXPECT_EQ(journal.Send(ServerApi(Live), Order("j-3", "Paid", 1), message, &version),
              TOrderJournal::TOutcome::Stored);
    EXPECT_EQ(journal.WaitingCount(), 0);
    EXPECT_FALSE(version.isEmpty());
    EXPECT_EQ(Stored("j-1").at("status"), "Paid");
    EXPECT_EQ(Stored("j-2").at("status"), "Unpaid");
    EXPECT_EQ(Stored("j-3").at("status"), "Paid");
    EXPECT_EQ(StoredWithInvoice("INV.J.j-1"), 1);
}

TEST_F(OrderJournalTest, AnAnswerLostOnTheWayMakesNoSecondOrder)
{
    // The order reaches the back-office and is stored; its answer never reaches the till.
    StubHttpServer dropping;
    dropping.ForwardTo(Server.Port());
    dropping.SetMode(StubHttpServer::Mode::ForwardDropReply);
    TServerConnection lossy = Live;
    lossy.Host = dropping.Host();

    TOrderJournal journal(JournalPath());
    QString message;
    ASSERT_TRUE(Stored("j-lost").is_null());
    EXPECT_EQ(journal.Send(ServerApi(lossy), Order("j-lost", "Pending", 3), message),
              TOrderJournal::TOutcome::Kept)
        << message.toStdString();
    ASSERT_EQ(dropping.RequestsTo("Transaction/InsertData").size(), 1u);
    EXPECT_EQ(Stored("j-lost").at("status"), "Pending");

    // Sent again once answers come back: answered as stored, one order.
    EXPECT_EQ(journal.SendWaiting(ServerApi(Live)), 1) << journal.Entries().value(0).LastError.toStdString();
    EXPECT_EQ(StoredWithInvoice("INV.J.j-lost"), 1);

    // The same for a payment built on the version the till knew.
    const QString version = QString::number(Stored("j-lost").at("version").get<long long>());
    EXPECT_EQ(journal.Send(ServerApi(lossy), Order("j-lost", "Paid", 3, version), message),
              TOrderJournal::TOutcome::Kept);
    EXPECT_EQ(journal.SendWaiting(ServerApi(Live)), 1);
    EXPECT_EQ(Stored("j-lost").at("status"), "Paid");
    EXPECT_EQ(StoredWithInvoice("INV.J.j-lost"), 1);
    EXPECT_TRUE(journal.Entries().isEmpty());
}

// A stored order changed while the server was away, then paid once it is back: the payment goes
// on the version the kept change got, whether the change left with it or earlier by itself.
TEST_F(OrderJournalTest, APaymentAfterAKeptChangeGoesOnTheVersionThatChangeGot)
{
    for (const bool sentEarlier : {false, true}) {
        SCOPED_TRACE(sentEarlier ? "change sent by itself first" : "change sent with the payment");
        const QString id = sentEarlier ? QStringLiteral("j-v-early") : QStringLiteral("j-v-with");
        TOrderJournal journal(JournalPath());
        QString message, version;
        ASSERT_EQ(journal.Send(ServerApi(Live), Order(id, "Pending", 1), message, &version),
                  TOrderJournal::TOutcome::Stored)
            << message.toStdString();
        ASSERT_FALSE(version.isEmpty());

        QString builtOn;
        ASSERT_EQ(journal.Send(ServerApi(Away), Order(id, "Pending", 2, version), message, &builtOn),
                  TOrderJournal::TOutcome::Kept);
        EXPECT_EQ(builtOn, version); // what the open order still holds
        if (sentEarlier)
            ASSERT_EQ(journal.SendWaiting(ServerApi(Live)), 1);

        QString paidVersion;
        EXPECT_EQ(journal.Send(ServerApi(Live), Order(id, "Paid", 2, builtOn), message, &paidVersion),
                  TOrderJournal::TOutcome::Stored)
            << message.toStdString();
        EXPECT_EQ(Stored(id).value("status", ""), "Paid");
        EXPECT_EQ(Stored(id).value("version", 0LL), paidVersion.toLongLong());
        EXPECT_TRUE(journal.Entries().isEmpty());
    }
}

TEST_F(OrderJournalTest, ARefusedOrderStaysMarkedAndTheOthersGoOn)
{
    TOrderJournal journal(JournalPath());
    QString message;
    TOrderBody wrongSum = Order("j-bad", "Paid", 2);
    wrongSum.Header.TotalAmount = 1;
    ASSERT_EQ(journal.Send(ServerApi(Away), wrongSum, message), TOrderJournal::TOutcome::Kept);
    ASSERT_EQ(journal.Send(ServerApi(Away), Order("j-good", "Paid", 1), message),
              TOrderJournal::TOutcome::Kept);

    EXPECT_EQ(journal.SendWaiting(ServerApi(Live)), 1);
    EXPECT_EQ(Stored("j-good").at("status"), "Paid");
    const QList<TJournalEntry> left = journal.Entries();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].Refused);
    EXPECT_TRUE(left[0].LastError.contains("sum of the lines")) << left[0].LastError.toStdString();
    EXPECT_EQ(journal.WaitingCount(), 0);
    // Not sent again by itself; a manager removes it.
    EXPECT_EQ(journal.SendWaiting(ServerApi(Live)), 0);
    EXPECT_TRUE(journal.Remove(left[0].Id));
    EXPECT_TRUE(TOrderJournal(JournalPath()).Entries().isEmpty());

    // A send the server refuses at once is nothing the journal keeps: the cashier sees why.
    EXPECT_EQ(journal.Send(ServerApi(Live), wrongSum, message), TOrderJournal::TOutcome::Refused);
    EXPECT_TRUE(message.contains("sum of the lines"));
    EXPECT_TRUE(journal.Entries().isEmpty());
}

TEST_F(OrderJournalTest, AnUnreadableJournalIsSetAsideNotOverwritten)
{
    QFile damaged(JournalPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"orders\":[{\"id\":\"1\",\"body\":[\"transaction_id=x\"");
    damaged.close();

    TOrderJournal journal(JournalPath());
    EXPECT_TRUE(journal.Entries().isEmpty());
    EXPECT_TRUE(journal.Problem().contains("could not be read"));
    const QStringList aside =
        QDir(WorkDir->Path()).entryList({QStringLiteral("order_journal.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(WorkDir->File(aside.front()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("{\"orders\""));

    // The till goes on keeping orders in a new file.
    QString message;
    EXPECT_EQ(journal.Send(ServerApi(Away), Order("j-after", "Paid", 1), message),
              TOrderJournal::TOutcome::Kept);
    EXPECT_EQ(TOrderJournal(JournalPath()).WaitingCount(), 1);
}

// The till killed (-9) while it keeps orders in a rush: every order it said was kept is on disk
// and reaches the back-office once, and the file is still readable.
TEST_F(OrderJournalTest, OrdersKeptSurviveTheTillBeingKilled)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KARVEL_JOURNAL_CHILD"), JournalPath());
    env.insert(QStringLiteral("KARVEL_JOURNAL_RESTO"), Server.RestoID());
    QProcess till;
    till.setProcessEnvironment(env);
    till.setProcessChannelMode(QProcess::SeparateChannels);
    till.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=OrderJournalChild.KeepsOrdersUntilKilled")});
    ASSERT_TRUE(till.waitForStarted(10000));
    QStringList confirmed;
    QDeadlineTimer deadline(60000);
    // Killed at a moment of its own each run, in the middle of keeping the next order.
    const int killAfter = 20 + int(QRandomGenerator::global()->bounded(40));
    while (confirmed.size() < killAfter && !deadline.hasExpired() && till.state() == QProcess::Running) {
        if (!till.canReadLine() && !till.waitForReadyRead(200))
            continue;
        while (till.canReadLine()) {
            const QString line = QString::fromUtf8(till.readLine()).trimmed();
            if (line.startsWith(QLatin1String("kept ")))
                confirmed << line.mid(5);
        }
    }
    ::kill(pid_t(till.processId()), SIGKILL);
    till.waitForFinished(10000);
    ASSERT_GE(confirmed.size(), killAfter) << till.readAllStandardError().toStdString();

    TOrderJournal journal(JournalPath());
    EXPECT_TRUE(journal.Problem().isEmpty()) << journal.Problem().toStdString();
    const int waiting = journal.WaitingCount();
    EXPECT_GE(waiting, confirmed.size());
    EXPECT_EQ(journal.SendWaiting(ServerApi(Live)), waiting);
    EXPECT_TRUE(journal.Entries().isEmpty());
    int present = 0, doubled = 0;
    for (const QString& id : confirmed) {
        present += Stored(id).value("status", "") == "Paid";
        doubled += StoredWithInvoice(QStringLiteral("INV.J.") + id) > 1;
    }
    EXPECT_EQ(present, confirmed.size());
    EXPECT_EQ(doubled, 0);
    std::printf("journal across kill -9: %lld confirmed kept, %d on disk, %d stored, %d doubled\n",
                static_cast<long long>(confirmed.size()), waiting, present, doubled);
}

// The till of the test above: keeps orders for a server that is away until it is killed.
TEST(OrderJournalChild, KeepsOrdersUntilKilled)
{
    const QString path = qEnvironmentVariable("KARVEL_JOURNAL_CHILD");
    if (path.isEmpty())
        GTEST_SKIP() << "run by OrdersKeptSurviveTheTillBeingKilled";
    TServerConnection away{qEnvironmentVariable("KARVEL_JOURNAL_RESTO"),
                           QStringLiteral("http://127.0.0.1:%1/").arg(StubHttpServer::ClosedPort()),
                           {},
                           {}};
    TOrderJournal journal(path);
    QString message;
    for (int n = 0;; ++n) {
        const QString id = QStringLiteral("kill-%1").arg(n);
        if (journal.Send(ServerApi(away),
                         TakeAwayOrderBody(away.RestoID, id, QStringLiteral("INV.J.") + id,
                                           QStringLiteral("Paid"), 1 + n % 3),
                         message) == TOrderJournal::TOutcome::Kept)
            std::printf("kept %s\n", qPrintable(id));
        std::fflush(stdout);
    }
}

} // namespace
