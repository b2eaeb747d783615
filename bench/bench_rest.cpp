// Item/GetData of 1,000 products through the client code (request, envelope, record set) against
// karvel-backoffice on loopback. Reports the median and the 99th percentile per request.
// Target: p50 at most 3.5 ms, p99 at most 6 ms.

#include "TestSupport.h"

#include "foundation/JsonDocument.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "server/ApiBody.h"
#include "server/OrvControlRest.h"
#include "server/ReplyEnvelope.h"
#include "server/ServerApi.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kProducts = 1000;

// Takes the samples by value because it sorts them; the caller's order is kept. For 500 samples
// and p = 0.50 the rank is 250, which is index 249. The clamp keeps rank 0 from wrapping around
// when 1 is subtracted.
double Percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    // Nearest rank.
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

// Collects the samples of ItemGetData1000 so that main() can print its summary line after the
// benchmark's own state is gone.
std::vector<double> AllSamples;

void ItemGetData1000(benchmark::State& state)
{
    std::vector<double> samples;
    for (auto _ : state) {
        // Each request is timed by hand because the library keeps just the total time, and
        // percentiles need the single samples.
        const auto start = std::chrono::steady_clock::now();
        TRecordSet data;
        const bool ok = ServerApi::Configured().ItemGetData(data, QString());
        const auto end = std::chrono::steady_clock::now();
        // Checked after the end time is taken, so the check is not in the sample. A short or
        // failed answer ends the benchmark, since its time would not be that of 1000 rows.
        if (!ok || data.RecordCount() != kProducts) {
            state.SkipWithError("Item/GetData did not answer 1000 rows");
            break;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    state.counters["p50_ms"] = Percentile(samples, 0.50);
    state.counters["p99_ms"] = Percentile(samples, 0.99);
    state.counters["rows"] = kProducts;
    AllSamples.insert(AllSamples.end(), samples.begin(), samples.end());
}

// The two halves of one call, to see where the time goes: the HTTP exchange alone (server work
// included), and the conversion of the payload rows into a record set alone.
QString ItemListBody()
{
    return HelperJSONRequest::toJSON(
        ApiBody(ServerApi::Configured().Connection().RestoID).ListQuery(QString(), false));
}

void TransferOnly(benchmark::State& state)
{
    // Made before the loop, so the time to build the body is not counted as transfer.
    const QString body = ItemListBody();
    for (auto _ : state) {
        // A new request per iteration, so its setup, the header and the body are part of the
        // measured time.
        TRequestAPI request;
        request.URL = ServerApi::Configured().URL(QStringLiteral("Item/GetData"));
        request.Method = TRESTRequestMethod::rmPOST;
        const TConfigServer& server = Globals::ConfigApp->Server();
        request.AddParameter(server.KeyName, server.KeyValue, TRESTRequestParameterKind::pkHTTPHEADER);
        request.AddBody(body, QStringLiteral("application/json"));
        request.Execute(true);
        // The reply is fetched but not parsed; that part is measured by ConvertOnly.
        benchmark::DoNotOptimize(request.RawContent().size());
    }
}

// The whole reply body of one Item/GetData call.
QByteArray ItemListReply()
{
    TRequestAPI request;
    request.URL = ServerApi::Configured().URL(QStringLiteral("Item/GetData"));
    request.Method = TRESTRequestMethod::rmPOST;
    const TConfigServer& server = Globals::ConfigApp->Server();
    request.AddParameter(server.KeyName, server.KeyValue, TRESTRequestParameterKind::pkHTTPHEADER);
    request.AddBody(ItemListBody(), QStringLiteral("application/json"));
    request.Execute(true);
    return request.RawContent();
}

// The view points into the array and copies nothing, so the array must outlive it and stay
// unchanged. That is why the callers hold the reply or payload in a named variable and do not pass
// a temporary.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// As the request routine does it: read the envelope, its payload into the record set.
void ConvertOnly(benchmark::State& state)
{
    // One real reply is fetched before the loop and converted again and again, so neither the
    // server nor the network is in this time.
    const QByteArray reply = ItemListReply();
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    for (auto _ : state) {
        TRecordSet data;
        // No HTTP exchange takes place here, so the status of a successful one is passed as a
        // constant.
        ReplyEnvelope::Read(data, 200, reply);
        benchmark::DoNotOptimize(data.RecordCount());
    }
}

// The payload alone ("data" of the reply) as UTF-8 JSON text.
QByteArray ItemListPayload()
{
    const QByteArray reply = ItemListReply();
    TJsonDocument document;
    TJsonRows envelope;
    if (!document.Open(View(reply)) || !JsonRead::Rows(document, envelope))
        return {};
    // The envelope is read as rows as well, and its members are searched by name. An unreadable
    // reply and one without this member both give an empty array.
    for (const TJsonRows::TMember& member : envelope.Members)
        if (member.Name == "data")
            return TJsonRows::TextForm(member).toUtf8();
    return {};
}

// The two steps of the conversion apart: reading the payload as rows, and filling the record set.
void ParseOnly(benchmark::State& state)
{
    const QByteArray payload = ItemListPayload();
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
    for (auto _ : state) {
        TJsonDocument document;
        TJsonRows rows;
        // Reading the rows runs only if the document opened. Both objects are new in each
        // iteration, so the cost of making them is included.
        benchmark::DoNotOptimize(document.Open(View(payload)) && JsonRead::Rows(document, rows));
    }
}

void FillOnly(benchmark::State& state)
{
    const QByteArray payload = ItemListPayload();
    TJsonDocument document;
    TJsonRows rows;
    // The payload is parsed once, before the loop, so the loop times the filling alone. If it
    // cannot be read, SkipWithError also keeps the loop below from running.
    if (!document.Open(View(payload)) || !JsonRead::Rows(document, rows))
        state.SkipWithError("the payload did not read");
    for (auto _ : state) {
        TRecordSet data;
        LoadFromJSON(data, rows, true);
        benchmark::DoNotOptimize(data.RecordCount());
    }
}

// Tops the demo restaurant's products up to exactly kProducts.
bool FillProducts()
{
    TRecordSet data;
    int existing = 0;
    // If this first call fails, the count stays 0 and the loop below tries to insert all the
    // products.
    if (ServerApi::Configured().ItemGetData(data, QString()))
        existing = data.RecordCount();
    // Done before the inserts because each new product needs a category id; the first category
    // found serves for all of them.
    if (!ServerApi::Configured().CategoryGetDataForOrder(data) || data.IsEmpty()) {
        std::fprintf(stderr, "bench_rest: no category to put products in\n");
        return false;
    }
    data.First();
    const QString categoryId = data.FieldByName(QStringLiteral("category_id")).AsString();
    // Starts at the number already there: with 12 products it inserts numbers 12 to 999, which is
    // 988 calls. With 1000 or more it inserts nothing.
    for (int i = existing; i < kProducts; ++i) {
        if (!ServerApi::Configured().ItemInsertData(
                data, QStringLiteral("Bench dish %1").arg(i),
                QStringLiteral("A dish made for the benchmark, number %1").arg(i),
                QString::number(10000 + i * 250), categoryId, QString())) {
            std::fprintf(stderr, "bench_rest: Item/InsertData failed\n");
            return false;
        }
    }
    // Reads the list back, because ItemGetData1000 accepts exactly this number of rows. More
    // products than that at the start make this return false.
    return ServerApi::Configured().ItemGetData(data, QString()) && data.RecordCount() == kProducts;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ScopedWorkDir workDir;
    BackofficeServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "bench_rest: karvel-backoffice did not start\n%s\n",
                     qPrintable(server.Output()));
        return 1;
    }
    // Must come before FillProducts() and the benchmarks, which take the server's address and key
    // from the configuration.
    server.ApplyToConfig();
    if (!FillProducts()) {
        std::fprintf(stderr, "bench_rest: could not set up %d products\n", kProducts);
        return 1;
    }

    // With the iterations fixed at 500, the 99th percentile is the 495th lowest sample, so five
    // slower ones may lie above it. Real time is used because waiting for the server costs this
    // thread no CPU time.
    benchmark::RegisterBenchmark("ItemGetData/1000_products", ItemGetData1000)
        ->Iterations(500)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ItemGetData/transfer_only", TransferOnly)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // This one and the two below work within the process, so the library's default, CPU time,
    // suits them.
    benchmark::RegisterBenchmark("ItemGetData/reply_conversion_only", ConvertOnly)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ItemGetData/payload_parse_only", ParseOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ItemGetData/recordset_fill_only", FillOnly)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // If a filter left ItemGetData1000 out, there are no samples and both percentiles print as
    // 0.00.
    std::printf("Item/GetData of %d products over %zu requests: p50 %.2f ms, p99 %.2f ms (target p50 <= 3.5, "
                "p99 <= 6 ms)\n",
                kProducts, AllSamples.size(), Percentile(AllSamples, 0.50), Percentile(AllSamples, 0.99));
    return 0;
}
