#pragma once

// Pieces shared by the server-access tests: short time-outs put back afterwards, and readers for
// what a record set ended up holding.

#include "ScreenHarness.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "server/OrvControlRest.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>

#include <memory>

inline QStringList FieldNames(TRecordSet& data)
{
    QStringList names;
    for (int i = 0; i < data.FieldCount(); ++i)
        names << data.Fields(i).FieldName();
    return names;
}

// "messages" of the first row, or empty when there is no row.
inline QString Messages(TRecordSet& data)
{
    if (!data.Active() || data.IsEmpty() || !data.HasField(QStringLiteral("messages")))
        return {};
    data.First();
    return data.FieldByName(QStringLiteral("messages")).AsString();
}

// Every file under a folder, as paths relative to it.
inline QStringList FilesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}
