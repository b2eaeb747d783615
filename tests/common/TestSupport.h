#pragma once

// Shared pieces of the test suites: a private working folder per test, the back-office server
// started on a free loopback port, and capture of what the program shows the user.

#include "foundation/HelperFunction.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

class QWidget;

// The test program's own home for the whole run: HOME, the XDG settings, data, cache and state
// folders and the working folder point into a fresh temporary folder, removed with all in it at
// the end. Whatever a test (or a program it starts) writes outside folders of its own stays there,
// never in the folders of the user who runs the tests. Made first thing in main().
class ScopedPrivateHome
{
public:
    ScopedPrivateHome();
    ~ScopedPrivateHome();
    bool Ready() const { return FReady; }
    QString Path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    QString FOldCwd;
    bool FReady = false;
};

// Makes a fresh folder the current directory (the program's base directory) and points the
// all-users settings folder and the per-user data folder into it; all are put back and removed
// afterwards, and a base directory chosen meanwhile is forgotten.
class ScopedWorkDir
{
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    QString Path() const { return FDir.path(); }
    QString File(const QString& relative) const { return FDir.filePath(relative); }

private:
    QTemporaryDir FDir;
    QString FOldCwd;
    struct SavedVariable {
        const char* Name;
        bool WasSet;
        QByteArray Value;
    };
    std::vector<SavedVariable> FSaved;
};

// A test fixture that runs every test in its own working folder.
class WorkDirTest : public ::testing::Test
{
protected:
    std::unique_ptr<ScopedWorkDir> WorkDir = std::make_unique<ScopedWorkDir>();
};

// Makes `folder` a place where the program cannot create `entry` (the folder it would make there),
// for the object's lifetime. An ordinary user gets a read-only folder; permissions do not stop
// root, so then a regular file named `entry` takes the folder's place.
class UnwritableFolder
{
public:
    UnwritableFolder(const QString& folder, const QString& entry);
    ~UnwritableFolder();
    bool ByPermissions() const { return FByPermissions; }

private:
    QString FFolder;
    bool FByPermissions = false;
};

// One message the program tried to show.
struct CapturedMessage {
    enum Kind { Toast, Popup, LoadingOn, LoadingOff, Move, Sidebar, SelectMenu, MessageBox } What;
    QString Text;
    TTypeMessage Type = TTypeMessage::Information;
};

// Records every user-interface call instead of drawing it; installed for the object's lifetime.
class MessageCapture : public IUserInterface
{
public:
    MessageCapture();
    ~MessageCapture() override;

    void ShowToastMessage(const QString& message, TTypeMessage kind) override;
    void ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()> proc) override;
    void Loading(bool state, const QString& message) override;
    void MoveToFrame(const QString& alias) override;
    void ShowSidebar() override;
    void SetSelectedMenuSidebar(const QString& alias) override;
    void ShowMessage(const QString& text) override;

    std::vector<CapturedMessage> Messages() const;
    QStringList Toasts() const; // texts of the toasts, in order
    void Clear();

private:
    mutable std::mutex FMutex;
    std::vector<CapturedMessage> FMessages;
    IUserInterface* FPrevious;
};

// Saves what `widget` shows as the PNG `name` for a person to look at: in the folder named by
// KARVEL_TEST_PICTURES when set, else in the current (the test's own) working folder. Returns the
// file's path; a failure to save fails the test.
QString SavePicture(QWidget* widget, const QString& name);

// A self-signed certificate for 127.0.0.1 and its key, made with the openssl tool in `folder`
// ("cert.pem", "key.pem"). False when the tool is missing or fails.
bool MakeSelfSignedPair(const QString& folder, QString& certFile, QString& keyFile);

// karvel-backoffice on 127.0.0.1 with a port of its own and a temporary database.
class BackofficeServer
{
public:
    // `extraArgs` are added to the command line (for example {"--seed", "demo"}).
    explicit BackofficeServer(const QStringList& extraArgs = {"--seed", "demo"});
    ~BackofficeServer();

    bool Running() const;
    QString Host() const { return FHost; }               // "http://127.0.0.1:PORT/" (https with --tls-cert)
    QString TrustedCert() const { return FTrustedCert; } // the --tls-cert file, if given
    int Port() const { return FPort; }
    QString RestoID() const { return FRestoID; }
    QString KeyName() const { return FKeyName; }
    QString KeyValue() const { return FKeyValue; }
    QString DemoPassword() const { return QStringLiteral("karvel"); }
    QString DatabasePath() const;
    QString AssetsPath() const;
    QString Output() const { return FOutput; }
    void Stop();

    // Writes server.config for this server into the current working folder's assets/other (with
    // "trusted_cert" naming the server's certificate when it speaks https).
    void WriteServerConfig() const;
    // Fills Globals::ConfigApp->Server() (creating the configuration when missing).
    void ApplyToConfig() const;

private:
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    QString FHost, FRestoID, FKeyName, FKeyValue, FOutput, FTrustedCert;
    int FPort = 0;
};
