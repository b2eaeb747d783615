// The date picker: the day grid (blanks, day count, marks), the month and year pages, stepping,
// selection, the card fitting its grid, and closing.

#include "shell/frCalender.h"

#include "foundation/ProcessFormat.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

// The looks the style sheet colours cells by.
const QString kPast = QStringLiteral("past");
const QString kFuture = QStringLiteral("future");
const QString kWeekday = QStringLiteral("weekday");

// Each test gets its own parentless picker, already shown on screen. The helpers read the state
// back from the grid `lbDate`, relying on its day view order: seven weekday cells, the blanks
// before the first, then one cell for each day.
class CalenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calender = new TFCalender;
        Calender->show();
    }
    // The closing tests let the picker delete itself. The QPointer is null by then, and deleting
    // null does nothing, so there is no double free.
    void TearDown() override { delete Calender.data(); }

    // Cells after the weekday row: the blanks, then the days.
    int Blanks() const
    {
        // Counts empty cells from index 7 up to the first one with text, so the result only makes
        // sense in the day view.
        int blanks = 0;
        for (int i = 7; i < Calender->lbDate->Count() && Calender->lbDate->Item(i)->text().isEmpty(); ++i)
            ++blanks;
        return blanks;
    }
    // Whatever follows the blanks counts as a day, so stray cells at the end would show up as a
    // wrong number. January 2022 has 44 cells: 44 - 7 - 6 blanks = 31.
    int Days() const { return Calender->lbDate->Count() - 7 - Blanks(); }
    // Needs the day view and a day of the month shown, as nothing is checked here. With six
    // blanks, day 1 is at index 7 + 6 + 1 - 1 = 13.
    TCalenderItem* DayCell(int day) const { return Calender->lbDate->Item(7 + Blanks() + day - 1); }
    TCalenderItem* CellWithText(const QString& text) const
    {
        // The first cell with exactly this text wins. Without a match the result is null, which
        // `Tap` reports as a failure.
        for (int i = 0; i < Calender->lbDate->Count(); ++i) {
            if (Calender->lbDate->Item(i)->text() == text)
                return Calender->lbDate->Item(i);
        }
        return nullptr;
    }
    void Tap(TCalenderItem* cell)
    {
        // A fatal assertion in a helper only leaves the helper. The calling test goes on without
        // the click having happened.
        ASSERT_NE(cell, nullptr);
        // The click is sent to the grid at the centre of the cell, not to the cell itself, so the
        // grid's own handling of positions is tested too.
        QTest::mouseClick(Calender->lbDate, Qt::LeftButton, {}, cell->geometry().center());
    }
    void Tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    // Adds up the three view flags. A result of 1 means that exactly one view is set, which a
    // check of a single flag could not show.
    int ViewsSet() const { return int(Calender->IsDate) + int(Calender->IsMonth) + int(Calender->IsYear); }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < Calender->lbDate->Count(); ++i)
            texts.append(Calender->lbDate->Item(i)->text());
        return texts;
    }

    // Becomes null when the picker is destroyed by whatever route, which is how the closing tests
    // see that it has gone.
    QPointer<TFCalender> Calender;
};

// `Blanks` is the number of cells between Sunday and the weekday of the first. 1 February 2024 was
// a Thursday, which gives 4.
struct MonthCase {
    int Year, Month, Blanks, Days;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// `MonthCase`. A failing case is then printed as 2024-2 instead of raw bytes.
void PrintTo(const MonthCase& c, std::ostream* os)
{
    *os << c.Year << '-' << c.Month;
}

class CalenderMonthTest : public CalenderTest, public ::testing::WithParamInterface<MonthCase>
{
};

} // namespace

