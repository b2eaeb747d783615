// The sidebar's rules without widgets: entries in index order, groups with their sub-entries, the
// search text, and rows taken without disturbing their owner.

#include "TestSupport.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "shell/ListMenuModel.h"

namespace
{

// Indexes count within one parent: VAT is 1 and Printer 2 under Settings, which is itself 3 among
// the top entries. Groups and sub-entries are both listed out of order, so sorting is tested at
// each level.
const char* const Menu = R"({"data":[
    {"frame_id":"S","frame_name":"Settings","frame_alias":"","frame_level":0,"sub_from":"","frame_index":3},
    {"frame_id":"D","frame_name":"Dashboard","frame_alias":"DASHBOARD","frame_level":0,"sub_from":"","frame_index":1},
    {"frame_id":"P","frame_name":"Printer","frame_alias":"PRINTER","frame_level":1,"sub_from":"S","frame_index":2},
    {"frame_id":"V","frame_name":"VAT","frame_alias":"VAT","frame_level":1,"sub_from":"S","frame_index":1},
    {"frame_id":"O","frame_name":"Orders","frame_alias":"ORDERS","frame_level":0,"sub_from":"","frame_index":2}
]})";

TEST(ListMenuModelTest, GroupsSubEntriesUnderTheirGroupInIndexOrder)
{
    const TListMenuModel model = TListMenuModel::FromJSON(QString::fromUtf8(Menu));
    QStringList captions, hints;
    for (const TListMenuEntry& entry : model.Entries()) {
        captions << entry.Caption;
        hints << entry.Hint;
    }
    EXPECT_EQ(captions, QStringList({"Dashboard", "Orders", "Settings", "VAT", "Printer"}));
    // A sub-entry's hint is its group's caption with "_sub" added; a top entry's is its own
    // caption.
    EXPECT_EQ(hints, QStringList({"Dashboard", "Orders", "Settings", "Settings_sub", "Settings_sub"}));
    const TListMenuEntry& settings = model.Entries().at(2);
    EXPECT_TRUE(settings.HasSubMenu);
    // The captions follow the sorted order, VAT before Printer, although the text lists Printer
    // first.
    EXPECT_EQ(settings.SearchText, QStringLiteral("Settings VAT Printer"));
    // Group is a position in Entries(), not an id: 2 is where Settings ended up after sorting.
    EXPECT_EQ(model.Entries().at(3).Group, 2);
    EXPECT_TRUE(model.Entries().at(4).IsSubMenu);
    // There is one alias for each entry, an empty one for the group, so positions match those in
    // Entries().
    EXPECT_EQ(model.Aliases(), QStringList({"DASHBOARD", "ORDERS", "", "VAT", "PRINTER"}));
}

TEST(ListMenuModelTest, RowsGiveTheSameMenuAndKeepTheirCursor)
{
    TRecordSet outer;
    ASSERT_TRUE(LoadFromJSON(outer, QString::fromUtf8(Menu), true));
    TRecordSet rows;
    // The array comes out of the outer object as text and is loaded again to get one record for
    // each entry.
    ASSERT_TRUE(LoadFromJSON(rows, outer.FieldByName(QStringLiteral("data")).AsString(), true));
    // The cursor is put on the fourth of five rows, where a walk through the rows would not happen
    // to leave it.
    rows.SetRecNo(4);

    const TListMenuModel fromRows = TListMenuModel::FromRows(rows);
    const TListMenuModel fromText = TListMenuModel::FromJSON(QString::fromUtf8(Menu));
    // Equal sizes are required first, since the loop uses one index for both lists.
    ASSERT_EQ(fromRows.Entries().size(), fromText.Entries().size());
    for (int i = 0; i < fromRows.Entries().size(); ++i)
        EXPECT_EQ(fromRows.Entries().at(i).SearchText, fromText.Entries().at(i).SearchText);
    EXPECT_EQ(rows.RecNo(), 4);
    // A filter left on would hide rows from the code that owns the set.
    EXPECT_FALSE(rows.Filtered());
}

TEST(ListMenuModelTest, RowsWithoutTheMembersOfAMenuAreRefused)
{
    TRecordSet rows;
    // Loading succeeds because the text is a valid set of rows; it just lacks members such as
    // frame_id and frame_level, so the refusal has to come from FromRows.
    ASSERT_TRUE(LoadFromJSON(rows, QStringLiteral(R"([{"user_id":"u1","frame_name":"Dashboard"}])"), true));
    try {
        TListMenuModel::FromRows(rows);
        FAIL() << "no error";
    } catch (const EListMenuError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("config_splitview Not Found"));
    }
}

} // namespace
