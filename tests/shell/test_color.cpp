// The colour registry: 64 distinct palette colours, what happens once they are all taken, and the
// look-ups.

#include "shell/OrvColor.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace
{

// A palette colour is opaque and has each channel at one of four levels, which allows 4 x 4 x 4 =
// 64 colours. 0xFF4080C0 passes; 0xFF123456 fails on its first channel, 0x12.
bool IsPaletteColour(quint32 color)
{
    if ((color >> 24) != 0xFF)
        return false;
    for (int shift : {16, 8, 0}) {
        const quint32 level = (color >> shift) & 0xFF;
        if (level != 0x00 && level != 0x40 && level != 0x80 && level != 0xC0)
            return false;
    }
    return true;
}

} // namespace

TEST(TListColor, SixtyFourIdentifiersGetSixtyFourPaletteColours)
{
    TListColor colors;
    QSet<quint32> seen;
    for (int i = 1; i <= 64; ++i) {
        const QString id = QString::number(i);
        const quint32 color = colors.Add(id);
        EXPECT_TRUE(IsPaletteColour(color)) << std::hex << color;
        EXPECT_EQ(colors.GetColor(id), color);
        // Looking up the identifier by colour is unambiguous here only because no colour has been
        // given twice yet.
        EXPECT_EQ(colors.GetID(color), id);
        seen.insert(color);
    }
    // A set drops repeats, so 64 entries after 64 additions mean that all the colours differ.
    EXPECT_EQ(seen.size(), 64);
    EXPECT_EQ(colors.Count(), 64);
    EXPECT_EQ(TListColor::Palette().size(), 64);
}

TEST(TListColor, OnceAllAreTakenColoursAreSharedOutEvenly)
{
    TListColor colors;
    // Three full rounds of the palette: the first 64 additions use it up, and the other 128 must
    // share.
    for (int i = 0; i < 64 * 3; ++i)
        EXPECT_TRUE(IsPaletteColour(colors.Add(QStringLiteral("T%1").arg(i))));
    EXPECT_EQ(colors.Count(), 192);
    QHash<quint32, int> uses;
    for (int i = 0; i < 192; ++i)
        ++uses[colors.GetColor(QStringLiteral("T%1").arg(i))];
    // Both checks are needed: 64 different colours in use, and each of them used 192 / 64 = 3
    // times, so none is favoured.
    EXPECT_EQ(uses.size(), 64);
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        EXPECT_EQ(it.value(), 3) << std::hex << it.key();
    // GetID answers with the first identifier that has the colour.
    EXPECT_EQ(colors.GetID(colors.GetColor(QStringLiteral("T0"))), QStringLiteral("T0"));
}

TEST(TListColor, AvoidsColoursGivenExplicitly)
{
    TListColor colors;
    const QList<quint32> palette = TListColor::Palette();
    // Takes all but the last palette colour by hand. The automatic choice below then has one free
    // colour left, at index 63, and must find it.
    for (int i = 0; i < 63; ++i)
        colors.Add(QStringLiteral("fixed%1").arg(i), palette.at(i));
    EXPECT_EQ(colors.Add(QStringLiteral("free")), palette.at(63));

    // An explicit colour may repeat one in use, and need not be from the palette.
    colors.Add(QStringLiteral("again"), palette.at(0));
    colors.Add(QStringLiteral("custom"), 0xFF123456u);
    EXPECT_EQ(colors.GetColor(QStringLiteral("again")), palette.at(0));
    // Two identifiers now share this colour, and the one added first is returned.
    EXPECT_EQ(colors.GetID(palette.at(0)), QStringLiteral("fixed0"));
    EXPECT_EQ(colors.GetID(0xFF123456u), QStringLiteral("custom"));
}

TEST(TListColor, DuplicatesAreRefusedAndUnknownsAnswerEmpty)
{
    TListColor colors;
    // Opaque white stands for an unknown identifier. It cannot be confused with an automatic
    // colour, since 0xFF is not one of the palette's channel levels.
    EXPECT_EQ(colors.GetColor(QStringLiteral("7")), 0xFFFFFFFFu);
    EXPECT_EQ(colors.GetID(0xFF000000u), QString());
    EXPECT_FALSE(colors.isAvailable(QStringLiteral("7")));

    const quint32 color = colors.Add(QStringLiteral("7"));
    EXPECT_TRUE(colors.isAvailable(QStringLiteral("7")));
    // Caught by hand because the message is checked as well as the type. The failure line is
    // reached only if nothing was thrown.
    try {
        colors.Add(QStringLiteral("7"));
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EListColorError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("ID Available"));
    }
    // The form with an explicit colour refuses a duplicate too, even though the colour differs.
    EXPECT_THROW(colors.Add(QStringLiteral("7"), 0xFF404040u), EListColorError);
    // A refused addition must leave the registry as it was: still one entry, with its first
    // colour.
    EXPECT_EQ(colors.Count(), 1);
    EXPECT_EQ(colors.GetColor(QStringLiteral("7")), color);
    // Identifiers are compared exactly.
    EXPECT_FALSE(colors.isAvailable(QStringLiteral("07")));
}
