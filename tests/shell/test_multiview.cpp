// The side panel: docked beside the content, or a drawer sliding over it behind a shade.

#include "shell/TMultiView.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{
class MultiViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Host = std::make_unique<QWidget>();
        Host->resize(1000, 700);
        Content = new QWidget(Host.get());
        Panel = new TMultiView(Host.get(), Content);
        Host->show();
    }

    // Waits for a slide to come to rest (the end state is what is checked, not its speed).
    bool WaitForPanelX(int x)
    {
        return QTest::qWaitFor([&] { return Panel->x() == x; }, 5000);
    }

    std::unique_ptr<QWidget> Host;
    QWidget* Content = nullptr;
    TMultiView* Panel = nullptr;
};
} // namespace

TEST_F(MultiViewTest, StartsDisabledAndHiddenLeavingTheHostToTheContent)
{
    EXPECT_FALSE(Panel->isEnabled());
    EXPECT_FALSE(Panel->isVisible());
    EXPECT_FALSE(Panel->IsShowed());
    EXPECT_EQ(Panel->PanelWidth(), 250);
    EXPECT_EQ(Content->geometry(), QRect(0, 0, 1000, 700));

    // Disabled, it opens for nobody and docks nowhere.
    Panel->ShowMaster();
    EXPECT_FALSE(Panel->IsShowed());
    Panel->SetDocked(true);
    EXPECT_FALSE(Panel->isVisible());
    EXPECT_EQ(Content->geometry(), QRect(0, 0, 1000, 700));
}

TEST_F(MultiViewTest, DockedPanelSitsBesideTheShrunkContentAndFollowsTheHost)
{
    Panel->setEnabled(true);
    Panel->SetDocked(true);
    EXPECT_TRUE(Panel->IsShowed());
    EXPECT_TRUE(Panel->isVisible());
    EXPECT_EQ(Panel->geometry(), QRect(0, 0, 250, 700));
    EXPECT_EQ(Content->geometry(), QRect(250, 0, 750, 700));
    EXPECT_FALSE(Panel->Shade()->isVisible());

    // Closing a docked panel does nothing.
    Panel->HideMaster();
    Panel->Toggle();
    EXPECT_TRUE(Panel->isVisible());

    Host->resize(1280, 800);
    EXPECT_EQ(Panel->geometry(), QRect(0, 0, 250, 800));
    EXPECT_EQ(Content->geometry(), QRect(250, 0, 1030, 800));

    // Back to drawer mode: the content gets the whole host and the drawer is closed.
    Panel->SetDocked(false);
    EXPECT_EQ(Content->geometry(), QRect(0, 0, 1280, 800));
    EXPECT_FALSE(Panel->IsShowed());
    EXPECT_FALSE(Panel->isVisible());

    // Disabling a docked panel hides it; enabling brings it back.
    Panel->SetDocked(true);
    Panel->setEnabled(false);
    EXPECT_FALSE(Panel->isVisible());
    EXPECT_EQ(Content->geometry(), QRect(0, 0, 1280, 800));
    Panel->setEnabled(true);
    EXPECT_EQ(Content->geometry(), QRect(250, 0, 1030, 800));
}

TEST_F(MultiViewTest, DrawerSlidesOverTheContentAndATapOnTheShadeClosesIt)
{
    Panel->setEnabled(true);
    Panel->ShowMaster();
    EXPECT_TRUE(Panel->IsShowed());
    ASSERT_TRUE(WaitForPanelX(0));
    EXPECT_TRUE(Panel->isVisible());
    EXPECT_EQ(Panel->size(), QSize(250, 700));
    // Over the content, which keeps its full size.
    EXPECT_EQ(Content->geometry(), QRect(0, 0, 1000, 700));
    EXPECT_TRUE(Panel->Shade()->isVisible());
    EXPECT_EQ(Panel->Shade()->geometry(), QRect(0, 0, 1000, 700));

    QTest::mouseClick(Panel->Shade(), Qt::LeftButton, {}, QPoint(600, 300));
    EXPECT_FALSE(Panel->IsShowed());
    EXPECT_FALSE(Panel->Shade()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Panel->isVisible(); }, 5000));

    // Toggle opens and closes; disabling an open drawer closes it.
    Panel->Toggle();
    EXPECT_TRUE(Panel->IsShowed());
    Panel->Toggle();
    EXPECT_FALSE(Panel->IsShowed());
    Panel->ShowMaster();
    Panel->setEnabled(false);
    EXPECT_FALSE(Panel->IsShowed());
    EXPECT_FALSE(Panel->isVisible());
    EXPECT_FALSE(Panel->Shade()->isVisible());
}

TEST_F(MultiViewTest, OpenDrawerFollowsAHostResize)
{
    Panel->setEnabled(true);
    Panel->ShowMaster();
    ASSERT_TRUE(WaitForPanelX(0));
    Host->resize(1200, 760);
    EXPECT_EQ(Panel->geometry(), QRect(0, 0, 250, 760));
    EXPECT_EQ(Panel->Shade()->geometry(), QRect(0, 0, 1200, 760));
    EXPECT_EQ(Content->geometry(), QRect(0, 0, 1200, 760));
}
