// The dashboard's reload, against the back-office on 127.0.0.1 holding a busy day: 75 orders still
// to be paid (and so 75 order and 75 payment tiles) and 10 popular dishes. Reports the UI thread's
// CPU time per reload (target < 8 ms): the first fill, a reload in which one order changed, and a
// reload in which nothing changed (which must redraw no tile). Then a year of orders (100,000
// transactions, two lines each) goes into the database and "Transaction/GetDashboard" is timed
// from the client, request to parsed reply (target for the back-office: < 20 ms).
// Usage: bench_dashboard [rounds]

#include "BenchSupport.h"
#include "TestSupport.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "order/CartModel.h"
#include "order/DetailOrder.h"
#include "order/OrderBody.h"
#include "sales/frDashboard.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/StyleBook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{

using namespace BenchSupport;

// Passes on what WaitUntil returns. The first fill in main treats false as a failure, while the
// reload rounds go on without looking at it.
bool WaitIdle(TFDashboard& screen)
{
    return WaitUntil([&] { return !screen.Task()->IsBusy(); });
}

// One pending order of `products` lines (each product one of ten dishes).
bool AddOrder(const ServerApi& api, int number, const QStringList& products)
{
    TCartModel cart;
    // Neighbouring entries of the product list, wrapping at its end: with ten products, order 9
    // gets dishes 9 and 0. Over the 75 orders each dish is therefore sold 14 to 16 times.
    for (int i = 0; i < 2; ++i) {
        TCartLine line;
        line.ItemID = line.ParentItemID = products[(number + i) % products.size()];
        line.RestoID = Globals::ConfigApp->Server().RestoID;
        line.ItemName = QStringLiteral("Dish %1").arg((number + i) % products.size());
        line.Price = 25000;
        line.ItemType = QStringLiteral("MAIN");
        line.Quantity = 1;
        line.IndexOrder = i;
        // AppendCartLine answers with a text, and an empty one means the line was taken. Anything
        // else gives up before the order is sent.
        if (!cart.AppendCartLine(line).isEmpty())
            return false;
    }
    TDetailOrder header;
    header.RestoID = Globals::ConfigApp->Server().RestoID;
    header.TransactionID = GlobalFunction::GenerateGUID();
    header.Invoice = QStringLiteral("INV.BENCH.%1").arg(number);
    header.CustomerName = QStringLiteral("Guest %1").arg(number);
    header.TableNumber = QStringLiteral("T%1").arg(number % 12);
    header.TransactionType = QStringLiteral("Order");
    header.Status = QStringLiteral("Pending");
    header.OrderType = QStringLiteral("Take Away");
    header.OrderProgress = QStringLiteral("Queue");
    // Two lines of one dish at 25000 each. The sum is written out by hand, so it has to follow any
    // change to the loop above.
    header.TotalAmount = header.GrandAmount = 50000;
    TRecordSet result;
    if (api.TransactionInsertJSON(result, TOrderBody{header, cart.Lines()}.ToJSON()))
        return true;
    // A refused order may come back without a usable record set, so both the set and the field are
    // checked before the message is read.
    if (result.Active() && result.HasField(QStringLiteral("messages")))
        std::fprintf(stderr, "%s\n", qPrintable(result.FieldByName(QStringLiteral("messages")).AsString()));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScopedWorkDir workDir;
    GlobalFunction::CreateBaseDirectory();
    StyleBook::Install();
    MessageCapture capture;
    // Text that is not a number gives 0 from atoi and is raised to 1, so each median has at least
    // one sample.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    // The demo restaurant, then a busy day: 75 more orders waiting for payment.
    BackofficeServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "the back-office did not start:\n%s\n", qPrintable(server.Output()));
        return 1;
    }
    // Has to come before ServerApi::Configured and before AddOrder, which reads RestoID from the
    // same configuration.
    server.ApplyToConfig();
    const ServerApi api = ServerApi::Configured();
    // These ten ids are used again for the year of orders below, so both sets of orders sell the
    // same dishes.
    QStringList products;
    for (int i = 0; i < 10; ++i)
        products << GlobalFunction::GenerateGUID();
    for (int i = 0; i < 75; ++i)
        if (!AddOrder(api, i, products)) {
            std::fprintf(stderr, "cannot add order %d\n", i);
            return 1;
        }

    QWidget host;
    host.resize(1080, 720);
    auto* screen = new TFDashboard(&host);
    screen->resize(host.size());
    host.show();
    // Handles the events of showing the host window now, so they are not charged to the first
    // fill.
    QCoreApplication::processEvents();

    double cpu = ThreadCpuMs();
    screen->Show();
    // The periodic reload is stopped so that none lands inside a measurement; the rounds below
    // call tiLoadTimer themselves.
    screen->tiLoad->stop();
    // Both lists must hold one tile per order added above, so 75 here goes with the 75 of that
    // loop.
    if (!WaitIdle(*screen) || screen->lbOrderList->count() != 75 || screen->lbPayment->count() != 75) {
        std::fprintf(stderr, "the dashboard did not fill (%d orders)\n", screen->lbOrderList->count());
        return 1;
    }
    // Renders the widget at once, which puts the painting of the tiles into the first figure as
    // well.
    screen->grab();
    const double first = ThreadCpuMs() - cpu;

    std::vector<double> unchanged, oneChanged;
    TRecordSet orders;
    api.TransactionGetDataList(orders, QString());
    QStringList ids;
    for (orders.First(); !orders.Eof(); orders.Next())
        ids << orders.FieldByName(QStringLiteral("transaction_id")).AsString();
    const QStringList progress = {QStringLiteral("In Progress"), QStringLiteral("Ready")};
    for (int round = 0; round < rounds; ++round) {
        // Nothing has changed at this point: the previous round's update was already loaded by its
        // own second reload, and round 0 follows the first fill.
        cpu = ThreadCpuMs();
        screen->tiLoadTimer();
        WaitIdle(*screen);
        QCoreApplication::processEvents(); // whatever the reload made to repaint
        unchanged.push_back(ThreadCpuMs() - cpu);

        TRecordSet result;
        // The update is sent before the clock is read again, so its cost stays out of the figure.
        // If the list holds 75 ids, round 75 returns to the first with "Ready" after "In
        // Progress", which is again a real change.
        api.TransactionUpdateOrderProgress(result, ids.value(round % std::max<qsizetype>(1, ids.size())),
                                           progress[round % 2], false);
        cpu = ThreadCpuMs();
        screen->tiLoadTimer();
        WaitIdle(*screen);
        QCoreApplication::processEvents();
        oneChanged.push_back(ThreadCpuMs() - cpu);
    }
    // A year of orders, written straight into the back-office's database.
    sqlite3* db = nullptr;
    if (sqlite3_open(server.DatabasePath().toUtf8().constData(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    // The back-office is still running on this file, so a lock it holds is waited for, up to ten
    // seconds, instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    // One transaction around all 300,000 inserts; otherwise SQLite would commit each row on its
    // own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* order = nullptr;
    sqlite3_stmt* line = nullptr;
    // ?1 serves as both id and invoice and ?3 as both times, so three bindings fill the row.
    sqlite3_prepare_v2(
        db,
        "INSERT INTO transactions(transaction_id, resto_id, customer_name, table_number, invoice, "
        "status, order_type, order_progress, cdt, udt, total_amount, grand_amount) VALUES "
        "(?1, ?2, 'Guest', 'A1', ?1, 'Paid', 'Dine In', 'Complete', ?3, ?3, 50000, 56000)",
        -1, &order, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO transaction_lines(transaction_id, line_no, item_id, resto_id, item_name, "
                       "item_type, quantity, price) VALUES (?1, ?2, ?3, ?4, 'Dish', 'MAIN', 1, 25000)",
                       -1, &line, nullptr);
    const QByteArray resto = Globals::ConfigApp->Server().RestoID.toUtf8();
    // Orders 316 seconds apart cover about 365.7 days, so starting 366 days back puts the last one
    // some six hours before now.
    const QDateTime start = QDateTime::currentDateTime().addDays(-366);
    for (int i = 0; i < 100000; ++i) {
        const QByteArray id = QByteArrayLiteral("year-") + QByteArray::number(i);
        const QByteArray at = start.addSecs(static_cast<qint64>(i) * 316)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  .toUtf8();
        sqlite3_bind_text(order, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(order, 2, resto.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(order, 3, at.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(order);
        // A statement must be reset before it can be bound again for the next row.
        sqlite3_reset(order);
        for (int n = 0; n < 2; ++n) {
            const QByteArray product = products[(i + n) % products.size()].toUtf8();
            sqlite3_bind_text(line, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(line, 2, n);
            sqlite3_bind_text(line, 3, product.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(line, 4, resto.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(order);
    sqlite3_finalize(line);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::vector<double> dashboard;
    // At least 20 requests are timed, even when fewer reload rounds were asked for.
    for (int round = 0; round < std::max(rounds, 20); ++round) {
        TRecordSet reply;
        QElapsedTimer clock;
        clock.start();
        if (!api.TransactionGetDashboard(reply, QDate::currentDate())) {
            std::fprintf(stderr, "GetDashboard failed\n");
            return 1;
        }
        dashboard.push_back(clock.nsecsElapsed() / 1e6);
    }

    std::printf("{\"bench\": \"dashboard-reload\", \"rounds\": %d, \"orders\": %d, \"payments\": %d, "
                "\"dishes\": %d, \"first_fill_ui_cpu_ms\": %.2f, \"reload_unchanged_ui_cpu_ms\": %.2f, "
                "\"reload_one_changed_ui_cpu_ms\": %.2f, \"get_dashboard_100k_year_ms\": %.2f}\n",
                rounds, screen->lbOrderList->count(), screen->lbPayment->count(),
                screen->lbPopularDishes->count(), first, Median(unchanged), Median(oneChanged),
                Median(dashboard));
    return 0;
}
