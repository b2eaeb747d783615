/*
 * Finds and prepares the program's folders, keeps name=value settings in an ini file, and offers
 * small text helpers. ChooseBaseDirectory tests the candidate folders and stores its result in
 * Choice, which ChoiceMutex guards; GetBaseDirectory, and through it LoadFile, use that result, or
 * the current directory when nothing was chosen. The settings file does not depend on this choice:
 * it lives under AllUsersDataFolder. Loading and saving a setting share SplitLines, SectionName
 * and IsKeyLine, so both understand the file in the same way.
 */
#include "foundation/OrvGlobalFunc.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

namespace
{

const char* const AssetFolders[] = {"image", "doc", "video", "music", "other"};

// Expects the lower-case form without a dot that ExtensionOf returns, because the lists are
// compared exactly. Anything unlisted, also an empty extension, goes to "other".
QString FolderForExtension(const QString& extension)
{
    static const QStringList image = {"jpg", "jpeg", "png", "bmp"};
    static const QStringList doc = {"doc", "pdf", "csv", "txt", "xls", "rtf"};
    static const QStringList video = {"mp4", "avi", "wmv", "flv", "mov", "mkv", "3gp"};
    static const QStringList music = {"mp3", "wav", "wma", "aac", "flac", "m4a"};
    if (image.contains(extension))
        return QStringLiteral("image");
    if (doc.contains(extension))
        return QStringLiteral("doc");
    if (video.contains(extension))
        return QStringLiteral("video");
    if (music.contains(extension))
        return QStringLiteral("music");
    return QStringLiteral("other");
}

// The extension after the last "." of the last path component, lower-cased, without the dot.
QString ExtensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const qsizetype slash =
        std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // A dot in a folder name does not start an extension: in "v1.2/readme" the slash at 4 lies
    // after the dot at 2, so the result is empty.
    if (slash > dot)
        return QString();
    return fileName.mid(dot + 1).toLower();
}

// The result becomes part of the settings file name, so programs with different file names keep
// separate settings. Qt can tell the path only while an application object exists; without one,
// Linux still gives it through /proc/self/exe.
QString ProgramFileName()
{
    if (QCoreApplication::instance()) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty())
            return QFileInfo(path).fileName();
    }
#ifdef Q_OS_LINUX
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty())
        return QFileInfo(self).fileName();
#endif
    return QStringLiteral("karvel");
}

QString AllUsersDataFolder()
{
#if defined(Q_OS_WIN)
    QString folder = qEnvironmentVariable("ProgramData");
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir::fromNativeSeparators(folder);
#elif defined(Q_OS_ANDROID)
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder;
#endif
}

