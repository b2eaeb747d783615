/*
 * Turns a left press and release on one widget into a call. The filter is a child of that widget
 * under a fixed object name, so it goes when the widget goes and Of can find it. FPressed carries
 * the press over to the release.
 */
#include "shell/TapFilter.h"

#include <QMouseEvent>
#include <QWidget>

TapFilter::TapFilter(QWidget* widget, std::function<void(QPoint)> action)
    : QObject(widget), FWidget(widget), FAction(std::move(action))
{
    setObjectName(QStringLiteral("TapFilter"));
    widget->installEventFilter(this);
}

TapFilter* TapFilter::OnTap(QWidget* widget, std::function<void()> action)
{
    return new TapFilter(widget, [action = std::move(action)](QPoint) { action(); });
}

TapFilter* TapFilter::OnTapAt(QWidget* widget, std::function<void(QPoint)> action)
{
    return new TapFilter(widget, std::move(action));
}

TapFilter* TapFilter::Of(const QWidget* widget)
{
    return widget->findChild<TapFilter*>(QStringLiteral("TapFilter"), Qt::FindDirectChildrenOnly);
}

bool TapFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FWidget)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // the second press of a quick double tap
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        FPressed = true;
        mouse->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Qt sends the release to the pressed widget wherever the pointer is. On a widget of 100
        // by 40, a release at (120, 10) fails the rect test and is no tap.
        const bool tap = FPressed && FWidget->rect().contains(mouse->position().toPoint());
        FPressed = false;
        mouse->accept();
        if (tap && FAction) {
            // A copy runs: the action may delete the widget and with it this filter.
            const std::function<void(QPoint)> action = FAction;
            // No member may be touched after this call.
            action(mouse->position().toPoint());
        }
        return true;
    }
    // Forgets a press whose widget was hidden before the release.
    case QEvent::Hide:
        FPressed = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
