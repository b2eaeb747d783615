#pragma once

// The splash screen: the logo card fades in on the amber background, the sidebar menu is read,
// and the program moves on to the login screen. It has a Show and no Back.

#include "shell/TFrame.h"

#include <QPixmap>

class QFrame;
class QLabel;
class QPropertyAnimation;
class QGraphicsOpacityEffect;
class QTimer;

class TFLoading : public TFrame
{
    Q_OBJECT
public:
    explicit TFLoading(QWidget* parent = nullptr);

    bool HasBack() const override { return false; }
    void Show() override;

    QWidget* loMain;
    QFrame* ciLogo;
    QLabel* logo;
    QLabel* Label1;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
    QPropertyAnimation* faOpa;
    QTimer* tiWait; // the pause before the fade-in
    QTimer* tiMove;

signals:
    // The first frame after Show is on screen; sent from the event loop, after that paint (or as
    // the splash is left, when it was never drawn). Start-up work that the splash does not need
    // waits for it: the server settings are read then (a missing file is said in a toast).
    void FirstFrameShown();

public slots:
    void faOpaFinish();
    void tiMoveTimer();
    void Label1Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadServerConfig();
    void StartFadeIn();
    void BuildDeferredScreens();
    void LayOut();

    QGraphicsOpacityEffect* FOpacity = nullptr;
    QPixmap FTile;
    bool FReportPending = false;
    bool FBuildPending = false; // the screens registered as deferred wait for the first frame
};
