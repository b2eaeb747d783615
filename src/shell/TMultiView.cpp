/*
 * Places a side panel and a content widget by hand inside one host. FDocked, FOpen and Available()
 * decide the layout: a change of width, mode, host size or enabled state ends in Relayout, which
 * derives the geometry from them. ShowMaster and HideMaster flip FOpen first and then animate the
 * position, and the code that runs when a slide finishes reads the same flags.
 */
#include "shell/TMultiView.h"

#include "shell/StylePalette.h"
#include "shell/TapFilter.h"

#include <QEvent>
#include <QPalette>
#include <QPropertyAnimation>

namespace
{
constexpr int SlideMilliseconds = 220;
const QColor ShadeColor = QColor::fromRgba(StylePalette::Rgba("DrawerShade"));
} // namespace

TMultiView::TMultiView(QWidget* host, QWidget* content) : QWidget(host), FHost(host), FContent(content)
{
    setObjectName(QStringLiteral("mvMain"));
    setAttribute(Qt::WA_StyledBackground, true);

    FShade = new QWidget(host);
    FShade->setObjectName(QStringLiteral("mvShade"));
    FShade->setAutoFillBackground(true);
    QPalette shadePalette = FShade->palette();
    shadePalette.setColor(QPalette::Window, ShadeColor);
    FShade->setPalette(shadePalette);
    FShade->hide();
    TapFilter::OnTap(FShade, [this] { HideMaster(); });

    FSlide = new QPropertyAnimation(this, "pos", this);
    FSlide->setDuration(SlideMilliseconds);
    FSlide->setEasingCurve(QEasingCurve::OutCubic);
    // Runs when a slide reaches its end, not when stop() cuts it short. After a close this is the
    // step that hides the panel; a drawer reopened in the meantime has FOpen set and stays.
    connect(FSlide, &QPropertyAnimation::finished, this, [this] {
        if (!FOpen && !(FDocked && Available())) {
            hide();
            FShade->hide();
        }
    });

    host->installEventFilter(this);
    // This can call changeEvent at once, which uses FSlide and FShade, so both must exist by now.
    setEnabled(false);
    hide();
    Relayout();
}

void TMultiView::SetPanelWidth(int width)
{
    FWidth = qMax(0, width);
    Relayout();
}

bool TMultiView::Available() const
{
    // isEnabled() would also be false while the host itself is disabled, and changeEvent would
    // then close an open drawer.
    return isEnabledTo(FHost);
}

void TMultiView::SetDocked(bool docked)
{
    if (FDocked == docked)
        return;
    FDocked = docked;
    FOpen = false;
    // Must come before Relayout, which does not park or hide the panel while a slide is running.
    FSlide->stop();
    Relayout();
    emit StateChanged();
}

bool TMultiView::IsShowed() const
{
    if (!Available())
        return false;
    return FDocked || FOpen;
}

void TMultiView::ShowMaster()
{
    if (FDocked || FOpen || !Available())
        return;
    FOpen = true;
    const int height = FHost->height();
    FShade->setGeometry(0, 0, FHost->width(), height);
    FShade->show();
    FShade->raise();
    // A panel still sliding out keeps its place and turns back from there; a hidden one starts
    // just off the left edge, at x = -250 for the default width.
    if (!isVisible())
        setGeometry(-FWidth, 0, FWidth, height);
    else
        resize(FWidth, height);
    show();
    raise();
    SlideTo(0);
    emit StateChanged();
}

void TMultiView::HideMaster()
{
    if (FDocked || !FOpen)
        return;
    FOpen = false;
    FShade->hide();
    SlideTo(-FWidth);
    emit StateChanged();
}

void TMultiView::Toggle()
{
    if (IsShowed())
        HideMaster();
    else
        ShowMaster();
}

void TMultiView::SlideTo(int x)
{
    FSlide->stop();
    FSlide->setStartValue(pos());
    FSlide->setEndValue(QPoint(x, 0));
    FSlide->start();
}

void TMultiView::Relayout()
{
    if (!FHost)
        return;
    const int width = FHost->width();
    const int height = FHost->height();

    if (FDocked && Available()) {
        FSlide->stop();
        FShade->hide();
        setGeometry(0, 0, FWidth, height);
        show();
        // With a host 1000 wide and a panel of 250, the content gets x 250 and width 750; a host
        // narrower than the panel leaves it width 0.
        if (FContent)
            FContent->setGeometry(FWidth, 0, qMax(0, width - FWidth), height);
        return;
    }

    if (FContent)
        FContent->setGeometry(0, 0, width, height);
    if (FOpen && Available()) {
        FShade->setGeometry(0, 0, width, height);
        FShade->show();
        FShade->raise();
        // A slide in progress keeps its course; only the height follows the host.
        if (FSlide->state() == QAbstractAnimation::Running)
            resize(FWidth, height);
        else
            setGeometry(0, 0, FWidth, height);
        show();
        raise();
    } else {
        FOpen = false;
        FShade->hide();
        // A closing slide is left to run out; its finished handler hides the panel.
        if (FSlide->state() != QAbstractAnimation::Running) {
            setGeometry(-FWidth, 0, FWidth, height);
            hide();
        }
    }
}

bool TMultiView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FHost && event->type() == QEvent::Resize)
        Relayout();
    return QWidget::eventFilter(watched, event);
}

void TMultiView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Disabling closes an open drawer; enabling a docked panel brings it back beside the content.
        if (!Available())
            FOpen = false;
        FSlide->stop();
        Relayout();
        emit StateChanged();
    }
}
