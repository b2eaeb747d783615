#pragma once

// The navigation controller: owns the registered screens and their upper-case aliases, shows
// exactly one at a time inside the content area, keeps the history for Back, and ends the program
// when Back is tapped twice on a home screen. Every screen is built once, hidden, and kept for the
// whole run: when it is registered, or, for one registered as deferred, when it is first needed.
// All of it runs on the UI thread; background code switches screens through
// HelperFunction::MoveToFrame. The history and tap count are plain fields for that reason.

#include "foundation/KarvelError.h"
#include "foundation/TypeMessage.h"
#include "shell/TFrame.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <stdexcept>

class TMainHelper;

// A set-up error of the navigation (unknown alias, missing parent, ...).
class EGoFrameError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

// Builds one screen inside `parent`. Stands for the screen's class at registration.
using TFrameFactory = std::function<TFrame*(QWidget* parent)>;

class TGoFrame : public QObject
{
    Q_OBJECT
public:
    explicit TGoFrame(QObject* parent = nullptr);
    ~TGoFrame() override;

    // Both lists must be as long as each other; each screen is built at once, hidden.
    void RegisterClassesFrame(const QList<TFrameFactory>& classes, const QStringList& aliases);
    void RegisterClassFrame(const TFrameFactory& frameClass, const QString& alias);
    // Registers the alias now and builds the screen later, hidden and kept, leaving the current
    // screen as it is: by BuildDeferredFrame, or when it is first opened or looked up, whichever
    // comes first. Start-up registers the screens behind the splash so, to draw the splash first.
    void RegisterDeferredFrame(const TFrameFactory& frameClass, const QString& alias);
    // Builds the first deferred screen still waiting; false when none was waiting.
    bool BuildDeferredFrame();
    // Back on these screens asks for a second tap, which ends the program.
    void AddDoubleTapBackExit(const QStringList& aliases);

    // Makes the screen of `alias` (exact, case-sensitive) current and calls its Show.
    void GoFrame(const QString& alias);
    // The same for the first registered screen of that class.
    void GoFrame(const QMetaObject& frameClass);
    template <class T> void GoFrame() { GoFrame(T::staticMetaObject); }

    // The kept screen object, without switching; null when there is none.
    TFrame* GetFrame(const QString& alias);
    TFrame* GetFrame(const QMetaObject& frameClass);
    template <class T> T* GetFrame() { return qobject_cast<T*>(GetFrame(T::staticMetaObject)); }

    // One screen back, or one tap on a double-tap screen. True when the program is being ended.
    bool Back();
    // Makes the current screen visible again and calls its Show.
    void ShowLastControl();

    QWidget* ControlParent() const { return FParentControl; }
    void SetControlParent(QWidget* parent) { FParentControl = parent; }
    TFrame* LastControl() const { return FLastControl; }
    TFrame* OldControl() const { return FOldControl; }
    bool SetIdle() const { return FSetIdle; }
    void SetSetIdle(bool keep) { FSetIdle = keep; }
    bool CloseAppWhenDoubleTap() const { return FCloseAppWhenDoubleTap; }
    void SetCloseAppWhenDoubleTap(bool close) { FCloseAppWhenDoubleTap = close; }
    TMainHelper* MainHelper() const { return FToastMessage; }
    void SetMainHelper(TMainHelper* helper) { FToastMessage = helper; }
    QString FrameAliasNow() const { return FFrameAliasNow; }
    QString FrameAliasBefore() const { return FFrameAliasBefore; }

    QStringList Aliases() const;
    QStringList History() const { return FListMoveFrame; }
    QStringList DoubleTapAliases() const { return FListDoubleTapBackAlias; }

    // Until someone signs in, only `publicAliases` open; any other alias opens `signInAlias`
    // instead, with a word to the user. Without this call every screen opens.
    void SetSignInGate(const QStringList& publicAliases, const QString& signInAlias);
    void SetSignedIn(bool signedIn) { FSignedIn = signedIn; }
    bool IsSignedIn() const { return FSignedIn; }
    // False while the gate keeps the program's screens (and so its menu) closed.
    bool MayOpenScreens() const { return FSignInAlias.isEmpty() || FSignedIn; }

    // What ending the program means; the main window installs its own, tests a recorder.
    // By default the application's event loop is asked to quit.
    void SetQuitHook(std::function<void()> hook) { FQuitHook = std::move(hook); }

private:
    struct TFrameClass {
        TFrameFactory Factory;
        QString Alias;
        bool Waiting = false; // registered as deferred and not built yet
    };
    struct TIdleFrame {
        int ClassIndex;
        QPointer<TFrame> Frame;
    };

    void OpenFrameByClassName(int classIndex);
    void ChangeFrame(int classIndex);
    void BuildWaitingFrame(int classIndex);
    void BuildWaitingFrames();
    void PlaceFrame(TFrame* frame);
    void ActivateFrame(TFrame* frame, int classIndex);
    TFrame* FindIdleFrame(int classIndex) const;
    bool IsIdleFrame(const TFrame* frame) const;
    int ClassIndexOf(const TFrame* frame) const;
    int ClassIndexOf(const QMetaObject& frameClass) const;
    QString GetAliasByClassIndex(int classIndex) const;
    void ToastMessage(const QString& text, TTypeMessage kind);

    QList<TFrameClass> FListFrame; // registered screens; alias of each at the same position
    QStringList FListDoubleTapBackAlias;
    QList<TIdleFrame> FListIdleFrame;
    QStringList FListMoveFrame; // history, oldest first
    QPointer<QWidget> FParentControl;
    QPointer<TFrame> FLastControl;
    QPointer<TFrame> FOldControl;
    int FLastClass = -1;
    bool FSetIdle = true;
    bool FIsBack = false;
    bool FIsUsesDoubleTapBack = false;
    int FTapBack = 0;
    TMainHelper* FToastMessage = nullptr;
    bool FCloseAppWhenDoubleTap = false;
    QString FFrameAliasNow;
    QString FFrameAliasBefore;
    QString FTempAlias;
    std::function<void()> FQuitHook;
    QStringList FPublicAliases;
    QString FSignInAlias;
    bool FSignedIn = false;
};
