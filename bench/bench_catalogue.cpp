// The menu screens' two costs, each side by side with the way it was avoided:
// - a list of 1000 categories (a canned reply on 127.0.0.1): the UI thread's CPU time to show the
//   first batch (16 rows) against building every row, as a list without batches would;
// - a 4000 x 3000 phone photo made ready for upload: the decode at the reduced size that
//   ProductPicture::Prepare does, against a full decode scaled down afterwards.
// Usage: bench_catalogue [rounds]

#include "BenchSupport.h"
#include "StubHttpServer.h"
#include "TestSupport.h"
#include "catalogue/ProductPicture.h"
#include "catalogue/frCategory.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "shell/BackgroundTask.h"
#include "shell/StyleBook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <vector>

namespace
{

using namespace BenchSupport;

QByteArray CategoryReply(int rows)
{
    QByteArray data = R"({"status":200,"messages":"Success","data":[)";
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            data += ',';
        data += QStringLiteral(R"({"category_id":"cat-%1","category_name":"Category %1","category_index":%1,)"
                               R"("total_item":%2,"cdt":"2026-12-01 10:00:00","active":1})")
                    .arg(i)
                    .arg(i % 9)
                    .toUtf8();
    }
    return data + "]}";
}

// The category screen with its batch fill within reach.
class TBenchCategory : public TFCategory
{
public:
    using TFCatalogue::FillData;
    using TFCategory::TFCategory;
};

struct TListCost {
    double FirstBatchMs, AllRowsMs, LastBatchMs;
};

// Loads the list; the UI thread's CPU time until the first batch is drawn.
double Load(TBenchCategory* screen)
{
    const double before = ThreadCpuMs();
    screen->Show();
    WaitUntil([screen] { return !screen->Task()->IsBusy(); });
    QCoreApplication::processEvents();
    return ThreadCpuMs() - before;
}

// The UI thread's CPU time of adding a batch of `total` (+1) rows and drawing the list.
double Fill(TBenchCategory* screen, int total)
{
    const double before = ThreadCpuMs();
    screen->FillData(total);
    QCoreApplication::processEvents();
    screen->lbData->viewport()->repaint();
    return ThreadCpuMs() - before;
}

TListCost ListOnce()
{
    TListCost cost{};
    QWidget host;
    host.resize(1080, 720);
    auto* screen = new TBenchCategory(&host);
    screen->resize(host.size());
    host.show();
    cost.FirstBatchMs = Load(screen);
    // Every row at once, as a list without batches would build them.
    cost.AllRowsMs = cost.FirstBatchMs + Fill(screen, 1000);
    // One scroll step at the end of a long list: the rows already there are not built again.
    screen->searchDataClick();
    Load(screen);
    Fill(screen, 1000 - 16 - 7);
    cost.LastBatchMs = Fill(screen, 5);
    return cost;
}

QString PhonePhoto(const QString& folder)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&photo);
    for (int i = 0; i < 60; ++i)
        painter.fillRect(QRect((i * 397) % 3800, (i * 211) % 2800, 400, 300),
                         QColor::fromHsv(i * 6, 180, 220));
    painter.end();
    const QString path = folder + "/phone.jpg";
    QImageWriter writer(path, "jpg");
    writer.setQuality(92);
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    writer.write(photo);
    return path;
}

double FullDecodeMs(const QString& source, const QString& target)
{
    QElapsedTimer clock;
    clock.start();
    QImageReader reader(source);
    reader.setAutoTransform(true);
    QImage picture = reader.read().scaled(ProductPicture::MaxSide, ProductPicture::MaxSide,
                                          Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImageWriter writer(target, "jpg");
    writer.setQuality(ProductPicture::JpegQuality);
    writer.write(picture);
    return clock.nsecsElapsed() / 1e6;
}

double PrepareMs(const QString& source, const QString& target)
{
    QElapsedTimer clock;
    clock.start();
    ProductPicture::Prepare(source, target, nullptr);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    ScopedWorkDir workDir;
    GlobalFunction::CreateBaseDirectory();
    StyleBook::Install();
    TConfigApp config;
    Globals::ConfigApp = &config;
    StubHttpServer stub;
    stub.SetReply(200, CategoryReply(1000));
    config.Server().Host = stub.Host();
    config.Server().RestoID = QStringLiteral("KRV0001");

    std::vector<double> first, all, last;
    for (int i = 0; i < rounds; ++i) {
        const TListCost cost = ListOnce();
        first.push_back(cost.FirstBatchMs);
        all.push_back(cost.AllRowsMs);
        last.push_back(cost.LastBatchMs);
    }
    const double firstMs = Median(first), allMs = Median(all), lastMs = Median(last);
    std::printf(
        "1000 categories, UI CPU: first batch of 16 rows %.1f ms; all 1000 rows at once %.1f ms (%.0fx); "
        "a batch of 6 at row 994 %.1f ms\n",
        firstMs, allMs, allMs / firstMs, lastMs);

    const QString photo = PhonePhoto(workDir.Path());
    std::vector<double> full, prepared;
    for (int i = 0; i < rounds; ++i) {
        full.push_back(FullDecodeMs(photo, workDir.File("full.jpg")));
        prepared.push_back(PrepareMs(photo, workDir.File("prepared.jpg")));
    }
    const double fullMs = Median(full), preparedMs = Median(prepared);
    std::printf("4000x3000 photo to a %d px upload: full decode then scale %.1f ms; reduced decode %.1f ms "
                "(%.1fx)\n",
                ProductPicture::MaxSide, fullMs, preparedMs, fullMs / preparedMs);
    Globals::ConfigApp = nullptr;
    return 0;
}
