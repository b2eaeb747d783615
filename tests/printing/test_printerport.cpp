// The printer port: one queue per printer on a thread of its own. Jobs from several threads
// reach the printer whole and in order, failures reach the caller with what was sent, and the
// port can be destroyed in the middle of a slow print.

#include "FakeBluetooth.h"
#include "LoopbackPrinter.h"

#include "printing/PrinterPort.h"
#include "printing/PrinterStatus.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

const QString Address = QStringLiteral("00:11:22:33:44:55");
const TBluetoothDevice Kitchen{QStringLiteral("Kitchen"), Address, true};

// A job's writes: `count` chunks of `size` bytes, every chunk of every job different (job number
// and chunk number in each byte's pattern), so that a chunk out of place shows.
QList<QByteArray> Job(int job, int count, int size)
{
    QList<QByteArray> chunks;
    for (int c = 0; c < count; ++c) {
        QByteArray chunk(size, Qt::Uninitialized);
        quint32 state = quint32(job * 7919 + c * 104729 + 1);
        for (int i = 0; i < size; ++i) {
            state = state * 1664525u + 1013904223u;
            chunk[i] = char(state >> 24);
        }
        chunks.append(chunk);
    }
    return chunks;
}

QByteArray Joined(const QList<QByteArray>& chunks)
{
    QByteArray all;
    for (const QByteArray& c : chunks)
        all += c;
    return all;
}

class PrinterPortTest : public ::testing::Test
{
protected:
    PrinterPortTest() { Bluetooth.AddDevice(Kitchen.Name, Kitchen.Address, true); }

    TPrinterPort::TTransportFactory FakeSocket()
    {
        return [this] {
            return Bluetooth.CreateSocket(Kitchen, QString::fromLatin1(SerialPortProfileUuid), false);
        };
    }

    TFakeBluetoothPlatform Bluetooth;
};

// Two threads print two receipts each at the same time: each receipt arrives whole, and each
// thread's second receipt after its first.
TEST_F(PrinterPortTest, JobsFromSeveralThreadsNeverInterleave)
{
    struct TSetup {
        const char* Name;
        bool KeepOpen;
    };
    for (const TSetup setup :
         {TSetup{"Bluetooth, kept open", true}, TSetup{"network, a connection a job", false}}) {
        SCOPED_TRACE(setup.Name);
        const bool network = !setup.KeepOpen;
        TLoopbackPrinter printer;
        TFakeBluetoothPlatform bluetooth;
        bluetooth.AddDevice(Kitchen.Name, Kitchen.Address, true);
        // Slow enough that the second thread's receipts are queued while the first prints.
        bluetooth.SetBytesPerSecond(Address, 400 * 1024);
        TPrinterPort port;
        const auto make = [&]() -> std::unique_ptr<IPrinterTransport> {
            if (network)
                return CreateTcpTransport(QStringLiteral("127.0.0.1"), printer.Port());
            return bluetooth.CreateSocket(Kitchen, QString::fromLatin1(SerialPortProfileUuid), true);
        };
        ASSERT_TRUE(port.Attach(make, setup.KeepOpen).Ok);

        const QList<QByteArray> jobs[] = {Job(1, 8, 4096), Job(2, 5, 3000), Job(3, 8, 4096), Job(4, 5, 3000)};
        std::atomic_int ready{0};
        std::vector<TPortResult> results(4);
        const auto printTwo = [&](int first) {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            results[first] = port.Send(jobs[first]);
            results[first + 1] = port.Send(jobs[first + 1]);
        };
        std::thread a(printTwo, 0);
        std::thread b(printTwo, 2);
        a.join();
        b.join();
        for (const TPortResult& r : results) {
            EXPECT_TRUE(r.Ok) << r.Error.toStdString();
        }

        qint64 total = network ? TPrinterStatus::Request(1).size() : 0;
        for (const auto& job : jobs)
            total += Joined(job).size();
        QByteArray received;
        if (network) {
            EXPECT_TRUE(printer.WaitForBytes(total, 10000));
            received = printer.Received();
        } else {
            received = bluetooth.Received(Address);
        }
        // Any merge of the two threads' sequences is right; nothing else is. The network printer,
        // which never answers, is asked for its status once, after the first receipt.
        const QByteArray asked = network ? TPrinterStatus::Request(1) : QByteArray();
        const QByteArray a1 = Joined(jobs[0]), a2 = Joined(jobs[1]), b1 = Joined(jobs[2]),
                         b2 = Joined(jobs[3]);
        const QByteArray orders[] = {a1 + asked + a2 + b1 + b2, a1 + asked + b1 + a2 + b2,
                                     a1 + asked + b1 + b2 + a2, b1 + asked + b2 + a1 + a2,
                                     b1 + asked + a1 + b2 + a2, b1 + asked + a1 + a2 + b2};
        EXPECT_TRUE(std::find(std::begin(orders), std::end(orders), received) != std::end(orders))
            << "received " << received.size() << " bytes of " << total << " in an order no queue gives";
    }
}

