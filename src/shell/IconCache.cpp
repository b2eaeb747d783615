/*
 * Turns an icon file into a pixmap in device pixels and keeps it in QPixmapCache under its path,
 * file time, size and scale. The ending of the file name picks the way: SVG is rendered from its
 * shapes, anything else is decoded by QImageReader. A failed drawing is not cached, so the next
 * call tries the file again.
 */
#include "shell/IconCache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace
{

bool IsSvg(const QString& path)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive);
}

QPixmap DrawSvg(const QString& path, QSize pixels)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return QPixmap();
    QPixmap pixmap(pixels);
    // A new pixmap's pixels are undefined, so what the drawing leaves open is made transparent
    // first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QPixmap DrawPicture(const QString& path, QSize pixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize own = reader.size();
    // Proportions are kept: a 400 x 200 picture asked at 48 x 48 comes out 48 x 24, so the result
    // may be smaller than asked.
    if (own.isValid() && (own.width() > pixels.width() || own.height() > pixels.height()))
        reader.setScaledSize(own.scaled(pixels, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

QPixmap IconCache::Pixmap(const QString& path, QSize size, qreal ratio)
{
    if (path.isEmpty() || size.isEmpty() || ratio <= 0)
        return QPixmap();
    // A file on disk may be replaced (a downloaded icon): its time is part of the key.
    const qint64 stamp =
        path.startsWith(QLatin1Char(':')) ? 0 : QFileInfo(path).lastModified().toMSecsSinceEpoch();
    const QString key = QStringLiteral("karvel-icon|%1|%2|%3x%4@%5")
                            .arg(path)
                            .arg(stamp)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    pixmap = IsSvg(path) ? DrawSvg(path, pixels) : DrawPicture(path, pixels);
    if (pixmap.isNull())
        return pixmap;
    // Set before caching, so a cached copy also draws at its logical size: 24 at ratio 1.5 is 36
    // pixels.
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