TEST_P(CalenderMonthTest, GridHasTheWeekdayRowBlanksAndDays)
{
    const MonthCase& c = GetParam();
    // A date in the middle of the month is passed on purpose: the blanks must be worked out from
    // the first, not from the date given.
    Calender->ShowDays(QDate(c.Year, c.Month, 17));
    EXPECT_TRUE(Calender->IsDate);
    EXPECT_EQ(ViewsSet(), 1);
    EXPECT_EQ(Calender->lbDate->Columns(), 7);
    EXPECT_EQ(Blanks(), c.Blanks);
    EXPECT_EQ(Days(), c.Days);
    for (int day = 1; day <= c.Days; ++day)
        EXPECT_EQ(DayCell(day)->text(), QString::number(day));
    for (int i = 0; i < 7; ++i) {
        // 1 January 2023 was a Sunday, so adding 0 to 6 days runs through Sunday to Saturday.
        // Formatting the expected names here avoids writing them out in the test.
        EXPECT_EQ(Calender->lbDate->Item(i)->text(),
                  ProcessFormat::FormatDateTime(QStringLiteral("ddd"), QDate(2023, 1, 1 + i).startOfDay()));
        EXPECT_EQ(Calender->lbDate->Item(i)->Look(), kWeekday);
    }
    EXPECT_EQ(Calender->lblYear->text(), QString::number(c.Year));
    EXPECT_EQ(Calender->lblMonth->text(),
              ProcessFormat::FormatDateTime(QStringLiteral("mmmm"), QDate(c.Year, c.Month, 1).startOfDay()));
    EXPECT_EQ(Calender->YearShown(), c.Year);
    EXPECT_EQ(Calender->MonthShown(), c.Month);
}

// The cases cover zero, one, two, three, four and six blanks. August 2026 needs 6 + 31 = 37 cells,
// hence six weeks under the weekday row. 2000 is a leap year and 2100 is not, as centuries must
// divide by 400.
INSTANTIATE_TEST_SUITE_P(Months, CalenderMonthTest,
                         ::testing::Values(MonthCase{2023, 1, 0, 31},  // starts on a Sunday
                                           MonthCase{2023, 10, 0, 31}, // Sunday
                                           MonthCase{2022, 1, 6, 31},  // starts on a Saturday
                                           MonthCase{2026, 8, 6, 31},  // Saturday: seven rows
                                           MonthCase{2024, 2, 4, 29},  // leap year
                                           MonthCase{2023, 2, 3, 28}, MonthCase{2000, 2, 2, 29},
                                           MonthCase{2100, 2, 1, 28}));

