// Number and date texts of the process-wide format, and the money and date helpers on top.

#include "QtTestPrint.h"
#include "TestSupport.h"

#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"

#include <cmath>

// Checks how numbers, amounts and dates become text and are read back with fixed separators, and
// how the money and date helpers build on that. Most tests run a table of inputs through one
// function and compare the exact text or value. The locale for day and month names, Qt's default
// locale and the configuration pointer belong to the whole process, so a change in one test can
// reach the tests after it. For that reason the names locale ends at US English and the pointer at
// null.
TEST(ProcessFormat, FloatTextIsShortestGeneralForm)
{
    // 0.1 + 0.2 is slightly more than 0.3 as a double, but the difference lies past the fifteenth
    // significant digit and is not shown. The exponent form appears for 1E20 and 1.5E-5, while
    // 0.0001 is still written out.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {{15000, "15000"},  {12.5, "12.5"},     {0, "0"},
                 {-2.5, "-2.5"},    {0.1, "0.1"},       {0.1 + 0.2, "0.3"},
                 {1e20, "1E20"},    {1.5e-5, "1.5E-5"}, {123456789012345.0, "123456789012345"},
                 {0.0001, "0.0001"}};
    for (const auto& c : cases)
        EXPECT_EQ(ProcessFormat::FloatToText(c.Value), QLatin1String(c.Text)) << c.Text;
}

TEST(ProcessFormat, AmountTextIsTheDoubleValue)
{
    // Computed in double, the tax shows as 4.26. The same sum in float shows as 4.26000022888184.
    const double tax = 35.5 * 12 / 100;
    EXPECT_EQ(ProcessFormat::FloatToText(tax), "4.26");
    EXPECT_EQ(ProcessFormat::FloatToText(99999999), "99999999");
    EXPECT_EQ(ProcessFormat::FloatToText(1234567890.5), "1234567890.5");
}

TEST(ProcessFormat, TextToNumbers)
{
    // Blanks around a number are accepted but not inside it, and neither a group separator nor a
    // decimal comma is read. 1E39 lies beyond the range of a float, so the value must be kept as a
    // double. 2147483648 is one past the largest 32-bit integer and reads only as a floating-point
    // number.
    const struct {
        const char* Text;
        bool Float;
        bool Int;
    } cases[] = {
        {"12", true, true},          {"-5", true, true},         {"007", true, true},
        {"+5", true, true},          {" 12 ", true, true},       {"12.5", true, false},
        {"1e3", true, false},        {".5", true, false},        {"1E39", true, false},
        {"", false, false},          {"abc", false, false},      {"1,000", false, false},
        {"12,5", false, false},      {"inf", false, false},      {"nan", false, false},
        {"0x10", false, false},      {"--1", false, false},      {"+-5", false, false},
        {"-", false, false},         {"2147483647", true, true}, {"2147483648", true, false},
        {"-2147483648", true, true}, {"1 2", false, false},
    };
    for (const auto& c : cases) {
        double d = 0;
        int i = 0;
        const QString text = QLatin1String(c.Text);
        EXPECT_EQ(ProcessFormat::TextToFloat(text, d), c.Float) << c.Text;
        EXPECT_EQ(ProcessFormat::TextToInt(text, i), c.Int) << c.Text;
    }
    double d = 0;
    ASSERT_TRUE(ProcessFormat::TextToFloat(" -1.25e2 ", d));
    EXPECT_EQ(d, -125.0);
}