QList<QByteArray> SplitLines(const QByteArray& data)
{
    QList<QByteArray> lines = data.split('\n');
    // A final line feed leaves one empty piece after the split; if it were kept, each save would
    // add a blank line to the file. The CR is cut off below because the writer adds its own line
    // break.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The section name of a "[name]" line, or a null string for any other line.
QString SectionName(const QByteArray& line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        return text.mid(1, text.size() - 2).trimmed();
    return QString();
}

// Compares the name without regard to case and cuts at the first "=", so a value may contain more
// of them: "a=b=c" has the value "b=c". Lines without "=", with "=" as their first character, or
// starting with ";" do not match.
bool IsKeyLine(const QByteArray& line, const QString& name, QString* value = nullptr)
{
    const QString text = QString::fromUtf8(line);
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0 || text.trimmed().startsWith(QLatin1Char(';')))
        return false;
    if (text.left(eq).trimmed().compare(name, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = text.mid(eq + 1).trimmed();
    return true;
}

} // namespace

namespace
{

// Guards Choice. It is not recursive, so code that holds it must not call a method that locks it
// again.
QMutex ChoiceMutex;
TBaseDirectoryChoice Choice; // read from background tasks too (downloads, logs)

QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Creates <base>/assets and its folders, parent first, one level at a time; true when they all
// exist afterwards.
bool CreateFoldersUnder(const QString& base)
{
    QDir root(base);
    // mkdir makes a single level and also returns false for a folder that is already there, so its
    // result is ignored and isDir decides. `base` itself must exist by now.
    root.mkdir(QStringLiteral("assets"));
    QDir assets(root.filePath(QStringLiteral("assets")));
    bool ok = QFileInfo(assets.path()).isDir();
    for (const char* folder : AssetFolders) {
        assets.mkdir(QLatin1String(folder));
        ok = ok && QFileInfo(assets.filePath(QLatin1String(folder))).isDir();
    }
    return ok;
}

// A folder is usable when every assets folder exists and takes a new file (permissions alone do
// not tell: a read-only mount, or an administrator's rights).
bool CanWriteUnder(const QString& base)
{
    // mkpath has to come first, because CreateFoldersUnder does not create `base`.
    if (!QDir().mkpath(base) || !CreateFoldersUnder(base))
        return false;
    for (const char* folder : AssetFolders) {
        // `base` must end with "/", as the path is joined by plain concatenation. The probe file
        // removes itself at the end of each pass.
        QTemporaryFile probe(base + QStringLiteral("assets/") + QLatin1String(folder) +
                             QStringLiteral("/.karvel-write-XXXXXX"));
        if (!probe.open())
            return false;
    }
    return true;
}

QString CurrentDirectory()
{
    return WithSlash(QDir::currentPath());
}

} // namespace

TBaseDirectoryChoice GlobalFunction::ChooseBaseDirectory()
{
    TBaseDirectoryChoice choice;
    choice.Current = CurrentDirectory();
    choice.UserFolder = UserDataDirectory();
    // The user folder is tried, and so created, only when the current directory fails. The work is
    // done on a local copy and the lock covers just the assignment, so other threads see either
    // the old choice or the whole new one.
    if (CanWriteUnder(choice.Current))
        choice.Base = choice.Current;
    else if (!choice.UserFolder.isEmpty() && CanWriteUnder(choice.UserFolder))
        choice.Base = choice.UserFolder;
    QMutexLocker lock(&ChoiceMutex);
    Choice = choice;
    return choice;
}

TBaseDirectoryChoice GlobalFunction::BaseDirectoryChoice()
{
    QMutexLocker lock(&ChoiceMutex);
    return Choice;
}

void GlobalFunction::ResetBaseDirectory()
{
    QMutexLocker lock(&ChoiceMutex);
    Choice = TBaseDirectoryChoice();
}

QString GlobalFunction::UserDataDirectory()
{
#if defined(Q_OS_ANDROID)
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    // Not AppLocalDataLocation: that follows the application name, which tests and tools change.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!folder.isEmpty())
        folder += QStringLiteral("/Karvel");
#endif
    return folder.isEmpty() ? QString() : WithSlash(QDir::fromNativeSeparators(folder));
}

void GlobalFunction::CreateBaseDirectory()
{
    // Failures show up in the later file operation.
    QString base;
    {
        QMutexLocker lock(&ChoiceMutex);
        base = Choice.Base;
    }
    CreateFoldersUnder(base.isEmpty() ? CurrentDirectory() : base);
}

QString GlobalFunction::GetBaseDirectory()
{
    // Has to run before the lock below is taken: CreateBaseDirectory locks the same mutex, and
    // locking it twice in one thread would hang.
    CreateBaseDirectory();
    QMutexLocker lock(&ChoiceMutex);
    return Choice.Base.isEmpty() ? CurrentDirectory() : Choice.Base;
}

// Only the choice of folder uses the lower-cased extension: "Menu.PDF" gives
// <base>assets/doc/Menu.PDF. The call also creates missing asset folders.
QString GlobalFunction::LoadFile(const QString& fileName)
{
    return GetBaseDirectory() + QStringLiteral("assets/") + FolderForExtension(ExtensionOf(fileName)) +
           QLatin1Char('/') + fileName;
}

QString GlobalFunction::SettingsFilePath()
{
    const QString folder = AllUsersDataFolder() + QStringLiteral("/Orv");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/config_") + ProgramFileName() + QStringLiteral(".ini");
}

// The first matching key wins, and a section whose header appears more than once is searched each
// time. A key with nothing after "=" gives an empty text, not the default.
QString GlobalFunction::LoadSettingString(const QString& section, const QString& name,
                                          const QString& defaultValue)
{
    QFile file(SettingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    bool inSection = false;
    for (const QByteArray& line : SplitLines(file.readAll())) {
        const QString header = SectionName(line);
        if (!header.isNull()) {
            inSection = header.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && IsKeyLine(line, name, &value))
            return value;
    }
    return defaultValue;
}

bool GlobalFunction::SaveSettingString(const QString& section, const QString& name, const QString& value)
{
    // A line break or "=" in the wrong place would corrupt the file's structure.
    auto hasBreak = [](const QString& s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    if (section.trimmed().isEmpty() || name.trimmed().isEmpty() || hasBreak(section) || hasBreak(name) ||
        hasBreak(value) || name.contains(QLatin1Char('=')) || section.contains(QLatin1Char(']')))
        return false;

    const QString path = SettingsFilePath();
    QList<QByteArray> lines;
    if (QFileInfo::exists(path)) {
        QFile current(path);
        if (!current.open(QIODevice::ReadOnly))
            return false; // never replace a file we could not read
        lines = SplitLines(current.readAll());
    }

    const QByteArray newLine = (name.trimmed() + QLatin1Char('=') + value).toUtf8();
    // insertAt is the place just after the section's last non-blank line. With "[A]", "x=1", "",
    // "[B]", adding y to A stops at [B] with insertAt at 2, so y lands below x=1 and the blank
    // line still parts the sections.
    qsizetype sectionStart = -1, insertAt = -1;
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        const QString header = SectionName(lines[i]);
        if (!header.isNull()) {
            if (sectionStart >= 0)
                break; // end of our section
            if (header.compare(section, Qt::CaseInsensitive) == 0) {
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        if (IsKeyLine(lines[i], name)) {
            // Keep the key as the file spells it.
            const QByteArray key = lines[i].left(lines[i].indexOf('=')).trimmed();
            lines[i] = key + '=' + value.toUtf8();
            done = true;
        } else if (!lines[i].trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    if (!done) {
        if (sectionStart >= 0) {
            lines.insert(insertAt, newLine);
        } else {
            // A new section goes to the end of the file, with a blank line before it unless the
            // file is empty or already ends with one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QByteArray());
            lines.append(QByteArray("[") + section.trimmed().toUtf8() + QByteArray("]"));
            lines.append(newLine);
        }
    }

#ifdef Q_OS_WIN
    const QByteArray lineBreak("\r\n");
#else
    const QByteArray lineBreak("\n");
#endif
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& line : lines) {
        out.write(line);
        out.write(lineBreak);
    }
    // QSaveFile remembers a failed write and then refuses to commit, so the writes above need no
    // check of their own.
    return out.commit();
}

QString GlobalFunction::GenerateGUID()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return QString();
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString GlobalFunction::HashHMAC256(const QString& text)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), QByteArray(), QCryptographicHash::Sha256).toHex());
}

QString GlobalFunction::EncodeBase64(const QString& text)
{
    const QByteArray encoded = text.toUtf8().toBase64();
    QByteArray out;
    // A line of 76 characters holds 57 bytes, so 60 bytes, or 80 characters, give a line of 76, CR
    // LF and a line of 4. No break follows the last line.
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        if (i > 0)
            out += "\r\n";
        out += encoded.mid(i, 76);
    }
    return QString::fromLatin1(out);
}

