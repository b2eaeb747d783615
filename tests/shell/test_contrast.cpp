// Legibility of the style book: every pair of text and background colours it uses reaches the
// contrast a reader needs (4.5:1, 3:1 for large text), the style files take all their colours from
// the palette, and the named styles really give the widgets those colours.

#include "StyleSupport.h"
#include "TestSupport.h"

#include "foundation/TypeMessage.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/StylePalette.h"
#include "shell/frCalender.h"
#include "shell/frConfirmation.h"
#include "shell/frKeyboard.h"
#include "shell/frListMenu.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <string>

namespace
{

// Relative luminance of an sRGB colour.
double Luminance(QRgb color)
{
    // Turns a channel from 0 to 255 into linear light. The sRGB curve is a straight line near
    // black and a power curve above it, hence the two cases.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0. Green counts most because the
    // eye is most sensitive to it.
    return 0.2126 * linear(qRed(color)) + 0.7152 * linear(qGreen(color)) + 0.0722 * linear(qBlue(color));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Putting the lighter colour on top makes the order of the arguments irrelevant and the result
    // at least 1. Black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` at `alpha` laid over the opaque `under`.
QRgb Over(QRgb top, int alpha, QRgb under)
{
    // Adding 127 before the division rounds to the nearest whole value instead of down. Black at
    // alpha 128 over white gives (0 + 255 * 127 + 127) / 255 = 127.
    const auto mix = [alpha](int t, int u) { return (t * alpha + u * (255 - alpha) + 127) / 255; };
    return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)), mix(qBlue(top), qBlue(under)));
}

QRgb Named(std::string_view name)
{
    const QRgb* value = StylePalette::Find(name);
    // A fatal assertion cannot be used in a function that returns a value. An unknown name
    // therefore marks the test as failed and yields 0, so the remaining pairs are still checked.
    EXPECT_NE(value, nullptr) << "no colour named " << name;
    return value ? *value : 0;
}

