// ESC/POS bytes: commands, bit-image bands checked byte by byte, the paper picture, and a round trip
// through the decoder the other printing tests use.

#include "EscPosDecoder.h"
#include "printing/EscPosEncoder.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

std::string Repeat(const std::string& hex, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += (i ? " " : "") + hex;
    return all;
}

const std::string kOpen = "1b 33 18 20";
const std::string kClose = "1b 32 20";

QImage White(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// Text-like strokes on white, the same pattern the benchmark and the peer encoder use.
QImage ReceiptLike(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool ink = (x * 7 + y * 13) % 29 < 6 && y % 24 < 16;
            picture.setPixel(x, y, ink ? 0xFF000000 : 0xFFFFFFFF);
        }
    return picture;
}

QImage RandomColours(int width, int height)
{
    std::mt19937 random(20240611);
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, 0xFF000000 | (random() & 0xFFFFFF));
    return picture;
}

} // namespace

TEST(EscPosEncoder, LineSpacingAndText)
{
    const std::vector<std::pair<int, std::string>> spacings = {
        {0, "1b 32"}, {1, "1b 33 01"}, {24, "1b 33 18"}, {255, "1b 33 ff"}};
    for (const auto& [dots, hex] : spacings)
        EXPECT_EQ(Hex(TEscPosEncoder::LineSpacing(dots)), hex) << dots;

    const std::vector<std::pair<QString, QByteArray>> texts = {
        {QString(), ""},
        {QStringLiteral("Total\t12.000"), "Total\t12.000"},
        {QStringLiteral("Caf\u00e9 cr\u00e8me \u00a9"), "Caf? cr?me ?"},
        // One character beyond the basic plane is one '?', not one per UTF-16 unit.
        {QStringLiteral("Tea \U0001F375!"), "Tea ?!"},
    };
    for (const auto& [text, ascii] : texts)
        EXPECT_EQ(Hex(TEscPosEncoder::Text(text)), Hex(ascii + "\x1b\r\n")) << text.toStdString();
}

// 8 x 3: row 0 black at x 0 and 7, row 1 at x 1, row 2 all black. Rows 0, 1, 2 are bits 7, 6, 5
// of each column's first byte.
TEST(EscPosEncoder, TinyPictureByHand)
{
    QImage picture = White(8, 3);
    for (QPoint p : {QPoint(0, 0), QPoint(7, 0), QPoint(1, 1)})
        picture.setPixel(p, 0xFF000000);
    for (int x = 0; x < 8; ++x)
        picture.setPixel(x, 2, 0xFF000000);

    const std::string header = "1b 2a 21 08 00";
    const std::string data = "a0 00 00 60 00 00 " + Repeat("20 00 00", 5) + " a0 00 00 0d 0a";
    EXPECT_EQ(Hex(TEscPosEncoder::Bitmap(picture)), kOpen + " " + header + " " + data + " " + kClose);

    const QList<QByteArray> writes = TEscPosEncoder::BitmapWrites(picture);
    ASSERT_EQ(writes.size(), 4);
    EXPECT_EQ(Hex(writes[0]), kOpen);
    EXPECT_EQ(Hex(writes[1]), header);
    EXPECT_EQ(Hex(writes[2]), data);
    EXPECT_EQ(Hex(writes[3]), kClose);

    EXPECT_TRUE(TEscPosEncoder::Bitmap(QImage()).isEmpty());
    EXPECT_TRUE(TEscPosEncoder::BitmapWrites(QImage()).isEmpty());
}

// Column x has one black dot, at row 3x: rows 0-7 land in the first byte, 8-15 in the second,
// 16-23 in the third. A 25th row starts a second band of one picture row and 23 white rows.
TEST(EscPosEncoder, TwentyFourRowsOneBandTwentyFiveTwo)
{
    QImage picture = White(8, 24);
    for (int x = 0; x < 8; ++x)
        picture.setPixel(x, 3 * x, 0xFF000000);
    const std::string band = "1b 2a 21 08 00 80 00 00 10 00 00 02 00 00 00 40 00 00 08 00 00 01 00 "
                             "00 00 20 00 00 04 0d 0a";
    EXPECT_EQ(Hex(TEscPosEncoder::Bitmap(picture)), kOpen + " " + band + " " + kClose);

    QImage taller = White(8, 25);
    QPainter(&taller).drawImage(0, 0, picture);
    taller.setPixel(0, 24, 0xFF000000);
    const std::string lastRow = "1b 2a 21 08 00 80 00 00 " + Repeat("00 00 00", 7) + " 0d 0a";
    EXPECT_EQ(Hex(TEscPosEncoder::Bitmap(taller)), kOpen + " " + band + " " + lastRow + " " + kClose);

    const std::vector<std::pair<int, int>> bands = {{0, 0},  {1, 1},  {24, 1},  {25, 2},
                                                    {48, 2}, {49, 3}, {600, 25}};
    for (const auto& [height, count] : bands)
        EXPECT_EQ(TEscPosEncoder::BandCount(height), count) << height;
}

