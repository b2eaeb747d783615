// LoadFromJSON of a 1,000-row product reply against bare parses of the same text: simdjson's DOM
// parser (the target: LoadFromJSON at most 6 times its time) and nlohmann's. Prints the ratios
// after the run.

#include "foundation/OrvHelperMemoryTable.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace
{

// A reply like "Item/GetData" returns: ten members per product, realistic values.
std::string ProductReply(int rows)
{
    static const char* const names[] = {
        "Nasi Goreng Spesial", "Mie Ayam Bakso", "Es Teh Manis", "Sate Ayam",   "Soto Betawi",
        "Gado-Gado",           "Kopi Susu",      "Rendang Sapi", "Ayam Geprek", "Jus Alpukat"};
    static const char* const categories[] = {"Makanan", "Minuman", "Snack", "Dessert"};
    // The fixed seed makes the same reply text on every run of one build, so the ratios of two
    // runs compare the same work.
    std::mt19937 random(42);
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (int i = 0; i < rows; ++i) {
        // The text takes 36 characters and the terminator, 37 of the 40 bytes. The last group
        // cannot grow past 12 digits: a 32-bit value times 4099 stays below 2^48.
        char guid[40];
        std::snprintf(guid, sizeof guid, "%08X-%04X-%04X-%04X-%012llX", unsigned(random()),
                      unsigned(random() & 0xFFFF), unsigned(random() & 0xFFFF), unsigned(random() & 0xFFFF),
                      static_cast<unsigned long long>(random()) * 4099u);
        nlohmann::ordered_json row;
        row["id_item"] = 1000 + i;
        row["resto_id"] = "RST-0001";
        row["id_category"] = 1 + int(random() % 4);
        row["category_name"] = categories[random() % 4];
        row["item_name"] = std::string(names[random() % 10]) + " " + std::to_string(i);
        row["description"] = "Hidangan khas dengan bumbu rempah pilihan, disajikan hangat. Porsi " +
                             std::to_string(1 + random() % 3) + " orang.";
        // Prices run from 5000 to 104500 in steps of 500, and about a quarter get another 0.5. The
        // value is a double, so dump() writes whole prices with a decimal point too (5000.0) and
        // the parsers meet floating-point numbers in every row.
        row["price"] = double(5000 + (random() % 200) * 500) + ((random() % 4) == 0 ? 0.5 : 0.0);
        row["image"] = std::string(guid) + ".jpg";
        row["is_available"] = (random() % 5) != 0;
        row["active"] = "1";
        array.push_back(row);
    }
    return array.dump();
}

const std::string& ReplyText()
{
    // Built at the first call and kept until the program ends, so all the benchmarks read the same
    // bytes and the reference stays valid.
    static const std::string text = ProductReply(1000);
    return text;
}

void BM_NlohmannParse(benchmark::State& state)
{
    const std::string& text = ReplyText();
    for (auto _ : state) {
        auto parsed = nlohmann::ordered_json::parse(text);
        // Without this the compiler could drop a parse whose result nobody reads.
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The parser and its buffers are made once, as a program that parses many replies would.
void BM_SimdjsonDomParse(benchmark::State& state)
{
    // simdjson reads a little past the end of its input, so it needs this padded copy. The copy is
    // made before the loop and is not timed.
    const simdjson::padded_string text(ReplyText());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        // get() returns an error code, and zero means success. The element points into the
        // parser's own buffers and holds good until the next parse.
        if (parser.parse(text).get(root))
            state.SkipWithError("simdjson refused the reply");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_LoadFromJSON(benchmark::State& state)
{
    // The conversion to UTF-16 is done before the loop and is not timed. The throughput below is
    // still counted in the UTF-8 bytes of the reply, so the three benchmarks' rates can be
    // compared.
    const QString text = QString::fromStdString(ReplyText());
    // One record set serves all the iterations, so the row check also proves that a load replaces
    // the old rows: if it added to them, the second iteration would count 2000.
    TRecordSet ds;
    for (auto _ : state) {
        const bool ok = LoadFromJSON(ds, text, true);
        if (!ok || ds.RecordCount() != 1000)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ReplyText().size()));
}

// The function names become the benchmark names, which main() uses as keys to look up the times.
// Renaming a function here without changing the lookups there makes its ratio print as 0.00.
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFromJSON)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of each benchmark so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Times;    // wall time per iteration
    std::map<std::string, double> CpuTimes; // CPU time per iteration (steadier on a busy machine)
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregate rows such as mean and median are passed over, and so are runs without
        // iterations, which would divide by zero. The accumulated times are totals over the whole
        // run, hence the division.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                Times[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
                CpuTimes[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
            }
        // The base class prints the usual table; without this call the results would be kept but
        // not shown.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Gives LoadFromJSON's time over the parser's, so 900 µs against 300 µs is 3.00. It gives 0.0
    // when one of the two did not run, for example because a filter on the command line left it
    // out.
    auto ratio = [](const std::map<std::string, double>& times, const char* parser) {
        const auto parse = times.find(parser);
        const auto load = times.find("BM_LoadFromJSON");
        return parse != times.end() && load != times.end() && parse->second > 0 ? load->second / parse->second
                                                                                : 0.0;
    };
    std::printf(
        "\nLoadFromJSON / simdjson DOM parse (%zu bytes, 1000 rows): %.2f wall, %.2f CPU (target <= 6)\n",
        ReplyText().size(), ratio(reporter.Times, "BM_SimdjsonDomParse"),
        ratio(reporter.CpuTimes, "BM_SimdjsonDomParse"));
    std::printf("LoadFromJSON / nlohmann parse: %.2f wall, %.2f CPU\n",
                ratio(reporter.Times, "BM_NlohmannParse"), ratio(reporter.CpuTimes, "BM_NlohmannParse"));
    benchmark::Shutdown();
    return 0;
}
