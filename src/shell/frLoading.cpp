#include "shell/frLoading.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "shell/IconCache.h"
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/TapFilter.h"
#include "shell/frListMenu.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

#include <cstdio>

namespace
{
constexpr int WaitBeforeFadeMs = 250;
constexpr int FadeMs = 750;
constexpr int MoveAfterMs = 800;
constexpr int LogoCardSide = 160;
} // namespace

TFLoading::TFLoading(QWidget* parent) : TFrame(parent)
{
    setObjectName(QStringLiteral("FLoading"));
    setAttribute(Qt::WA_StyledBackground);
    resize(1080, 720);
    FTile = IconCache::Pixmap(QStringLiteral(":/image/splash-tile.svg"), 96);

    loMain = new QWidget(this);
    loMain->setObjectName(QStringLiteral("loMain"));
    ciLogo = new QFrame(loMain);
    ciLogo->setObjectName(QStringLiteral("ciLogo"));
    ciLogo->setFixedSize(LogoCardSide, LogoCardSide);
    logo = new QLabel(ciLogo);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setGeometry((LogoCardSide - 96) / 2, (LogoCardSide - 96) / 2 - 4, 96, 96);
    Label1 = new QLabel(loMain);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setText(tr("Hello World"));
    TapFilter::OnTap(Label1, [this] { Label1Click(); });

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    for (QLabel* image : {Image1, Image2, Image3})
        image->hide();

    FOpacity = new QGraphicsOpacityEffect(loMain);
    FOpacity->setOpacity(0.0);
    faOpa = new QPropertyAnimation(FOpacity, "opacity", this);
    faOpa->setObjectName(QStringLiteral("faOpa"));
    faOpa->setStartValue(0.0);
    faOpa->setEndValue(1.0);
    faOpa->setDuration(FadeMs);
    connect(faOpa, &QPropertyAnimation::finished, this, &TFLoading::faOpaFinish);

    tiMove = new QTimer(this);
    tiMove->setObjectName(QStringLiteral("tiMove"));
    tiMove->setInterval(MoveAfterMs);
    connect(tiMove, &QTimer::timeout, this, &TFLoading::tiMoveTimer);

    // A timer, not a sleeping background task: the pool's threads stay free for the splash's own
    // painting, which fills the window in parallel bands.
    tiWait = new QTimer(this);
    tiWait->setObjectName(QStringLiteral("tiWait"));
    tiWait->setSingleShot(true);
    tiWait->setInterval(WaitBeforeFadeMs);
    connect(tiWait, &QTimer::timeout, this, &TFLoading::StartFadeIn);
    // The first frame shows neither the settings nor what is wrong with them.
    connect(this, &TFLoading::FirstFrameShown, this, &TFLoading::LoadServerConfig);

    LayOut();
}

void TFLoading::Show()
{
    faOpa->stop();
    tiWait->stop();
    tiMove->stop();
    loMain->hide();
    FReportPending = qEnvironmentVariableIntValue("KARVEL_REPORT_SPLASH") == 1;
    FBuildPending = true;
    tiWait->start();
}

void TFLoading::LoadServerConfig()
{
    if (!Globals::ConfigApp)
        return;
    try {
        // A missing file reports itself; the login screen asks for the settings.
        Globals::ConfigApp->Server().LoadConfig();
    } catch (const std::exception& error) {
        HelperFunction::ShowToastMessage(QString::fromUtf8(error.what()), TTypeMessage::Error);
    }
}

void TFLoading::StartFadeIn()
{
    // Drawn as the card first fades in: the first frame does not show it.
    if (logo->pixmap().isNull())
        logo->setPixmap(IconCache::Pixmap(QStringLiteral(":/image/logo.svg"), 96));
    FOpacity->setOpacity(0.0);
    loMain->setGraphicsEffect(FOpacity);
    loMain->show();
    faOpa->start();
}

void TFLoading::faOpaFinish()
{
    faOpa->stop();
    // Fully shown now: drawing through the opacity effect would only cost time.
    FOpacity = new QGraphicsOpacityEffect(loMain);
    FOpacity->setOpacity(1.0);
    faOpa->setTargetObject(FOpacity);
    loMain->setGraphicsEffect(nullptr);

    if (Globals::Sidebar) {
        try {
            Globals::Sidebar->LoadListMenu();
        } catch (const std::exception& error) {
            // Without a menu the program cannot go on: the splash stays with the error shown.
            HelperFunction::ShowMessage(QString::fromUtf8(error.what()));
            return;
        }
        if (TMultiView* panel = Globals::Sidebar->MultiView())
            panel->setEnabled(false);
    }
    tiMove->start();
}

void TFLoading::tiMoveTimer()
{
    tiMove->stop();
    if (FBuildPending) {
        // Never drawn (a window kept hidden from the start): what waits for the first frame goes
        // now; the screens are built as they are opened.
        FBuildPending = false;
        emit FirstFrameShown();
    }
    if (!Globals::Frame)
        return;
    try {
        Globals::Frame->GoFrame(QStringLiteral("LOGIN"));
    } catch (const std::exception& error) {
        HelperFunction::ShowMessage(QString::fromUtf8(error.what()));
    }
}

void TFLoading::Label1Click()
{
    HelperFunction::ShowMessage(QString::fromLatin1(metaObject()->className()));
}

void TFLoading::paintEvent(QPaintEvent* event)
{
    TFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(FTile));
    if (FReportPending) {
        // Start-up timing: the first frame with the splash on screen.
        FReportPending = false;
        std::fputs("karvel: splash shown\n", stdout);
        std::fflush(stdout);
    }
    if (FBuildPending) {
        // The splash is on screen: now the other screens may be built, behind it, after what
        // waited for this frame (the rest of the style sheet among it).
        FBuildPending = false;
        QMetaObject::invokeMethod(this, &TFLoading::FirstFrameShown, Qt::QueuedConnection);
        QTimer::singleShot(0, this, &TFLoading::BuildDeferredScreens);
    }
}

void TFLoading::BuildDeferredScreens()
{
    if (!Globals::Frame)
        return;
    try {
        // One screen per turn of the event loop, so that the splash's own timers keep their pace.
        if (Globals::Frame->BuildDeferredFrame())
            QTimer::singleShot(0, this, &TFLoading::BuildDeferredScreens);
    } catch (const std::exception& error) {
        HelperFunction::ShowMessage(QString::fromUtf8(error.what()));
    }
}

void TFLoading::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    LayOut();
}

void TFLoading::LayOut()
{
    loMain->setGeometry(rect());
    ciLogo->move((width() - LogoCardSide) / 2, (height() - LogoCardSide) / 2 - 20);
    // Tall enough to be tapped.
    Label1->setGeometry(0, height() - 78, width(), 44);
}
