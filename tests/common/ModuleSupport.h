#pragma once

// The two ways a module of the program fails to load on a till: its file is missing, or the file
// under its name is a library but not this build's module (Qt Core stands in for one here).

#include "foundation/ProgramModule.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct TFailedModuleLoad {
    const char* Name;
    QStringList Files; // what the load looks through
    QString Error;     // what the module then says
};

// Both loads of a module of `kind`, with their files under `root`.
inline QList<TFailedModuleLoad> FailedModuleLoads(const QTemporaryDir& root, const TModuleKind& kind)
{
    const QString missing = root.filePath(QStringLiteral("a/") + kind.FileName);
    const QString foreign = root.filePath(QStringLiteral("b/") + kind.FileName);
    EXPECT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("b"))));
    EXPECT_TRUE(QFile::link(
        QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6"), foreign));
    return {
        {"missing",
         {missing},
         QStringLiteral("the %1 %2 was not found (looked in %3)")
             .arg(kind.Title, kind.FileName, root.filePath(QStringLiteral("a")))},
        {"foreign",
         {missing, foreign},
         QStringLiteral("%1 is not the %2 of this build of Karvel").arg(foreign, kind.Title)},
    };
}
