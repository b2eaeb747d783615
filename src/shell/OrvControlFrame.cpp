/*
 * Switches one content area between screens, each registered as a factory with an alias; its
 * position in FListFrame is the class index used everywhere else. GoFrame and Back turn an alias
 * or class into that index, OpenFrameByClassName applies the sign-in gate, ChangeFrame swaps the
 * screens, and ActivateFrame updates the history and runs Show. With FSetIdle on, built screens
 * are kept in FListIdleFrame and reused; with it off, a screen is built for each opening and
 * deleted once left. FParentControl must be set before a screen can be built.
 */
#include "shell/OrvControlFrame.h"

#include "shell/OrvControlFormMessage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QTimer>

TGoFrame::TGoFrame(QObject* parent) : QObject(parent)
{
    // The zero timer puts the quit off until control is back in the event loop, so the handler
    // that asked for it can finish.
    FQuitHook = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
}

// The screens are children of the content area and go with the main window.
TGoFrame::~TGoFrame() = default;

QStringList TGoFrame::Aliases() const
{
    QStringList aliases;
    for (const TFrameClass& entry : FListFrame)
        aliases.append(entry.Alias);
    return aliases;
}

void TGoFrame::RegisterClassesFrame(const QList<TFrameFactory>& classes, const QStringList& aliases)
{
    // Checked before the loop, so lists of different length register nothing.
    if (classes.size() != aliases.size())
        throw EGoFrameError(tr("Total Class && AliasClass not match!"));
    for (int i = 0; i < classes.size(); ++i)
        RegisterClassFrame(classes[i], aliases[i]);
}

void TGoFrame::RegisterClassFrame(const TFrameFactory& frameClass, const QString& alias)
{
    FListFrame.append({frameClass, alias});
    // Takes the usual opening path, gate included, which needs the entry to be in the list
    // already. With FSetIdle on, a screen built there is kept but not activated: no Show and no
    // history entry.
    OpenFrameByClassName(FListFrame.size() - 1);
    if (FLastControl)
        FLastControl->hide();
}

void TGoFrame::RegisterDeferredFrame(const TFrameFactory& frameClass, const QString& alias)
{
    // The factory is not called until later, so an empty one is refused now.
    if (!frameClass)
        throw EGoFrameError(tr("Class Not Found / Not Register"));
    FListFrame.append({frameClass, alias, true});
}

bool TGoFrame::BuildDeferredFrame()
{
    // Handles one waiting entry per call, so a caller can spread the work. False means that none
    // is left.
    for (int i = 0; i < FListFrame.size(); ++i)
        if (FListFrame[i].Waiting) {
            BuildWaitingFrame(i);
            return true;
        }
    return false;
}

void TGoFrame::BuildWaitingFrames()
{
    // Each call that returns true has cleared one Waiting mark, so the loop ends; an exception
    // leaves it early.
    while (BuildDeferredFrame()) {
    }
}

void TGoFrame::BuildWaitingFrame(int classIndex)
{
    // Callers may pass the -1 of a failed lookup, which does nothing here.
    if (classIndex < 0 || classIndex >= FListFrame.size() || !FListFrame[classIndex].Waiting)
        return;
    // Without kept screens each opening builds its own.
    if (!FSetIdle) {
        FListFrame[classIndex].Waiting = false;
        return;
    }
    if (!FParentControl)
        throw EGoFrameError(tr("Control Parent Not Set!"));
    TFrame* frame = FListFrame[classIndex].Factory(FParentControl);
    if (!frame)
        throw EGoFrameError(tr("Object not found"));
    // Cleared only after the factory has delivered, so a screen that failed to build stays waiting
    // and can be tried again.
    FListFrame[classIndex].Waiting = false;
    // Hidden on purpose: the content area may be on screen, and its layout would show the screen.
    frame->hide();
    PlaceFrame(frame);
    // Polished now, as registration leaves a screen, so that opening it costs no more than before.
    frame->ensurePolished();
    FListIdleFrame.append({classIndex, frame});
}

void TGoFrame::PlaceFrame(TFrame* frame)
{
    if (!FParentControl->layout()) {
        auto* grid = new QGridLayout(FParentControl);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    }
    // In the grid all screens share one cell, so whichever is visible fills the area. A layout of
    // another type gets the screen appended.
    if (auto* grid = qobject_cast<QGridLayout*>(FParentControl->layout()))
        grid->addWidget(frame, 0, 0);
    else
        FParentControl->layout()->addWidget(frame);
}

