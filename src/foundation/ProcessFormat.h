#pragma once

// The process-wide number and date format: decimal ".", thousands ",", dates "yyyy-mm-dd",
// date-times "yyyy-mm-dd hh:nn:ss", day and month names from the user's locale. Every conversion
// between numbers or dates and text goes through here.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <string_view>

class ProcessFormat
{
public:
    // Sets up the format once for the process (the main window does it at creation).
    static void Apply();
    // The locale that supplies day and month names.
    static QLocale NamesLocale();
    // Overrides the names locale (tests, or a user choice); Apply keeps an override.
    static void SetNamesLocale(const QLocale& locale);

    static constexpr QChar DecimalSeparator = QLatin1Char('.');
    static constexpr QChar ThousandSeparator = QLatin1Char(',');
    static constexpr QChar DateSeparator = QLatin1Char('-');
    static constexpr QChar TimeSeparator = QLatin1Char(':');

    // "Float" is a double throughout: money is carried in double precision, which holds every
    // amount up to 15 significant digits exactly (a float already fails above 16,777,216).

    // Shortest decimal text of a double ("15000", "12.5"); general format, 15 significant digits.
    // Amounts are sent to the server in this form.
    static QString FloatToText(double value);
    // Blanks around the number are ignored; no thousands separators; "1e3", ".5" and "+5" convert.
    // For numbers the program itself wrote (record sets, replies, filters).
    static bool TextToFloat(const QString& text, double& value);
    // An amount a person typed, read the way the program shows money whatever the system locale:
    // "15000", "15,000", "15,000.50", "-2,500.5". "," groups thousands (groups of three, all or
    // none), "." is the decimal point; blanks around are ignored. Misplaced separators, letters,
    // exponents, a second point or more than 15 significant digits (which a double could not keep)
    // give false and leave `value` as it was.
    static bool TextToAmount(const QString& text, double& value);
    // The same for ASCII text that has no blanks around it.
    static bool AsciiToFloat(std::string_view text, double& value);
    // Optional sign and decimal digits (blanks around ignored), within the signed 32-bit range.
    static bool TextToInt(const QString& text, int& value);

    // A number formatted with a pattern of "#" (optional digit), "0" (required digit), "," (thousands
    // grouping) and "." (decimal point), e.g. "###,##0.00"; other characters are copied. Halves
    // round away from zero.
    static QString FormatFloat(const QString& pattern, double value);

    static QString DateToText(const QDate& date);             // yyyy-mm-dd
    static QString DateTimeToText(const QDateTime& dateTime); // yyyy-mm-dd hh:nn:ss
    // Accepts "yyyy-mm-dd hh:nn:ss" or "yyyy-mm-dd"; invalid QDateTime otherwise.
    static QDateTime TextToDateTime(const QString& text);
    // Formats with the letters yyyy mm mmm mmmm dd ddd dddd hh nn ss ("mm" after "hh" is minutes).
    static QString FormatDateTime(const QString& format, const QDateTime& value);
};
