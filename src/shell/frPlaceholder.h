#pragma once

// Screens that reserve a place in the menu: a header with today's date and a title, nothing else.
// They share one layout and differ only in form name and title.

#include "shell/TFrame.h"

class QLabel;
class QFrame;

class TFPlaceholder : public TFrame
{
    Q_OBJECT
public:
    TFPlaceholder(const QString& formName, const QString& title, QWidget* parent = nullptr);

    void Show() override;
    void Back() override;

    QFrame* background;
    QWidget* loMain;
    QWidget* loHeader;
    QLabel* lblDate;
    QLabel* lblTitle;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PrepareView();
};

class TFAccount : public TFPlaceholder
{
    Q_OBJECT
public:
    explicit TFAccount(QWidget* parent = nullptr);
};

class TFAccounting : public TFPlaceholder
{
    Q_OBJECT
public:
    explicit TFAccounting(QWidget* parent = nullptr);
};

class TFFormatValue : public TFPlaceholder
{
    Q_OBJECT
public:
    explicit TFFormatValue(QWidget* parent = nullptr);
};

class TFMenu : public TFPlaceholder
{
    Q_OBJECT
public:
    explicit TFMenu(QWidget* parent = nullptr);
};

class TFSettings : public TFPlaceholder
{
    Q_OBJECT
public:
    explicit TFSettings(QWidget* parent = nullptr);
};

class TFVAT : public TFPlaceholder
{
    Q_OBJECT
public:
    explicit TFVAT(QWidget* parent = nullptr);
};
