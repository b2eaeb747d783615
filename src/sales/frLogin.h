#pragma once

// The sign-in screen: signs a user in against the back-office and lets the operator enter the
// server connection (restaurant, host, API-key header) that every request needs.

#include "shell/TFrame.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class TBackgroundTask;

class TFLogin : public TFrame
{
    Q_OBJECT
public:
    explicit TFLogin(QWidget* parent = nullptr);
    ~TFLogin() override;

    void Show() override;
    void Back() override;

    // A login task is running; a second one is not started meanwhile. UI thread only.
    bool IsLogin() const;
    TBackgroundTask* LoginTask() const { return FLoginTask; }

    // Controls, named as their objectName.
    QFrame* background;
    QFrame* reLogin;
    QLabel* imgLogo;
    QLabel* lblSignIn;
    QLineEdit* edUsername;
    QLineEdit* edPassword;
    QPushButton* btnLogin;
    QPushButton* btnServer;

    QWidget* loConfig;
    QFrame* reConfig;
    QFrame* reSetting;
    QLabel* imgSetting;
    QLabel* lblRestoSerial;
    QLineEdit* edRestoSerial;
    QLabel* lblHost;
    QLineEdit* edHost;
    QLabel* lblHostWarning;
    QLabel* lblHeaderKeyname;
    QLineEdit* edHeaderKeyname;
    QLabel* lblHeaderValue;
    QLineEdit* edHeaderValue;
    QPushButton* btnSaveSetting;

public slots:
    void btnLoginClick();
    void btnServerClick();
    void btnSaveSettingClick();
    void reConfigClick();
    void edUsernameTyping();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // LoadConfig, with a settings file that cannot be read counted as missing (after a toast).
    static bool LoadServerConfig(bool reportMissing = true);
    void UpdateLoginEnabled();
    void LayoutPanels();

    TBackgroundTask* FLoginTask;
};
