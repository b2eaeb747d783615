// Icons drawn once per size and scale: SVGs at the pixel size asked, pictures scaled down to fit,
// files that cannot be drawn give nothing, a file replaced on disk is drawn again.

#include "TestSupport.h"

#include "shell/IconCache.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

namespace
{

// True when at least one pixel is not fully transparent. A null pixmap converts to an empty image,
// so it gives false.
bool Painted(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

class IconCacheTest : public WorkDirTest
{
protected:
    // Writes a picture of one solid colour into the test's work directory and returns its path. A
    // second call with the same name replaces the file, which the redraw test relies on.
    QString Picture(const QString& name, QSize size, QColor color)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = WorkDir->File(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

struct SizeCase {
    const char* Name;
    QString Path;
    // In logical pixels; the ratio turns it into device pixels.
    QSize Asked;
    qreal Ratio;
    QSize Pixels; // the pixmap's size in device pixels; empty: no pixmap
};

TEST_F(IconCacheTest, DrawsAtTheSizeAskedOrFitsPicturesWithoutEnlarging)
{
    const QString wide = Picture("wide.png", {100, 50}, Qt::red);
    const QString small = Picture("small.png", {10, 10}, Qt::blue);
    // This file exists but holds no picture, so it tests failed drawing apart from a missing file.
    QFile garbage(WorkDir->File("broken.svg"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    // The 100 by 50 picture is scaled by 0.4 to fit 40 by 40, giving 40 by 20. The SVG fills the
    // size asked instead, multiplied by the ratio: 24 at 2.0 gives 48.
    const SizeCase cases[] = {
        {"svg", ":/icons/typcn_plus.svg", {24, 24}, 1.0, {24, 24}},
        {"svg on a double-density screen", ":/icons/typcn_plus.svg", {24, 24}, 2.0, {48, 48}},
        {"svg, not square", ":/icons/typcn_plus.svg", {40, 20}, 1.0, {40, 20}},
        {"picture scaled down, shape kept", wide, {40, 40}, 1.0, {40, 20}},
        {"small picture not enlarged", small, {40, 40}, 1.0, {10, 10}},
        {"missing file", WorkDir->File("missing.svg"), {24, 24}, 1.0, {}},
        {"broken file", WorkDir->File("broken.svg"), {24, 24}, 1.0, {}},
        {"no size", ":/icons/typcn_plus.svg", {0, 0}, 1.0, {}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QPixmap pixmap = IconCache::Pixmap(c.Path, c.Asked, c.Ratio);
        // An expected size of {} is an invalid QSize and counts as empty, so these rows require a
        // null pixmap and skip the rest.
        if (c.Pixels.isEmpty()) {
            EXPECT_TRUE(pixmap.isNull());
            continue;
        }
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), c.Pixels);
        // The pixmap carries its ratio, so 48 device pixels at 2.0 take up 24 logical pixels when
        // drawn.
        EXPECT_EQ(pixmap.devicePixelRatio(), c.Ratio);
        EXPECT_TRUE(Painted(pixmap));
    }
}

TEST_F(IconCacheTest, DrawsOnceAndAgainWhenTheFileChanges)
{
    const QPixmap first = IconCache::Pixmap(":/icons/arrow-left.svg", 32, 1.0);
    // Equal cache keys mean both pixmaps share the same data, so the icon was not drawn again. One
    // pixel more in size needs a drawing of its own.
    EXPECT_EQ(IconCache::Pixmap(":/icons/arrow-left.svg", 32, 1.0).cacheKey(), first.cacheKey());
    EXPECT_NE(IconCache::Pixmap(":/icons/arrow-left.svg", 33, 1.0).cacheKey(), first.cacheKey());

    const QString path = Picture("icon.png", {16, 16}, Qt::red);
    // This puts the red version into the cache before the file is replaced under the same path and
    // size.
    EXPECT_EQ(IconCache::Pixmap(path, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    Picture("icon.png", {16, 16}, Qt::blue);
    QFile file(path);
    // Both writes can fall within one time stamp, which would hide the change, so the modification
    // time is moved 60 seconds ahead. ReadWrite keeps the contents, whereas WriteOnly would
    // truncate the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(IconCache::Pixmap(path, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

} // namespace
