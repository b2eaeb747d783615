#include "EscPosEncoder.h"

#include "ColorToGray.h"

#include <QChar>

#include <algorithm>
#include <climits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

constexpr char kEsc = 0x1B;
constexpr char kDle = 0x10;
constexpr int kBandRows = 24;
constexpr int kBandHeaderSize = 5;
constexpr int kLineEndSize = 2;
// ESC 3 24 and a space before the bands, ESC 2 and a space after them.
constexpr char kSpacingOpen[] = {kEsc, '3', char(kBandRows), ' '};
constexpr char kSpacingClose[] = {kEsc, '2', ' '};

// trunc((30 R + 59 G + 11 B) / 100) < 127 is the same as the weighted sum being below 12700. Kept in
// integers: in floating point the sum for a gray often lands just under the gray itself (single
// precision makes gray 127 come out 126.99...), which would print a white dot black.
constexpr quint32 kBlackBelow = 12700;

// Rows are read straight from the pixel memory, which needs 32-bit pixels with colour channels
// that are not premultiplied.
QImage Readable(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)
        return picture;
    return picture.convertToFormat(QImage::Format_ARGB32);
}

quint32 BlackDot(quint32 pixel)
{
    const quint32 weight = 30 * ((pixel >> 16) & 0xFF) + 59 * ((pixel >> 8) & 0xFF) + 11 * (pixel & 0xFF);
    return weight < kBlackBelow;
}

// Sets bit `shift` of each column's word where the row's dot is black. The comparison yields a
// mask or 0/1, never a branch. With SSE2, four pixels at a time: bytes widened to 16 bits,
// multiplied and paired up by madd (the sums stay below 32768), compared as 32-bit integers.
void AddRow(const quint32* row, quint32* columns, int width, int shift)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i weights = _mm_setr_epi16(11, 59, 30, 0, 11, 59, 30, 0);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i limit = _mm_set1_epi32(int(kBlackBelow));
    const __m128i bit = _mm_set1_epi32(int(1u << shift));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        // Per pixel 11 B + 59 G and 30 R + 0 A, then the two halves added.
        const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights);
        const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights);
        const __m128i weight = _mm_madd_epi16(_mm_packs_epi32(low, high), ones);
        const __m128i black = _mm_and_si128(_mm_cmplt_epi32(weight, limit), bit);
        auto* out = reinterpret_cast<__m128i*>(columns + x);
        _mm_storeu_si128(out, _mm_or_si128(_mm_loadu_si128(out), black));
    }
#endif
    for (; x < width; ++x)
        columns[x] |= BlackDot(row[x]) << shift;
}

// One band as 24 bits per column, the band's top row in bit 23; each picture row is read once.
void PackBand(const QImage& picture, int top, std::vector<quint32>& columns)
{
    const int rows = std::min(kBandRows, picture.height() - top);
    std::fill(columns.begin(), columns.end(), 0u);
    for (int r = 0; r < rows; ++r)
        AddRow(reinterpret_cast<const quint32*>(picture.constScanLine(top + r)), columns.data(),
               picture.width(), kBandRows - 1 - r);
}

struct TBitmapLayout {
    int Width = 0;
    int Bands = 0;
    qsizetype BandSize() const { return kBandHeaderSize + 3 * qsizetype(Width) + kLineEndSize; }
    qsizetype Total() const
    {
        return qsizetype(sizeof kSpacingOpen) + Bands * BandSize() + sizeof kSpacingClose;
    }
};

TBitmapLayout Layout(const QImage& picture)
{
    if (picture.isNull() || picture.width() <= 0)
        return {};
    return {picture.width(), TEscPosEncoder::BandCount(picture.height())};
}

} // namespace

QByteArray TEscPosEncoder::LineSpacing(int dots)
{
    // A negative spacing means nothing to a printer; it gets the default like 0. The parameter is
    // one byte, so larger values stop at 255.
    if (dots <= 0)
        return QByteArray("\x1b\x32");
    QByteArray bytes("\x1b\x33");
    bytes.append(char(std::min(dots, 255)));
    return bytes;
}

QByteArray TEscPosEncoder::Text(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            bytes.append(char(unit));
            continue;
        }
        bytes.append('?');
        // A character beyond the basic plane is two UTF-16 units but one character on paper.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    bytes.append("\x1b\r\n");
    return bytes;
}

