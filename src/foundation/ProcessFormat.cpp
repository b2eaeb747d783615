/*
 * Converts numbers and dates to text and back in one fixed notation, independent of the system
 * locale except for month and day names. The parsers first reduce the text to trimmed ASCII, check
 * its form by hand and leave the digits to std::from_chars; they return false and keep the
 * caller's value when anything is left over. FormatFloat reads its pattern first, has RoundDecimal
 * produce the digits, then assembles sign, groups and literals. The names locale is the only
 * shared state, and a mutex guards it.
 */
#include "foundation/ProcessFormat.h"

#include <QMutex>
#include <QMutexLocker>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace
{

// Guards both optionals below. NamesLocale returns a copy made under the lock, so callers hold no
// reference into them.
QMutex NamesMutex;
// Once set, it wins over NamesAtApply; nothing here clears it, and a later Apply leaves it alone.
std::optional<QLocale> NamesOverride;
std::optional<QLocale> NamesAtApply;

// Copies a number's text into a small ASCII buffer; false when it holds anything but ASCII.
bool ToAscii(const QString& text, std::string& out)
{
    const QString trimmed = text.trimmed();
    out.clear();
    out.reserve(trimmed.size());
    for (QChar c : trimmed) {
        // Digits of other scripts and no-break spaces inside the text are refused here. An
        // ordinary inner blank passes and is refused later by the parser.
        if (c.unicode() > 127)
            return false;
        out.push_back(char(c.unicode()));
    }
    return true;
}

} // namespace

void ProcessFormat::Apply()
{
    {
        QMutexLocker lock(&NamesMutex);
        NamesAtApply = QLocale::system();
    }
    // Qt's own widgets follow the default locale; give them the same "." and "," as our own
    // conversions. Day and month names keep coming from the user's locale through NamesLocale().
    QLocale numbers = QLocale::c();
    // The C locale comes with group separators switched off; the default options bring the ","
    // back.
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(numbers);
}

QLocale ProcessFormat::NamesLocale()
{
    QMutexLocker lock(&NamesMutex);
    if (NamesOverride)
        return *NamesOverride;
    if (NamesAtApply)
        return *NamesAtApply;
    // Reached only when neither Apply nor SetNamesLocale has run yet.
    return QLocale::system();
}

void ProcessFormat::SetNamesLocale(const QLocale& locale)
{
    QMutexLocker lock(&NamesMutex);
    NamesOverride = locale;
}

QString ProcessFormat::FloatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches negative zero, which would otherwise print as "-0".
    if (value == 0)
        return QStringLiteral("0");
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    // Exponent written as "1E20" / "1E-5": upper-case, no "+", no leading zeros.
    std::string text(buffer);
    // The C library writes 1e20 as "1e+20" and 0.00001 as "1e-05"; the steps below turn them into
    // "1E20" and "1E-5". Text without an exponent goes out as it is.
    const auto e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        bool negative = false;
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            negative = exponent[0] == '-';
            exponent.erase(0, 1);
        }
        while (exponent.size() > 1 && exponent[0] == '0')
            exponent.erase(0, 1);
        text = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool ProcessFormat::TextToFloat(const QString& text, double& value)
{
    std::string ascii;
    return ToAscii(text, ascii) && AsciiToFloat(ascii, value);
}

