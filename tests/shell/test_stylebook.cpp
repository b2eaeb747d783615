// The style book's text: palette names in the style files become colours, and nothing else in the
// text changes.

#include "TestSupport.h"

#include "shell/StyleBook.h"

#include <QString>

namespace
{

struct ColorCase {
    const char* Name;
    const char* Sheet;
    const char* Expected;
};

class ResolveColorsTest : public ::testing::TestWithParam<ColorCase>
{
};

const ColorCase ColorCases[] = {
    {"KnownName", "color: @Ink;", "color: #36414A;"},
    {"TranslucentColour", "background: @PopupVeil;", "background: rgba(0, 0, 0, 51);"},
    {"UnknownNameStays", "color: @NoSuchColour;", "color: @NoSuchColour;"},
    {"NameAtTheEnd", "color: @Amber", "color: #FAB12F"},
    {"NamesSideBySide", "@Amber@Ink", "#FAB12F#36414A"},
    {"DigitsBelongToTheName", "@Ink2 @Ink", "@Ink2 #36414A"},
    {"LongestNameIsTaken", "@InkMuted;", "#656D74;"},
    {"AtWithoutLetterStays", "a @ b @1 @_x @", "a @ b @1 @_x @"},
    {"NameEndsAtAnyOtherCharacter", "@Ink-x @Ink_x @Ink)", "#36414A-x #36414A_x #36414A)"},
    {"NonAsciiLetterEndsTheName", "@Inké", "#36414Aé"},
    {"EmptyText", "", ""},
    {"NoNames", "QLabel { color: red; }", "QLabel { color: red; }"},
};

} // namespace

TEST_P(ResolveColorsTest, ReplacesPaletteNamesOnly)
{
    EXPECT_EQ(StyleBook::ResolveColors(QString::fromUtf8(GetParam().Sheet)),
              QString::fromUtf8(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(StyleBook, ResolveColorsTest, ::testing::ValuesIn(ColorCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every style file is in the joined sheet, in name order, and no palette name is left in it.
TEST(StyleBookLoad, JoinsEveryStyleFileInNameOrderWithColoursResolved)
{
    const QString sheet = StyleBook::Load();
    qsizetype last = -1;
    for (const char* name : {"base.qss", "login.qss", "sidebar.qss", "tabletiles.qss"}) {
        const qsizetype at = sheet.indexOf(QStringLiteral("/* %1 */").arg(QLatin1String(name)));
        EXPECT_GT(at, last) << name;
        last = at;
    }
    EXPECT_EQ(StyleBook::ResolveColors(sheet), sheet);
    EXPECT_FALSE(sheet.contains(QLatin1String("@Ink")));
}