TEST(Contrast, TheRatioMatchesKnownValues)
{
    EXPECT_NEAR(Contrast(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(0xFF767676, 0xFFFFFFFF), 4.54, 0.01); // the lightest grey that passes on white
    // Equal colours give the lowest possible ratio, whatever the colour.
    EXPECT_NEAR(Contrast(0xFFFAB12F, 0xFFFAB12F), 1.0, 1e-9);
    EXPECT_EQ(Over(0xFF000000, 128, 0xFFFFFFFF), qRgb(127, 127, 127));
}

TEST(Contrast, EveryTextOnItsBackgroundIsLegible)
{
    for (const StylePalette::TContrastPair& pair : StylePalette::ContrastPairs) {
        SCOPED_TRACE(pair.Where);
        const QRgb text = Named(pair.Text);
        QRgb background = Named(pair.Background);
        // A negative `Alpha` means that the pair sets none of its own, and the alpha stored in the
        // palette colour applies.
        const int alpha = pair.Alpha >= 0 ? pair.Alpha : qAlpha(background);
        EXPECT_EQ(qAlpha(text), 255) << "text is drawn opaque";
        if (alpha < 255) {
            ASSERT_FALSE(pair.Under.empty()) << "a translucent background needs what is under it";
            // Contrast is defined for opaque colours, so a translucent background is first blended
            // with what lies under it. `Over` ignores the alpha of that lower colour and treats it
            // as opaque.
            background = Over(background, alpha, Named(pair.Under));
        }
        const double needed = pair.Large ? 3.0 : 4.5;
        EXPECT_GE(Contrast(text, background), needed)
            << std::string(pair.Text) << " on " << std::string(pair.Background) << ": "
            << Contrast(text, background);
    }
}

// The message kinds' colours are also written in the foundation; the tints of the confirmation
// are made from them.
TEST(Contrast, TheMessageKindsAreThePalettes)
{
    // `rgba()` includes the alpha, so the two definitions must agree in opacity as well as in
    // colour.
    EXPECT_EQ(TypeMessageColor(TTypeMessage::Error).rgba(), StylePalette::Rgba("Error"));
    EXPECT_EQ(TypeMessageColor(TTypeMessage::Success).rgba(), StylePalette::Rgba("Success"));
    EXPECT_EQ(TypeMessageColor(TTypeMessage::Information).rgba(), StylePalette::Rgba("Information"));
}

QString WithoutComments(QString sheet)
{
    // The lazy `.*?` ends each match at the nearest closing mark; a greedy one would also remove
    // the rules between two comments. The option lets a comment run over several lines.
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return sheet.remove(comment);
}

// The sidebar and the keyboard below read and write the program's files: in a folder of their own.
class StyleFiles : public WorkDirTest
{
};

TEST_F(StyleFiles, TakeEveryColourFromThePalette)
{
    const QDir dir(QStringLiteral(":/style"));
    const QStringList names = dir.entryList({QStringLiteral("*.qss")}, QDir::Files);
    // With no files found, the loop below would pass without checking anything.
    ASSERT_FALSE(names.isEmpty());
    // Matches hex colours such as #FFF or #FAB12F, calls of rgb( and rgba(, and white or black
    // given as a value after a colon. Comments are removed first, so a colour mentioned in one
    // does not count.
    static const QRegularExpression literal(
        QStringLiteral(R"(#[0-9A-Fa-f]{3,8}\b|\brgba?\s*\(|:\s*(white|black)\b)"));
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = WithoutComments(QString::fromUtf8(file.readAll()));
        const QRegularExpressionMatch match = literal.match(text);
        EXPECT_FALSE(match.hasMatch()) << name.toStdString() << ": " << match.captured(0).toStdString();
    }
    // Every name is one of the palette's.
    const QString sheet = WithoutComments(StyleBook::Load());
    // Loading replaces each @name by its palette value. An @ that is left over is a name the
    // palette does not have, and the message shows the text from there on.
    const qsizetype unknown = sheet.indexOf(QLatin1Char('@'));
    EXPECT_EQ(unknown, -1) << sheet.mid(unknown, 40).toStdString();
    // Looks for actual values in the loaded sheet, because the absence of @ alone would also hold
    // for an empty one.
    EXPECT_TRUE(sheet.contains(QStringLiteral("background-color: #FAB12F;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("rgba(0, 0, 0, 51)"))); // a translucent one
}

// What the style book gives real widgets, and that the pair is one the table holds to the rule.
struct LookCase {
    const char* Where;
    // Builds the widget under `host`, which owns it, and returns the one whose colour is read.
    // That may be a part deep inside a larger frame, such as a caption or a key.
    std::function<QWidget*(QWidget* host)> Make;
    // The palette role that holds the text colour: `ButtonText` for buttons, `WindowText` for
    // labels. `Background` is not read from the widget; it only serves to find the pair in the
    // contrast table.
    QPalette::ColorRole Role;
    std::string_view Text;
    std::string_view Background;
};

QPushButton* StyledButton(QWidget* host, const char* lookup)
{
    auto* button = new QPushButton(QStringLiteral("OK"), host);
    StyleBook::SetStyleLookup(button, QString::fromLatin1(lookup));
    return button;
}

QLabel* ToastTitle(QWidget* host, TTypeMessage kind)
{
    // The presenter is a child of the host and so lives as long as the toast it shows. The newest
    // toast is the last in its list, and its title is found by object name.
    auto* presenter = new TMainHelper(host);
    presenter->SetForm(host);
    presenter->ShowToastMessage(QStringLiteral("Saved"), kind);
    return presenter->Toasts().last()->findChild<QLabel*>(QStringLiteral("toastTitle"));
}

// A sidebar with its controls made (a menu load makes them; an empty menu is enough).
TFListMenu* LoadedSidebar(QWidget* parent)
{
    auto* sidebar = new TFListMenu(parent);
    sidebar->LoadListMenu(TListMenuModel());
    return sidebar;
}

TEST_F(StyleFiles, GiveTheWidgetsTheNamedColours)
{
    // Declared before the loop, so it outlives each case's host and the widgets are created and
    // destroyed while the style is in force.
    ScopedStyleBook style;
    const LookCase cases[] = {
        {"a label", [](QWidget* h) { return new QLabel(QStringLiteral("Text"), h); }, QPalette::WindowText,
         "Ink", "Window"},
        {"main button", [](QWidget* h) { return StyledButton(h, "btnMain"); }, QPalette::ButtonText,
         "InkStrong", "Amber"},
        {"green button", [](QWidget* h) { return StyledButton(h, "btnGreen"); }, QPalette::ButtonText,
         "InkStrong", "Success"},
        {"red button", [](QWidget* h) { return StyledButton(h, "btnRed"); }, QPalette::ButtonText,
         "InkStrong", "Error"},
        {"grey button", [](QWidget* h) { return StyledButton(h, "btnGray"); }, QPalette::ButtonText, "Ink",
         "ButtonGray"},
        {"error toast title", [](QWidget* h) { return ToastTitle(h, TTypeMessage::Error); },
         QPalette::WindowText, "ErrorText", "Card"},
        {"success toast title", [](QWidget* h) { return ToastTitle(h, TTypeMessage::Success); },
         QPalette::WindowText, "SuccessText", "Card"},
        {"information toast title", [](QWidget* h) { return ToastTitle(h, TTypeMessage::Information); },
         QPalette::WindowText, "Information", "Card"},
        {"confirmation caption", [](QWidget* h) { return (new TFConfirmation(h))->lblCaption; },
         QPalette::WindowText, "InkMuted", "Card"},
        {"keyboard key", [](QWidget* h) { return (new TFKeyboard(h))->Key(QStringLiteral("Q")); },
         QPalette::ButtonText, "KeyText", "Card"},
        {"keyboard CLEAR", [](QWidget* h) { return (new TFKeyboard(h))->btnClearText; }, QPalette::ButtonText,
         "Card", "KeyClear"},
        {"picker header", [](QWidget* h) { return (new TFCalender(h))->lblYear; }, QPalette::WindowText,
         "InkStrong", "CalendarAccent"},
        {"picker weekday",
         [](QWidget* h) {
             // The first cell of the grid is a weekday name, because a new picker opens in the day
             // view.
             auto* picker = new TFCalender(h);
             return picker->lbDate->Item(0);
         },
         QPalette::WindowText, "InkStrong", "CalendarAccent"},
        {"picker past day",
         [](QWidget* h) {
             auto* picker = new TFCalender(h);
             picker->ShowDays(QDate(2001, 5, 1));
             // The grid ends with the last day of the month, so this cell is sure to be a day and
             // not a blank. May 2001 is past whenever the test runs.
             return picker->lbDate->Item(picker->lbDate->Count() - 1);
         },
         QPalette::WindowText, "CalendarPastDay", "Card"},
        {"picker day to come",
         [](QWidget* h) {
             auto* picker = new TFCalender(h);
             picker->ShowDays(QDate(2999, 5, 1));
             return picker->lbDate->Item(picker->lbDate->Count() - 1);
         },
         QPalette::WindowText, "CalendarDay", "Card"},
        {"sidebar product name", [](QWidget* h) { return LoadedSidebar(h)->lblProduct; },
         QPalette::WindowText, "InkStrong", "Amber"},
        {"sidebar caption",
         [](QWidget* h) { return LoadedSidebar(h)->loTemp->findChild<QLabel*>("lblTempText"); },
         QPalette::WindowText, "Ink", "Amber"},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.Where);
        // A fresh host for each case takes its widgets with it at the end of the round, so no case
        // can affect the next.
        QWidget host;
        host.resize(1080, 720);
        QWidget* widget = c.Make(&host);
        ASSERT_NE(widget, nullptr);
        host.show();
        // Colours from a style sheet reach a widget's palette when it is polished. Reading the
        // palette earlier could return the default colours.
        widget->ensurePolished();
        // `name()` leaves out the alpha, so only red, green and blue are compared.
        EXPECT_EQ(QColor(widget->palette().color(c.Role)).name(), QColor::fromRgba(Named(c.Text)).name());
        // Ties the two tests together: the colour found on a real widget is legible only if its
        // pair is among those whose ratio is checked. `Alpha` and `Under` take no part in this
        // match.
        bool listed = false;
        for (const StylePalette::TContrastPair& pair : StylePalette::ContrastPairs)
            listed = listed || (pair.Text == c.Text && pair.Background == c.Background);
        EXPECT_TRUE(listed) << std::string(c.Text) << " on " << std::string(c.Background)
                            << " is not in the table";
    }
}

} // namespace
