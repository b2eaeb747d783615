#pragma once

// Finds and loads the HTTP module (libkarvel_http.so, see HttpTransport.h) when the first request
// needs it, on whatever thread that is.

#include "server/HttpTransport.h"

#include <QString>
#include <QStringList>

class THttpModule
{
public:
    // The module's file name.
    static QString FileName();
    // Where the program looks for it, in order: beside the program, in ../lib/karvel from the
    // program's folder (an installed copy), then where this build made it.
    static QStringList DefaultFiles();

    // Loads the first of `files` that exists. Never raises: when that fails, or none exists,
    // Transport() is null and Error() says why, for the user.
    static THttpModule Load(const QStringList& files);

    // The program's module, loaded from DefaultFiles() by the first caller; every later call gets
    // the same outcome.
    static const THttpModule& Shared();

    const KarvelHttp::TTransport* Transport() const { return FTransport; }
    QString Error() const { return FError; }
    // The file loaded (or that failed to load); empty when none was found.
    QString File() const { return FFile; }

private:
    const KarvelHttp::TTransport* FTransport = nullptr;
    QString FError;
    QString FFile;
};
