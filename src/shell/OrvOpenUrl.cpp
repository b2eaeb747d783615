/*
 * Opens a text, either a URL or a file path, with the desktop's own handler, and finds the content
 * type for a file name. For opening, the text is tried as an absolute path first, then as a URL
 * with a scheme, and finally as a file relative to the working directory. The content type comes
 * from the extension alone; the file itself is not read.
 */
#include "OrvOpenUrl.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>

namespace
{

// Built on the first call and shared afterwards. The keys are lower case and include the dot, and
// the lookup compares them exactly, so a new entry must follow the same form to be found.
const QHash<QString, QString>& ContentTypes()
{
    static const QHash<QString, QString> types = {
        {".aac", "audio/aac"},
        {".abw", "application/x-abiword"},
        {".arc", "application/x-freearc"},
        {".avif", "image/avif"},
        {".avi", "video/x-msvideo"},
        {".azw", "application/vnd.amazon.ebook"},
        {".bin", "application/octet-stream"},
        {".bmp", "image/bmp"},
        {".bz", "application/x-bzip"},
        {".bz2", "application/x-bzip2"},
        {".cda", "application/x-cdf"},
        {".csh", "application/x-csh"},
        {".css", "text/css"},
        {".csv", "text/csv"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".eot", "application/vnd.ms-fontobject"},
        {".epub", "application/epub+zip"},
        {".gz", "application/gzip"},
        {".gif", "image/gif"},
        {".html", "text/html"},
        {".htm", "text/html"},
        {".ico", "image/vnd.microsoft.icon"},
        {".ics", "text/calendar"},
        {".jar", "application/java-archive"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".js", "text/javascript"},
        {".json", "application/json"},
        {".jsonld", "application/ld+json"},
        {".mid", "audio/x-midi"},
        {".midi", "audio/midi"},
        {".mjs", "text/javascript"},
        {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"},
        {".mpeg", "video/mpeg"},
        {".mpkg", "application/vnd.apple.installer+xml"},
        {".odp", "application/vnd.oasis.opendocument.presentation"},
        {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {".odt", "application/vnd.oasis.opendocument.text"},
        {".oga", "audio/ogg"},
        {".ogv", "video/ogg"},
        {".ogx", "application/ogg"},
        {".opus", "audio/opus"},
        {".otf", "font/otf"},
        {".png", "image/png"},
        {".pdf", "application/pdf"},
        {".php", "application/x-httpd-php"},
        {".ppt", "application/vnd.ms-powerpoint"},
        {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {".rar", "application/vnd.rar"},
        {".rtf", "application/rtf"},
        {".sh", "application/x-sh"},
        {".svg", "image/svg+xml"},
        {".tar", "application/x-tar"},
        {".tif", "image/tiff"},
        {".tiff", "image/tiff"},
        {".ts", "video/mp2t"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain"},
        {".vsd", "application/vnd.visio"},
        {".wav", "audio/wav"},
        {".weba", "audio/webm"},
        {".webm", "video/webm"},
        {".webp", "image/webp"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".xhtml", "application/xhtml+xml"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".xml", "application/xml"},
        {".xul", "application/vnd.mozilla.xul+xml"},
        {".zip", "application/zip"},
        {".3gp", "video/3gpp"},
        {".3g2", "video/3gpp2"},
        {".7z", "application/x-7z-compressed"},
    };
    return types;
}

// The extension of the file name part only: a dot in a folder name is not an extension.
QString Extension(const QString& fileName)
{
    // Both separators are considered, and a missing one gives -1, which the maximum ignores. For
    // "a.b/readme" the slash is at 3 and the dot at 1, so the result is empty; "archive.tar.gz"
    // gives only ".gz".
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot < slash)
        return QString();
    return fileName.mid(dot);
}

bool LooksLikeWindowsPath(const QString& text)
{
    // The length test comes first because the at() calls need three characters. "C:/x" and "C:\x"
    // match, while "C:" or "C:x" does not, as a separator must follow the colon.
    return text.size() >= 3 && text.at(0).isLetter() && text.at(1) == u':' &&
           (text.at(2) == u'\\' || text.at(2) == u'/');
}

} // namespace

QUrl TURLOpen::ToUrl(const QString& url)
{
    const QString text = url.trimmed();
    // A drive letter would otherwise read as a one-letter scheme.
    if (LooksLikeWindowsPath(text) || QDir::isAbsolutePath(text))
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    const QUrl parsed(text, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty())
        return parsed;
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

bool TURLOpen::OpenUrl(const QString& url)
{
    // Blank text is refused here, because the last step of ToUrl would otherwise treat it as a
    // relative file name.
    if (url.trimmed().isEmpty())
        return false;
    return QDesktopServices::openUrl(ToUrl(url));
}

void TURLOpen::OpenPDF(const QString& fileName)
{
    Q_UNUSED(fileName);
}

void TURLOpen::SaveFileToStorage(const QString& fileName)
{
    Q_UNUSED(fileName);
}

void TURLOpen::InitSubsribeMessage() {}

QString TURLOpen::GetContentType(const QString& fileName)
{
    // A missing extension and one that is not in the table both end in the JSON default, so
    // callers cannot tell a real match on ".json" from the fallback. "scan.pdf" gives ".pdf" and
    // so "application/pdf"; "scan" gives an empty key and the default.
    return ContentTypes().value(Extension(fileName), QStringLiteral("application/json"));
}