bool ProcessFormat::AsciiToFloat(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool negative = false;
    // std::from_chars accepts no leading "+", so the sign is taken off here and put back after
    // parsing.
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    // Only plain decimal forms: no "inf", "nan" or a second sign.
    if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.'))
        return false;
    double parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    // All three conditions matter: "1e400" is out of range, "12x" stops before the end, and a lone
    // "." has no digits. `value` is written only after they pass.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

bool ProcessFormat::TextToAmount(const QString& text, double& value)
{
    std::string ascii;
    if (!ToAscii(text, ascii) || ascii.empty())
        return false;
    std::string::size_type pos = 0;
    // Only "-" is taken as a sign. "+5" then finds no digit at the start and is refused, unlike in
    // TextToFloat.
    const bool negative = ascii[0] == '-';
    if (negative)
        ++pos;
    auto isDigit = [&ascii](std::string::size_type i) {
        return i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]));
    };

    // Integer part: plain digits, or 1-3 digits followed by groups of "," and exactly three.
    std::string integer;
    while (isDigit(pos))
        integer.push_back(ascii[pos++]);
    if (integer.empty())
        return false;
    // "15,000.50" arrives with integer "15" and leaves with "15000". "1500,000" fails because more
    // than three digits precede the first comma, and "1,2345" because a fourth digit follows the
    // group.
    if (pos < ascii.size() && ascii[pos] == ',') {
        if (integer.size() > 3)
            return false;
        while (pos < ascii.size() && ascii[pos] == ',') {
            ++pos;
            for (int i = 0; i < 3; ++i) {
                if (!isDigit(pos))
                    return false;
                integer.push_back(ascii[pos++]);
            }
            if (isDigit(pos))
                return false; // a group of more than three
        }
    }
    std::string fraction;
    if (pos < ascii.size() && ascii[pos] == '.') {
        ++pos;
        while (isDigit(pos))
            fraction.push_back(ascii[pos++]);
        // A point needs digits on both sides here: "5." fails at this test, ".5" already at the
        // empty integer part.
        if (fraction.empty())
            return false;
    }
    // Anything left over (a second point, a comma in the fraction, letters, inner blanks) refuses.
    if (pos != ascii.size())
        return false;

    // Leading and trailing zeros cost no precision; the digits between them must fit a double.
    const auto firstInteger = integer.find_first_not_of('0');
    const auto lastFraction = fraction.find_last_not_of('0');
    const std::string significantFraction =
        lastFraction == std::string::npos ? std::string() : fraction.substr(0, lastFraction + 1);
    // Counts from the first nonzero digit to the last nonzero fraction digit. "100.10" counts 3 +
    // 1 = 4, and "0.00123" counts 3 because the zeros after the point only place the number. Zeros
    // inside or at the end of the integer part do count.
    std::string::size_type significant = 0;
    if (firstInteger != std::string::npos) {
        significant = integer.size() - firstInteger + significantFraction.size();
    } else {
        const auto firstFraction = significantFraction.find_first_not_of('0');
        if (firstFraction != std::string::npos)
            significant = significantFraction.size() - firstFraction;
    }
    if (significant > 15)
        return false;

    // The commas are gone by now and the integer part is never empty, so the fixed format reads
    // the whole string.
    const std::string digits = fraction.empty() ? integer : integer + '.' + fraction;
    double parsed = 0;
    const auto result =
        std::from_chars(digits.data(), digits.data() + digits.size(), parsed, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

bool ProcessFormat::TextToInt(const QString& text, int& value)
{
    std::string ascii;
    if (!ToAscii(text, ascii) || ascii.empty())
        return false;
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    // One optional sign, then digits only; from_chars takes the "-" itself.
    const char* digits = begin;
    if (*begin == '+')
        digits = ++begin;
    else if (*begin == '-')
        ++digits;
    // Without this test "+-5" would pass, because the "+" has been skipped and from_chars would
    // accept the "-".
    if (digits == end || !std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    int parsed = 0;
    // The "-" is parsed together with the digits so that -2147483648 fits; 2147483648 is out of
    // range and returns false.
    const auto result = std::from_chars(begin, end, parsed, 10);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

namespace
{

// Decimal digits of |value| rounded half away from zero to `decimals` places, taken from its
// 17-significant-digit expansion. Returns integer and fraction digits.
void RoundDecimal(double value, int decimals, std::string& integerDigits, std::string& fractionDigits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(value));
    // buffer: d.dddddddddddddddde[+-]XX
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits.push_back(*p);
    // The exponent gives the place of the point: 1234.5 prints as 1.2345…e+03, so the exponent is
    // 3 and four digits stand before the point. For 0.05 it is -2 and integerCount becomes -1.
    const int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    int integerCount = exponent + 1; // digits before the point
    if (std::fabs(value) == 0) {
        digits = "0";
        integerCount = 1;
    }
    // Place the digits on a fixed grid: `integerCount` before the point, `decimals` after.
    int keep = integerCount + decimals; // digits of `digits` that survive
    std::string kept;
    bool roundUp = false;
    // A negative count means the first digit lies more than one place beyond the last kept
    // decimal, so the result is zero: 0.001 at one decimal gives keep = -1.
    if (keep < 0) {
        kept.clear();
    } else {
        if (keep < int(digits.size())) {
            // The first dropped digit alone decides. 0.125 at two decimals has keep = 2, drops the
            // "5", keeps "12" and ends as 0.13. With keep = 0, as for 0.05 at one decimal, nothing
            // is kept but the round-up can still produce 0.1.
            roundUp = digits[size_t(keep)] >= '5';
            kept = digits.substr(0, size_t(keep));
        } else {
            kept = digits + std::string(size_t(keep) - digits.size(), '0');
        }
    }
    // Left-pad so that the grid has at least one integer digit.
    int leading = 0;
    if (integerCount < 1) {
        // One zero for the integer place plus one for each zero between the point and the first
        // digit: 0.05 has integerCount -1 and gets two.
        leading = 1 - integerCount;
        integerCount = 1;
    }
    std::string grid = std::string(size_t(leading), '0') + kept;
    if (int(grid.size()) < integerCount + decimals)
        grid += std::string(size_t(integerCount + decimals) - grid.size(), '0');
    // Carries through trailing nines. 9.996 at two decimals keeps "999", which turns into "000";
    // the carry then runs off the front, a "1" is inserted and the integer part grows to two
    // digits, giving 10.00.
    if (roundUp) {
        int i = int(grid.size()) - 1;
        while (i >= 0) {
            if (grid[size_t(i)] == '9') {
                grid[size_t(i)] = '0';
                --i;
            } else {
                ++grid[size_t(i)];
                break;
            }
        }
        if (i < 0) {
            grid.insert(grid.begin(), '1');
            ++integerCount;
        }
    }
    integerDigits = grid.substr(0, size_t(integerCount));
    fractionDigits = grid.substr(size_t(integerCount), size_t(decimals));
    // A zero integer part comes back empty. FormatFloat relies on this: its "0" placeholders
    // decide whether a zero is shown, so 0.5 under "#.#" prints ".5".
    const auto firstNonZero = integerDigits.find_first_not_of('0');
    integerDigits = firstNonZero == std::string::npos ? std::string() : integerDigits.substr(firstNonZero);
}

} // namespace

QString ProcessFormat::FormatFloat(const QString& pattern, double value)
{
    // Infinity and NaN have no digit expansion, so they must not reach RoundDecimal.
    if (pattern.isEmpty() || !std::isfinite(value))
        return FloatToText(value);

    // Only the first section (before an unquoted ";") is used.
    QString prefix, suffix;
    int integerZeros = 0, fractionZeros = 0, fractionTotal = 0;
    bool thousands = false, seenPoint = false, seenPlaceholder = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        QString literal;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? pattern.size() : close;
            literal = pattern.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (c == QLatin1Char(';')) {
            break;
        } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            seenPlaceholder = true;
            if (seenPoint) {
                ++fractionTotal;
                // Holds the position of the last "0" after the point, so "#" places before it are
                // required too: "0.#0" always shows two decimals.
                if (c == QLatin1Char('0'))
                    fractionZeros = fractionTotal;
            } else if (c == QLatin1Char('0')) {
                ++integerZeros;
            }
            continue;
        } else if (c == QLatin1Char(',')) {
            if (!seenPoint)
                thousands = true;
            continue;
        } else if (c == QLatin1Char('.')) {
            if (!seenPoint) {
                seenPoint = true;
                continue;
            }
            literal = c;
        } else {
            literal = c;
        }
        (seenPlaceholder ? suffix : prefix) += literal;
    }

    std::string integerDigits, fractionDigits;
    RoundDecimal(value, fractionTotal, integerDigits, fractionDigits);
    // Rounding used all the decimal places of the pattern; zeros beyond the required ones are
    // dropped now. 1.5 under "0.0##" goes from "500" to "5".
    while (int(fractionDigits.size()) > fractionZeros && !fractionDigits.empty() &&
           fractionDigits.back() == '0')
        fractionDigits.pop_back();
    // Judged on the rounded digits, so -0.001 under "0.00" prints "0.00" without a minus sign.
    const bool isZero = integerDigits.empty() && fractionDigits.find_first_not_of('0') == std::string::npos;
    if (int(integerDigits.size()) < integerZeros)
        integerDigits.insert(0, size_t(integerZeros) - integerDigits.size(), '0');

    QString integerText = QString::fromLatin1(integerDigits.data(), qsizetype(integerDigits.size()));
    if (thousands) {
        // Runs from the right so that earlier insertions do not shift later positions: "1234567"
        // gets commas at 4 and then 1. Stopping at 0 avoids a leading comma. Padding zeros are
        // already in place and are grouped as well.
        for (qsizetype pos = integerText.size() - 3; pos > 0; pos -= 3)
            integerText.insert(pos, ThousandSeparator);
    }
    QString result = prefix;
    if (value < 0 && !isZero)
        result += QLatin1Char('-');
    result += integerText;
    if (!fractionDigits.empty()) {
        result += DecimalSeparator;
        result += QString::fromLatin1(fractionDigits.data(), qsizetype(fractionDigits.size()));
    }
    result += suffix;
    return result;
}