void TGoFrame::AddDoubleTapBackExit(const QStringList& aliases)
{
    if (aliases.isEmpty())
        throw EGoFrameError(tr("Please input Alias Class"));
    const QStringList registered = Aliases();
    // Every alias is checked before the list changes, so one unknown alias adds none of them.
    for (const QString& alias : aliases)
        if (!registered.contains(alias))
            throw EGoFrameError(tr("Alias not match!"));
    FListDoubleTapBackAlias.append(aliases);
    FIsUsesDoubleTapBack = true;
}

void TGoFrame::GoFrame(const QString& alias)
{
    const int classIndex = Aliases().indexOf(alias);
    if (classIndex < 0)
        throw EGoFrameError(tr("Alias not found"));
    // ActivateFrame takes the new current alias from here, so it is set before the switch.
    FTempAlias = alias;
    OpenFrameByClassName(classIndex);
}

void TGoFrame::GoFrame(const QMetaObject& frameClass)
{
    // A screen is known by its class only once it is built.
    if (ClassIndexOf(frameClass) < 0)
        BuildWaitingFrames();
    const int classIndex = ClassIndexOf(frameClass);
    FTempAlias = GetAliasByClassIndex(classIndex);
    if (classIndex < 0)
        throw EGoFrameError(tr("Class Not Found / Not Register"));
    OpenFrameByClassName(classIndex);
}

TFrame* TGoFrame::GetFrame(const QString& alias)
{
    const int classIndex = Aliases().indexOf(alias);
    BuildWaitingFrame(classIndex);
    // Only kept screens are found. The result is null for an unknown alias, and this call never
    // shows the screen.
    return FindIdleFrame(classIndex);
}

TFrame* TGoFrame::GetFrame(const QMetaObject& frameClass)
{
    if (ClassIndexOf(frameClass) < 0)
        BuildWaitingFrames();
    return FindIdleFrame(ClassIndexOf(frameClass));
}

void TGoFrame::SetSignInGate(const QStringList& publicAliases, const QString& signInAlias)
{
    FPublicAliases = publicAliases;
    FSignInAlias = signInAlias;
}

void TGoFrame::OpenFrameByClassName(int classIndex)
{
    if (!FParentControl)
        throw EGoFrameError(tr("Control Parent Not Set!"));
    if (classIndex < 0 || classIndex >= FListFrame.size() || !FListFrame[classIndex].Factory)
        throw EGoFrameError(tr("Class Not Found / Not Register"));
    if (!MayOpenScreens() && !FPublicAliases.contains(FListFrame[classIndex].Alias)) {
        // Screens hold orders and money and speak to the server with the stored key: nobody
        // reaches them without signing in.
        ToastMessage(tr("Please sign in first."), TTypeMessage::Information);
        const int signIn = Aliases().indexOf(FSignInAlias);
        // With no sign-in screen registered, or with it already current, the toast is all that
        // happens.
        if (signIn < 0 || signIn == FLastClass)
            return;
        // The alias has to follow the redirect, or the refused screen would be recorded as the
        // current one.
        FTempAlias = FSignInAlias;
        classIndex = signIn;
    }
    ChangeFrame(classIndex);
}

void TGoFrame::ChangeFrame(int classIndex)
{
    // Kept so that the handler below can put the current screen back when the switch fails.
    const QPointer<TFrame> previous = FLastControl;
    const QPointer<TFrame> previousOld = FOldControl;
    const int previousClass = FLastClass;
    QPointer<TFrame> next;
    try {
        BuildWaitingFrame(classIndex);
        TFrame* idle = FindIdleFrame(classIndex);
        if (previous) {
            previous->setVisible(true);
            // The screen already shown stays as it is: no Show, no history entry. Registration
            // leaves the last screen registered as the current one without ever showing it: going
            // to it first must still show it.
            if (previousClass == classIndex && !FFrameAliasNow.isEmpty())
                return;
            previous->hide();
            // A screen that is not kept is deleted later rather than now, because the switch may
            // have been started from one of its own handlers.
            if (!IsIdleFrame(previous))
                previous->deleteLater();
        }

        // The current screen is switched before Show runs, so that a Show that itself moves on
        // to another screen leaves that screen current.
        auto makeCurrent = [&](TFrame* frame) {
            next = frame;
            FOldControl = previous;
            FLastControl = frame;
            FLastClass = classIndex;
        };
        if (idle) {
            makeCurrent(idle);
            ActivateFrame(idle, classIndex);
            return;
        }

        TFrame* frame = FListFrame[classIndex].Factory(FParentControl);
        if (!frame)
            throw EGoFrameError(tr("Object not found"));
        PlaceFrame(frame);

        if (FSetIdle) {
            // Building a kept screen here is the path registration takes, so it becomes current
            // without being activated. A later GoFrame finds it idle and shows it in the branch
            // above.
            FListIdleFrame.append({classIndex, frame});
            makeCurrent(frame);
        } else {
            makeCurrent(frame);
            ActivateFrame(frame, classIndex);
        }
    } catch (const std::exception& error) {
        // Undone only while the failed screen is still current: if its Show had already moved on
        // to another one, that one stays. The error ends in a toast and does not reach the caller.
        if (next && FLastControl == next) {
            FLastControl = previous;
            FOldControl = previousOld;
            FLastClass = previousClass;
        }
        FIsBack = false;
        ToastMessage(QString::fromUtf8(error.what()), TTypeMessage::Information);
    }
}

