/*
 * Checks what the catalogue screens' input panels hold before it is sent, without touching any
 * widget: texts go in, and a refusal or nothing comes out. Each check returns at the first
 * problem, so the order of the tests decides which message the user sees.
 */
#include "catalogue/CatalogueChecks.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace CatalogueChecks
{

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("CatalogueChecks", text);
}

// Text of spaces only counts as empty. The message is looked up for translation here, so callers
// pass the untranslated literal.
std::optional<TInputRefusal> Empty(const QString& text, const char* message, const char* field)
{
    if (text.trimmed().isEmpty())
        return TInputRefusal{Tr(message), QString::fromLatin1(field)};
    return std::nullopt;
}

// A digit string as a number; one too long for any integer stands for "very large", so that the
// ordered comparisons below still refuse it with the message a large number gets.
long long WholeNumber(const QString& digits)
{
    bool ok = false;
    const qulonglong value = digits.trimmed().toULongLong(&ok);
    if (!ok || value > qulonglong(std::numeric_limits<long long>::max()))
        return std::numeric_limits<long long>::max();
    return static_cast<long long>(value);
}
} // namespace

std::optional<TInputRefusal> Category(const QString& name, const QString& index)
{
    if (auto refusal = Empty(name, "Category Name Empty", "edName"))
        return refusal;
    return Empty(index, "Category Index Empty", "edIndex");
}

std::optional<double> Price(const QString& text)
{
    // Needs a digit on at least one side of the point: "12", "12." and ".5" pass, while ".", "-3",
    // "1,5" and "1e5" do not.
    static const QRegularExpression number(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok); // QString::toDouble reads "." whatever the locale
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

std::optional<TInputRefusal> Product(const QString& name, const QString& price, const QString& description,
                                     int categoryIndex)
{
    if (auto refusal = Empty(name, "Name Empty", "edName"))
        return refusal;
    if (auto refusal = Empty(price, "Price Empty", "edPrice"))
        return refusal;
    if (!Price(price))
        return TInputRefusal{Tr("Price must be a number such as 25000 or 12.5"), QStringLiteral("edPrice")};
    if (auto refusal = Empty(description, "Description Empty", "memDescription"))
        return refusal;
    // Entry 0 is the prompt, and a negative index, which Qt uses for "no selection", is refused
    // with it. The field stays empty, so no edit gets the focus.
    if (categoryIndex <= 0)
        return TInputRefusal{Tr("Please choose category"), QString()};
    return std::nullopt;
}

std::optional<TInputRefusal> ModifierClass(const QString& name, const QString& min, const QString& max)
{
    if (auto refusal = Empty(name, "Modifier Class Empty", "edName"))
        return refusal;
    if (auto refusal = Empty(min, "Min Empty", "edMin"))
        return refusal;
    if (auto refusal = Empty(max, "Max Empty", "edMax"))
        return refusal;
    // The order is compared before the limit: min 3 with max 2 is an invalid min, while min 5 with
    // max 9 passes that test and is then refused for exceeding 4. Equal values are allowed, so 4
    // and 4 pass.
    const long long low = WholeNumber(min);
    const long long high = WholeNumber(max);
    if (high < low)
        return TInputRefusal{Tr("Invalid input min modifier"), QString()};
    if (low > MaxModifierChoices)
        return TInputRefusal{Tr("Maximum min modifier is 4"), QString()};
    if (high > MaxModifierChoices)
        return TInputRefusal{Tr("Maximum Max modifier is 4"), QString()};
    return std::nullopt;
}

} // namespace CatalogueChecks
