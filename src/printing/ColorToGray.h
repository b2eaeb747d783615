#pragma once

// Grayscale conversion of receipt pictures. Each method is a fixed formula so that the same
// picture always gives the same dots on paper.

#include <QImage>
#include <QString>
#include <QtGui/qrgb.h>

#include <optional>

enum class TAlgorithm { algnone, algluminosity, algaverage, alglightness };

class TColorToGray
{
public:
    // One colour (alpha, red, green, blue, 8 bits each) to its gray.
    static QRgb Colortogray(QRgb color, TAlgorithm algo);
    // A new picture of the same size; the source is not changed. A null source gives a null picture.
    static QImage ConvertToGrayscale(const QImage& bitmap, TAlgorithm method);
    // The same for a picture file; nothing when the file cannot be read as a picture.
    static std::optional<QImage> ConvertToGrayscale(const QString& fileName, TAlgorithm method);
};