// trunc(0.3 R + 0.59 G + 0.11 B) < 127 prints a dot, whatever the picture's pixel format. Five
// dots a row so that both the four-at-a-time path and the one-at-a-time rest are used.
TEST(EscPosEncoder, DotThreshold)
{
    struct TDotCase {
        QRgb Color;
        bool Black;
        const char* Why;
    };
    const TDotCase cases[] = {
        {0xFF7E7E7E, true, "gray 126"},
        {0xFF7F7F7F, false, "gray 127"},
        {0xFF7F7F7E, true, "126.89 truncates to 126"},
        {0xFF7F7F80, false, "127.11"},
        {0xFFFF0000, true, "red 76.5"},
        {0xFF00FF00, false, "green 150.45"},
        {0xFF0000FF, true, "blue 28.05"},
        {0xFFFFFF00, false, "yellow 226.95"},
        // Red and blue weigh differently: swapped, these two would change colour.
        {0xFF0096FF, true, "sky blue 116.55"},
        {0xFFFF9600, false, "orange 165"},
    };
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888};
    for (const TDotCase& c : cases)
        for (QImage::Format format : formats) {
            QImage row(5, 1, QImage::Format_RGB32);
            row.fill(c.Color);
            const QByteArray bytes = TEscPosEncoder::Bitmap(row.convertToFormat(format));
            ASSERT_EQ(bytes.size(), 4 + 5 + 3 * 5 + 2 + 3);
            EXPECT_EQ(Hex(bytes.mid(9, 15)), Repeat(c.Black ? "80 00 00" : "00 00 00", 5))
                << c.Why << ", format " << format;
        }

    QImage grays(2, 1, QImage::Format_Grayscale8);
    grays.scanLine(0)[0] = 127;
    grays.scanLine(0)[1] = 126;
    EXPECT_EQ(Hex(TEscPosEncoder::Bitmap(grays).mid(9, 6)), "00 00 00 80 00 00");
}

TEST(EscPosEncoder, WidthInTheBandHeader)
{
    const std::vector<std::pair<int, std::string>> widths = {
        {380, "1b 2a 21 7c 01"}, {530, "1b 2a 21 12 02"}, {255, "1b 2a 21 ff 00"}, {256, "1b 2a 21 00 01"}};
    for (const auto& [width, header] : widths) {
        const QByteArray bytes = TEscPosEncoder::Bitmap(White(width, 1));
        EXPECT_EQ(bytes.size(), 4 + 5 + 3 * width + 2 + 3) << width;
        EXPECT_EQ(Hex(bytes.mid(4, 5)), header) << width;
    }
}

