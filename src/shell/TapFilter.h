#pragma once

// A tap: the left button pressed on a widget and released over the same widget. One filter on
// the widget turns taps into a call; it takes the press and the release, so nothing under or
// around the widget sees them. A press that slides off the widget before its release is no tap.

#include <QObject>
#include <QPoint>

#include <functional>

class QWidget;

class TapFilter : public QObject
{
    Q_OBJECT
public:
    // Calls `action` for every tap on `widget`; the filter lives as long as the widget.
    static TapFilter* OnTap(QWidget* widget, std::function<void()> action);
    // The same, with where the release happened in the widget's coordinates.
    static TapFilter* OnTapAt(QWidget* widget, std::function<void(QPoint)> action);

    // The filter on `widget`, if it has one: its taps are what a finger presses there.
    static TapFilter* Of(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TapFilter(QWidget* widget, std::function<void(QPoint)> action);

    QWidget* FWidget;
    std::function<void(QPoint)> FAction;
    bool FPressed = false;
};
