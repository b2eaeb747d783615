/*
 * Finds a module's library among candidate paths, loads it and looks up its entry function.
 * Resolve stops at the first failure and stores a message for the user; on success the Load
 * template in the header calls the entry with the interface version and keeps the returned
 * interface. Log reports the result, so it belongs after Load.
 */
#include "foundation/ProgramModule.h"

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
    return QCoreApplication::translate("ProgramModule", text);
}

} // namespace

QStringList TProgramModule::DefaultFiles(const TModuleKind& kind)
{
    // The program's folder as QCoreApplication::applicationDirPath() finds it, without needing the
    // application object.
    const QDir programDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).dir();
    return {programDir.filePath(kind.FileName),
            QDir::cleanPath(programDir.filePath(QStringLiteral("../lib/karvel/") + kind.FileName)),
            kind.BuiltFile};
}

TProgramModule TProgramModule::Resolve(const TModuleKind& kind, const QStringList& files)
{
    TProgramModule module;
    // The first regular file decides: if it fails to load, later candidates are not tried.
    for (const QString& file : files)
        if (QFileInfo(file).isFile()) {
            module.FFile = file;
            break;
        }
    if (module.FFile.isEmpty()) {
        QStringList folders;
        for (const QString& file : files)
            folders << QDir::toNativeSeparators(QFileInfo(file).absolutePath());
        // Candidates may share a folder, which the message should name once.
        folders.removeDuplicates();
        module.FError = Tr("the %1 %2 was not found (looked in %3)")
                            .arg(kind.Title, kind.FileName, folders.join(QStringLiteral(", ")));
        return module;
    }
    // Never unloaded (QLibrary's destructor leaves it loaded): what the module hands out lives as
    // long as the program.
    QLibrary library(module.FFile);
    if (!library.load()) {
        // Qt's text names the file and gives the loader's reason.
        module.FError = Tr("the %1 cannot be loaded: %2").arg(kind.Title, library.errorString());
        return module;
    }
    // A null result means that the library loaded but does not export the entry point; FFile stays
    // set so that File() can still name it.
    module.FEntry = library.resolve(kind.EntryPoint);
    if (!module.FEntry)
        module.FError = ForeignError(kind, module.FFile);
    return module;
}

QString TProgramModule::ForeignError(const TModuleKind& kind, const QString& file)
{
    return Tr("%1 is not the %2 of this build of Karvel").arg(QDir::toNativeSeparators(file), kind.Title);
}

void TProgramModule::Log(const TModuleKind& kind) const
{
    // The log object may not exist when a module is first loaded.
    if (Globals::Log)
        Globals::Log->Debug(FInterface ? QStringLiteral("%1: %2").arg(kind.Title, FFile) : FError);
}