void TGoFrame::ActivateFrame(TFrame* frame, int classIndex)
{
    if (!frame)
        throw EGoFrameError(tr("Object not found"));
    frame->setVisible(true);
    // Back sets the flag because its target is already in the history.
    if (!FIsBack)
        FListMoveFrame.append(GetAliasByClassIndex(classIndex));
    FIsBack = false;
    // Each activated screen starts the count for the double tap afresh.
    FTapBack = 0;
    FFrameAliasBefore = FFrameAliasNow;
    FFrameAliasNow = FTempAlias;
    // Show runs last because it may switch screens itself, and by then the history and both
    // aliases are up to date.
    if (frame->HasShow())
        frame->Show();
}

TFrame* TGoFrame::FindIdleFrame(int classIndex) const
{
    for (const TIdleFrame& idle : FListIdleFrame)
        if (idle.ClassIndex == classIndex && idle.Frame)
            return idle.Frame;
    return nullptr;
}

bool TGoFrame::IsIdleFrame(const TFrame* frame) const
{
    for (const TIdleFrame& idle : FListIdleFrame)
        if (idle.Frame == frame)
            return true;
    return false;
}

int TGoFrame::ClassIndexOf(const TFrame* frame) const
{
    for (const TIdleFrame& idle : FListIdleFrame)
        if (idle.Frame == frame)
            return idle.ClassIndex;
    // A screen that is not kept is on no list; only the current one can still be matched.
    return frame && frame == FLastControl ? FLastClass : -1;
}

int TGoFrame::ClassIndexOf(const QMetaObject& frameClass) const
{
    for (const TIdleFrame& idle : FListIdleFrame)
        if (idle.Frame && idle.Frame->metaObject() == &frameClass)
            return idle.ClassIndex;
    if (FLastControl && FLastControl->metaObject() == &frameClass)
        return FLastClass;
    return -1;
}

QString TGoFrame::GetAliasByClassIndex(int classIndex) const
{
    if (classIndex < 0 || classIndex >= FListFrame.size())
        return QString();
    return FListFrame[classIndex].Alias;
}

bool TGoFrame::Back()
{
    if (FListMoveFrame.isEmpty())
        return false;
    // On such a screen the first call only shows the hint and returns false; the second says
    // goodbye, runs the quit hook if allowed and returns true. Every other way out returns false.
    if (FIsUsesDoubleTapBack && FListDoubleTapBackAlias.contains(FListMoveFrame.last())) {
        if (FTapBack < 1) {
            ++FTapBack;
            ToastMessage(tr("Tap twice to exit application"), TTypeMessage::Information);
            return false;
        }
        ToastMessage(tr("Bye bye"), TTypeMessage::Information);
        if (FCloseAppWhenDoubleTap && FQuitHook)
            FQuitHook();
        return true;
    }
    // A single entry is the current screen, with nothing before it.
    if (FListMoveFrame.size() <= 1)
        return false;
    FIsBack = true;
    try {
        // From a history of A, B, C this opens B without adding it again; removing C afterwards
        // leaves A, B.
        GoFrame(FListMoveFrame[FListMoveFrame.size() - 2]);
    } catch (...) {
        FIsBack = false;
        throw;
    }
    // A switch that failed must not keep the next one out of the history.
    FIsBack = false;
    FListMoveFrame.removeLast();
    return false;
}

void TGoFrame::ShowLastControl()
{
    if (!FLastControl)
        throw EGoFrameError(tr("Object not found"));
    // Runs Show again on the current screen, leaving history and aliases alone.
    FLastControl->setVisible(true);
    if (!FLastControl->HasShow())
        throw EGoFrameError(tr("Method \"Show\" not found."));
    FLastControl->Show();
}

void TGoFrame::ToastMessage(const QString& text, TTypeMessage kind)
{
    // Only toasted when the presenter's window is on screen; there is no one to tell otherwise.
    if (FToastMessage && FToastMessage->Form() && FToastMessage->Form()->isVisible())
        FToastMessage->ShowToastMessage(text, kind);
}
