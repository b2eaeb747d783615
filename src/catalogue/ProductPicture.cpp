/*
 * Turns a chosen image into an upright, size-limited JPEG, checks that a file may be uploaded, and
 * clears out old pictures. Prepare ends with the same CheckUpload that can be run again before an
 * upload. Both clean-up functions go through one helper, which deletes nothing but files whose
 * name has the form NewName gives.
 */
#include "catalogue/ProductPicture.h"

#include "foundation/OrvGlobalFunc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <functional>

namespace ProductPicture
{

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("ProductPicture", text);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Whole megabytes are written without decimals, others with one: 10485760 bytes gives "10 MB",
// 1572864 gives "1.5 MB". Kilobytes are cut, not rounded, so 2047 bytes gives "1 KB".
QString SizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return Tr("%1 MB").arg(
            QString::number(double(bytes) / (1024.0 * 1024.0), 'f', bytes % (1024 * 1024) == 0 ? 0 : 1));
    if (bytes >= 1024)
        return Tr("%1 KB").arg(bytes / 1024);
    return Tr("%1 bytes").arg(bytes);
}

int Remove(const QString& folder, const QDateTime& before, const std::function<bool(const QString&)>& keep)
{
    int removed = 0;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files);
    for (const QFileInfo& file : files) {
        // All three tests protect a file: a foreign name, a name the caller keeps, or a write time
        // at or after `before`. A file that cannot be deleted is just not counted.
        if (!IsOwnName(file.fileName()) || keep(file.fileName()) || file.lastModified() >= before)
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}
} // namespace

QString NewName()
{
    // Without a GUID the name is empty instead of a bare ".jpg", so the caller has to test for
    // that.
    const QString guid = GlobalFunction::GenerateGUID();
    return guid.isEmpty() ? QString() : guid + QStringLiteral(".jpg");
}

bool IsOwnName(const QString& name)
{
    static const QRegularExpression own(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.jpg$"));
    return own.match(name).hasMatch();
}

bool Prepare(const QString& source, const QString& target, QString* error)
{
    QImageReader reader(source);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        SetError(error, Tr("The chosen file is not a picture (JPEG, PNG or BMP)."));
        return false;
    }
    // A large JPEG decodes straight at the smaller size, which is much faster than scaling after.
    const QSize stored = reader.size();
    // The stored size is that before the EXIF turn, but the bounding box is square, so a sideways
    // photo comes out right as well: 4000 x 3000 is read at 600 x 450.
    if (stored.isValid() && std::max(stored.width(), stored.height()) > MaxSide)
        reader.setScaledSize(stored.scaled(MaxSide, MaxSide, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    if (picture.isNull()) {
        SetError(error, Tr("The chosen picture cannot be read: %1").arg(reader.errorString()));
        return false;
    }
    // Catches pictures whose size was not known before decoding.
    if (std::max(picture.width(), picture.height()) > MaxSide)
        picture = picture.scaled(MaxSide, MaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before `flat` is written.
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }

    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure before
    // that leaves an existing target as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(error, Tr("The picture cannot be stored: %1").arg(file.errorString()));
        return false;
    }
    QImageWriter writer(&file, "jpg");
    writer.setQuality(JpegQuality);
    if (!writer.write(flat) || !file.commit()) {
        SetError(error, Tr("The picture cannot be stored: %1").arg(writer.errorString()));
        return false;
    }
    if (!CheckUpload(target, error)) {
        QFile::remove(target);
        return false;
    }
    return true;
}

bool CheckUpload(const QString& path, QString* error)
{
    const QFileInfo file(path);
    if (!file.isFile()) {
        SetError(error,
                 Tr("The picture %1 is missing on this device. Choose it again.").arg(file.fileName()));
        return false;
    }
    // Read once from the atomic, so the comparison and the message use the same figure.
    const qint64 limit = MaxUploadBytes;
    if (file.size() > limit) {
        SetError(error, Tr("The picture is larger than the back-office accepts (%1).").arg(SizeText(limit)));
        return false;
    }
    return true;
}

int SweepUnused(const QString& folder, const QSet<QString>& used, const QDateTime& before)
{
    return Remove(folder, before, [&used](const QString& name) { return used.contains(name); });
}

int ExpireOld(const QString& folder, const QDateTime& before)
{
    return Remove(folder, before, [](const QString&) { return false; });
}

} // namespace ProductPicture