TEST(ProcessFormat, FormatFloatPatterns)
{
    // Halves round away from zero: 0.125 gives 0.13 and 2.5 gives 3. A value that rounds to zero
    // loses its minus sign, and a carry can open a new group, as 999.996 becomes 1,000.00. A "#"
    // writes no zero of its own, so 0.5 shows as .5, and letters such as "Rp " are copied.
    const struct {
        const char* Pattern;
        double Value;
        const char* Text;
    } cases[] = {
        {"###,##0.00", 15000, "15,000.00"},
        {"###,##0.00", 0, "0.00"},
        {"###,##0.00", -2500.5, "-2,500.50"},
        {"###,##0.00", 1234567.891, "1,234,567.89"},
        {"###,##0.00", 0.125, "0.13"},
        {"###,##0.00", -0.001, "0.00"},
        {"###,##0.00", 999.996, "1,000.00"},
        {"#,##0", 999.5, "1,000"},
        {"0", 2.5, "3"},
        {"#.##", 0.5, ".5"},
        {"0.##", 1.2, "1.2"},
        {"000", 7, "007"},
        {"Rp #,##0", 1500, "Rp 1,500"},
        {"0.00", 1e20, "100000000000000000000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessFormat::FormatFloat(QLatin1String(c.Pattern), c.Value), QLatin1String(c.Text))
            << c.Pattern << " " << c.Value;
}

TEST(ProcessFormat, DatesAndFormatLetters)
{
    // The names locale is set first so that the English day and month names do not depend on the
    // machine.
    ProcessFormat::SetNamesLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime t(QDate(2024, 11, 20), QTime(9, 5, 7));
    EXPECT_EQ(ProcessFormat::DateToText(t.date()), "2024-11-20");
    EXPECT_EQ(ProcessFormat::DateTimeToText(t), "2024-11-20 09:05:07");
    EXPECT_EQ(ProcessFormat::TextToDateTime("2024-11-20 09:05:07"), t);
    // A date without a time reads as midnight of that day.
    EXPECT_EQ(ProcessFormat::TextToDateTime("2024-11-20"), QDateTime(QDate(2024, 11, 20), QTime(0, 0)));
    EXPECT_FALSE(ProcessFormat::TextToDateTime("20/11/2024").isValid());

    // A single letter writes no leading zero, so h gives 9 where hh gives 09. Text in single
    // quotes is copied as it stands.
    const struct {
        const char* Format;
        const char* Text;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-11-20 09:05:07"},
        {"dddd, dd mmmm yyyy", "Wednesday, 20 November 2024"},
        {"dddd, dd mmmm yyyy hh:nn", "Wednesday, 20 November 2024 09:05"},
        {"ddd, mmm dd yyyy hh:nn", "Wed, Nov 20 2024 09:05"},
        {"hh:mm", "09:05"},           // "mm" after "hh" is minutes
        {"yyyy/mm/dd", "2024-11-20"}, // "/" is the date separator
        {"d-m-yy 'at' h", "20-11-24 at 9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessFormat::FormatDateTime(QLatin1String(c.Format), t), QLatin1String(c.Text))
            << c.Format;

    ProcessFormat::SetNamesLocale(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    EXPECT_EQ(ProcessFormat::FormatDateTime("dddd, dd mmmm yyyy", t), "Rabu, 20 November 2024");
    ProcessFormat::SetNamesLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(ProcessFormat, ApplyGivesQtTheSameSeparators)
{
    ProcessFormat::Apply();
    // The group separator is taken out first, so this line tests the decimal mark only.
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1).remove(QLocale().groupSeparator()), "1234.5");
    EXPECT_EQ(QLocale().decimalPoint(), ".");
    EXPECT_EQ(ProcessFormat::DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(ProcessFormat::ThousandSeparator, QLatin1Char(','));
}

TEST(HelperFormat, CurrencyOfNumberAndText)
{
    EXPECT_EQ(HelperFormat::Currency(15000, false), "15,000.00");
    EXPECT_EQ(HelperFormat::Currency(15000, true), "15,000.00 IDR");
    EXPECT_EQ(HelperFormat::Currency(0, false), "0.00");
    EXPECT_EQ(HelperFormat::Currency(-2500.5, false), "-2,500.50");
    // Past 16,777,216 a float drops units (99,999,999 became 100,000,000.00).
    EXPECT_EQ(HelperFormat::Currency(99999999, false), "99,999,999.00");
    EXPECT_EQ(HelperFormat::Currency(1234567890.5, true), "1,234,567,890.50 IDR");
    EXPECT_EQ(HelperFormat::Currency(123456789.12, false), "123,456,789.12");
    // The text form reads the number first, and a text that cannot be read counts as zero: "abc"
    // shows as 0.00 and raises no error.
    EXPECT_EQ(HelperFormat::Currency(QStringLiteral("99999999"), false), "99,999,999.00");
    EXPECT_EQ(HelperFormat::Currency(QStringLiteral("39.76"), true), "39.76 IDR");
    EXPECT_EQ(HelperFormat::Currency(QStringLiteral("abc"), true), "0.00 IDR");
    EXPECT_EQ(HelperFormat::Currency(QString(), false), "0.00");
}

TEST(HelperFormat, FollowsTheConfiguration)
{
    TConfigApp config;
    Globals::ConfigApp = &config;
    config.CurrencySymbol = "Rp";
    config.Currency = "#,##0";
    EXPECT_EQ(HelperFormat::Currency(15000.4, true), "15,000 Rp");
    config.DateTime = "dd/mm/yyyy";
    // The "/" in the pattern stands for the process-wide date separator, so the result has dashes.
    EXPECT_EQ(HelperFormat::DateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4))), "02-01-2024");
    // The pointer refers to a local object and must be cleared before the test returns. With no
    // configuration the date helper uses the yyyy-mm-dd hh:nn:ss form.
    Globals::ConfigApp = nullptr;
    EXPECT_EQ(HelperFormat::DateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), "2024-01-02 03:04:05");
}

TEST(HelperFormat, ConfigurationDefaults)
{
    TConfigApp config;
    EXPECT_FLOAT_EQ(config.Tax, 12.0f);
    EXPECT_EQ(config.CurrencySymbol, "IDR");
    EXPECT_EQ(config.Currency, "###,##0.00");
    EXPECT_EQ(config.Date, "yyyy-mm-dd");
    EXPECT_EQ(config.DateTime, "yyyy-mm-dd hh:nn:ss");
    EXPECT_EQ(config.LongDate, "dddd, dd mmmm yyyy");
    EXPECT_EQ(config.LongDateTime, "dddd, dd mmmm yyyy hh:nn");
    EXPECT_EQ(config.CustomDate, "ddd, mmm dd yyyy hh:nn");
    EXPECT_FALSE(config.PricePlusVAT);
    EXPECT_FALSE(config.User().Active());
    EXPECT_TRUE(config.Server().Host.isEmpty());
}

// A day's takings: many line amounts from a reply, summed and shown, keep every unit.
TEST(HelperFormat, SumOfManyLineAmountsKeepsItsUnits)
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < 1000; ++i)
        json += QStringLiteral("%1{\"price\":123456.78,\"qty\":1}").arg(i ? "," : "");
    // A comma was put before each object but the first, so none is left in front of this bracket,
    // where it would make the text invalid.
    json += QLatin1Char(']');
    TRecordSet lines;
    ASSERT_TRUE(LoadFromJSON(lines, json, true));
    ASSERT_EQ(lines.RecordCount(), 1000);
    double total = 0;
    for (lines.First(); !lines.Eof(); lines.Next())
        total += lines.FieldByName("price").AsFloat() * lines.FieldByName("qty").AsFloat();
    // 1000 times 123,456.78 is 123,456,780, well past the 16,777,216 up to which a float holds
    // each whole number. The small errors of adding doubles vanish when the total is rounded to
    // two decimals.
    EXPECT_EQ(HelperFormat::Currency(total, true), "123,456,780.00 IDR");
}

