#pragma once

// A screen: a widget the navigation controller shows inside the main window's content area.
// Show() runs each time the screen becomes current; Back() for the Back and Escape keys.
// A screen that has no Show or Back says so, and nothing is called.

#include <QWidget>

class TFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TFrame(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual bool HasShow() const { return true; }
    virtual void Show() {}
    virtual bool HasBack() const { return true; }
    virtual void Back() {}
};
