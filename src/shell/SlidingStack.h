#pragma once

// Pages changed in code with a short slide: the new page comes in from the right when moving
// forward and from the left when going back. The page is current at once (tests and code read it
// straight away); only the picture moves.

#include <QStackedWidget>

class TSlidingStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TSlidingStack(QWidget* parent = nullptr);

    void SlideTo(int index);
    void SlideNext() { SlideTo(currentIndex() + 1); }
    void SlidePrevious() { SlideTo(currentIndex() - 1); }

    // 0 turns the slide off (tests, screenshots).
    static inline int DurationMs = 220;
};
