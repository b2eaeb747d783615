#pragma once

// The process-wide number and date format: decimal ".", thousands ",", dates "yyyy-mm-dd",
// date-times "yyyy-mm-dd hh:nn:ss", day and month names from the user's locale. Every conversion
// between numbers or dates and text goes through here.

#include <QDateTime>
#include <QLocale>
#include <QString>

class ProcessFormat {
public:
    // Sets up the format once for the process (the main window does it at creation).
    static void Apply();
    // The locale that supplies day and month names.
    static QLocale NamesLocale();

    // Shortest decimal text of a double ("15000", "12.5"); general format, 15 significant digits.
    static QString FloatToText(double value);
    // The text of a single-precision amount as sent to the server: the widened value in general
    // format with 15 significant digits (35.5 * 12 % reads 4.26000022888184).
    static QString SingleToText(float value);
    static bool TextToFloat(const QString& text, double& value);
    static bool TextToSingle(const QString& text, float& value);
    static bool TextToInt(const QString& text, int& value);

    static QString DateToText(const QDate& date);              // yyyy-mm-dd
    static QString DateTimeToText(const QDateTime& dateTime);  // yyyy-mm-dd hh:nn:ss
    // Accepts "yyyy-mm-dd hh:nn:ss" or "yyyy-mm-dd"; invalid QDateTime otherwise.
    static QDateTime TextToDateTime(const QString& text);
    // Formats with the letters yyyy mm mmm mmmm dd ddd dddd hh nn ss ("mm" after "hh" is minutes).
    static QString FormatDateTime(const QString& format, const QDateTime& value);
};
