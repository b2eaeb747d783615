/*
 * Fills the paths that LoadFile gives, either by copying a resource byte for byte or by drawing an
 * SVG into a PNG. Existence is the only test, so whatever stands at a target, even an empty file,
 * is kept by later runs. One file's failure does not stop the next from being tried; the results
 * are joined at the end.
 */
#include "app/ShippedDefaults.h"

#include "foundation/OrvGlobalFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

namespace
{

bool CopyWhenMissing(const QString& resource, const QString& target)
{
    // An empty path counts as done, not as a failure.
    if (target.isEmpty() || QFileInfo::exists(target))
        return true;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QFile source(resource);
    QFile output(target);
    // The source opens first, so an unreadable resource creates no empty target.
    if (!source.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly))
        return false;
    const QByteArray content = source.readAll();
    // A short write is removed, or the next run would take the fragment for a finished file.
    if (output.write(content) != content.size()) {
        output.remove();
        return false;
    }
    // Copies of resources are read-only; the user must be able to edit them.
    output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther);
    return true;
}

// Pictures that the user may replace by a photograph of their own are shipped as drawings and
// written as PNG files, the format the screens look for.
bool RenderWhenMissing(const QString& resource, const QString& target, int side)
{
    if (target.isEmpty() || QFileInfo::exists(target))
        return true;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QSvgRenderer drawing(resource);
    if (!drawing.isValid())
        return false;
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until filled.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    drawing.render(&painter);
    painter.end();
    // QSaveFile puts the picture at the target only on commit, so a failed save leaves nothing
    // there.
    QSaveFile output(target);
    return output.open(QIODevice::WriteOnly) && picture.save(&output, "PNG") && output.commit();
}

} // namespace

bool ShippedDefaults::Install()
{
    const bool files = InstallFiles();
    // The call stands left of && so that it runs even when files is false.
    return InstallTablePictures() && files;
}

bool ShippedDefaults::InstallFiles()
{
    const bool ok = CopyWhenMissing(QStringLiteral(":/list_menu.json"),
                                    GlobalFunction::LoadFile(QStringLiteral("list_menu.json")));
    return CopyWhenMissing(QStringLiteral(":/image/imgnotfound.jpg"),
                           GlobalFunction::LoadFile(QStringLiteral("imgnotfound.jpg"))) &&
           ok;
}

bool ShippedDefaults::InstallTablePictures()
{
    bool ok = true;
    for (const char* name : {"table", "table_orange"})
        ok = RenderWhenMissing(QStringLiteral(":/image/%1.svg").arg(QLatin1String(name)),
                               GlobalFunction::LoadFile(QLatin1String(name) + QStringLiteral(".png")), 144) &&
             ok;
    return ok;
}
