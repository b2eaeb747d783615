/*
 * Gives tests controlled surroundings and puts most of them back afterwards. The scoped objects
 * change state of the whole process (environment variables, the current directory, the installed
 * user interface) in their constructors and restore what they saved in their destructors, so
 * nested ones must end in reverse order. BackofficeServer runs a child process and learns its
 * address and keys from the lines it prints at startup; WriteServerConfig and ApplyToConfig then
 * hand those values to the program, so they are useful only once Running() is true.
 */
#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvGlobalVariable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

namespace
{
// A test program started by a test (a till killed with -9, say) never removes its own home: it
// makes it inside its parent's, which goes when the parent ends.
constexpr char ParentHomeVariable[] = "KARVEL_TEST_PARENT_HOME";

QString PrivateHomeTemplate()
{
    const QString parent = qEnvironmentVariable(ParentHomeVariable);
    // A parent home that is named but already gone falls back to the system's temporary folder.
    const QString base = !parent.isEmpty() && QDir(parent).exists() ? parent : QDir::tempPath();
    return base + QStringLiteral("/karvel-test-home-XXXXXX");
}
} // namespace

ScopedPrivateHome::ScopedPrivateHome() : FDir(PrivateHomeTemplate()), FOldCwd(QDir::currentPath())
{
    // FReady stays false and the environment is untouched; main() then ends with code 2.
    if (!FDir.isValid())
        return;
    // Child processes inherit this variable, so their PrivateHomeTemplate() lands inside this
    // folder.
    qputenv(ParentHomeVariable, QFile::encodeName(FDir.path()));
    const QString home = FDir.filePath(QStringLiteral("home"));
    const std::pair<const char*, QString> variables[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")}};
    FReady = true;
    // After one failed mkpath the short circuit skips the remaining folders, but every variable is
    // still set, so none keeps pointing at the user's own folders.
    for (const auto& [name, folder] : variables) {
        FReady = FReady && QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    const QString work = FDir.filePath(QStringLiteral("work"));
    FReady = FReady && QDir().mkpath(work) && QDir::setCurrent(work);
}

ScopedPrivateHome::~ScopedPrivateHome()
{
    // Out of the folder, so that it can go.
    QDir::setCurrent(FOldCwd);
}

ScopedWorkDir::ScopedWorkDir()
{
    FOldCwd = QDir::currentPath();
    const std::pair<const char*, QString> variables[] = {{"XDG_CONFIG_HOME", QStringLiteral("xdg")},
                                                         {"XDG_DATA_HOME", QStringLiteral("data")}};
    for (const auto& [name, folder] : variables) {
        // Saved before qputenv below overwrites it. WasSet is kept apart from Value because
        // qgetenv gives an empty array both for an unset variable and for an empty one.
        FSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        QDir().mkpath(FDir.filePath(folder));
        qputenv(name, FDir.filePath(folder).toLocal8Bit());
    }
    QDir().mkpath(FDir.filePath(QStringLiteral("work")));
    QDir::setCurrent(FDir.filePath(QStringLiteral("work")));
    GlobalFunction::ResetBaseDirectory();
}

ScopedWorkDir::~ScopedWorkDir()
{
    GlobalFunction::ResetBaseDirectory();
    // Leaves the temporary folder before the member FDir, destroyed after this body, removes it.
    QDir::setCurrent(FOldCwd);
    for (const SavedVariable& saved : FSaved) {
        if (saved.WasSet)
            qputenv(saved.Name, saved.Value);
        else
            qunsetenv(saved.Name);
    }
}

UnwritableFolder::UnwritableFolder(const QString& folder, const QString& entry) : FFolder(folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Trying to create a file shows whether the permissions bind this user, without asking who the
    // user is. A failed open means the read-only folder is enough.
    QFile probe(QDir(folder).filePath(QStringLiteral(".probe")));
    if (!probe.open(QIODevice::WriteOnly)) {
        FByPermissions = true;
        return;
    }
    // The permissions did not hold, so the probe goes and the folder becomes writable again. The
    // regular file placed below then occupies the name, and a folder called `entry` cannot be made
    // over it.
    probe.close();
    probe.remove();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile blocker(QDir(folder).filePath(entry));
    if (!blocker.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot place " << blocker.fileName().toStdString();
}

UnwritableFolder::~UnwritableFolder()
{
    // Only the read-only way needs undoing here, so that the folder's contents can be removed
    // later. The blocking file of the other way is left in place.
    if (FByPermissions)
        QFile::setPermissions(FFolder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The previous interface is read in the initializer, before this object replaces it, so captures
// can be nested.
MessageCapture::MessageCapture() : FPrevious(HelperFunction::UserInterface())
{
    HelperFunction::SetUserInterface(this);
}

MessageCapture::~MessageCapture()
{
    HelperFunction::SetUserInterface(FPrevious);
}

// The do/while(0) makes the macro a single statement, which lets it stand between the unbraced if
// and else in Loading(). The lock allows messages to arrive from several threads.
#define KARVEL_CAPTURE(kind, text, type)                                                                     \
    do {                                                                                                     \
        std::lock_guard<std::mutex> lock(FMutex);                                                            \
        FMessages.push_back({CapturedMessage::kind, text, type});                                            \
    } while (0)

void MessageCapture::ShowToastMessage(const QString& message, TTypeMessage kind)
{
    KARVEL_CAPTURE(Toast, message, kind);
}

// The callback is dropped: whatever the caller passed to run with the pop-up does not run under
// capture.
void MessageCapture::ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()>)
{
    KARVEL_CAPTURE(Popup, message, kind);
}

void MessageCapture::Loading(bool state, const QString& message)
{
    if (state)
        KARVEL_CAPTURE(LoadingOn, message, TTypeMessage::Information);
    else
        KARVEL_CAPTURE(LoadingOff, message, TTypeMessage::Information);
}

void MessageCapture::MoveToFrame(const QString& alias)
{
    KARVEL_CAPTURE(Move, alias, TTypeMessage::Information);
}
void MessageCapture::ShowSidebar()
{
    KARVEL_CAPTURE(Sidebar, QString(), TTypeMessage::Information);
}
void MessageCapture::SetSelectedMenuSidebar(const QString& alias)
{
    KARVEL_CAPTURE(SelectMenu, alias, TTypeMessage::Information);
}
void MessageCapture::ShowMessage(const QString& text)
{
    KARVEL_CAPTURE(MessageBox, text, TTypeMessage::Information);
}

// Returns a copy made under the lock, so the caller can walk it while other threads add messages.
std::vector<CapturedMessage> MessageCapture::Messages() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FMessages;
}

QStringList MessageCapture::Toasts() const
{
    QStringList texts;
    // Messages() takes the lock itself. Holding FMutex here as well would deadlock, since
    // std::mutex is not recursive.
    for (const auto& m : Messages())
        if (m.What == CapturedMessage::Toast)
            texts << m.Text;
    return texts;
}

void MessageCapture::Clear()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FMessages.clear();
}

// Starts the server and blocks until it reports its address, it exits, or the deadline passes.
// Port 0 lets the system pick a free port, so servers can run side by side; the real number comes
// from the output. On failure FPort stays 0 and Running() is false.
BackofficeServer::BackofficeServer(const QStringList& extraArgs)
{
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QStringLiteral("0"),      QStringLiteral("--db"),      DatabasePath()};
    args << extraArgs;
    // Takes the argument after --tls-cert. With {"--tls-cert", "a.pem"} cert is 0 and 0 + 1 < 2,
    // so "a.pem" is kept; a flag without a value is ignored.
    if (const qsizetype cert = extraArgs.indexOf(QStringLiteral("--tls-cert"));
        cert >= 0 && cert + 1 < extraArgs.size())
        FTrustedCert = extraArgs.at(cert + 1);
    FProcess->start(QStringLiteral(KARVEL_BACKOFFICE_PATH), args);
    if (!FProcess->waitForStarted(10000))
        return;

    static const QRegularExpression listening(
        QStringLiteral("^listening on (https?://[^\\s]+:(\\d+)/)\\s*$"));
    static const QRegularExpression resto(QStringLiteral("^resto_id: (\\S+)\\s*$"));
    // The name ends at the first "=", while the value may contain more: "key: till=ab==" gives
    // "till" and "ab==".
    static const QRegularExpression key(QStringLiteral("^key: ([^=\\s]+)=(\\S+)\\s*$"));
    // A sanitized build on a loaded machine takes well over 30 s to seed its demo restaurant;
    // the wait ends as soon as the server says where it listens.
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && FProcess->state() == QProcess::Running) {
        // Lines already buffered are taken first, since waiting would only notice new data. The
        // short wait lets the loop recheck the deadline and the process state.
        if (!FProcess->canReadLine() && !FProcess->waitForReadyRead(200))
            continue;
        while (FProcess->canReadLine()) {
            const QString line = QString::fromUtf8(FProcess->readLine()).trimmed();
            FOutput += line + QLatin1Char('\n');
            if (auto m = resto.match(line); m.hasMatch())
                FRestoID = m.captured(1);
            else if (auto k = key.match(line); k.hasMatch()) {
                FKeyName = k.captured(1);
                FKeyValue = k.captured(2);
            } else if (auto l = listening.match(line); l.hasMatch()) {
                // Reading stops at this line, so the server has to print its resto_id and key
                // lines earlier, and FOutput ends here too.
                FHost = l.captured(1);
                FPort = l.captured(2).toInt();
                return;
            }
        }
    }
}