TEST_F(CalenderTest, OpensOnTheCurrentMonthWithOnlyTheTodayMark)
{
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(Calender->IsDate);
    EXPECT_EQ(Calender->YearShown(), today.year());
    EXPECT_EQ(Calender->MonthShown(), today.month());
    // Before any tap the selected date is already today, yet the selection mark stays hidden. Only
    // the separate today mark is drawn.
    EXPECT_EQ(Calender->SelectedDate(), today);
    EXPECT_TRUE(Calender->ciSelected->isHidden());
    EXPECT_EQ(Calender->lbDate->Tag, today.day());

    TCalenderItem* cell = DayCell(today.day());
    // The mark is looked up by object name among the children of the day's cell, so finding it
    // also proves that it sits on the right day.
    auto* mark = cell->findChild<TCalenderCircle*>(QStringLiteral("ciDateNow"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->Text()->text(), QString::number(today.day()));
    // Without this attribute the mark would take the mouse events meant for the cell below it.
    EXPECT_TRUE(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(cell->Look(), kPast) << "today is drawn as past under the mark";
    // Every other day must lack the mark. The looks change right after today: on the 10th, days 1
    // to 10 are past and day 11 is the first future one.
    for (int day = 1; day <= today.daysInMonth(); ++day) {
        if (day != today.day())
            EXPECT_EQ(DayCell(day)->findChild<TCalenderCircle*>(QStringLiteral("ciDateNow")), nullptr) << day;
        EXPECT_EQ(DayCell(day)->Look(), day <= today.day() ? kPast : kFuture) << day;
    }
}

TEST_F(CalenderTest, PastAndFutureMonthsUseTheirColours)
{
    Calender->ShowDays(QDate(2001, 5, 1));
    // The last day is the one to check in a past month, and the first in a future month, since
    // those lie nearest to today. The far-off years keep the result independent of the day the
    // test runs.
    EXPECT_EQ(DayCell(31)->Look(), kPast);
    Calender->ShowDays(QDate(2999, 5, 1));
    EXPECT_EQ(DayCell(1)->Look(), kFuture);
    // Searches the whole picker, so a today mark left over from the month it opened on would be
    // found.
    EXPECT_EQ(Calender->findChildren<TCalenderCircle*>(QStringLiteral("ciDateNow")).size(), 0);
}

TEST_F(CalenderTest, TappingADaySelectsItAndNextStepsByMonthFromThirtyFirstJanuary)
{
    QSignalSpy picked(Calender.data(), &TFCalender::DateSelected);
    Calender->ShowDays(QDate(2025, 1, 1));
    // The 31st is chosen because February has no such day. A step that carried the day over, or
    // added 31 days, could land in March and skip a month.
    Tap(DayCell(31));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).toDate(), QDate(2025, 1, 31));
    EXPECT_EQ(Calender->SelectedDate(), QDate(2025, 1, 31));
    EXPECT_EQ(Calender->lbDate->Tag, 31);
    // The selection mark is a child of the chosen cell and moves with the choice, so its parent
    // tells which day is marked.
    EXPECT_EQ(Calender->ciSelected->parentWidget(), DayCell(31));
    EXPECT_TRUE(Calender->ciSelected->isVisible());
    EXPECT_EQ(Calender->lblText->text(), QStringLiteral("31"));

    Tap(Calender->Next);
    EXPECT_EQ(Calender->MonthShown(), 2);
    EXPECT_EQ(Calender->YearShown(), 2025);
    EXPECT_EQ(Days(), 28);
    // The chosen day belongs to January, so no cell of February may carry the mark.
    EXPECT_TRUE(Calender->ciSelected->isHidden());
    Tap(Calender->Next);
    EXPECT_EQ(Calender->MonthShown(), 3);
    EXPECT_EQ(Days(), 31);
    EXPECT_EQ(Calender->lblMonth->text(),
              ProcessFormat::FormatDateTime(QStringLiteral("mmmm"), QDate(2025, 3, 1).startOfDay()));
    EXPECT_EQ(Calender->SelectedDate(), QDate(2025, 1, 31)) << "stepping does not change the choice";

    // Back in January the selection shows again; across the year boundary the year follows.
    Tap(Calender->Previous);
    // The third step back in this run goes from January to December, which must take the year from
    // 2025 to 2024.
    Tap(Calender->Previous);
    EXPECT_EQ(Calender->ciSelected->parentWidget(), DayCell(31));
    EXPECT_TRUE(Calender->ciSelected->isVisible());
    Tap(Calender->Previous);
    EXPECT_EQ(Calender->YearShown(), 2024);
    EXPECT_EQ(Calender->MonthShown(), 12);
    EXPECT_EQ(Calender->lblYear->text(), QStringLiteral("2024"));
}

TEST_F(CalenderTest, WeekdayNamesAndBlanksAreNotSelectable)
{
    QSignalSpy picked(Calender.data(), &TFCalender::DateSelected);
    Calender->ShowDays(QDate(2022, 1, 1)); // six blanks
    Tap(Calender->lbDate->Item(0));
    // Index 8 is the second of the six blanks, which take up indexes 7 to 12. The first tap was on
    // a weekday name.
    Tap(Calender->lbDate->Item(8));
    EXPECT_EQ(picked.size(), 0);
    EXPECT_TRUE(Calender->ciSelected->isHidden());
}

