#pragma once

// The main window: hosts every screen in its content area, the sidebar's side panel beside or over
// it, and the message layers above both. Back, Escape and F1 are handled here for all screens.

#include "shell/OrvControlPushNotification.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;
class QTimer;
class TMultiView;

class TFMain : public QWidget
{
    Q_OBJECT
public:
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    QWidget* loMain;
    QScrollArea* vsMain;
    QWidget* loFrame;
    TMultiView* mvMain;
    QWidget* loSidebar;
    QPushButton* btnSideBar;
    QTimer* tiValidate;
    QWidget* loTest;

    // The display's scale factor, taken when the window is first shown.
    double ScreenScale() const { return FScreenScale; }

    // Handles a released key. `key` is set to 0 when the key was used up here.
    void FormKeyUp(int& key, QChar& keyChar, Qt::KeyboardModifiers shift);
    // The platform's on-screen keyboard; replaceable so that tests can stand in for a tablet.
    std::function<bool()> VirtualKeyboardVisible;
    std::function<void()> HideVirtualKeyboard;

    // The application-event handler given to push notifications; it handles no event.
    bool AppEventProc(TApplicationEvent appEvent, QObject* context);

public slots:
    void btnSideBarClick();
    void tiValidateTimer();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void SetDefaultConfig();
    void RunGuarded(const std::function<void()>& action);

    double FScreenScale = 1.0;
    bool FShown = false;
};
