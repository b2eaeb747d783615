#pragma once

// A radio button and a check box that take a tap anywhere on their row, not only on the indicator
// and the caption: on a touch screen a row of choices is tapped where the finger lands.

#include <QCheckBox>
#include <QRadioButton>

class TRowRadioButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class TRowCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
