/*
 * Draws a ring of twelve bars and turns it by redrawing. A timer moves one step counter every 80
 * ms and asks for a repaint, and painting works out each bar's brightness from that counter, so a
 * full turn takes 960 ms. Starting, stopping, showing and hiding all end in the same check, which
 * decides whether the timer runs.
 */
#include "shell/ActivityIndicator.h"

#include <QPainter>
#include <QTimer>

namespace
{
constexpr int BarCount = 12;
constexpr int FrameMs = 80;
} // namespace

TActivityIndicator::TActivityIndicator(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FTimer->setInterval(FrameMs);
    connect(FTimer, &QTimer::timeout, this, [this] {
        FStep = (FStep + 1) % BarCount;
        update();
    });
}

void TActivityIndicator::Start()
{
    FRunning = true;
    UpdateTimer();
}

void TActivityIndicator::Stop()
{
    FRunning = false;
    UpdateTimer();
}

void TActivityIndicator::SetColor(const QColor& color)
{
    FColor = color;
    update();
}

void TActivityIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateTimer();
}

void TActivityIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    UpdateTimer();
}

void TActivityIndicator::UpdateTimer()
{
    // Start() on a hidden widget leaves the timer stopped until showEvent() comes through here
    // again.
    if (FRunning && isVisible())
        FTimer->start();
    else
        FTimer->stop();
}

void TActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0 - 1;
    const qreal inner = outer * 0.5;
    QPen pen(FColor, qMax<qreal>(2.0, side / 12.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < BarCount; ++i) {
        // The bar at the current step is brightest; the ones behind it fade out.
        const int age = (FStep - i + BarCount) % BarCount;
        QColor color = FColor;
        // With FStep 2, bar 2 has age 0 and alpha 1.0, while bar 3 has age 11 and alpha 0.25. When
        // stopped, every bar gets 0.35.
        color.setAlphaF(FRunning ? 1.0 - 0.75 * age / (BarCount - 1) : 0.35);
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / BarCount);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}
