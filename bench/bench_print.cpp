// A receipt from "Print Receipt" to the last byte on a network printer on loopback, as a cashier
// would print it: the test receipt composed in a real list box, captured, encoded and sent through
// the printer's queue to a TCP listener on 127.0.0.1. Reports:
// - the time from PrintReceipt() to the last byte received by the printer;
// - the UI thread's longest stall while the print runs (target: under one frame, 16 ms), measured
//   as the longest gap between the ticks of a 1 ms timer on the UI thread.
// Runs offscreen in a temporary folder; no server needed.

#include "LoopbackPrinter.h"
#include "TestSupport.h"
#include "foundation/OrvGlobalFunc.h"
#include "printing/OrvHelperPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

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
        const qint64 before = device.Received().size();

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
        while (device.Received().size() - before < expected || printer.PendingPrints() > 0) {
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
                rounds, static_cast<long long>(device.Received().size() / rounds), totals[totals.size() / 2],
                totals.back(), stalls[stalls.size() / 2], stalls.back());
    return 0;
}