TEST_F(CalenderTest, YearPageStepsByTwelveAndAYearOpensItsMonth)
{
    // A fixed date makes the page ranges below predictable, whatever today is.
    Calender->SetDateTimeSelected(QDateTime(QDate(2024, 6, 15), QTime(0, 0)));
    Tap(Calender->lblYear);
    EXPECT_TRUE(Calender->IsYear);
    EXPECT_EQ(ViewsSet(), 1);
    EXPECT_TRUE(Calender->lblMonth->isHidden());
    EXPECT_TRUE(Calender->ciSelected->isHidden());
    // The page begins with the year shown and holds twelve: 2024 to 2024 + 11 = 2035, in three
    // rows of four.
    EXPECT_EQ(Calender->lblYear->text(), QStringLiteral("2024 - 2035"));
    EXPECT_EQ(Calender->lbDate->Columns(), 4);
    EXPECT_EQ(Texts().first(), QStringLiteral("2024"));
    EXPECT_EQ(Texts().last(), QStringLiteral("2035"));

    Tap(Calender->Next);
    EXPECT_EQ(Calender->lblYear->text(), QStringLiteral("2036 - 2047"));
    EXPECT_EQ(Texts().size(), 12);
    EXPECT_EQ(Texts().first(), QStringLiteral("2036"));
    EXPECT_EQ(Texts().last(), QStringLiteral("2047"));
    Tap(Calender->Previous);
    // Two steps back from 2036 pass the starting page and reach 2012, so paging also works before
    // the selected year.
    Tap(Calender->Previous);
    EXPECT_EQ(Calender->lblYear->text(), QStringLiteral("2012 - 2023"));

    Tap(CellWithText(QStringLiteral("2020")));
    EXPECT_TRUE(Calender->IsDate);
    EXPECT_FALSE(Calender->lblMonth->isHidden());
    EXPECT_EQ(Calender->YearShown(), 2020);
    // June comes from the date set at the start. Paging through years and choosing one must leave
    // the month alone.
    EXPECT_EQ(Calender->MonthShown(), 6);
    EXPECT_EQ(Calender->lblYear->text(), QStringLiteral("2020"));
    EXPECT_EQ(Days(), 30);
}

TEST_F(CalenderTest, MonthPageStepsTheYearAndAMonthOpensIt)
{
    Calender->SetDateTimeSelected(QDateTime(QDate(2024, 6, 15), QTime(0, 0)));
    Tap(Calender->lblMonth);
    EXPECT_TRUE(Calender->IsMonth);
    EXPECT_EQ(ViewsSet(), 1);
    EXPECT_TRUE(Calender->lblMonth->isHidden());
    ASSERT_EQ(Calender->lbDate->Count(), 12);
    for (int month = 1; month <= 12; ++month) {
        TCalenderItem* cell = Calender->lbDate->Item(month - 1);
        // A month cell carries its number in `Tag`, one more than its index in the grid.
        EXPECT_EQ(cell->Tag, month);
        EXPECT_EQ(cell->text(),
                  ProcessFormat::FormatDateTime(QStringLiteral("mmm"), QDate(2024, month, 1).startOfDay()));
    }
    // Stepping on this page changes the year alone, so the twelve names must be the same
    // afterwards.
    const QStringList before = Texts();
    Tap(Calender->Next);
    EXPECT_EQ(Calender->lblYear->text(), QStringLiteral("2025"));
    EXPECT_EQ(Calender->YearShown(), 2025);
    EXPECT_EQ(Texts(), before);

    Tap(Calender->lbDate->Item(1)); // February
    EXPECT_TRUE(Calender->IsDate);
    EXPECT_FALSE(Calender->lblMonth->isHidden());
    EXPECT_EQ(Calender->YearShown(), 2025);
    EXPECT_EQ(Calender->MonthShown(), 2);
    // February has 28 days in 2025 but 29 in 2024, so the count proves that the stepped year was
    // used for the grid.
    EXPECT_EQ(Days(), 28);

    // Month page, then the year page from there, then a year: the month is kept.
    Tap(Calender->lblMonth);
    Tap(Calender->lblYear);
    EXPECT_EQ(Calender->lblYear->text(), QStringLiteral("2025 - 2036"));
    Tap(CellWithText(QStringLiteral("2028")));
    EXPECT_EQ(Calender->MonthShown(), 2);
    // 29 days fit only February of a leap year, so month and year must both have arrived: 2 kept
    // from before, 2028 just tapped.
    EXPECT_EQ(Days(), 29);
}

