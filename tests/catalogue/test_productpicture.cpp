// A product picture as a manager chooses it: turned upright, scaled down, written as JPEG, refused
// when it is no picture or too large; and the sweep of pictures no product names.

#include "TestSupport.h"
#include "catalogue/ProductPicture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace
{
// Works on files in a temporary folder, without a screen or server: each test writes a source
// picture, prepares it to Target() and looks at the pixels or the error.
class ProductPictureTest : public WorkDirTest
{
protected:
    // Undoes the limit one test lowers, even when that test stops early, as the value is shared by
    // the process.
    void TearDown() override { ProductPicture::MaxUploadBytes = 10 * 1024 * 1024; }

    // A picture whose left half is red and right half blue.
    static QImage Halves(int width, int height)
    {
        // For a width of 80, columns 0 to 39 are red and 40 to 79 blue, so a pixel's colour tells
        // which side it came from.
        QImage image(width, height, QImage::Format_RGB32);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                image.setPixel(x, y, x < width / 2 ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
        return image;
    }
    static QImage Read(const QString& path)
    {
        QImageReader reader(path);
        reader.setAutoTransform(false); // what is stored, not what a viewer would turn
        return reader.read();
    }
    // Wide margins around the painted 220 and 0, because JPEG is lossy and shifts colours
    // slightly.
    static bool Reddish(QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; }
    static bool Bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; }

    // One name for all results: a second Prepare in the same test writes over the first.
    QString Target() const { return WorkDir->File("out.jpg"); }
};
} // namespace

TEST_F(ProductPictureTest, APhonePhotoIsStoredUprightAsJpeg)
{
    // A phone held upright stores the picture on its side and says "turn 90 degrees" in EXIF.
    const QString photo = WorkDir->File("phone.jpg");
    QImageWriter writer(photo, "jpg");
    // Sets only the orientation tag; the pixels stay 80 wide and 40 high.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(Halves(80, 40)));

    QString error;
    ASSERT_TRUE(ProductPicture::Prepare(photo, Target(), &error)) << error.toStdString();
    const QImage stored = Read(Target());
    // Read ignores the tag, so swapped sides prove that the pixels themselves were turned.
    ASSERT_EQ(stored.size(), QSize(40, 80));
    // Turned clockwise: the left (red) half is now on top.
    EXPECT_TRUE(Reddish(stored.pixel(20, 10)));
    // In the 80 high result, row 10 lies in the upper half and row 70 in the lower.
    EXPECT_TRUE(Bluish(stored.pixel(20, 70)));
    QFile file(Target());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xD8", 2)) << "a JPEG, whatever it was chosen as";
}

TEST_F(ProductPictureTest, LargePicturesAreScaledDownAndTransparencyLiesOnWhite)
{
    const QString large = WorkDir->File("large.png");
    ASSERT_TRUE(Halves(2400, 1200).save(large));
    ASSERT_TRUE(ProductPicture::Prepare(large, Target(), nullptr));
    // The source is 2:1, so the longer side becomes MaxSide and the shorter half of it.
    EXPECT_EQ(Read(Target()).size(), QSize(ProductPicture::MaxSide, ProductPicture::MaxSide / 2));

    const QString small = WorkDir->File("small.png");
    QImage clear(30, 20, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha. Dropping the alpha alone would give black, near 0
    // in grey, while laying it on white gives nearly 255; the limit of 240 leaves room for JPEG
    // loss.
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save(small));
    ASSERT_TRUE(ProductPicture::Prepare(small, Target(), nullptr));
    const QImage stored = Read(Target());
    EXPECT_EQ(stored.size(), QSize(30, 20)) << "never scaled up";
    EXPECT_GT(qGray(stored.pixel(15, 10)), 240);
}

TEST_F(ProductPictureTest, NoPictureAndTooLargeAreRefusedAndWriteNothing)
{
    const QString text = WorkDir->File("menu.jpg");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Nasi goreng 25000\n");
    file.close();
    QString error;
    EXPECT_FALSE(ProductPicture::Prepare(text, Target(), &error));
    EXPECT_EQ(error, "The chosen file is not a picture (JPEG, PNG or BMP).");
    EXPECT_FALSE(QFile::exists(Target()));

    const QString photo = WorkDir->File("photo.png");
    ASSERT_TRUE(Halves(200, 200).save(photo));
    // Too small for any JPEG, whose header tables alone take more, so this valid picture can fail
    // only on size.
    ProductPicture::MaxUploadBytes = 100;
    EXPECT_FALSE(ProductPicture::Prepare(photo, Target(), &error));
    EXPECT_TRUE(error.startsWith("The picture is larger than the back-office accepts"))
        << error.toStdString();
    // The refused result must not stay behind as a file either.
    EXPECT_FALSE(QFile::exists(Target()));
    EXPECT_FALSE(ProductPicture::CheckUpload(WorkDir->File("gone.jpg"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ProductPictureTest, OnlyOwnUnusedOldPicturesAreSwept)
{
    const QString folder = WorkDir->File("image");
    QDir().mkpath(folder);
    // Two days is beyond both limits used below, one hour for the sweep and one day for expiry.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    const auto make = [&](const QString& name, bool aged) {
        QFile file(folder + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush(); // the write would stamp the file again when it is closed
        if (aged)
            file.setFileTime(old, QFileDevice::FileModificationTime);
    };
    const QString used = "0A1B2C3D-0000-4000-8000-000000000001.jpg";
    const QString unused = "0A1B2C3D-0000-4000-8000-000000000002.jpg";
    const QString fresh = "0A1B2C3D-0000-4000-8000-000000000003.jpg";
    make(used, true);
    make(unused, true);
    make(fresh, false);
    // These are aged as well, so only their names protect them. The last differs from an own name
    // just by its lower-case letters.
    for (const QString& other :
         {"imgnotfound.jpg", "table.png", "logo.jpg", "0a1b2c3d-0000-4000-8000-000000000004.jpg"})
        make(other, true);

    // Of seven files one goes: `used` is listed, `fresh` is too new and the other four are not own
    // names.
    EXPECT_EQ(ProductPicture::SweepUnused(folder, {used}, QDateTime::currentDateTime().addSecs(-3600)), 1);
    EXPECT_FALSE(QFile::exists(folder + "/" + unused));
    for (const QString& kept : {used, fresh, QString("imgnotfound.jpg"), QString("table.png"),
                                QString("logo.jpg"), QString("0a1b2c3d-0000-4000-8000-000000000004.jpg")})
        EXPECT_TRUE(QFile::exists(folder + "/" + kept)) << kept.toStdString();

    // Expiry takes no list of names in use, so age alone decides among own pictures and `used`
    // goes too.
    EXPECT_EQ(ProductPicture::ExpireOld(folder, QDateTime::currentDateTime().addDays(-1)), 1); // `used`
    EXPECT_TRUE(QFile::exists(folder + "/" + fresh));
    EXPECT_TRUE(ProductPicture::IsOwnName(ProductPicture::NewName()));
}
