#pragma once

// A spinning activity indicator: a ring of short bars whose brightness runs around the circle.
// It animates only while it is running and visible, so a hidden indicator costs nothing.

#include <QColor>
#include <QWidget>

class QTimer;

class TActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit TActivityIndicator(QWidget* parent = nullptr);

    void Start();
    void Stop();
    bool IsRunning() const { return FRunning; }

    void SetColor(const QColor& color);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateTimer();

    QTimer* FTimer;
    QColor FColor{0xFA, 0xB1, 0x2F};
    int FStep = 0;
    bool FRunning = false;
};
