#pragma once

// The scenes the screenshot program draws: each one puts the running main window into a state
// and is saved as <name>.png. To add a screen, add a row to the table in ScreenshotScenes.cpp.

#include <QList>
#include <QString>

#include <functional>

class TFMain;

// What a scene can do with the running program.
class TScreenshotStage
{
public:
    explicit TScreenshotStage(TFMain* form) : Form(form) {}

    TFMain* Form;

    // Lets the program run for `ms` (timers, animations, layouts).
    void Wait(int ms) const;
    // Runs the program until `done` holds or `ms` passed; false on time-out.
    bool WaitFor(const std::function<bool()>& done, int ms = 5000) const;
    // Switches to a screen as the sidebar would, with its menu entry marked.
    void Go(const QString& alias) const;
    // Makes the sidebar usable (it starts disabled, as before a login).
    void EnableSidebar() const;
    // Waits until start-up has handed over to the login screen.
    bool WaitForStartUp() const;
    // Takes away what the previous scene left: popups, the overlay, toasts, confirmations.
    void Reset() const;
};

struct TScreenshotScene {
    QString Name;
    std::function<void(TScreenshotStage&)> Prepare;
    // Pictured while the program is still starting; every other scene waits for the login screen.
    bool DuringStartUp = false;
};

QList<TScreenshotScene> ScreenshotScenes();
