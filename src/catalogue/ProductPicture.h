#pragma once

// A product's picture as the menu keeps it: whatever a manager chooses (a phone photo, a PNG) is
// turned upright, scaled down to what the screens draw, and written as a JPEG under a new name of
// its own; only such a file is uploaded, and only when the back-office will take it. Pictures of
// this kind that no product names any more are removed from the image folder.

#include <QDateTime>
#include <QSet>
#include <QString>

#include <atomic>

namespace ProductPicture
{

// The longest side kept: the largest box a screen draws a product in (150 px) at a scale of 4.
constexpr int MaxSide = 600;
constexpr int JpegQuality = 85;
// The largest file the back-office takes. A setting so that a test can reach it with a small file.
inline std::atomic<qint64> MaxUploadBytes{10 * 1024 * 1024};

// A new file name: a fresh GUID followed by ".jpg".
QString NewName();
// True for a name NewName makes; only such files are ever swept.
bool IsOwnName(const QString& name);

// Reads `source`, applies its EXIF orientation, scales it down to MaxSide (never up), lays a
// transparent picture on white and writes it to `target` as JPEG. On failure nothing is written and
// `error` says why in words for the user.
bool Prepare(const QString& source, const QString& target, QString* error);
// The local file may be uploaded: it exists and is no larger than the back-office takes.
bool CheckUpload(const QString& path, QString* error);

// Removes the pictures in `folder` that NewName made, that `used` does not name and that were last
// written before `before` (so that a picture just chosen for a product being saved stays). Returns
// how many were removed.
int SweepUnused(const QString& folder, const QSet<QString>& used, const QDateTime& before);
// Removes the pictures NewName made that were last written before `before`; one still in use is
// fetched again when it is next shown.
int ExpireOld(const QString& folder, const QDateTime& before);

} // namespace ProductPicture
