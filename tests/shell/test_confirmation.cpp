// The confirmation frame: its kinds, captions, actions and the missing-window message.

#include "TestSupport.h"

#include "shell/StyleBook.h"
#include "shell/frConfirmation.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace
{

// Gives every test a shown, active window with a confirmation frame as its child. The window owns
// the frame, so there is no clean-up step, and a test may delete the frame early because Qt then
// takes it off the window's list of children.
class ConfirmationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Window.resize(1080, 720);
        Window.show();
        QApplication::setActiveWindow(&Window);
        // `Show` depends on the application having an active window, and activation may arrive
        // late. Waiting here stops a test early instead of letting it fail further on for the
        // wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Confirmation = new TFConfirmation(&Window);
    }

    QWidget Window;
    TFConfirmation* Confirmation = nullptr;
    // Constructed before `SetUp` runs, so messages raised while the frame is being created are
    // recorded as well.
    MessageCapture Capture;
};

struct KindCase {
    TTypeMessage Kind;
    const char* ButtonStyle;
    QRgb Color;
};

class ConfirmationKindTest : public ConfirmationTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(ConfirmationKindTest, KindSetsButtonStyleAndColours)
{
    Confirmation->SetTypePopup(GetParam().Kind);
    EXPECT_EQ(StyleBook::StyleLookup(Confirmation->btnYes), GetParam().ButtonStyle);
    // `name()` gives #rrggbb without the alpha, and the style sheet may write its hex digits in
    // either case, hence the comparison that ignores case.
    const QString color = QColor(GetParam().Color).name();
    EXPECT_TRUE(Confirmation->reSideColor->styleSheet().contains(color, Qt::CaseInsensitive));
    QColor tint(GetParam().Color);
    // A quarter of full opacity is read back as 64 out of 255, so the success tint is expected as
    // rgba(75, 201, 97, 64).
    tint.setAlphaF(0.25);
    EXPECT_TRUE(Confirmation->reColor->styleSheet().contains(
        QString("rgba(%1, %2, %3, %4)").arg(tint.red()).arg(tint.green()).arg(tint.blue()).arg(tint.alpha())))
        << Confirmation->reColor->styleSheet().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConfirmationKindTest,
                         ::testing::Values(KindCase{TTypeMessage::Success, "btnGreen", 0xFF4BC961},
                                           KindCase{TTypeMessage::Error, "btnRed", 0xFFFF6969},
                                           KindCase{TTypeMessage::Information, "btnMain", 0xFF36414A}));

TEST_F(ConfirmationTest, StartsHiddenGreenWithItsCaptions)
{
    EXPECT_FALSE(Confirmation->isVisible());
    EXPECT_EQ(Confirmation->btnNo->text(), "Cancel");
    EXPECT_EQ(Confirmation->btnYes->text(), "Confirm");
    EXPECT_EQ(Confirmation->lblTitle->text(), "TITLE");
    // This is the colour of the success kind, so a frame whose kind was never set looks like a
    // success.
    EXPECT_TRUE(Confirmation->reSideColor->styleSheet().contains("#4bc961", Qt::CaseInsensitive));

    Confirmation->SetTitle("CONFIRMATION");
    Confirmation->SetCaption("Delete category");
    Confirmation->SetDescription("Are you sure you want to delete Drinks?");
    Confirmation->SetButtonConfirmationCaption("Delete");
    Confirmation->SetButtonCancel("Keep");
    Confirmation->SetVisibleButtonCancel(false);
    Confirmation->Show();
    EXPECT_EQ(Confirmation->lblTitle->text(), "CONFIRMATION");
    EXPECT_EQ(Confirmation->lblCaption->text(), "Delete category");
    EXPECT_EQ(Confirmation->lblDesc->text(), "Are you sure you want to delete Drinks?");
    EXPECT_EQ(Confirmation->btnYes->text(), "Delete");
    EXPECT_EQ(Confirmation->btnNo->text(), "Keep");
    // Checked after `Show`, since `isVisible` is false for every child of a hidden frame and would
    // prove nothing before it.
    EXPECT_FALSE(Confirmation->btnNo->isVisible());
    EXPECT_TRUE(Confirmation->isVisible());
    // The frame covers the whole window from 0,0, which is why the centre of the card can be
    // compared with the window's own on the line below.
    EXPECT_EQ(Confirmation->geometry(), Window.rect());
    // The card is centred on the window.
    EXPECT_EQ(Confirmation->loMain->geometry().center().x(), Window.rect().center().x());
}

TEST_F(ConfirmationTest, ConfirmRunsTheActionAndAnEarlierActionStays)
{
    int first = 0, cancels = 0;
    // Both procedures only count their calls, so a button that ran the wrong one, or both, would
    // show in the totals.
    Confirmation->SetCancelProcedure([&] { ++cancels; });
    Confirmation->Show([&] { ++first; });
    QTest::mouseClick(Confirmation->btnYes, Qt::LeftButton);
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(Confirmation->isVisible());

    Confirmation->Show(); // no new action: the earlier one stays
    QTest::mouseClick(Confirmation->btnYes, Qt::LeftButton);
    EXPECT_EQ(first, 2);

    Confirmation->Show();
    QTest::mouseClick(Confirmation->btnNo, Qt::LeftButton);
    // Cancelling runs its own procedure once, leaves the confirm count at 2 and hides the frame
    // just as confirming does.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(first, 2);
    EXPECT_FALSE(Confirmation->isVisible());
    EXPECT_TRUE(Capture.Messages().empty());
}

TEST_F(ConfirmationTest, AnActionMayFreeTheFrame)
{
    QPointer<TFConfirmation> frame = Confirmation;
    // The frame is destroyed while the click on its own button is still being handled. Whatever
    // runs after the action must therefore not touch the frame or its members.
    Confirmation->Show([&] { delete frame.data(); });
    QTest::mouseClick(Confirmation->btnYes, Qt::LeftButton);
    EXPECT_TRUE(frame.isNull());
}

TEST_F(ConfirmationTest, WithoutAnActiveWindowItSaysSoAndStaysHidden)
{
    Window.hide();
    QApplication::setActiveWindow(nullptr);
    // Makes sure of the starting condition. With a window still active, the test would not reach
    // the case it is about.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    int runs = 0;
    Confirmation->Show([&] { ++runs; });
    EXPECT_FALSE(Confirmation->isVisible());
    ASSERT_EQ(Capture.Messages().size(), 1u);
    EXPECT_EQ(Capture.Messages()[0].What, CapturedMessage::MessageBox);
    EXPECT_EQ(Capture.Messages()[0].Text, "Active Form Not Found!");
    // The action must not run when the frame could not be shown, since nobody has confirmed
    // anything.
    EXPECT_EQ(runs, 0);
}

} // namespace
