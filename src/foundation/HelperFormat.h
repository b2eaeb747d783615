#pragma once

// Money and date texts as the screens show them, following the configuration's formats.

#include <QDateTime>
#include <QString>

class HelperFormat
{
public:
    // The amount with TConfigApp.Currency ("###,##0.00"), then " " and the currency symbol when
    // asked. Double precision keeps every unit of a day's takings in rupiah.
    static QString Currency(double value, bool isAddSymbol = false);
    // The text (a number as the program writes it, e.g. a record set's field) converted first;
    // text that is not a number shows as 0.
    static QString Currency(const QString& value, bool isAddSymbol = false);
    // Format letters: yyyy mm mmm mmmm dd ddd dddd hh nn ss; day and month names of the locale.
    static QString DateTime(const QDateTime& value, const QString& format);
    // With TConfigApp.DateTime ("yyyy-mm-dd hh:nn:ss").
    static QString DateTime(const QDateTime& value);
    // With TConfigApp.LongDate ("dddd, dd mmmm yyyy"): the date under every screen's title.
    static QString LongDate(const QDateTime& value);
};
