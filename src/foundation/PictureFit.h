#pragma once

// Product pictures into fixed-size boxes: a cover crop that keeps the box's proportions, drawn at
// the screen's scale. Call where bitmap drawing is allowed (the UI thread).

#include "foundation/KarvelError.h"
#include <QImage>
#include <QSize>
#include <QString>

#include <stdexcept>

// A picture file that could not be read or decoded.
class EPictureError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

class PictureFit
{
public:
    // The screen scale the boxes are drawn at; set at start-up from the main window's screen.
    static void SetScreenScale(double scale);
    static double ScreenScale();
};

// Loads `fileName` into `bitmap` as a round(width × scale) by round(height × scale) picture, the
// centred part of the file's picture with the box's proportions, smoothly scaled. Raises
// EPictureError when the file cannot be decoded.
void LoadPictureFit(QImage& bitmap, const QString& fileName, double width, double height);
// 150 × 150; a missing file shows the placeholder "imgnotfound.jpg" of the image folder, and a
// missing placeholder leaves a transparent box.
void LoadPictureFit(QImage& bitmap, const QString& fileName);
// The picture `imageName` of the image folder fitted into `box`, or the placeholder
// "imgnotfound.jpg" when there is no such file (or no name); a null picture when neither loads, with
// `error` saying why when a file could not be read. Safe on any thread.
QImage FitLocalPicture(const QString& imageName, QSize box, QString* error = nullptr);
void ResizeToHeight(QImage& bitmap, int height);
void ResizeToWidth(QImage& bitmap, int width);
bool IsLandscape(const QImage& bitmap);
