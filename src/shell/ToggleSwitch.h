#pragma once

// An on/off switch as touch screens draw it: a rounded track with a knob that sits right when on.
// A checkable button, so that `toggled` and `setChecked` work as for a check box; a tap anywhere on
// the widget (a finger's size at least) flips it.

#include <QAbstractButton>

class TToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
