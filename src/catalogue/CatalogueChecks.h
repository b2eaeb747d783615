#pragma once

// What the menu screens refuse before anything is sent: each check names the message to show and
// the field to put the finger back on. The checks run in the order the screen lists its fields and
// stop at the first refusal.

#include <QString>

#include <optional>

struct TInputRefusal {
    QString Message;
    QString Field; // object name of the edit to focus; empty when none takes the focus
};

namespace CatalogueChecks
{

std::optional<TInputRefusal> Category(const QString& name, const QString& index);
// `categoryIndex` is the chosen entry of the category choice; 0 is "Choose Category".
std::optional<TInputRefusal> Product(const QString& name, const QString& price, const QString& description,
                                     int categoryIndex);
std::optional<TInputRefusal> ModifierClass(const QString& name, const QString& min, const QString& max);

// A price as the back-office reads it: digits with at most one "." and no sign; nullopt when the
// text is no such number.
std::optional<double> Price(const QString& text);
// The most choices a modifier class may ask for.
constexpr int MaxModifierChoices = 4;

} // namespace CatalogueChecks