TEST(EscPosEncoder, PaperPictureIsGrayAndScaledWithoutSmoothing)
{
    // Height = width x h / w rounded, halves to even: 1.5 -> 2, 2.5 -> 2, 3.5 -> 4, 0.5 -> nothing.
    struct TSizeCase {
        QSize Source;
        int Width;
        QSize Paper;
    };
    const TSizeCase sizes[] = {
        {{760, 1200}, 380, {380, 600}},
        {{4, 3}, 2, {2, 2}},
        {{4, 5}, 2, {2, 2}},
        {{4, 7}, 2, {2, 4}},
        {{3, 2}, 2, {2, 1}},
        {{100, 50}, 530, {530, 265}},
        {{4, 1}, 2, {0, 0}},
        {{0, 0}, 380, {0, 0}},
        {{10, 10}, 0, {0, 0}},
    };
    for (const TSizeCase& c : sizes) {
        const QImage paper =
            TEscPosEncoder::PaperPicture(White(c.Source.width(), c.Source.height()), c.Width);
        EXPECT_EQ(paper.size(), c.Paper) << c.Source.width() << "x" << c.Source.height() << " to " << c.Width;
        EXPECT_EQ(paper.isNull(), c.Paper.isEmpty());
    }

    // Black | red | transparent white, each doubled: no blended pixels at the seams, red becomes
    // gray 128 (127.5 to even) and transparent white stays white (the gray ignores alpha).
    QImage source(3, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, 0xFF000000);
    source.setPixel(1, 0, 0xFFFF0000);
    source.setPixel(2, 0, 0x00FFFFFF);
    const QRgb expected[] = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
    const QImage paper = TEscPosEncoder::PaperPicture(source, 6).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(paper.size(), QSize(6, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(paper.pixel(x, y), expected[x / 2]) << x << "," << y;
}

// Encode, decode, and compare dot for dot with the paper picture: a gray pixel prints black
// exactly when its level is below 127.
TEST(EscPosEncoder, RoundTripThroughTheDecoder)
{
    struct TRoundTrip {
        const char* Name;
        QImage Source;
        int Width;
        int Bands;
    };
    const TRoundTrip pictures[] = {
        {"receipt 760 x 1200", ReceiptLike(760, 1200), 380, 25},
        {"random colours 300 x 77", RandomColours(300, 77), 530, 6},
        {"receipt 380 x 50", ReceiptLike(380, 50), 380, 3},
    };
    for (const TRoundTrip& t : pictures) {
        SCOPED_TRACE(t.Name);
        const QImage paper =
            TEscPosEncoder::PaperPicture(t.Source, t.Width).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(paper.width(), t.Width);

        const QList<QByteArray> writes = TEscPosEncoder::BitmapWrites(paper);
        const QByteArray bytes = TEscPosEncoder::Bitmap(paper);
        ASSERT_EQ(writes.size(), 2 + 2 * t.Bands);
        EXPECT_EQ(writes.join(), bytes);
        for (int band = 0; band < t.Bands; ++band) {
            EXPECT_EQ(writes[1 + 2 * band].size(), 5);
            EXPECT_EQ(writes[2 + 2 * band].size(), 3 * t.Width + 2);
        }

        const TEscPosDecoded decoded = DecodeEscPosBitmap(bytes);
        ASSERT_TRUE(decoded.Error.isEmpty()) << decoded.Error.toStdString();
        EXPECT_TRUE(decoded.SpacingSetFirst);
        EXPECT_TRUE(decoded.SpacingResetLast);
        EXPECT_EQ(decoded.Bands, t.Bands);
        EXPECT_EQ(decoded.Width, t.Width);
        ASSERT_EQ(decoded.Picture.size(), QSize(t.Width, 24 * t.Bands));

        int wrong = 0, blackDots = 0;
        for (int y = 0; y < decoded.Picture.height(); ++y)
            for (int x = 0; x < t.Width; ++x) {
                bool black = false;
                if (y < paper.height()) {
                    const QRgb pixel = paper.pixel(x, y);
                    ASSERT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
                    black = qRed(pixel) < 127;
                }
                const bool printed = decoded.Picture.constScanLine(y)[x] == 0;
                blackDots += printed;
                if (printed != black && ++wrong <= 5)
                    ADD_FAILURE() << "dot " << x << "," << y
                                  << (black ? " should be black" : " should be white");
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(blackDots, 0);
    }
}

// The decoder is what the other printing tests trust: a damaged stream must not pass.
TEST(EscPosDecoder, DamagedStreamsAreErrorsWithTheirOffset)
{
    const QByteArray good = TEscPosEncoder::Bitmap(ReceiptLike(8, 30));
    ASSERT_TRUE(DecodeEscPosBitmap(good).Error.isEmpty());
    const qsizetype secondBand = 4 + 5 + 24 + 2;
    auto changed = [&](qsizetype at, char byte) {
        QByteArray bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    const std::vector<std::tuple<const char*, QByteArray, qsizetype>> damaged = {
        {"stray byte first", changed(0, 'X'), 0},
        {"ESC * mode 32", changed(6, 32), 6},
        {"unknown ESC command", changed(secondBand + 1, 'J'), secondBand + 1},
        {"second band wider", changed(secondBand + 3, 9), secondBand + 3},
        {"no CR LF after data", changed(4 + 5 + 24, ' '), 4 + 5 + 24},
        {"cut in the data", good.left(secondBand + 10), secondBand + 5},
        {"ESC at the end", good + "\x1b", good.size()},
    };
    for (const auto& [what, bytes, offset] : damaged) {
        const TEscPosDecoded decoded = DecodeEscPosBitmap(bytes);
        EXPECT_TRUE(decoded.Error.startsWith(QStringLiteral("offset %1:").arg(offset)))
            << what << ": " << decoded.Error.toStdString();
    }
}

// A whole job: the printer is reset first, the drawer pulses before the picture when asked, and
// the paper is fed and cut (or fed past the tear bar) after it.
TEST(EscPosJob, InitialiseDrawerAndCutFrameThePicture)
{
    const QImage picture = ReceiptLike(16, 30);
    const QByteArray bitmap = TEscPosEncoder::Bitmap(picture);
    struct Case {
        const char* What;
        TEscPosEncoder::TJobFraming Framing;
        std::string Opening, Closing;
    };
    const Case cases[] = {
        {"cutter", {true, false}, "1b 40", "1d 56 42 00"},
        {"tear bar", {false, false}, "1b 40", "1b 64 04"},
        {"cash with cutter", {true, true}, "1b 40 1b 70 00 19 fa", "1d 56 42 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QList<QByteArray> writes = TEscPosEncoder::JobWrites(picture, c.Framing);
        ASSERT_GE(writes.size(), 3);
        EXPECT_EQ(Hex(writes.front()), c.Opening);
        EXPECT_EQ(Hex(writes.back()), c.Closing);
        EXPECT_EQ(writes.mid(1, writes.size() - 2).join(), bitmap);

        const TEscPosDecoded decoded = DecodeEscPosBitmap(writes.join());
        ASSERT_TRUE(decoded.Error.isEmpty()) << decoded.Error.toStdString();
        EXPECT_TRUE(decoded.Initialised);
        EXPECT_TRUE(decoded.SpacingSetFirst);
        EXPECT_TRUE(decoded.SpacingResetLast);
        EXPECT_EQ(decoded.DrawerPulses, c.Framing.OpenDrawer ? 1 : 0);
        EXPECT_EQ(decoded.Cut, c.Framing.Cut);
    }
    EXPECT_TRUE(TEscPosEncoder::JobWrites(QImage(), {}).isEmpty());
}

// Picture bytes that read as DLE EOT, DLE ENQ or DLE DC4 make some printers answer status, clear
// their buffer, kick the drawer or switch off in the middle of a receipt. Each run loses one dot.
TEST(EscPosJob, PictureBytesNeverFormRealTimeCommands)
{
    // Column bytes are the 24 dots of one column, top dot the highest bit: a column whose first
    // byte is 0x10 and second 0x04 is DLE EOT inside the band.
    const auto column = [](QImage& picture, int x, quint32 bits) {
        for (int y = 0; y < 24; ++y)
            if (bits & (0x800000u >> y))
                picture.setPixel(x, y, 0xFF000000);
    };
    QImage picture = White(6, 24);
    column(picture, 0, 0x100401); // DLE EOT 1 within one column
    column(picture, 1, 0x000010); // DLE at a column's end ...
    column(picture, 2, 0x141234); // ... DC4 at the next one's start
    column(picture, 3, 0x100510); // DLE ENQ, then DLE
    column(picture, 4, 0x040000); // ... EOT across columns again
    column(picture, 5, 0x101010); // DLE DLE DLE is no command: left alone
    const QByteArray bytes = TEscPosEncoder::Bitmap(picture);
    EXPECT_EQ(Hex(bytes.mid(4 + 5, 18)), "10 00 01 00 00 10 10 12 34 10 01 10 00 00 00 10 10 10");
    EXPECT_EQ(DecodeEscPosBitmap(bytes).RealTimeRuns, 0);

    // A receipt-like picture full of such runs prints within a handful of dots of the original.
    QImage striped = White(384, 240);
    for (int x = 0; x < striped.width(); ++x)
        column(striped, x, x % 2 ? 0x041004 : 0x100410);
    const TEscPosDecoded decoded = DecodeEscPosBitmap(TEscPosEncoder::Bitmap(striped));
    EXPECT_EQ(decoded.RealTimeRuns, 0);
    int changed = 0;
    for (int x = 0; x < striped.width(); ++x)
        for (int y = 0; y < 24; ++y)
            changed += (qGray(striped.pixel(x, y)) < 128) != (qGray(decoded.Picture.pixel(x, y)) < 128);
    EXPECT_GT(changed, 0);
    EXPECT_LE(changed, striped.width() * 2);
}