TEST_F(PrinterPortTest, ProgressFollowsEveryWriteUpToTheTotal)
{
    TPrinterPort port;
    ASSERT_TRUE(port.Attach(FakeSocket(), true).Ok);
    const QList<QByteArray> writes{QByteArray(100, 'a'), QByteArray(), QByteArray(2000, 'b'),
                                   QByteArray(1, 'c')};
    std::vector<std::pair<qint64, qint64>> steps;
    QThread* progressThread = nullptr;
    const TPortResult result = port.Send(writes, [&](qint64 sent, qint64 total) {
        steps.emplace_back(sent, total);
        progressThread = QThread::currentThread();
    });
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.BytesSent, 2101);
    const std::vector<std::pair<qint64, qint64>> expected{{100, 2101}, {2100, 2101}, {2101, 2101}};
    EXPECT_EQ(steps, expected);
    // On the port's thread, not the caller's.
    EXPECT_NE(progressThread, QThread::currentThread());
    EXPECT_EQ(Bluetooth.Received(Address), Joined(writes));
}

TEST_F(PrinterPortTest, KeepOpenDecidesWhetherEveryJobConnectsAgain)
{
    struct TCase {
        bool KeepOpen;
        int Opened, Closed;
        bool OpenAfter;
    };
    for (const TCase c : {TCase{false, 2, 2, false}, TCase{true, 1, 0, true}}) {
        SCOPED_TRACE(c.KeepOpen ? "kept open" : "closed after each job");
        TFakeBluetoothPlatform bluetooth;
        bluetooth.AddDevice(Kitchen.Name, Kitchen.Address, true);
        TPrinterPort port;
        ASSERT_TRUE(port.Attach([&] { return bluetooth.CreateSocket(Kitchen, QStringLiteral("{x}"), true); },
                                c.KeepOpen)
                        .Ok);
        for (int job = 0; job < 2; ++job)
            EXPECT_TRUE(port.Send(Job(job, 2, 10)).Ok);
        EXPECT_EQ(bluetooth.SocketsCreated(Address), 1);
        EXPECT_EQ(bluetooth.SocketsOpened(Address), c.Opened);
        EXPECT_EQ(bluetooth.SocketsClosed(Address), c.Closed);
        EXPECT_EQ(port.IsOpen(), c.OpenAfter);
    }
}

