#pragma once

// The look of the program is one Qt style sheet made of every assets/style/*.qss, in name order.
// Controls are styled by object name (#btnLogin) or by a named style shared by many controls,
// carried in the dynamic property "styleLookup" ([styleLookup="btnMain"]).

#include <QString>

class QColor;
class QWidget;

class StyleBook
{
public:
    static constexpr const char* StyleProperty = "styleLookup";

    // The joined text of every style sheet in the resources.
    static QString Load();
    // Loads the style sheet and gives it to the application.
    static void Install();

    // Gives `widget` a named style and re-applies the style sheet to it.
    static void SetStyleLookup(QWidget* widget, const QString& name);
    static QString StyleLookup(const QWidget* widget);
    // Sets any dynamic property that the style sheet selects on and re-applies the style sheet.
    static void SetStyleProperty(QWidget* widget, const char* name, const QVariant& value);
    // A colour as style sheet text, alpha kept: "rgba(r, g, b, a)".
    static QString Rgba(const QColor& color);
};
