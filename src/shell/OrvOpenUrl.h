#pragma once

// Opening a file or an address with the system's default application, and the media type of a file.

#include <QString>

class QUrl;

class TURLOpen
{
public:
    // A web address opens in the browser, a file path (absolute, relative or file://) in the
    // program registered for its type. False when the system could not open it.
    static bool OpenUrl(const QString& url);
    // What OpenUrl hands to the system for `url`.
    static QUrl ToUrl(const QString& url);

    // Tablet-only services; nothing to do on the desktop.
    static void OpenPDF(const QString& fileName);
    static void SaveFileToStorage(const QString& fileName);
    static void InitSubsribeMessage();

    // The media type for the file name's extension (from its last "."), compared letter case
    // included; "application/json" for any other extension or none.
    static QString GetContentType(const QString& fileName);
};
