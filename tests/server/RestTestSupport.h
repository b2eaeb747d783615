#pragma once

// Pieces shared by the server-access tests: a configuration pointing at a given host, short
// time-outs put back afterwards, and readers for what a record set ended up holding.

#include "TestSupport.h"

#include "foundation/OrvGlobalVariable.h"
#include "foundation/RecordSet.h"
#include "server/OrvControlRest.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>

#include <memory>

// A fresh TConfigApp for the length of a test, replacing whatever was there.
class ScopedConfig
{
public:
    ScopedConfig() : FPrevious(Globals::ConfigApp), FConfig(std::make_unique<TConfigApp>())
    {
        Globals::ConfigApp = FConfig.get();
    }
    ~ScopedConfig() { Globals::ConfigApp = FPrevious; }
    TConfigServer& Server() { return FConfig->Server(); }
    void Set(const QString& host, const QString& restoId, const QString& keyName, const QString& keyValue)
    {
        Server().Host = host;
        Server().RestoID = restoId;
        Server().KeyName = keyName;
        Server().KeyValue = keyValue;
    }

private:
    TConfigApp* FPrevious;
    std::unique_ptr<TConfigApp> FConfig;
};

class ScopedTimeouts
{
public:
    explicit ScopedTimeouts(int ms)
        : FRequest(TRestTimeouts::RequestMs), FUpload(TRestTimeouts::UploadMs),
          FDownload(TRestTimeouts::DownloadMs)
    {
        TRestTimeouts::RequestMs = ms;
        TRestTimeouts::UploadMs = ms;
        TRestTimeouts::DownloadMs = ms;
    }
    ~ScopedTimeouts()
    {
        TRestTimeouts::RequestMs = FRequest;
        TRestTimeouts::UploadMs = FUpload;
        TRestTimeouts::DownloadMs = FDownload;
    }

private:
    int FRequest, FUpload, FDownload;
};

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
