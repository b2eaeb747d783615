// ESC/POS bit-image encoding of a 380 x 1000 receipt picture: the encoder on a picture already at
// paper width (thresholding and band packing), the whole path from a 760-wide source (grayscale,
// scaling, encoding), and a naive dot-by-dot loop for comparison. Prints milliseconds per picture
// at the end; scripts/bench-escpos sets them beside a JavaScript peer encoder's.

#include "printing/EscPosEncoder.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{

constexpr int kPaperWidth = 380;
constexpr int kHeight = 1000;

// The peer script's picture: text-like strokes, black on white, deterministic.
QImage ReceiptLike(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = (x * 7 + y * 13) % 29 < 6 && y % 24 < 16 ? 0xFF000000 : 0xFFFFFFFF;
    }
    return picture;
}

const QImage& PaperSized()
{
    static const QImage picture = ReceiptLike(kPaperWidth, kHeight);
    return picture;
}

const QImage& TwiceAsWide()
{
    static const QImage picture = ReceiptLike(2 * kPaperWidth, 2 * kHeight);
    return picture;
}

// The obvious encoder: every dot looked up with pixel() and tested on its own.
QByteArray NaiveBitmap(const QImage& picture)
{
    const int width = picture.width(), height = picture.height();
    QByteArray bytes("\x1b\x33\x18 ");
    for (int top = 0; top < height; top += 24) {
        bytes.append("\x1b*\x21");
        bytes.append(char(width & 0xFF));
        bytes.append(char((width >> 8) & 0xFF));
        const qsizetype bandStart = bytes.size();
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) {
                unsigned char byte = 0;
                for (int b = 0; b < 8; ++b) {
                    const int y = top + 8 * k + b;
                    if (y >= height)
                        continue;
                    const QRgb p = picture.pixel(x, y);
                    if ((30 * qRed(p) + 59 * qGreen(p) + 11 * qBlue(p)) / 100 < 127)
                        byte |= 0x80 >> b;
                }
                bytes.append(char(byte));
            }
        // DLE followed by EOT, ENQ or DC4 loses the second byte's bit 2.
        for (qsizetype i = bandStart; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 0x10 && (bytes[i + 1] == 0x04 || bytes[i + 1] == 0x05 || bytes[i + 1] == 0x14))
                bytes[i + 1] = char(bytes[i + 1] & ~0x04);
        bytes.append("\r\n");
    }
    bytes.append("\x1b\x32 ");
    return bytes;
}

void BM_EncodePaperPicture(benchmark::State& state)
{
    const QImage& picture = PaperSized();
    for (auto _ : state)
        benchmark::DoNotOptimize(TEscPosEncoder::Bitmap(picture));
}

void BM_PaperPictureAndEncode(benchmark::State& state)
{
    const QImage& source = TwiceAsWide();
    for (auto _ : state)
        benchmark::DoNotOptimize(TEscPosEncoder::Bitmap(TEscPosEncoder::PaperPicture(source, kPaperWidth)));
}

void BM_NaiveDotByDot(benchmark::State& state)
{
    const QImage& picture = PaperSized();
    for (auto _ : state)
        benchmark::DoNotOptimize(NaiveBitmap(picture));
}

BENCHMARK(BM_EncodePaperPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaperPictureAndEncode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaiveDotByDot)->Unit(benchmark::kMicrosecond);

class TimeReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Seconds; // wall time per iteration
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                Seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The fast encoder and the naive one must agree before their times mean anything.
    if (TEscPosEncoder::Bitmap(PaperSized()) != NaiveBitmap(PaperSized())) {
        std::fprintf(stderr, "encoder and naive reference disagree on the benchmark picture\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    // One "escpos_ms NAME VALUE" line per benchmark, milliseconds per picture, for scripts to read.
    for (const auto& [name, seconds] : reporter.Seconds)
        std::printf("escpos_ms %s %.4f\n", name.c_str(), seconds * 1000.0);
    const auto fast = reporter.Seconds.find("BM_EncodePaperPicture");
    const auto naive = reporter.Seconds.find("BM_NaiveDotByDot");
    if (fast != reporter.Seconds.end() && naive != reporter.Seconds.end() && fast->second > 0)
        std::printf("naive / encoder: %.1f times\n", naive->second / fast->second);
    benchmark::Shutdown();
    return 0;
}
