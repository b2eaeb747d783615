#include "app/ShippedDefaults.h"

#include "foundation/OrvGlobalFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

bool CopyWhenMissing(const QString& resource, const QString& target)
{
    if (target.isEmpty() || QFileInfo::exists(target))
        return true;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QFile source(resource);
    QFile output(target);
    if (!source.open(QIODevice::ReadOnly) || !output.open(QIODevice::WriteOnly))
        return false;
    const QByteArray content = source.readAll();
    if (output.write(content) != content.size()) {
        output.remove();
        return false;
    }
    // Copies of resources are read-only; the user must be able to edit them.
    output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::ReadOther);
    return true;
}

} // namespace

bool ShippedDefaults::Install()
{
    bool ok = CopyWhenMissing(QStringLiteral(":/list_menu.json"),
                              GlobalFunction::LoadFile(QStringLiteral("list_menu.json")));
    ok = CopyWhenMissing(QStringLiteral(":/image/imgnotfound.jpg"),
                         GlobalFunction::LoadFile(QStringLiteral("imgnotfound.jpg"))) &&
         ok;
    return ok;
}