QString ProcessFormat::DateToText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString ProcessFormat::DateTimeToText(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QDateTime ProcessFormat::TextToDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm"};
    // fromString must match the whole text, so each accepted variant needs its own format. The
    // result is in local time.
    for (const char* format : formats) {
        const QDateTime parsed = QDateTime::fromString(trimmed, QLatin1String(format));
        if (parsed.isValid())
            return parsed;
    }
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    return {};
}

QString ProcessFormat::FormatDateTime(const QString& format, const QDateTime& value)
{
    const QLocale names = NamesLocale();
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    QChar previousToken; // the letter of the last date/time token, for the "m after h" rule
    auto pad = [](int number, int width) {
        return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
    };

    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        // A token is a run of one letter in either case, and its length selects the form.
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == lower)
            ++run;

        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? format.size() : close;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lower == QLatin1Char('y')) {
            out += run <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
        } else if (lower == QLatin1Char('m')) {
            // "dd/mm/yyyy hh:mm" for 5 March 2024, 14:07 gives "05-03-2024 14:07": the first "mm"
            // follows a "d" and is the month, the second follows an "h" and is the minutes. Three
            // or more letters are a month name even after "h".
            if (previousToken == QLatin1Char('h') && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += pad(date.month(), 2);
            } else if (run == 3) {
                out += names.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += names.monthName(date.month(), QLocale::LongFormat);
            }
        } else if (lower == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += pad(date.day(), 2);
            else if (run == 3)
                out += names.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += names.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (run == 5)
                out += DateToText(date);
            else
                out += DateTimeToText(value);
        } else if (lower == QLatin1Char('h')) {
            out += run == 1 ? QString::number(time.hour()) : pad(time.hour(), 2);
        } else if (lower == QLatin1Char('n')) {
            out += run == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
        } else if (lower == QLatin1Char('s')) {
            out += run == 1 ? QString::number(time.second()) : pad(time.second(), 2);
        } else if (lower == QLatin1Char('z')) {
            out += run >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
        } else if (c == QLatin1Char('/')) {
            out += QString(run, DateSeparator);
        } else if (c == QLatin1Char(':')) {
            out += QString(run, TimeSeparator);
        } else {
            // Other characters are copied with their own case and leave previousToken alone, so
            // "hh mm" still reads as minutes.
            out += format.mid(i, run);
            i += run;
            continue;
        }
        // Separators do not replace the remembered letter; otherwise the ":" in "hh:mm" would turn
        // the minutes into the month.
        if (lower.isLetter())
            previousToken = lower;
        i += run;
    }
    return out;
}
