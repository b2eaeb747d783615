#include "app/frMain.h"

#include "app/OrvInit.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/PictureFit.h"
#include "foundation/ProcessFormat.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/OrvControlFrame.h"
#include "shell/OrvControlKeyboard.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
constexpr int ClientWidth = 1080;
constexpr int ClientHeight = 720;
constexpr int SidebarWidth = 250;
constexpr int RepaintMs = 30;
} // namespace

TFMain::TFMain(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(tr("Main Form"));
    setAttribute(Qt::WA_StyledBackground);
    resize(ClientWidth, ClientHeight);
    if (QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    loMain = new QWidget(this);
    loMain->setObjectName(QStringLiteral("loMain"));
    root->addWidget(loMain);

    // The scroll box lets the keyboard handler lift the content above an on-screen keyboard.
    vsMain = new QScrollArea(loMain);
    vsMain->setObjectName(QStringLiteral("vsMain"));
    vsMain->setFrameShape(QFrame::NoFrame);
    vsMain->setWidgetResizable(true);
    vsMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    loFrame = new QWidget;
    loFrame->setObjectName(QStringLiteral("loFrame"));
    vsMain->setWidget(loFrame);

    mvMain = new TMultiView(loMain, vsMain);
    mvMain->SetPanelWidth(SidebarWidth);
    auto* seMultiView = new QGraphicsDropShadowEffect(mvMain);
    seMultiView->setObjectName(QStringLiteral("seMultiView"));
    seMultiView->setBlurRadius(24);
    seMultiView->setOffset(0, 0);
    seMultiView->setColor(QColor(0, 0, 0, 60));
    mvMain->setGraphicsEffect(seMultiView);
    auto* panelLayout = new QVBoxLayout(mvMain);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    loSidebar = new QWidget(mvMain);
    loSidebar->setObjectName(QStringLiteral("loSidebar"));
    auto* sidebarLayout = new QVBoxLayout(loSidebar);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(loSidebar);

    btnSideBar = new QPushButton(this);
    btnSideBar->setObjectName(QStringLiteral("btnSideBar"));
    btnSideBar->setText(QStringLiteral("\u2630"));
    btnSideBar->setGeometry(0, 16, 44, 48); // a finger's width
    btnSideBar->hide();
    connect(btnSideBar, &QPushButton::clicked, this, &TFMain::btnSideBarClick);

    tiValidate = new QTimer(this);
    tiValidate->setObjectName(QStringLiteral("tiValidate"));
    tiValidate->setInterval(RepaintMs);
    connect(tiValidate, &QTimer::timeout, this, &TFMain::tiValidateTimer);

    loTest = new QWidget(this);
    loTest->setObjectName(QStringLiteral("loTest"));
    loTest->hide();

    VirtualKeyboardVisible = [] {
        QInputMethod* input = QGuiApplication::inputMethod();
        return input && input->isVisible();
    };
    HideVirtualKeyboard = [] {
        if (QInputMethod* input = QGuiApplication::inputMethod())
            input->hide();
    };

    FormCreate();
    qApp->installEventFilter(this);
}

TFMain::~TFMain()
{
    qApp->removeEventFilter(this);
    tiValidate->stop();
    TInitControls::ReleaseVariable();
}

void TFMain::FormCreate()
{
    // Qt's animations follow the display's refresh rate; there is no separate frame rate to set.
    ProcessFormat::Apply();
    TInitControls::InitFunction(this);
}

void TFMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FShown && !event->spontaneous()) {
        FShown = true;
        FormShow();
    }
}

void TFMain::FormShow()
{
    FScreenScale = devicePixelRatioF();
    PictureFit::SetScreenScale(FScreenScale);
    SetDefaultConfig();
    tiValidate->start();
    RunGuarded([] {
        if (Globals::Frame)
            Globals::Frame->GoFrame(QStringLiteral("LOADING"));
    });
}

void TFMain::SetDefaultConfig()
{
    if (!Globals::ConfigApp)
        return;
    Globals::ConfigApp->Tax = 12;
    Globals::ConfigApp->CurrencySymbol = QStringLiteral("IDR");
}

void TFMain::RunGuarded(const std::function<void()>& action)
{
    // A screen's error must not travel through the event loop; it is shown like any other.
    try {
        action();
    } catch (const std::exception& error) {
        HelperFunction::ShowMessage(QString::fromUtf8(error.what()));
    }
}

bool TFMain::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees every released key before the control that has the focus, whatever that
    // control does with it (an edit takes every key release for itself). Only the event's first
    // stop is looked at, not its way up through the parents.
    if (event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    QWidget* first = QWidget::keyboardGrabber();
    if (!first)
        first = focusWidget() ? focusWidget() : this;
    if (watched != first || first->window() != this)
        return QWidget::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (keyEvent->isAutoRepeat())
        return false;
    int key = keyEvent->key();
    QChar keyChar = keyEvent->text().isEmpty() ? QChar() : keyEvent->text().at(0);
    FormKeyUp(key, keyChar, keyEvent->modifiers());
    return key == 0;
}

void TFMain::FormKeyUp(int& key, QChar& keyChar, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Back || key == Qt::Key_Escape) {
        if (VirtualKeyboardVisible && VirtualKeyboardVisible()) {
            // Only the keyboard goes away; the key is left for whoever else wants it.
            if (HideVirtualKeyboard)
                HideVirtualKeyboard();
            if (Globals::Keyboard)
                Globals::Keyboard->HideKeyboard();
            return;
        }
        if (Globals::Keyboard)
            Globals::Keyboard->HideKeyboard();
        key = 0;

        // Innermost first: an open drawer, the overlay, a popup, then the screen itself.
        TMultiView* panel = Globals::Sidebar ? Globals::Sidebar->MultiView() : nullptr;
        if (panel && !panel->Docked() && panel->IsShowed()) {
            panel->HideMaster();
            return;
        }
        if (Globals::MainHelper && Globals::MainHelper->StateLoading()) {
            HelperFunction::ShowToastMessage(tr("Still loading"), TTypeMessage::Information);
            return;
        }
        if (Globals::MainHelper && Globals::MainHelper->StatePopup()) {
            Globals::MainHelper->ClosePopup();
            return;
        }
        if (Globals::Frame && Globals::Frame->LastControl() && Globals::Frame->LastControl()->HasBack()) {
            TFrame* screen = Globals::Frame->LastControl();
            RunGuarded([screen] { screen->Back(); });
        }
        return;
    }
    if (key == Qt::Key_F1) {
        RunGuarded(&HelperFunction::ShowSidebar);
        return;
    }
    if (Globals::Keyboard)
        Globals::Keyboard->KeyUp(key, keyChar, shift);
}

void TFMain::btnSideBarClick()
{
    RunGuarded(&HelperFunction::ShowSidebar);
}

void TFMain::tiValidateTimer()
{
    // Every change to a control already marks its own area for repainting; the tick only makes
    // sure whatever is marked is on screen within 30 ms. Repainting the whole window on each tick
    // kept about a quarter of a core busy on an idle program.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

bool TFMain::AppEventProc(TApplicationEvent, QObject*)
{
    return false;
}
