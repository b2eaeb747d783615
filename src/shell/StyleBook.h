#pragma once

// The look of the program is one Qt style sheet made of every assets/style/*.qss, in name order.
// Controls are styled by object name (#btnLogin) or by a named style shared by many controls,
// carried in the dynamic property "styleLookup" ([styleLookup="btnMain"]). Colours are named in
// StylePalette and written @Name in the style files.

#include <QString>

class QColor;
class QWidget;

class StyleBook
{
public:
    static constexpr const char* StyleProperty = "styleLookup";

    // The joined text of every style sheet in the resources, palette names replaced by colours.
    static QString Load();
    // The part of it that the program's first frame needs: base.qss (the main window, the splash,
    // messages), resolved the same way.
    static QString LoadStartUp();
    // `sheet` with every @Name of the palette replaced by its colour; unknown names stay as written.
    static QString ResolveColors(const QString& sheet);
    // Loads the style sheet and gives it to the application, with the placeholder colour of
    // every edit (which a style sheet cannot set).
    static void Install();
    // Start-up: InstallStartUp gives the application only LoadStartUp, whose parsing costs the
    // first frame a fraction of the whole; FinishStartUp, once that frame is on screen, installs
    // the whole sheet when the start-up part is what the application has (and else leaves it).
    static void InstallStartUp();
    static void FinishStartUp();

    // Gives `widget` a named style and re-applies the style sheet to it.
    static void SetStyleLookup(QWidget* widget, const QString& name);
    static QString StyleLookup(const QWidget* widget);
    // Sets any dynamic property that the style sheet selects on and re-applies the style sheet.
    static void SetStyleProperty(QWidget* widget, const char* name, const QVariant& value);
    // A colour as style sheet text, alpha kept: "rgba(r, g, b, a)".
    static QString Rgba(const QColor& color);
    // "#RRGGBB" for an opaque colour, Rgba otherwise.
    static QString ColorText(const QColor& color);

    // Values only known at run time (a message kind's colour, a caller's colour or font size) go
    // on the widget's own sheet, which outranks every rule of the style files. Each is kept in a
    // property ("textColor", "fillColor", "fontPixelSize" or "fontPointSize") from which the own
    // sheet is rebuilt, so that setting one keeps the others.
    static void SetTextColor(QWidget* widget, const QColor& color);
    static void SetFillColor(QWidget* widget, const QColor& color);
    static void SetFontPixelSize(QWidget* widget, int pixelSize);
    static void SetFontPointSize(QWidget* widget, qreal pointSize);
    // The placeholder text colour of one edit, instead of the palette's muted ink.
    static void SetPlaceholderColor(QWidget* edit, const QColor& color);
};
