/*
 * Switches the page first, then animates its position from one full width aside.
 */
#include "shell/SlidingStack.h"

#include <QPropertyAnimation>

TSlidingStack::TSlidingStack(QWidget* parent) : QStackedWidget(parent) {}

void TSlidingStack::SlideTo(int index)
{
    // Makes SlideNext on the last page and SlidePrevious on the first do nothing.
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    // Must be read before setCurrentIndex changes the current index.
    const bool forward = index > currentIndex();
    setCurrentIndex(index);
    QWidget* page = widget(index);
    if (DurationMs <= 0 || !isVisible())
        return;
    auto* slide = new QPropertyAnimation(page, "pos", page);
    slide->setDuration(DurationMs);
    slide->setStartValue(QPoint(forward ? width() : -width(), 0));
    slide->setEndValue(QPoint(0, 0));
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}