TEST_F(PrinterPortTest, PrinterSwitchedOffAndOnAgainIsReconnected)
{
    TPrinterPort port;
    ASSERT_TRUE(port.Attach(FakeSocket(), true).Ok);
    EXPECT_EQ(port.Describe(), QStringLiteral("Kitchen"));
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(port.Open().Ok);
    EXPECT_TRUE(port.IsOpen());
    const QList<QByteArray> first = Job(1, 2, 100), lost = Job(2, 2, 100), second = Job(3, 2, 100);
    ASSERT_TRUE(port.Send(first).Ok);

    Bluetooth.SetOffline(Address, true);
    const TPortResult failed = port.Send(lost);
    EXPECT_FALSE(failed.Ok);
    EXPECT_FALSE(failed.Error.isEmpty());
    EXPECT_EQ(failed.BytesSent, 0);
    EXPECT_FALSE(port.IsOpen());
    // Still off: connecting again fails with the reason.
    const TPortResult stillOff = port.Open();
    EXPECT_FALSE(stillOff.Ok);
    EXPECT_EQ(stillOff.Error, QStringLiteral("Printer Kitchen did not answer over Bluetooth."));

    Bluetooth.SetOffline(Address, false);
    const TPortResult again = port.Send(second);
    EXPECT_TRUE(again.Ok) << again.Error.toStdString();
    EXPECT_EQ(Bluetooth.SocketsOpened(Address), 2);
    EXPECT_EQ(Bluetooth.Received(Address), Joined(first) + Joined(second));
}

TEST_F(PrinterPortTest, PrinterThatHangsUpPartWayFailsWithWhatWasSent)
{
    const qint64 takes = 2500;
    Bluetooth.SetCloseAfter(Address, takes);
    TPrinterPort port;
    ASSERT_TRUE(port.Attach(FakeSocket(), true).Ok);
    const TPortResult result = port.Send(Job(1, 10, 1000));
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
    // The writes before the one the printer broke off.
    EXPECT_LE(result.BytesSent, takes);
    EXPECT_GT(result.BytesSent + 1000, takes);
    EXPECT_EQ(Bluetooth.Received(Address).size(), takes);
    EXPECT_FALSE(port.IsOpen());

    Bluetooth.SetCloseAfter(Address, -1);
    EXPECT_TRUE(port.Send(Job(2, 1, 10)).Ok);
    EXPECT_EQ(Bluetooth.SocketsOpened(Address), 2);
}