QImage TEscPosEncoder::PaperPicture(const QImage& receipt, int paperWidth)
{
    if (receipt.isNull() || receipt.width() <= 0 || receipt.height() <= 0 || paperWidth <= 0)
        return {};
    // paperWidth x height / width, rounded to nearest with halves to even.
    const qint64 scaled = qint64(paperWidth) * receipt.height();
    qint64 height = scaled / receipt.width();
    const qint64 twiceRest = 2 * (scaled % receipt.width());
    if (twiceRest > receipt.width() || (twiceRest == receipt.width() && (height & 1)))
        ++height;
    if (height <= 0 || height > INT_MAX)
        return {};

    // Scaling without smoothing only picks source pixels, and the "none" gray of a pixel ignores
    // its alpha, so picking first and graying the few picked pixels gives the same picture as
    // graying the whole source. The source is scaled as RGB32 over its own memory: as ARGB32 the
    // painter would blend transparent pixels away before their colour could be grayed.
    const QImage straight =
        receipt.format() == QImage::Format_RGB32 || receipt.format() == QImage::Format_ARGB32
            ? receipt
            : receipt.convertToFormat(QImage::Format_ARGB32);
    const QImage opaqueView(straight.constBits(), straight.width(), straight.height(),
                            straight.bytesPerLine(), QImage::Format_RGB32);
    const QImage picked =
        opaqueView.scaled(paperWidth, int(height), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return TColorToGray::ConvertToGrayscale(picked, TAlgorithm::algnone);
}

QByteArray TEscPosEncoder::Bitmap(const QImage& paperPicture)
{
    const TBitmapLayout layout = Layout(paperPicture);
    if (layout.Width == 0)
        return {};
    const QImage picture = Readable(paperPicture);
    const int width = layout.Width;

    QByteArray bytes(layout.Total(), Qt::Uninitialized);
    char* out = bytes.data();
    out = std::copy(std::begin(kSpacingOpen), std::end(kSpacingOpen), out);
    std::vector<quint32> columns(width);
    for (int band = 0; band < layout.Bands; ++band) {
        const char header[kBandHeaderSize] = {kEsc, '*', 33, char(width & 0xFF), char((width >> 8) & 0xFF)};
        out = std::copy(std::begin(header), std::end(header), out);
        PackBand(picture, band * kBandRows, columns);
        for (int x = 0; x < width; ++x) {
            const quint32 column = columns[x];
            out[0] = char(column >> 16);
            out[1] = char(column >> 8);
            out[2] = char(column);
            out += 3;
        }
        ClearRealTimeRuns(out - 3 * width, out);
        *out++ = '\r';
        *out++ = '\n';
    }
    std::copy(std::begin(kSpacingClose), std::end(kSpacingClose), out);
    return bytes;
}

void TEscPosEncoder::ClearRealTimeRuns(char* begin, char* end)
{
    // DLE EOT, DLE ENQ and DLE DC4 are acted on wherever the bytes appear, inside picture data too:
    // a status request, a buffer clear, a drawer pulse or a power-off. Clearing one dot (bit 2 of
    // the byte after DLE) breaks the run; no new one can form, since the cleared byte is never DLE.
    for (char* at = begin; at + 1 < end; ++at) {
        if (*at != kDle)
            continue;
        const auto next = static_cast<unsigned char>(at[1]);
        if (next == 0x04 || next == 0x05 || next == 0x14)
            at[1] = char(next & ~0x04);
    }
}

QList<QByteArray> TEscPosEncoder::JobWrites(const QImage& paperPicture, const TJobFraming& framing)
{
    QList<QByteArray> writes = BitmapWrites(paperPicture);
    if (writes.isEmpty())
        return {};
    // ESC @ resets whatever an earlier job or another program left set (spacing, size, codepage).
    QByteArray opening("\x1b\x40", 2);
    if (framing.OpenDrawer)
        opening.append(DrawerPulse());
    writes.prepend(opening);
    if (framing.Cut)
        writes.append(QByteArray("\x1d\x56\x42\x00", 4)); // GS V 66 0: feed to the cutter, partial cut
    else
        writes.append(QByteArray("\x1b\x64\x04", 3)); // ESC d 4: past the tear bar
    return writes;
}

QByteArray TEscPosEncoder::DrawerPulse()
{
    // ESC p 0 25 250: pin 2, 50 ms on, 500 ms off; queued in order with the job.
    return QByteArray("\x1b\x70\x00\x19\xfa", 5);
}

QList<QByteArray> TEscPosEncoder::BitmapWrites(const QImage& paperPicture)
{
    const QByteArray whole = Bitmap(paperPicture);
    if (whole.isEmpty())
        return {};
    const TBitmapLayout layout = Layout(paperPicture);
    QList<QByteArray> writes;
    writes.reserve(2 + 2 * layout.Bands);
    qsizetype at = 0;
    auto take = [&](qsizetype size) {
        writes.append(whole.mid(at, size));
        at += size;
    };
    take(sizeof kSpacingOpen);
    for (int band = 0; band < layout.Bands; ++band) {
        take(kBandHeaderSize);
        take(layout.BandSize() - kBandHeaderSize);
    }
    take(sizeof kSpacingClose);
    return writes;
}

int TEscPosEncoder::BandCount(int height)
{
    return height <= 0 ? 0 : (height + kBandRows - 1) / kBandRows;
}