TEST_F(CalenderTest, CardFitsItsGrid)
{
    // Calls the timer's handler directly instead of waiting. One call must bring the card to its
    // final height and stop the timer. The expected height is the space above the grid, its
    // content and 16 below it.
    auto cardFits = [&] {
        Calender->tiResizeTimer();
        EXPECT_FALSE(Calender->tiResize->isActive());
        EXPECT_EQ(Calender->loDate->height(), Calender->lbDate->ContentHeight() + Calender->lbDate->y() + 16);
        return Calender->loDate->height();
    };
    const double cell = Calender->lbDate->CellSize();
    Calender->ShowDays(QDate(2023, 1, 1)); // weekday row and five weeks
    EXPECT_TRUE(Calender->tiResize->isActive());
    EXPECT_EQ(Calender->tiResize->interval(), 10);
    const int fiveWeeks = cardFits();
    Calender->ShowDays(QDate(2026, 8, 1)); // six weeks
    const int sixWeeks = cardFits();
    // January 2023 fills 31 cells, or five weeks, and August 2026 fills 37, or six. The difference
    // is one row; the tolerance allows for widget heights being whole pixels while the cell size
    // is a double.
    EXPECT_NEAR(sixWeeks - fiveWeeks, cell, 1.0);
    Calender->ShowMonths();
    const int months = cardFits();
    // Twelve months in four columns make three rows, against six rows for the weekday names and
    // five weeks.
    EXPECT_NEAR(Calender->lbDate->ContentHeight(), 3 * Calender->lbDate->CellSize(), 1.0);
    EXPECT_LT(months, fiveWeeks);
    // The header covers the weekday row in the day view and ends at the grid otherwise.
    EXPECT_EQ(Calender->reHeader->height(), Calender->lbDate->y());
    Calender->ShowDays(QDate(2023, 1, 1));
    EXPECT_NEAR(Calender->reHeader->height(), Calender->lbDate->y() + cell, 1.0);
    // At the design size that is 121.
    EXPECT_EQ(Calender->width(), 360);
    EXPECT_EQ(Calender->reHeader->height(), 121);

    // The timer does it by itself too.
    Calender->ShowDays(QDate(2026, 8, 1));
    // Runs the event loop until the height matches or the wait times out. The card was last fitted
    // to the month page, so the timer has real work to do.
    QTRY_COMPARE(Calender->loDate->height(), sixWeeks);
}

TEST_F(CalenderTest, TappingTheBackgroundClosesThePickerButTheCardDoesNot)
{
    Tap(Calender->reDate);
    Tap(Calender->lbDate->Item(3));
    // Objects passed to `deleteLater` are freed only when this event is handled, and no event loop
    // runs here. Without the call a picker already waiting for deletion would still look alive and
    // the next check would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Must be a fatal check, as the lines after it use the picker.
    ASSERT_FALSE(Calender.isNull());

    // A point 20 pixels above the bottom edge, where the background is not covered by the card.
    const QPoint below(Calender->width() / 2, Calender->height() - 20);
    QTest::mouseClick(Calender->background, Qt::LeftButton, {}, below);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Calender.isNull());
}

TEST_F(CalenderTest, OnAWideWindowTheCardKeepsAPickersWidthCentred)
{
    Calender->resize(1080, 720);
    Calender->ShowDays(QDate(2026, 8, 1)); // the tallest month: six weeks
    Calender->tiResizeTimer();
    // A card 420 wide in 1080 leaves (1080 - 420) / 2 = 330 on each side. The height is taken from
    // the card itself, so this line tests only position and width.
    EXPECT_EQ(Calender->loDate->geometry(), QRect(330, 0, 420, Calender->loDate->height()));
    EXPECT_LE(Calender->loDate->height(), 720);
    EXPECT_EQ(Calender->background->geometry(), QRect(0, 0, 1080, 720));
    // A tap beside the card closes the picker.
    QTest::mouseClick(Calender->background, Qt::LeftButton, {}, QPoint(100, 100));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Calender.isNull());
}
