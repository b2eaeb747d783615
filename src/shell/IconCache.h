#pragma once

// Icons drawn from their files once per size and screen scale, then taken from Qt's pixmap cache.
// An SVG is drawn from its vector source at the pixel size asked, so it stays sharp on any scale;
// another picture is scaled down to fit (never up). UI thread only, like every pixmap.

#include <QPixmap>
#include <QSize>
#include <QString>

class IconCache
{
public:
    // The icon at `path` (a file or a resource), `size` logical pixels for `ratio` device pixels
    // per pixel; a null pixmap when the file cannot be drawn.
    static QPixmap Pixmap(const QString& path, QSize size, qreal ratio = 1.0);
    static QPixmap Pixmap(const QString& path, int side, qreal ratio = 1.0)
    {
        return Pixmap(path, QSize(side, side), ratio);
    }
};
