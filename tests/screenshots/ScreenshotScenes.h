#pragma once

// The scenes the screenshot program draws: each one puts the running main window into a state
// and is saved as <name>.png. To add a screen, add a row to the table in ScreenshotScenes.cpp.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class BackofficeServer;
class IBluetoothPlatform;
class TFMain;

// What a scene can do with the running program.
class TScreenshotStage
{
public:
    TScreenshotStage(TFMain* form, BackofficeServer* server) : Form(form), Server(server) {}

    TFMain* Form;
    // The seeded demo back-office the program talks to.
    BackofficeServer* Server;

    // Lets the program run for `ms` (timers, animations, layouts).
    void Wait(int ms) const;
    // Runs the program until `done` holds or `ms` passed; false on time-out.
    bool WaitFor(const std::function<bool()>& done, int ms = 5000) const;
    // Switches to a screen as the sidebar would, with its menu entry marked.
    void Go(const QString& alias) const;
    // Signs in through the sign-in screen as a user would; true once the dashboard is open.
    bool SignIn(const QString& username) const;
    // Waits until start-up has handed over to the login screen.
    bool WaitForStartUp() const;
    // Takes away what the previous scene left: popups, the overlay, toasts, confirmations.
    void Reset() const;
    // Saves the window to the scene's file now, for a scene that must tidy up after its picture;
    // otherwise the picture is taken when the scene is ready.
    bool Save() const;

    QString File; // where the scene's picture goes
    mutable bool Saved = false;
};

struct TScreenshotScene {
    QString Name;
    std::function<void(TScreenshotStage&)> Prepare;
    // Pictured while the program is still starting; every other scene waits for the login screen.
    bool DuringStartUp = false;
    // Pictured after a real sign-in (the manager's menu); the others come before it.
    bool SignedIn = false;
};

QList<TScreenshotScene> ScreenshotScenes();

// The Bluetooth adapter the program is started with: printers to show on the printer screen.
std::unique_ptr<IBluetoothPlatform> DemoBluetoothPlatform();
