#include "ColorToGray.h"

#include <QImageReader>

#include <algorithm>

namespace
{

// Half of an integer sum, rounded to nearest with halves going to the even neighbour.
int HalfToEven(int sum)
{
    const int half = sum / 2;
    return (sum & 1) && (half & 1) ? half + 1 : half;
}

QRgb OpaqueGray(int level)
{
    return qRgb(level, level, level);
}

// Each channel's product is truncated on its own. Integer weights (per ten thousand) truncate
// exactly as the decimal formula does, with no floating-point rounding to reason about.
int Luminosity(QRgb color)
{
    return 2126 * qRed(color) / 10000 + 7152 * qGreen(color) / 10000 + 722 * qBlue(color) / 10000;
}

// ((max + min) / 2 / 255) x 255: the scale cancels, so "none" is the lightness half-sum.
struct TLightness {
    QRgb operator()(QRgb color) const
    {
        const int r = qRed(color), g = qGreen(color), b = qBlue(color);
        return OpaqueGray(HalfToEven(std::max(r, std::max(g, b)) + std::min(r, std::min(g, b))));
    }
};

struct TLuminosity {
    QRgb operator()(QRgb color) const { return OpaqueGray(Luminosity(color)); }
};

struct TAverage {
    QRgb operator()(QRgb color) const
    {
        const int level = (qRed(color) + qGreen(color) + qBlue(color)) / 3;
        return qRgba(level, level, level, qAlpha(color));
    }
};

// The method is chosen once per picture, not once per pixel. An RGB32 pixel is opaque whatever
// its alpha byte holds, as QImage::pixel reads it.
template <typename TGray> void MapPixels(const QImage& source, QImage& gray)
{
    const TGray toGray;
    const QRgb opaque = source.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(gray.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = toGray(in[x] | opaque);
    }
}

} // namespace

QRgb TColorToGray::Colortogray(QRgb color, TAlgorithm algo)
{
    switch (algo) {
    case TAlgorithm::algnone:
    case TAlgorithm::alglightness:
        return TLightness()(color);
    case TAlgorithm::algluminosity:
        return TLuminosity()(color);
    case TAlgorithm::algaverage:
        return TAverage()(color);
    }
    return color;
}

QImage TColorToGray::ConvertToGrayscale(const QImage& bitmap, TAlgorithm method)
{
    if (bitmap.isNull())
        return {};
    // Straight (not premultiplied) 32-bit pixels so that each pixel's channels are the raw values;
    // a source that is premultiplied already has lost the colour of its transparent pixels. RGB32
    // is read as it is, saving a copy of a large picture.
    const QImage source =
        bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_ARGB32);
    QImage gray(source.size(), QImage::Format_ARGB32);
    if (gray.isNull())
        return {};
    switch (method) {
    case TAlgorithm::algnone:
    case TAlgorithm::alglightness:
        MapPixels<TLightness>(source, gray);
        break;
    case TAlgorithm::algluminosity:
        MapPixels<TLuminosity>(source, gray);
        break;
    case TAlgorithm::algaverage:
        MapPixels<TAverage>(source, gray);
        break;
    }
    return gray;
}

std::optional<QImage> TColorToGray::ConvertToGrayscale(const QString& fileName, TAlgorithm method)
{
    QImageReader reader(fileName);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return std::nullopt;
    return ConvertToGrayscale(picture, method);
}
