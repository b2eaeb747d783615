/*
 * Walks a printer byte stream with one cursor, checks each command and rebuilds the picture from
 * the bit-image bands. The walk only notes where each band's data starts; the spacing flags, the
 * count of real-time runs and the picture are worked out afterwards from those offsets. A
 * malformed stream ends the walk at once with Error set, the fields gathered so far and no
 * picture.
 */
#include "EscPosDecoder.h"

#include <vector>

namespace
{

constexpr char kEsc = 0x1B;
// Three bytes of eight dots make the height of one column.
constexpr int kBandRows = 24;

// One band's column bytes, as the printer would lay them: three bytes per column, the first
// byte's highest bit the band's top dot.
void PaintBand(QImage& picture, int band, const char* data, int width)
{
    for (int x = 0; x < width; ++x)
        for (int k = 0; k < 3; ++k) {
            const auto byte = static_cast<unsigned char>(data[3 * x + k]);
            for (int b = 0; b < 8; ++b)
                if (byte & (0x80 >> b))
                    picture.scanLine(band * kBandRows + 8 * k + b)[x] = 0;
        }
}

} // namespace

TEscPosDecoded DecodeEscPosBitmap(const QByteArray& bytes)
{
    TEscPosDecoded decoded;
    const qsizetype size = bytes.size();
    const char* data = bytes.constData();
    std::vector<qsizetype> bandData; // offset of each band's column bytes
    auto fail = [&](qsizetype at, const QString& what) {
        decoded.Error = QStringLiteral("offset %1: %2").arg(at).arg(what);
        return decoded;
    };

    qsizetype at = 0;
    qsizetype firstCommand = -1; // where the job proper starts, after any status requests
    while (at < size) {
        // Status requests (DLE EOT n) around the job: the port asks a two-way printer how it is.
        if (data[at] == 0x10 && at + 2 < size && data[at + 1] == 0x04 && data[at + 2] >= 1 &&
            data[at + 2] <= 4) {
            // Handled before the cut check and before firstCommand is set, so requests may follow
            // the cut, and an ESC @ after leading requests still counts as the first command.
            ++decoded.StatusRequests;
            at += 3;
            continue;
        }
        if (decoded.Cut)
            return fail(at, QStringLiteral("bytes after the cut"));
        // A leading space counts as well, so an ESC @ after it is refused.
        if (firstCommand < 0)
            firstCommand = at;
        if (data[at] == ' ') {
            ++at;
            continue;
        }
        if (data[at] == 0x1D) { // GS V m, or GS V 65/66 n
            if (at + 2 >= size || data[at + 1] != 'V')
                return fail(at, QStringLiteral("unknown GS command"));
            const uchar mode = uchar(data[at + 2]);
            // Modes 65 and 66 carry one more byte, n. The check below catches a missing n: with
            // the command at 100 in a stream of 103 bytes, mode 66 moves the cursor to 104.
            at += (mode == 65 || mode == 66) ? 4 : 3;
            if (at > size)
                return fail(at, QStringLiteral("GS V cut short"));
            decoded.Cut = true;
            continue;
        }
        if (data[at] != kEsc)
            return fail(at, QStringLiteral("unexpected byte 0x%1").arg(uchar(data[at]), 2, 16, QChar('0')));
        if (at + 1 >= size)
            return fail(at, QStringLiteral("ESC at the end"));
        const char command = data[at + 1];
        if (command == '@') {
            if (at != firstCommand)
                return fail(at, QStringLiteral("ESC @ inside the job"));
            decoded.Initialised = true;
            at += 2;
        } else if (command == 'p') {
            if (at + 4 >= size)
                return fail(at, QStringLiteral("ESC p cut short"));
            if (!bandData.empty())
                return fail(at, QStringLiteral("drawer pulse after the picture started"));
            ++decoded.DrawerPulses;
            at += 5;
        } else if (command == 'd') {
            if (at + 2 >= size)
                return fail(at, QStringLiteral("ESC d cut short"));
            // Feeds add up over the job. Without uchar, a count of 200 would be read as -56 where
            // char is signed.
            decoded.FedLines += uchar(data[at + 2]);
            at += 3;
        } else if (command == '2') {
            at += 2;
        } else if (command == '3') {
            // The spacing value is not judged here; the search after the loop looks for 24 right
            // before the first band.
            if (at + 2 >= size)
                return fail(at, QStringLiteral("ESC 3 without its spacing"));
            at += 3;
        } else if (command == '*') {
            if (at + 4 >= size)
                return fail(at, QStringLiteral("ESC * header cut short"));
            if (uchar(data[at + 2]) != 33)
                return fail(at + 2, QStringLiteral("bit-image mode %1, not 33").arg(uchar(data[at + 2])));
            // Low byte first: nL = 128 and nH = 1 give 128 + 256 = 384 dots.
            const int width = uchar(data[at + 3]) + 256 * uchar(data[at + 4]);
            if (bandData.empty())
                decoded.Width = width;
            else if (width != decoded.Width)
                return fail(at + 3, QStringLiteral("band width %1 after %2").arg(width).arg(decoded.Width));
            const qsizetype start = at + 5;
            // A width of 384 takes 1152 bytes. The cursor jumps over them, so picture bytes that
            // look like commands are not parsed as such.
            const qsizetype end = start + 3 * qsizetype(width);
            if (end + 2 > size)
                return fail(start, QStringLiteral("band data cut short"));
            if (data[end] != '\r' || data[end + 1] != '\n')
                return fail(end, QStringLiteral("band data not followed by CR LF"));
            bandData.push_back(start);
            at = end + 2;
        } else {
            return fail(at + 1,
                        QStringLiteral("unknown command ESC 0x%1").arg(uchar(command), 2, 16, QChar('0')));
        }
    }

    // The picture's own spacing commands, inside whatever frames the job.
    const qsizetype open = bytes.indexOf(QByteArrayView("\x1b\x33\x18 "));
    // The four bytes (ESC 3 24 and a space) must touch the first band; front() - 5 is the offset
    // of that band's ESC, as its header is five bytes long.
    decoded.SpacingSetFirst = open >= 0 && !bandData.empty() && open + 4 == bandData.front() - 5;
    // Finds where the picture's own commands end: at the last cut, else at the last feed, else at
    // the end of the stream less any trailing status requests. ESC 2 and a space must stand right
    // before that point.
    qsizetype close = size;
    while (close >= 3 && data[close - 3] == 0x10 && data[close - 2] == 0x04 && data[close - 1] >= 1 &&
           data[close - 1] <= 4)
        close -= 3;
    if (decoded.Cut)
        close = bytes.lastIndexOf(QByteArrayView("\x1d\x56"));
    else if (decoded.FedLines > 0)
        close = bytes.lastIndexOf(QByteArrayView("\x1b\x64"));
    decoded.SpacingResetLast = QByteArrayView(bytes).first(close).endsWith(QByteArrayView("\x1b\x32 "));
    // Printers may act on these pairs even in the middle of picture data, so they are counted. The
    // bound keeps both bytes of a pair inside the same band.
    for (qsizetype start : bandData)
        for (qsizetype i = start; i + 1 < start + 3 * qsizetype(decoded.Width); ++i)
            if (data[i] == 0x10 && (data[i + 1] == 0x04 || data[i + 1] == 0x05 || data[i + 1] == 0x14))
                ++decoded.RealTimeRuns;
    decoded.Bands = int(bandData.size());
    if (decoded.Bands > 0 && decoded.Width > 0) {
        decoded.Picture = QImage(decoded.Width, decoded.Bands * kBandRows, QImage::Format_Grayscale8);
        // A new QImage has undefined pixels, and PaintBand sets only the black ones.
        decoded.Picture.fill(Qt::white);
        for (int band = 0; band < decoded.Bands; ++band)
            PaintBand(decoded.Picture, band, data + bandData[band], decoded.Width);
    }
    return decoded;
}
