/*
 * Decodes picture files and paints them into boxes of a requested size, and resizes images already
 * in memory. The four-argument LoadPictureFit does the decoding and cropping; the 150-pixel
 * overload and FitLocalPicture pick a file, call it and differ in how they treat its exception.
 * Both sides of a box are multiplied by one shared screen scale, so a new scale affects later
 * loads only. ResizeToHeight and ResizeToWidth work in plain pixels and ignore that scale.
 */
#include "foundation/PictureFit.h"

#include "foundation/OrvGlobalFunc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <cmath>

namespace
{

std::atomic<double> Scale{1.0};

// Ties go to the even neighbour under the default rounding mode: 150 at scale 1.25 is 187.5 and
// gives 188, at 1.75 it is 262.5 and gives 262.
int RoundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

QImage TransparentBox(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage box(width, height, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::transparent);
    return box;
}

} // namespace

void PictureFit::SetScreenScale(double scale)
{
    // Zero, negative, NaN and infinite scales are ignored and the previous one stays.
    if (scale > 0 && std::isfinite(scale))
        Scale.store(scale);
}

double PictureFit::ScreenScale()
{
    return Scale.load();
}

void LoadPictureFit(QImage& bitmap, const QString& fileName, double width, double height)
{
    const double scale = PictureFit::ScreenScale();
    const int w = RoundHalfEven(width * scale);
    const int h = RoundHalfEven(height * scale);

    QImageReader reader(fileName);
    // A phone photo stores its turn in EXIF; drawn as stored it would lie on its side.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull())
        throw EPictureError(QCoreApplication::translate("PictureFit", "Cannot load picture %1: %2")
                                .arg(fileName, reader.errorString()));

    QImage box = TransparentBox(w, h);
    if (box.isNull()) {
        bitmap = box;
        return;
    }
    // Cover crop: the largest centred part of the picture with the box's proportions.
    const double r = std::min(double(picture.width()) / w, double(picture.height()) / h);
    // A 400 × 300 picture in a 150 × 150 box has r = min(2.67, 2) = 2, so the source is 300 × 300
    // starting at x = 50, y = 0.
    const QRectF source((picture.width() - w * r) / 2, (picture.height() - h * r) / 2, w * r, h * r);
    QPainter painter(&box);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, w, h), picture, source);
    painter.end();
    bitmap = box;
}

QImage FitLocalPicture(const QString& imageName, QSize box, QString* error)
{
    QString file = imageName.isEmpty() ? QString() : GlobalFunction::LoadFile(imageName);
    if (file.isEmpty() || !QFileInfo::exists(file))
        file = GlobalFunction::LoadFile(QStringLiteral("imgnotfound.jpg"));
    if (!QFileInfo::exists(file))
        return {};
    // A file that exists but cannot be decoded ends here with a null picture; the placeholder
    // replaces only a missing file.
    try {
        QImage bitmap;
        LoadPictureFit(bitmap, file, box.width(), box.height());
        return bitmap;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return {};
    }
}

void LoadPictureFit(QImage& bitmap, const QString& fileName)
{
    // For an existing file EPictureError passes on to the caller; only a failing placeholder is
    // caught below.
    if (QFileInfo::exists(fileName)) {
        LoadPictureFit(bitmap, fileName, 150, 150);
        return;
    }
    // One fallback only: a missing or broken placeholder leaves an empty box.
    try {
        LoadPictureFit(bitmap, GlobalFunction::LoadFile(QStringLiteral("imgnotfound.jpg")), 150, 150);
    } catch (const EPictureError&) {
        const double scale = PictureFit::ScreenScale();
        bitmap = TransparentBox(RoundHalfEven(150 * scale), RoundHalfEven(150 * scale));
    }
}

void ResizeToHeight(QImage& bitmap, int height)
{
    if (bitmap.isNull() || height <= 0)
        return;
    const double x = double(bitmap.height()) / height;
    // 400 × 300 at height 150 gives x = 2 and 200 × 150. The minimum of 1 keeps a very thin
    // picture from rounding to an empty one.
    bitmap = bitmap.scaled(std::max(1, RoundHalfEven(bitmap.width() / x)),
                           std::max(1, RoundHalfEven(bitmap.height() / x)), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
}

void ResizeToWidth(QImage& bitmap, int width)
{
    if (bitmap.isNull() || width <= 0)
        return;
    const double x = double(bitmap.width()) / width;
    bitmap = bitmap.scaled(std::max(1, RoundHalfEven(bitmap.width() / x)),
                           std::max(1, RoundHalfEven(bitmap.height() / x)), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
}

bool IsLandscape(const QImage& bitmap)
{
    return bitmap.width() > bitmap.height();
}