BackofficeServer::~BackofficeServer()
{
    // The process must be gone before FDir is removed, because its database lies in there.
    Stop();
}

bool BackofficeServer::Running() const
{
    return FProcess && FProcess->state() == QProcess::Running && FPort > 0;
}

QString BackofficeServer::DatabasePath() const
{
    return FDir.filePath(QStringLiteral("karvel.db"));
}

QString BackofficeServer::AssetsPath() const
{
    return FDir.filePath(QStringLiteral("assets"));
}

void BackofficeServer::Stop()
{
    if (!FProcess || FProcess->state() == QProcess::NotRunning)
        return;
    // A polite request first, then a forced end after ten seconds. Calling Stop() again is
    // harmless, as the check above returns at once.
    FProcess->terminate();
    if (!FProcess->waitForFinished(10000)) {
        FProcess->kill();
        FProcess->waitForFinished(5000);
    }
}

void BackofficeServer::WriteServerConfig() const
{
    // The path is relative, so the file goes wherever the current directory is, normally that of a
    // ScopedWorkDir.
    QDir().mkpath(QStringLiteral("assets/other"));
    QJsonObject o;
    o.insert(QStringLiteral("resto_id"), FRestoID);
    o.insert(QStringLiteral("host"), FHost);
    o.insert(QStringLiteral("keyname"), FKeyName);
    o.insert(QStringLiteral("keyvalue"), FKeyValue);
    if (!FTrustedCert.isEmpty())
        o.insert(QStringLiteral("trusted_cert"), FTrustedCert);
    QFile f(QStringLiteral("assets/other/server.config"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

void BackofficeServer::ApplyToConfig() const
{
    if (!Globals::ConfigApp)
        Globals::ConfigApp = new TConfigApp();
    auto& s = Globals::ConfigApp->Server();
    s.RestoID = FRestoID;
    s.Host = FHost;
    s.KeyName = FKeyName;
    s.KeyValue = FKeyValue;
    // Assigned even when empty, so a certificate from an earlier https server does not linger in
    // the shared configuration.
    s.TrustedCert = FTrustedCert;
}

QString SavePicture(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariableIsEmpty("KARVEL_TEST_PICTURES")
                               ? QDir::currentPath()
                               : qEnvironmentVariable("KARVEL_TEST_PICTURES");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    // grab() renders the widget without needing it on screen, and save() picks the format from the
    // suffix of `name`. A failed expectation does not stop the test, so the path is still
    // returned.
    EXPECT_TRUE(widget->grab().save(path)) << "cannot save " << path.toStdString();
    return path;
}

bool MakeSelfSignedPair(const QString& folder, QString& certFile, QString& keyFile)
{
    // Both names are filled in before the tool runs, so they are set even when the result is
    // false.
    certFile = QDir(folder).filePath(QStringLiteral("cert.pem"));
    keyFile = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                   "-keyout", keyFile, "-out", certFile, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    // waitForFinished() also fails when the tool cannot be started. The exit code means something
    // only after a normal exit, hence the order of the checks.
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0 && QFileInfo::exists(certFile) && QFileInfo::exists(keyFile);
}
