// A tap is a press and a release of the left button on the same widget; nothing else is one, and
// the widget's surroundings never see the presses it took.

#include "shell/TapFilter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A parent that counts the presses that reach it.
class TCountingParent : public QWidget
{
public:
    // Counts presses of whichever button. A double-click that got through would count too, since
    // QWidget's default double-click handler calls mousePressEvent.
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++Presses;
        event->accept();
    }
};

struct GestureCase {
    const char* Name;
    std::function<void(QWidget*)> Gesture;
    int Taps;
    int ParentPresses = 0; // presses the filter leaves alone go on to the parent
};

// As the window system sends a quick double tap: press, release, double-click, release.
void DoubleTap(QWidget* widget, QPoint pos)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    // The second press of a quick pair arrives as a double-click event in place of a press. A
    // filter that heeded only plain presses would count 1 tap here, as the last release would have
    // no press before it.
    QMouseEvent second(QEvent::MouseButtonDblClick, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &second);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

TEST(TapFilter, OnlyAPressAndReleaseOnTheWidgetIsATap)
{
    const QPoint inside(20, 10);
    // Positions are in the target's own coordinates: it is 100 by 40, so x = 150 is off it yet
    // still over the 300 wide parent.
    const QPoint outside(150, 10);
    const GestureCase cases[] = {
        {"click", [&](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, inside); }, 1},
        {"slid off before the release",
         [&](QWidget* w) {
             QTest::mousePress(w, Qt::LeftButton, {}, inside);
             // The release still goes to the pressed widget, as it does under Qt's mouse grab, so
             // only its position tells that the pointer slid off.
             QTest::mouseRelease(w, Qt::LeftButton, {}, outside);
         },
         0},
        {"release without a press", [&](QWidget* w) { QTest::mouseRelease(w, Qt::LeftButton, {}, inside); },
         0},
        {"right button", [&](QWidget* w) { QTest::mouseClick(w, Qt::RightButton, {}, inside); }, 0, 1},
        {"quick double tap", [&](QWidget* w) { DoubleTap(w, inside); }, 2},
        {"two taps",
         [&](QWidget* w) {
             QTest::mouseClick(w, Qt::LeftButton, {}, inside);
             QTest::mouseClick(w, Qt::LeftButton, {}, inside);
         },
         2},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCountingParent parent;
        parent.resize(300, 100);
        auto* target = new QWidget(&parent);
        target->setGeometry(0, 0, 100, 40);
        int taps = 0;
        TapFilter::OnTap(target, [&] { ++taps; });
        parent.show();
        c.Gesture(target);
        EXPECT_EQ(taps, c.Taps);
        // A plain QWidget ignores presses, so one the filter leaves alone climbs to the parent: 1
        // for the right button, 0 for the rest.
        EXPECT_EQ(parent.Presses, c.ParentPresses);
    }
}

TEST(TapFilter, GivesWhereTheTapWasAndIsFoundOnItsWidget)
{
    QWidget target;
    target.resize(200, 100);
    QPoint where;
    TapFilter* filter = TapFilter::OnTapAt(&target, [&](QPoint pos) { where = pos; });
    target.show();
    QTest::mouseClick(&target, Qt::LeftButton, {}, QPoint(150, 70));
    EXPECT_EQ(where, QPoint(150, 70));
    EXPECT_EQ(TapFilter::Of(&target), filter);
    QWidget plain;
    EXPECT_EQ(TapFilter::Of(&plain), nullptr);
}

TEST(TapFilter, TheActionMayDeleteTheWidget)
{
    QWidget parent;
    parent.resize(200, 100);
    // QPointer turns null when the widget is destroyed, so the last check can see the deletion
    // without touching freed memory.
    QPointer<QWidget> target = new QWidget(&parent);
    target->setGeometry(0, 0, 100, 50);
    int taps = 0;
    TapFilter::OnTap(target, [&] {
        ++taps;
        // This runs while the release is still being delivered, so whatever called the action must
        // not use the widget once it returns.
        delete target.data();
    });
    parent.show();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(target.isNull());
}

} // namespace
