#pragma once

// The bytes a thermal printer understands: ESC/POS line spacing, 24-dot double-density
// bit-image bands (ESC * 33) and plain text lines.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class TEscPosEncoder
{
public:
    // ESC 2 for 0 (the printer's default spacing), ESC 3 n otherwise.
    static QByteArray LineSpacing(int dots);
    // Text as single bytes: characters outside 7-bit ASCII become '?'; ends with ESC CR LF.
    static QByteArray Text(const QString& text);

    // The picture as it goes to paper: gray by the "none" method, then scaled without smoothing
    // to `paperWidth` dots wide (height in proportion, halves to even). Null when the source is
    // null or cannot be converted.
    static QImage PaperPicture(const QImage& receipt, int paperWidth);

    // Dots: black where trunc(0.3 R + 0.59 G + 0.11 B) < 127, computed exactly (gray 127 is white).
    // Bands of 24 rows: ESC 3 24, " ", then per band ESC * 33 nL nH followed by 3 x width column
    // bytes and CR LF, then ESC 2, " ". Rows past the picture are white.
    //
    // The writes in the order the printer gets them: the line spacing and " " first, then for each
    // band its 5-byte header and its data (3 x width bytes + CR LF), then the closing spacing and
    // " ". Concatenated they are the whole job.
    static QList<QByteArray> BitmapWrites(const QImage& paperPicture);

    // What goes around a receipt's picture.
    struct TJobFraming {
        bool Cut = true;         // feed to the cutter and cut; otherwise feed past the tear bar
        bool OpenDrawer = false; // the cash drawer's pulse before the picture
    };
    // A whole job: ESC @, the drawer pulse when asked, the picture's writes (BitmapWrites), then
    // GS V 66 0 (feed and partial cut) or ESC d 4 (feed).
    static QList<QByteArray> JobWrites(const QImage& paperPicture, const TJobFraming& framing);
    // ESC p 0 25 250.
    static QByteArray DrawerPulse();
    // Breaks every DLE EOT / DLE ENQ / DLE DC4 run in picture data by clearing one dot, so that a
    // printer never takes picture bytes for a real-time command. Bitmap does it for every band.
    static void ClearRealTimeRuns(char* begin, char* end);
    static QByteArray Bitmap(const QImage& paperPicture);

    // Bands a picture of `height` rows takes: ceiling(height / 24).
    static int BandCount(int height);
};
