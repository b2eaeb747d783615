/*
 * Turns amounts and dates into display text by choosing a pattern, from the configuration or a
 * built-in default, and handing it to ProcessFormat. The configuration is looked up again on each
 * call, so a changed pattern applies from the next text on, while texts already made stay as they
 * are.
 */
#include "foundation/HelperFormat.h"

#include "foundation/OrvGlobalVariable.h"
#include "foundation/ProcessFormat.h"

namespace
{

// The configuration's values, or its defaults when none exists yet.
QString CurrencyPattern()
{
    return Globals::ConfigApp ? Globals::ConfigApp->Currency : QStringLiteral("###,##0.00");
}
QString CurrencySymbol()
{
    return Globals::ConfigApp ? Globals::ConfigApp->CurrencySymbol : QStringLiteral("IDR");
}
QString DateTimePattern()
{
    return Globals::ConfigApp ? Globals::ConfigApp->DateTime : QStringLiteral("yyyy-mm-dd hh:nn:ss");
}

} // namespace

QString HelperFormat::Currency(double value, bool isAddSymbol)
{
    QString text = ProcessFormat::FormatFloat(CurrencyPattern(), value);
    if (isAddSymbol)
        text += QLatin1Char(' ') + CurrencySymbol();
    return text;
}

QString HelperFormat::Currency(const QString& value, bool isAddSymbol)
{
    double number = 0;
    // Setting 0 again makes the result independent of whatever a failed conversion left in number.
    if (!ProcessFormat::TextToFloat(value, number))
        number = 0;
    return Currency(number, isAddSymbol);
}

QString HelperFormat::DateTime(const QDateTime& value, const QString& format)
{
    return ProcessFormat::FormatDateTime(format, value);
}

QString HelperFormat::DateTime(const QDateTime& value)
{
    return DateTime(value, DateTimePattern());
}

QString HelperFormat::LongDate(const QDateTime& value)
{
    return DateTime(value,
                    Globals::ConfigApp ? Globals::ConfigApp->LongDate : QStringLiteral("dddd, dd mmmm yyyy"));
}
