#pragma once

// Turns the bytes a printer received back into the picture it would print, so that tests can
// compare what left the program with what was composed on screen.

#include <QByteArray>
#include <QImage>
#include <QString>

struct TEscPosDecoded {
    QImage Picture;      // Format_Mono-like: black dots black, white white; width = band width
    int Bands = 0;
    int Width = 0;       // dots per row, from nL nH
    bool SpacingSetFirst = false;  // starts with ESC 3 24, " "
    bool SpacingResetLast = false; // ends with ESC 2, " "
    QString Error;       // empty when the stream was well formed
};

// Reads ESC 3 n, ESC 2, ESC * 33 nL nH + 3 x width bytes + CR LF, and spaces; anything else is
// an error. The picture has 24 rows per band.
TEscPosDecoded DecodeEscPosBitmap(const QByteArray& bytes);
