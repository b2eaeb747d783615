// Grayscale methods: one colour, a picture and a picture file.

#include "printing/ColorToGray.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string Hex(QRgb color)
{
    return QStringLiteral("%1").arg(color, 8, 16, QChar('0')).toStdString();
}

const char* Name(TAlgorithm method)
{
    switch (method) {
    case TAlgorithm::algnone:
        return "none";
    case TAlgorithm::algluminosity:
        return "luminosity";
    case TAlgorithm::algaverage:
        return "average";
    case TAlgorithm::alglightness:
        return "lightness";
    }
    return "?";
}

struct TGrayCase {
    QRgb Input;
    QRgb None, Luminosity, Average, Lightness;
    QRgb Expected(TAlgorithm method) const
    {
        switch (method) {
        case TAlgorithm::algnone:
            return None;
        case TAlgorithm::algluminosity:
            return Luminosity;
        case TAlgorithm::algaverage:
            return Average;
        case TAlgorithm::alglightness:
            return Lightness;
        }
        return 0;
    }
};

// Worked by hand. none/lightness: (max + min) / 2, halves to even. luminosity: 0.2126 R, 0.7152 G
// and 0.0722 B each truncated, then added. average: (R + G + B) div 3 with the alpha kept.
const std::vector<TGrayCase> kGrayCases = {
    // Pure red: 127.5 -> 128; 54.213 -> 54; 85.
    {0xFFFF0000, 0xFF808080, 0xFF363636, 0xFF555555, 0xFF808080},
    // Half-transparent red: only average keeps the alpha.
    {0x80FF0000, 0xFF808080, 0xFF363636, 0x80555555, 0xFF808080},
    // Transparent white: 54 + 182 + 18 = 254; average stays transparent white.
    {0x00FFFFFF, 0xFFFFFFFF, 0xFFFEFEFE, 0x00FFFFFF, 0xFFFFFFFF},
    // Gray 5: 1.063 + 3.576 + 0.361 truncated one by one is 4 (the sum truncated would be 5).
    {0xFF050505, 0xFF050505, 0xFF040404, 0xFF050505, 0xFF050505},
    // 0.5 -> 0 and 1.5 -> 2: halves go to the even neighbour, not always up.
    {0xFF000001, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000},
    {0xFF000003, 0xFF020202, 0xFF000000, 0xFF010101, 0xFF020202},
    // 764 / 3 = 254.67: average truncates.
    {0xFFFFFFFE, 0xFFFEFEFE, 0xFFFEFEFE, 0xFFFEFEFE, 0xFFFEFEFE},
    // Pure green: 182; (255 + 0) / 2 = 127.5 -> 128.
    {0xFF00FF00, 0xFF808080, 0xFFB6B6B6, 0xFF555555, 0xFF808080},
};

const TAlgorithm kMethods[] = {TAlgorithm::algnone, TAlgorithm::algluminosity, TAlgorithm::algaverage,
                               TAlgorithm::alglightness};

// One pixel per case, left to right.
QImage CasePicture()
{
    QImage picture(int(kGrayCases.size()), 1, QImage::Format_ARGB32);
    for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, 0, kGrayCases[x].Input);
    return picture;
}

void ExpectCasesIn(const QImage& gray, TAlgorithm method)
{
    ASSERT_EQ(gray.size(), QSize(int(kGrayCases.size()), 1)) << Name(method);
    const QImage argb = gray.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < argb.width(); ++x)
        EXPECT_EQ(Hex(argb.pixel(x, 0)), Hex(kGrayCases[x].Expected(method)))
            << Name(method) << " of " << Hex(kGrayCases[x].Input);
}

} // namespace

TEST(ColorToGray, EachMethodOnOneColour)
{
    for (const TGrayCase& c : kGrayCases)
        for (TAlgorithm method : kMethods)
            EXPECT_EQ(Hex(TColorToGray::Colortogray(c.Input, method)), Hex(c.Expected(method)))
                << Name(method) << " of " << Hex(c.Input);
}

TEST(ColorToGray, PictureIsMappedPixelByPixelAndTheSourceKept)
{
    const QImage source = CasePicture();
    const QImage before = source.copy();
    for (TAlgorithm method : kMethods) {
        ExpectCasesIn(TColorToGray::ConvertToGrayscale(source, method), method);
        EXPECT_EQ(source, before) << Name(method);
    }
    EXPECT_TRUE(TColorToGray::ConvertToGrayscale(QImage(), TAlgorithm::algnone).isNull());

    // An RGB32 picture is read in place rather than converted: same grays, alpha 255 for average.
    std::vector<TGrayCase> opaque;
    for (const TGrayCase& c : kGrayCases)
        if (qAlpha(c.Input) == 255)
            opaque.push_back(c);
    QImage rgb(int(opaque.size()), 1, QImage::Format_RGB32);
    for (int x = 0; x < rgb.width(); ++x)
        rgb.setPixel(x, 0, opaque[x].Input);
    for (TAlgorithm method : kMethods) {
        const QImage gray =
            TColorToGray::ConvertToGrayscale(rgb, method).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(gray.size(), rgb.size());
        for (int x = 0; x < rgb.width(); ++x)
            EXPECT_EQ(Hex(gray.pixel(x, 0)), Hex(opaque[x].Expected(method)))
                << Name(method) << " of RGB32 " << Hex(opaque[x].Input);
    }
}

TEST(ColorToGray, PictureFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // PNG keeps the colour of transparent pixels, so average can still give transparent white.
    const QString path = folder.filePath(QStringLiteral("cases.png"));
    ASSERT_TRUE(CasePicture().save(path));
    for (TAlgorithm method : kMethods) {
        const std::optional<QImage> gray = TColorToGray::ConvertToGrayscale(path, method);
        ASSERT_TRUE(gray.has_value()) << Name(method);
        ExpectCasesIn(*gray, method);
    }

    const QString notPicture = folder.filePath(QStringLiteral("receipt.png"));
    QFile file(notPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    for (const QString& unreadable : {notPicture, folder.filePath(QStringLiteral("missing.png"))})
        EXPECT_FALSE(TColorToGray::ConvertToGrayscale(unreadable, TAlgorithm::algnone).has_value())
            << unreadable.toStdString();
}
