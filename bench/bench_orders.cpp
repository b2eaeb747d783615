// The order screen on a menu of 200 products in one category, their pictures already on disk,
// against the seeded back-office on 127.0.0.1. Reports the UI thread's CPU time (the work a
// cashier would wait for; the server's own time is not in it) and the wall time:
// - opening a fresh order screen until the category page's 200 tiles are drawn (target < 100 ms),
//   and until their pictures are on them and drawn again;
// - "Add Cart" of a product with two modifiers onto a cart of 30 lines, with the entry view and
//   the totals (target < 2 ms), and with the order column painted after it.
// Usage: bench_orders [rounds]

#include "BenchSupport.h"
#include "TestSupport.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "sales/ProductPopup.h"
#include "sales/frOrders.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/StyleBook.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{

using namespace BenchSupport;

bool Idle(TFOrders& screen)
{
    return WaitUntil([&] { return !screen.Task()->IsBusy() && !screen.PictureTask()->IsBusy(); });
}

QListWidgetItem* Find(QListWidget* list, const QString& name)
{
    const auto found = list->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

struct TOpening {
    double PageCpu, PageWall, PicturesCpu, PicturesWall;
};

// A fresh screen, as at start-up, opened on the big category.
bool OpenOnce(const QString& category, TOpening& result)
{
    QWidget host;
    host.resize(1080, 720);
    auto* screen = new TFOrders(&host);
    screen->resize(host.size());
    host.show();
    QCoreApplication::processEvents();

    QElapsedTimer wall;
    wall.start();
    const double cpu = ThreadCpuMs();
    screen->Show();
    if (!WaitUntil([&] { return !screen->Task()->IsBusy(); }) || !Find(screen->lbCategory, category))
        return false;
    screen->lbCategoryItemClick(Find(screen->lbCategory, category));
    if (!WaitUntil([&] { return !screen->Task()->IsBusy(); }) || screen->ActiveListBox()->count() < 200)
        return false;
    screen->grab(); // drawn
    result.PageCpu = ThreadCpuMs() - cpu;
    result.PageWall = wall.nsecsElapsed() / 1e6;
    if (!Idle(*screen))
        return false;
    screen->grab();
    result.PicturesCpu = ThreadCpuMs() - cpu;
    result.PicturesWall = wall.nsecsElapsed() / 1e6;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScopedWorkDir workDir;
    GlobalFunction::CreateBaseDirectory();
    StyleBook::Install();
    MessageCapture capture;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    BackofficeServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "the back-office did not start:\n%s\n", qPrintable(server.Output()));
        return 1;
    }
    server.ApplyToConfig();
    const ServerApi api = ServerApi::Configured();

    // A category of 200 products, with the seeded pictures in turn.
    TRecordSet inserted;
    if (!api.CategoryInsertData(inserted, QStringLiteral("Bench Menu"), QStringLiteral("0"))) {
        std::fprintf(stderr, "cannot add the category\n");
        return 1;
    }
    TRecordSet categories;
    api.CategoryGetDataForOrder(categories);
    QString categoryId;
    for (categories.First(); !categories.Eof(); categories.Next())
        if (categories.FieldByName(QStringLiteral("category_name")).AsString() == QLatin1String("Bench Menu"))
            categoryId = categories.FieldByName(QStringLiteral("category_id")).AsString();
    const QStringList pictures =
        QDir(server.AssetsPath() + QStringLiteral("/itemproducts")).entryList({QStringLiteral("*.jpg")});
    for (int i = 0; i < 200; ++i) {
        TRecordSet row;
        if (!api.ItemInsertData(row, QStringLiteral("Dish %1").arg(i + 1, 3, 10, QLatin1Char('0')),
                                QStringLiteral("Bench dish"), QString::number(20000 + 500 * i), categoryId,
                                pictures.isEmpty() ? QString() : pictures[i % pictures.size()])) {
            std::fprintf(stderr, "cannot add product %d\n", i);
            return 1;
        }
    }

    // The first opening fetches the pictures; the measured ones find them on disk.
    TOpening opening{};
    if (!OpenOnce(QStringLiteral("Bench Menu"), opening)) {
        std::fprintf(stderr, "the order screen did not open\n");
        return 1;
    }
    std::vector<double> pageCpu, pageWall, picturesCpu, picturesWall;
    for (int round = 0; round < rounds; ++round) {
        if (!OpenOnce(QStringLiteral("Bench Menu"), opening)) {
            std::fprintf(stderr, "the order screen did not open\n");
            return 1;
        }
        pageCpu.push_back(opening.PageCpu);
        pageWall.push_back(opening.PageWall);
        picturesCpu.push_back(opening.PicturesCpu);
        picturesWall.push_back(opening.PicturesWall);
    }

    // "Add Cart" onto 30 lines: ten entries of a product and two modifiers.
    QWidget host;
    host.resize(1080, 720);
    auto* screen = new TFOrders(&host);
    screen->resize(host.size());
    host.show();
    screen->Show();
    Idle(*screen);
    screen->btnAddOrderClick();
    screen->loViewNewOrder->edName->setText(QStringLiteral("Bench"));
    screen->loViewNewOrder->swDineIn->setChecked(false);
    screen->loViewNewOrder->btnNewOrderClick();
    screen->lbCategoryItemClick(Find(screen->lbCategory, QStringLiteral("Rice & Noodles")));
    Idle(*screen);
    const auto prepare = [&](const QString& note) {
        screen->lbItemClick(Find(screen->ActiveListBox(), QStringLiteral("Nasi Goreng")));
        Idle(*screen);
        QListWidget* spice = screen->loModifier->ClassGrids().value(0);
        QListWidget* topping = screen->loModifier->ClassGrids().value(1);
        if (!spice || !topping)
            return false;
        screen->lbModifierItemItemClick(0, spice->row(Find(spice, QStringLiteral("Hot"))));
        screen->lbModifierItemItemClick(1, topping->row(Find(topping, QStringLiteral("Fried Egg"))));
        screen->loModifier->SetNote(note);
        return true;
    };
    for (int i = 0; i < 10; ++i) {
        if (!prepare(QStringLiteral("N%1").arg(i))) {
            std::fprintf(stderr, "no modifiers for the cart\n");
            return 1;
        }
        screen->btnAddCartClick();
    }
    if (screen->Cart().QTransaction().RecordCount() != 30) {
        std::fprintf(stderr, "the cart has %d lines\n", screen->Cart().QTransaction().RecordCount());
        return 1;
    }
    std::vector<double> addCpu, addWall, paintedCpu;
    for (int round = 0; round < std::max(rounds, 20); ++round) {
        prepare(QStringLiteral("Bench"));
        QElapsedTimer wall;
        wall.start();
        const double cpu = ThreadCpuMs();
        screen->btnAddCartClick();
        addCpu.push_back(ThreadCpuMs() - cpu);
        addWall.push_back(wall.nsecsElapsed() / 1e6);
        screen->loOrder->repaint();
        paintedCpu.push_back(ThreadCpuMs() - cpu);
        // Back to 30 lines for the next round.
        const int added = screen->Cart().PreviousIndexOrder();
        screen->Cart().RemoveEntry(added);
        delete screen->lbCart->takeItem(screen->lbCart->count() - 1);
    }

    std::printf("{\"bench\": \"order-screen\", \"rounds\": %d, \"products\": 200, "
                "\"open_to_page_drawn_ui_cpu_ms\": %.2f, \"open_to_page_drawn_wall_ms\": %.2f, "
                "\"open_to_pictures_drawn_ui_cpu_ms\": %.2f, \"open_to_pictures_drawn_wall_ms\": %.2f, "
                "\"add_cart_30_lines_ui_cpu_ms\": %.3f, \"add_cart_30_lines_wall_ms\": %.3f, "
                "\"add_cart_30_lines_painted_ui_cpu_ms\": %.3f}\n",
                rounds, Median(pageCpu), Median(pageWall), Median(picturesCpu), Median(picturesWall),
                Median(addCpu), Median(addWall), Median(paintedCpu));
    return 0;
}
