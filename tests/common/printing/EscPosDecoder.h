#pragma once

// Turns the bytes a printer received back into the picture it would print, so that tests can
// compare what left the program with what was composed on screen.

#include <QByteArray>
#include <QImage>
#include <QString>

struct TEscPosDecoded {
    QImage Picture;                // Format_Grayscale8: black dots 0, white 255; 24 rows per band
    int Bands = 0;                 // ESC * 33 bands read
    int Width = 0;                 // dots per row, from nL nH (every band must say the same)
    bool SpacingSetFirst = false;  // the picture starts with ESC 3 24, " "
    bool SpacingResetLast = false; // and ends with ESC 2, " "
    bool Initialised = false;      // the job starts with ESC @
    int DrawerPulses = 0;          // ESC p m t1 t2 before the picture
    bool Cut = false;              // the job ends with GS V (feed and cut)
    int FedLines = 0;              // or with ESC d n
    int RealTimeRuns = 0;          // DLE EOT / ENQ / DC4 runs inside band data
    int StatusRequests = 0;        // DLE EOT n before or after the job's commands
    QString Error;                 // empty when the stream was well formed; else what and at which offset
};

// Reads ESC @, ESC p, ESC 3 n, ESC 2, ESC * 33 nL nH + 3 x width bytes + CR LF, ESC d n, GS V
// and spaces, and status requests (DLE EOT n) between commands; anything else is an error. The picture has 24
// rows per band, the rows below the printed ones included.
TEscPosDecoded DecodeEscPosBitmap(const QByteArray& bytes);
