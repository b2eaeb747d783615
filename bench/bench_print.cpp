// A receipt from "Print Receipt" to the last byte on a network printer on loopback, as a cashier
// would print it: the test receipt composed in a real list box, captured, encoded and sent through
// the printer's queue to a TCP listener on 127.0.0.1. Reports:
// - the time from PrintReceipt() to the last byte received by the printer;
// - the UI thread's longest stall while the print runs (target: under one frame, 16 ms), measured
//   as the longest gap between the ticks of a 1 ms timer on the UI thread.
// Runs offscreen in a temporary folder; no server needed.

#include "TestSupport.h"
#include "foundation/OrvGlobalFunc.h"
#include "printing/OrvHelperPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
// The printer: accepts one connection per print and counts what arrives, on a thread of its own.
class TLoopbackPrinter
{
public:
    TLoopbackPrinter()
    {
        FThread = std::thread([this] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            FPort = server.serverPort();
            FReady = true;
            while (!FStop) {
                if (!server.waitForNewConnection(50))
                    continue;
                QTcpSocket* socket = server.nextPendingConnection();
                while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable()) {
                    if (socket->waitForReadyRead(50) || socket->bytesAvailable())
                        FReceived += socket->readAll().size();
                    else if (FStop)
                        break;
                }
                delete socket;
            }
        });
        while (!FReady)
            QThread::msleep(1);
    }
    ~TLoopbackPrinter()
    {
        FStop = true;
        FThread.join();
    }
    quint16 Port() const { return FPort; }
    qint64 Received() const { return FReceived; }

private:
    std::thread FThread;
    std::atomic<bool> FReady{false};
    std::atomic<bool> FStop{false};
    std::atomic<quint16> FPort{0};
    std::atomic<qint64> FReceived{0};
};
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScopedWorkDir workDir;
    GlobalFunction::CreateBaseDirectory();

    TLoopbackPrinter device;
    TOrvBluetoothPrint printer;
    printer.SetFontFamily(QStringLiteral("Merchant Copy Doublesize"));
    QListWidget list;
    list.resize(620, 600);
    list.show();
    printer.SetListBox(&list);
    const TSelectResult selected = printer.TrySelectTarget(
        TPrinterTarget::Parse(QStringLiteral("tcp://127.0.0.1:%1").arg(device.Port())), true);
    if (!selected.Ok) {
        std::fprintf(stderr, "cannot reach the loopback printer: %s\n", qPrintable(selected.Message));
        return 1;
    }
    printer.SetIsBluetoothPrint(true);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<double> totals;
    std::vector<double> stalls;
    for (int round = 0; round < rounds; ++round) {
        printer.ComposeTestReceipt();
        QString error;
        qint64 expected = 0;
        for (const QByteArray& write :
             TOrvBluetoothPrint::EncodeBitmap(printer.ConvertToBitmap(&list), printer.GetPaperWidth(), error))
            expected += write.size();
        const qint64 before = device.Received();

        QElapsedTimer clock;
        QElapsedTimer tick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, tick.nsecsElapsed());
            tick.restart();
        });
        clock.start();
        tick.start();
        ticker.start();
        // The stall of the call itself counts too.
        printer.PrintReceipt(false);
        longest = std::max(longest, tick.nsecsElapsed());
        tick.restart();
        while (device.Received() - before < expected || printer.PendingPrints() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (clock.elapsed() > 30000) {
                std::fprintf(stderr, "print did not arrive\n");
                return 1;
            }
        }
        const double total = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        totals.push_back(total);
        stalls.push_back(longest / 1e6);
    }
    std::sort(totals.begin(), totals.end());
    std::sort(stalls.begin(), stalls.end());
    std::printf("{\"bench\": \"print-receipt-tcp-loopback\", \"rounds\": %d, \"bytes\": %lld, "
                "\"to_last_byte_ms_median\": %.2f, \"to_last_byte_ms_max\": %.2f, "
                "\"ui_longest_stall_ms_median\": %.2f, \"ui_longest_stall_ms_max\": %.2f}\n",
                rounds, static_cast<long long>(device.Received() / rounds), totals[totals.size() / 2],
                totals.back(), stalls[stalls.size() / 2], stalls.back());
    return 0;
}
