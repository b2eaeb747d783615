#include "server/HttpModule.h"

#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("HelperRest", text);
}

} // namespace

QString THttpModule::FileName()
{
    return QStringLiteral(KARVEL_HTTP_MODULE_NAME);
}

QStringList THttpModule::DefaultFiles()
{
    // The program's folder as QCoreApplication::applicationDirPath() finds it, without needing the
    // application object.
    const QDir programDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
    return {programDir.filePath(FileName()),
            QDir::cleanPath(programDir.filePath(QStringLiteral("../lib/karvel/") + FileName())),
            QStringLiteral(KARVEL_HTTP_MODULE_BUILT)};
}

THttpModule THttpModule::Load(const QStringList& files)
{
    THttpModule module;
    for (const QString& file : files)
        if (QFileInfo(file).isFile()) {
            module.FFile = file;
            break;
        }
    if (module.FFile.isEmpty()) {
        QStringList folders;
        for (const QString& file : files)
            folders << QDir::toNativeSeparators(QFileInfo(file).absolutePath());
        folders.removeDuplicates();
        module.FError = Tr("the HTTP module %1 was not found (looked in %2)")
                            .arg(FileName(), folders.join(QStringLiteral(", ")));
        return module;
    }
    // Never unloaded (QLibrary's destructor leaves it loaded): the transport lives as long as the
    // program.
    QLibrary library(module.FFile);
    if (!library.load()) {
        // Qt's text names the file and gives the loader's reason.
        module.FError = Tr("the HTTP module cannot be loaded: %1").arg(library.errorString());
        return module;
    }
    using TEntry = const KarvelHttp::TTransport* (*)(int);
    const auto entry = reinterpret_cast<TEntry>(library.resolve(KarvelHttp::EntryPoint));
    module.FTransport = entry ? entry(KarvelHttp::InterfaceVersion) : nullptr;
    if (!module.FTransport)
        module.FError = Tr("%1 is not the HTTP module of this build of Karvel")
                            .arg(QDir::toNativeSeparators(module.FFile));
    return module;
}

const THttpModule& THttpModule::Shared()
{
    static const THttpModule shared = [] {
        THttpModule module = Load(DefaultFiles());
        if (Globals::Log)
            Globals::Log->Debug(module.Transport() ? QStringLiteral("HTTP module: %1").arg(module.File())
                                                   : module.Error());
        return module;
    }();
    return shared;
}
