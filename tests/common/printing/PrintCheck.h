#pragma once

// What a printer received, checked against the receipt that was composed: the bytes decode into
// the captured picture, dot for dot, as it goes to paper.

#include "EscPosDecoder.h"
#include "printing/EscPosEncoder.h"

#include <QImage>

#include <gtest/gtest.h>

// Dots that differ between the decoded print and `captured` at `paperWidth` (-1 when the stream
// is not a well-formed bit image of that width).
inline int DotsDifferent(const QByteArray& received, const QImage& captured, int paperWidth)
{
    const TEscPosDecoded decoded = DecodeEscPosBitmap(received);
    const QImage paper = TEscPosEncoder::PaperPicture(captured, paperWidth);
    if (!decoded.Error.isEmpty() || decoded.Width != paperWidth || paper.isNull() ||
        decoded.Bands != TEscPosEncoder::BandCount(paper.height()) || !decoded.SpacingSetFirst ||
        !decoded.SpacingResetLast)
        return -1;
    int different = 0;
    for (int y = 0; y < decoded.Picture.height(); ++y)
        for (int x = 0; x < paperWidth; ++x) {
            bool black = false;
            if (y < paper.height()) {
                const QRgb pixel = paper.pixel(x, y);
                black = (30 * qRed(pixel) + 59 * qGreen(pixel) + 11 * qBlue(pixel)) / 100 < 127;
            }
            different += black != (qGray(decoded.Picture.pixel(x, y)) < 128);
        }
    return different;
}
