// The data module's icons and the style sheet come from resources compiled into the library;
// these tests fail when a program linking it does not see them.

#include "TestSupport.h"

#include "shell/StyleBook.h"
#include "shell/uDM.h"

#include <QFile>
#include <QImage>

namespace
{

TEST(DataModule, TwelveNamedIconsInOrderAllDrawable)
{
    // Each test builds its own TDM, so no record set or icon state carries over from another test.
    TDM dm;
    const QStringList expected = {"jam_menu",
                                  "ion_notifcations-orange",
                                  "ion_notifcations-red",
                                  "orders_main",
                                  "product",
                                  "tabler_server-cog",
                                  "circle-weui_back-filled-black",
                                  "typcn_plus",
                                  "typcn_minus",
                                  "material-symbols-light_delete-rounded",
                                  "ant-design_edit-filled",
                                  "arrow-left"};
    EXPECT_EQ(TDM::ImageNames(), expected);
    for (int i = 0; i < dm.ImageCount(); ++i) {
        const QImage image = dm.Image(i).toImage();
        // Image called with just an index gives 96 by 96 pixels. The assertion ends the test at
        // the first wrong size, before the pixel scan.
        ASSERT_EQ(image.size(), QSize(96, 96)) << expected[i].toStdString();
        // A fully transparent image would also have the right size, so at least one pixel must
        // have an alpha above 0. Both loops stop at the first such pixel.
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted) << expected[i].toStdString();
    }
    // Valid indexes run from 0 to 11, so 12 is the first one past the end. A bad index and an
    // unknown name both give a null pixmap.
    EXPECT_TRUE(dm.Image(12).isNull());
    EXPECT_TRUE(dm.Image("unknown").isNull());
    // The size asked is in logical pixels: 24 at a ratio of 2.0 gives 48 device pixels, which is
    // what size() reports.
    EXPECT_EQ(dm.Image("typcn_plus", {24, 24}, 2.0).size(), QSize(48, 48));
}

TEST(DataModule, SharedRecordSetIsThere)
{
    TDM dm;
    // The field is defined before CreateDataSet, which builds the record set from the definitions
    // and leaves it active.
    dm.QExec().AddFieldDef("status", TFieldType::Integer);
    dm.QExec().CreateDataSet();
    EXPECT_TRUE(dm.QExec().Active());
}

TEST(StyleSheet, EveryStyleFileIsJoinedInNameOrder)
{
    const QString sheet = StyleBook::Load();
    // Load puts a comment line with the file's name into the sheet, and the index is -1 when that
    // line is absent.
    const int base = sheet.indexOf("/* base.qss */");
    ASSERT_GE(base, 0);
    EXPECT_TRUE(sheet.contains("[styleLookup=\"btnMain\"]"));
    // Any other style file follows base.qss when its name sorts after it.
    QStringList names;
    for (const QString& line : sheet.split('\n'))
        if (line.startsWith("/* ") && line.endsWith(".qss */"))
            names << line.mid(3, line.size() - 6);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(QFile::exists(":/image/imgnotfound.jpg"));
    EXPECT_TRUE(QFile::exists(":/list_menu.json"));
}

} // namespace