QString GlobalFunction::DecodeBase64(const QString& text)
{
    QByteArray compact = text.toLatin1();
    // Takes out the line breaks that EncodeBase64 puts in, along with blanks and tabs.
    compact.replace("\r", "").replace("\n", "").replace(" ", "").replace("\t", "");
    return QString::fromUtf8(QByteArray::fromBase64(compact));
}

QString GlobalFunction::ConvertToRoman(int number)
{
    if (number < 1 || number > 3999)
        return QStringLiteral("Invalid input");
    // The values must stay in falling order with the subtractive pairs in between; then taking the
    // largest that fits is enough: 1994 gives M, CM, XC, IV.
    static const struct {
        int Value;
        const char* Symbol;
    } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString out;
    for (const auto& entry : table) {
        while (number >= entry.Value) {
            out += QLatin1String(entry.Symbol);
            number -= entry.Value;
        }
    }
    return out;
}

QString GlobalFunction::CreateNumber(const QString& number, int length)
{
    // "42" with length 5 gives "00042", and a text of exactly `length` comes back unchanged. The
    // characters are not checked to be digits.
    if (number.size() > length)
        return QString();
    return QString(length - number.size(), QLatin1Char('0')) + number;
}

QString GlobalFunction::ReplaceStr(const QString& source, const QString& from, const QString& with,
                                   bool goTrim)
{
    QString result = goTrim ? source.trimmed() : source;
    // With an empty search text, Qt's replace would insert `with` between the characters.
    if (from.isEmpty())
        return result;
    return result.replace(from, with, Qt::CaseInsensitive);
}
