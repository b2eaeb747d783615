// Pictures into boxes: the cover crop, screen scale, placeholder and resizing.

#include "QtTestPrint.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/PictureFit.h"

#include <QFile>
#include <QPainter>

namespace
{

// 400 x 200: red left quarter, green middle half, blue right quarter.
QImage Stripes()
{
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 200, Qt::red);
    painter.fillRect(100, 0, 200, 200, Qt::green);
    painter.fillRect(300, 0, 100, 200, Qt::blue);
    return image;
}

class PictureFitTest : public WorkDirTest
{
protected:
    // The screen scale is shared by the whole process, so it goes back to 1.0 after each test.
    // Otherwise a scale of 1.25 would change the box sizes the next test expects.
    void TearDown() override { PictureFit::SetScreenScale(1.0); }
    QString Save(const QImage& image, const QString& name)
    {
        const QString path = GlobalFunction::LoadFile(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

// A difference of up to 7 steps per channel is accepted, which leaves room for rounding when a
// picture is scaled.
bool Near(QRgb pixel, QColor colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 8 && qAbs(qGreen(pixel) - colour.green()) < 8 &&
           qAbs(qBlue(pixel) - colour.blue()) < 8;
}

} // namespace

TEST_F(PictureFitTest, CoverCropDrawsTheMiddleSquare)
{
    const QString path = Save(Stripes(), "stripes.png");
    QImage box;
    // A square box takes the centred 200 x 200 part of the 400 x 200 picture, from x = 100 to 300.
    // That is exactly the green half, so even the corners must be green.
    LoadPictureFit(box, path, 150, 150);
    ASSERT_EQ(box.size(), QSize(150, 150));
    for (QPoint p : {QPoint(0, 0), QPoint(149, 0), QPoint(0, 149), QPoint(149, 149), QPoint(75, 75)})
        EXPECT_TRUE(Near(box.pixel(p), Qt::green)) << p.x() << "," << p.y();

    // A wide box of a tall picture keeps the box's proportions: a 300 x 100 box shows the
    // centred 400 x 133 band, red at the left edge and blue at the right.
    LoadPictureFit(box, path, 300, 100);
    ASSERT_EQ(box.size(), QSize(300, 100));
    // The full width is shown at three quarters of its size, so red covers the first 75 pixels of
    // the box and blue the last 75.
    EXPECT_TRUE(Near(box.pixel(2, 50), Qt::red));
    EXPECT_TRUE(Near(box.pixel(297, 50), Qt::blue));
}

TEST_F(PictureFitTest, ScreenScaleSizesTheBoxRoundingHalvesToEven)
{
    const QString path = Save(Stripes(), "stripes.png");
    QImage box;
    PictureFit::SetScreenScale(2.0);
    LoadPictureFit(box, path, 150, 100);
    EXPECT_EQ(box.size(), QSize(300, 200));
    PictureFit::SetScreenScale(1.25);
    LoadPictureFit(box, path, 150, 150); // 187.5 -> 188
    EXPECT_EQ(box.size(), QSize(188, 188));
    // This size tells the rounding rules apart: rounding halves up would give 173, while 187.5
    // above becomes 188 either way.
    LoadPictureFit(box, path, 138, 138); // 172.5 -> 172
    EXPECT_EQ(box.size(), QSize(172, 172));
}

TEST_F(PictureFitTest, MissingFileShowsThePlaceholderOnce)
{
    QImage placeholder(60, 60, QImage::Format_RGB32);
    placeholder.fill(Qt::magenta);
    Save(placeholder, "imgnotfound.jpg");
    QImage box;
    // Without a size the box is 150 x 150 and a missing file falls back to the placeholder. The
    // form with a size throws for a missing file, as the next test shows.
    LoadPictureFit(box, GlobalFunction::LoadFile("nothere.png"));
    ASSERT_EQ(box.size(), QSize(150, 150));
    EXPECT_TRUE(Near(box.pixel(75, 75), Qt::magenta));

    // Without the placeholder the call still ends, with an empty transparent box.
    QFile::remove(GlobalFunction::LoadFile("imgnotfound.jpg"));
    LoadPictureFit(box, GlobalFunction::LoadFile("nothere.png"));
    ASSERT_EQ(box.size(), QSize(150, 150));
    EXPECT_EQ(qAlpha(box.pixel(75, 75)), 0);
}

TEST_F(PictureFitTest, UndecodableFileRaises)
{
    const QString path = GlobalFunction::LoadFile("broken.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    // Closing writes out the buffered text, so the loader finds the file complete.
    file.close();
    QImage box;
    EXPECT_THROW(LoadPictureFit(box, path, 150, 150), EPictureError);
    EXPECT_THROW(LoadPictureFit(box, path), EPictureError);
    EXPECT_THROW(LoadPictureFit(box, GlobalFunction::LoadFile("missing.png"), 10, 10), EPictureError);
}

TEST(PictureResize, ToHeightToWidthAndOrientation)
{
    QImage image(400, 200, QImage::Format_RGB32);
    EXPECT_TRUE(IsLandscape(image));
    // The picture is changed in place and keeps its proportions: height 50 is a quarter of 200, so
    // the width drops from 400 to 100. The next call starts from that result.
    ResizeToHeight(image, 50);
    EXPECT_EQ(image.size(), QSize(100, 50));
    ResizeToWidth(image, 30);
    EXPECT_EQ(image.size(), QSize(30, 15));
    QImage tall(10, 30, QImage::Format_RGB32);
    EXPECT_FALSE(IsLandscape(tall));
    // A square does not count as landscape; the width must be greater than the height.
    EXPECT_FALSE(IsLandscape(QImage(20, 20, QImage::Format_RGB32)));
}
