// The placeholder screens: a header with the title and today's long date, the sidebar docked,
// and Back to the screen that opened them.

#include "ScreenHarness.h"

#include "foundation/OrvGlobalVariable.h"
#include "foundation/ProcessFormat.h"
#include "shell/OrvControlFormMessage.h" // completes TMainHelper for the QPointer in OrvControlFrame.h
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/TMultiView.h"
#include "shell/frListMenu.h"
#include "shell/frPlaceholder.h"

#include <QDateTime>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
struct PlaceholderCase {
    const char* Alias;
    const char* FormName;
    const char* Title;
    std::function<TFrame*(QWidget*)> Make;
};

const PlaceholderCase Placeholders[] = {
    {"ACCOUNT", "FAccount", "Accounts", [](QWidget* p) { return new TFAccount(p); }},
    {"ACCOUNTING", "FAccounting", "Dashboard 👋 ", [](QWidget* p) { return new TFAccounting(p); }},
    {"FORMATVALUE", "FFormatValue", "Setting Format Value", [](QWidget* p) { return new TFFormatValue(p); }},
    {"MENU", "FMenu", "Dashboard 👋 ", [](QWidget* p) { return new TFMenu(p); }},
    {"SETTINGS", "FSettings", "Dashboard 👋 ", [](QWidget* p) { return new TFSettings(p); }},
    {"VAT", "FVAT", "Setting Tax", [](QWidget* p) { return new TFVAT(p); }},
};

// The main window's pieces that the placeholders touch: the content area with the navigation
// controller, and the sidebar in its side panel (in drawer mode, as the order screen leaves it).
class PlaceholderTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Panel->setEnabled(true);
        for (const PlaceholderCase& c : Placeholders)
            RegisterScreen(QString::fromUtf8(c.Alias), c.Make);
    }
};
} // namespace

TEST_F(PlaceholderTest, EachScreenShowsItsTitleTodaysLongDateAndTheDockedSidebar)
{
    for (const PlaceholderCase& c : Placeholders) {
        SCOPED_TRACE(c.Alias);
        Sidebar->SetVisibleSidebar(false);
        ASSERT_FALSE(Panel->Docked());

        const QString before =
            ProcessFormat::FormatDateTime("dddd, dd mmmm yyyy", QDateTime::currentDateTime());
        Frame->GoFrame(QString::fromUtf8(c.Alias));
        const QString after =
            ProcessFormat::FormatDateTime("dddd, dd mmmm yyyy", QDateTime::currentDateTime());

        TFrame* screen = Frame->LastControl();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->objectName(), c.FormName);
        auto* title = screen->findChild<QLabel*>("lblTitle");
        auto* date = screen->findChild<QLabel*>("lblDate");
        ASSERT_TRUE(title && date);
        EXPECT_EQ(title->text(), QString::fromUtf8(c.Title));
        EXPECT_TRUE(title->font().bold());
        EXPECT_TRUE(date->text() == before || date->text() == after) << date->text().toStdString();

        EXPECT_TRUE(Sidebar->VisibleSidebar());
        EXPECT_TRUE(Panel->Docked());
        EXPECT_TRUE(Panel->isVisible());
        EXPECT_EQ(Content->geometry(), QRect(250, 0, 830, 720));
        for (const char* part : {"background", "loMain", "loHeader"})
            EXPECT_TRUE(screen->findChild<QWidget*>(part)) << part;
    }
}

TEST_F(PlaceholderTest, TheDateFollowsTheConfiguredLongDateFormat)
{
    Globals::ConfigApp->LongDate = "yyyy-mm-dd";
    Frame->GoFrame("FORMATVALUE");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString shown = Frame->LastControl()->findChild<QLabel*>("lblDate")->text();
    // Around midnight the day may have turned between the two readings.
    EXPECT_TRUE(shown == today || shown == QDate::currentDate().addDays(-1).toString("yyyy-MM-dd"))
        << shown.toStdString();
}

TEST_F(PlaceholderTest, BackReturnsToTheScreenThatOpenedIt)
{
    Frame->GoFrame("FORMATVALUE");
    Frame->GoFrame("VAT");
    Frame->GoFrame("ACCOUNT");
    ASSERT_EQ(Frame->FrameAliasNow(), "ACCOUNT");

    Frame->LastControl()->Back();
    EXPECT_EQ(Frame->FrameAliasNow(), "VAT");
    EXPECT_EQ(Frame->LastControl()->objectName(), "FVAT");
    EXPECT_TRUE(Frame->LastControl()->isVisible());

    Frame->LastControl()->Back();
    EXPECT_EQ(Frame->FrameAliasNow(), "FORMATVALUE");
    // The first screen has nowhere to go back to.
    Frame->LastControl()->Back();
    EXPECT_EQ(Frame->FrameAliasNow(), "FORMATVALUE");
}