// The transports' failures reach the caller as they are, on a network printer too, where the
// last failure can only be seen after every write has gone.
TEST_F(PrinterPortTest, NetworkFailuresReachTheCaller)
{
    TLoopbackPrinter hangsUp({.ReceiveBuffer = 4096, .CloseAfter = 1000});
    const quint16 refusing = TLoopbackPrinter::UnusedPort();
    struct TCase {
        const char* Name;
        quint16 Port;
        QString Error; // empty: any message that names the printer
    };
    const TCase cases[] = {
        {"refused", refusing,
         QStringLiteral("Printer 127.0.0.1:%1 refused the connection. Check that it is switched on and that "
                        "the port is right.")
             .arg(refusing)},
        {"hangs up", hangsUp.Port(), {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPrinterPort port;
        ASSERT_TRUE(
            port.Attach([&] { return CreateTcpTransport(QStringLiteral("127.0.0.1"), c.Port); }, false).Ok);
        const TPortResult result = port.Send(Job(1, 16, 4096));
        EXPECT_FALSE(result.Ok);
        if (c.Error.isEmpty())
            EXPECT_TRUE(result.Error.contains(QStringLiteral("127.0.0.1:%1").arg(c.Port)))
                << result.Error.toStdString();
        else
            EXPECT_EQ(result.Error, c.Error);
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST_F(PrinterPortTest, WithoutATransportNothingIsSent)
{
    TPrinterPort port;
    EXPECT_FALSE(port.HasTransport());
    const TPortResult none = port.Send(Job(1, 1, 10));
    EXPECT_FALSE(none.Ok);
    EXPECT_EQ(none.Error, QStringLiteral("No printer is set up."));
    EXPECT_FALSE(port.Open().Ok);

    // The platform gives no socket.
    Bluetooth.SetGivesNoSocket(Address, true);
    const TPortResult attach = port.Attach(FakeSocket(), true);
    EXPECT_FALSE(attach.Ok);
    EXPECT_FALSE(attach.Error.isEmpty());
    EXPECT_FALSE(port.HasTransport());

    // Detached: gone for the caller at once, the connection closed.
    Bluetooth.SetGivesNoSocket(Address, false);
    ASSERT_TRUE(port.Attach(FakeSocket(), true).Ok);
    ASSERT_TRUE(port.Open().Ok);
    EXPECT_TRUE(port.HasTransport());
    port.Detach();
    EXPECT_FALSE(port.HasTransport());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Describe().isEmpty());
    EXPECT_EQ(port.Send(Job(2, 1, 10)).Error, QStringLiteral("No printer is set up."));
    EXPECT_EQ(Bluetooth.SocketsClosed(Address), 1);
}

TEST_F(PrinterPortTest, ReattachingReplacesAndClosesTheOldTransport)
{
    const QString otherAddress = QStringLiteral("66:55:44:33:22:11");
    Bluetooth.AddDevice(QStringLiteral("Bar"), otherAddress, true);
    TPrinterPort port;
    ASSERT_TRUE(port.Attach(FakeSocket(), true).Ok);
    ASSERT_TRUE(port.Send(Job(1, 1, 10)).Ok);
    ASSERT_TRUE(port.Attach(
                        [&] {
                            return Bluetooth.CreateSocket({QStringLiteral("Bar"), otherAddress, true},
                                                          QString::fromLatin1(SerialPortProfileUuid), true);
                        },
                        true)
                    .Ok);
    EXPECT_EQ(Bluetooth.SocketsClosed(Address), 1);
    EXPECT_EQ(port.Describe(), QStringLiteral("Bar"));
    ASSERT_TRUE(port.Send(Job(2, 1, 10)).Ok);
    EXPECT_EQ(Bluetooth.Received(otherAddress), Joined(Job(2, 1, 10)));
}

// A job's own callback that waits for the port would wait for itself.
TEST_F(PrinterPortTest, BlockingCallFromTheJobItselfFailsInsteadOfHanging)
{
    TPrinterPort port;
    ASSERT_TRUE(port.Attach(FakeSocket(), true).Ok);
    TPortResult inner;
    inner.Ok = true;
    const TPortResult outer =
        port.Send(Job(1, 1, 10), [&](qint64, qint64) { inner = port.Send(Job(2, 1, 10)); });
    EXPECT_TRUE(outer.Ok);
    EXPECT_FALSE(inner.Ok);
    EXPECT_FALSE(inner.Error.isEmpty());
}

// Destroyed while a slow receipt prints and another waits: the one printing stops, the one
// waiting never starts, both callers hear why, and the connection is closed.
TEST_F(PrinterPortTest, DestroyedDuringASlowPrintStopsPromptly)
{
    Bluetooth.SetBytesPerSecond(Address, 2000); // the receipt below would take minutes
    auto port = std::make_unique<TPrinterPort>();
    TPrinterPort* shared = port.get(); // what the callers hold; the test owns the port
    ASSERT_TRUE(port->Attach(FakeSocket(), true).Ok);
    const QList<QByteArray> slow = Job(1, 100, 4096);
    TPortResult printing, waiting;
    std::atomic_bool waitingCalls{false};
    std::thread first([&] { printing = shared->Send(slow); });
    while (Bluetooth.Received(Address).isEmpty())
        QThread::msleep(5);
    std::thread second([&] {
        waitingCalls = true;
        waiting = shared->Send(Job(2, 1, 10));
    });
    while (!waitingCalls.load())
        QThread::msleep(1);
    QThread::msleep(300); // lets the second call reach the queue

    port.reset();
    first.join();
    second.join();
    const QString closed = QStringLiteral("The printer was closed.");
    EXPECT_FALSE(printing.Ok);
    EXPECT_EQ(printing.Error, closed);
    EXPECT_LT(printing.BytesSent, Joined(slow).size());
    EXPECT_FALSE(waiting.Ok);
    EXPECT_EQ(waiting.Error, closed);
    EXPECT_EQ(waiting.BytesSent, 0);
    EXPECT_FALSE(Bluetooth.Received(Address).contains(Joined(Job(2, 1, 10))));
    EXPECT_EQ(Bluetooth.SocketsClosed(Address), Bluetooth.SocketsOpened(Address));
}

} // namespace