TEST(ProcessFormat, TextToAmountReadsWhatTheProgramShows)
{
    // Amounts are read more strictly than by TextToFloat, which takes "+5", ".5" and "1e3". Groups
    // must have three digits, and a decimal point needs digits on both sides. Fifteen significant
    // digits are accepted and sixteen refused, but zeros at either end do not count, so
    // 15000.000000000000000000 still reads as 15000.
    const struct {
        const char* Text;
        bool Ok;
        double Value;
    } cases[] = {
        {"15000", true, 15000},
        {"15,000", true, 15000},
        {"15,000.50", true, 15000.5},
        {"15000.5", true, 15000.5},
        {" 1,234,567,890.50 ", true, 1234567890.5},
        {"-2,500.50", true, -2500.5},
        {"0.25", true, 0.25},
        {"015", true, 15},
        // The program's decimal mark is ".", whatever the system's: three decimals, not thousands.
        {"15.000", true, 15},
        {"999,999,999,999,999", true, 999999999999999},
        {"0.000000000000001", true, 1e-15},
        {"15000.000000000000000000", true, 15000},
        // Misplaced group separators.
        {"15,00", false, 0},
        {"1,5000", false, 0},
        {"15000,000", false, 0},
        {",150", false, 0},
        {"150,", false, 0},
        {"1,,000", false, 0},
        {"15,000,00", false, 0},
        {"1.000,50", false, 0},
        {"15.000,5", false, 0},
        // Two decimal points, letters, other signs and forms.
        {"1.000.000", false, 0},
        {"15.0.0", false, 0},
        {"15k", false, 0},
        {"Rp 15,000", false, 0},
        {"15,000.00 IDR", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"-", false, 0},
        {"--5", false, 0},
        {"+5", false, 0},
        {".5", false, 0},
        {"5.", false, 0},
        {"15 000", false, 0},
        {"15\u00a0000", false, 0},
        {"\u0661\u0665", false, 0}, // digits of another script
        // More digits than a double keeps: refused rather than rounded.
        {"1,234,567,890,123,456", false, 0},
        {"1234567890.1234567", false, 0},
    };
    for (const auto& c : cases) {
        // No case expects -7, so a refused text that still wrote to the variable would be noticed.
        double value = -7;
        // The table holds a no-break space and digits of another script in UTF-8. Read as Latin-1
        // they would turn into other characters, and the cases would test something else.
        EXPECT_EQ(ProcessFormat::TextToAmount(QString::fromUtf8(c.Text), value), c.Ok) << c.Text;
        EXPECT_EQ(value, c.Ok ? c.Value : -7) << c.Text; // untouched when refused
    }
}

// Whatever the system locale says about "." and ",", the text the program shows for an amount
// reads back as that amount.
TEST(ProcessFormat, TextToAmountIgnoresTheSystemLocale)
{
    // A default-constructed QLocale takes the current default, which is put back at the end.
    const QLocale saved;
    const double amounts[] = {15000, 15000.5, 99999999, 1234567890.5, -2500.5, 0.07};
    for (const QLocale& locale :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Indonesian, QLocale::Indonesia),
          QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        for (double amount : amounts) {
            // The text has to come without the currency symbol, because TextToAmount refuses
            // letters.
            const QString shown = HelperFormat::Currency(amount);
            double read = 0;
            EXPECT_TRUE(ProcessFormat::TextToAmount(shown, read))
                << locale.name().toStdString() << " " << amount;
            // Exact comparison works because no amount has more than two decimals: the shown text
            // loses nothing, and reading it gives the same double again.
            EXPECT_EQ(read, amount) << locale.name().toStdString() << " " << shown.toStdString();
        }
        double read = 0;
        // In German and Indonesian the dot separates thousands, so reading by the default locale
        // would give 15000 here instead of 15.
        ASSERT_TRUE(ProcessFormat::TextToAmount("15.000", read));
        EXPECT_EQ(read, 15) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}
