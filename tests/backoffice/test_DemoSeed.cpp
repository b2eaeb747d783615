// What `--seed demo` puts in an empty database.

#include "ApiSupport.h"
#include "BackofficeTestFixture.h"

#include "DemoSeed.h"

using namespace backoffice;
using namespace backoffice::test;
namespace fs = std::filesystem;

namespace
{
// Checks the contents of a demo-seeded database through SQL counts and picture lookups, then how
// the seeding behaves when it is run twice. The fixture adds nothing to its base; it only gives
// these tests their own suite name. The TEST_F cases depend on the base fixture to supply a store
// that is already seeded, and they only read from it. The last case uses no fixture, because it
// has to call DemoSeed::Run itself on a database of its own.
class DemoSeedTest : public BackofficeTest
{
};
} // namespace

TEST_F(DemoSeedTest, MenuEntriesHaveIconFilesForBothStates)
{
    EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_entries"), 20);
    // DISTINCT drops repeats and the filter drops empty aliases, so 18 against 20 rows leaves two
    // rows that have no alias or share one.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT frame_alias) FROM menu_entries WHERE frame_alias <> ''"), 18);
    // Every sub-entry hangs under an existing group.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_entries s WHERE s.frame_level = 1 AND NOT EXISTS "
                    "(SELECT 1 FROM menu_entries g WHERE g.frame_id = s.sub_from AND g.frame_level = 0)"),
              0);
    auto lease = Store->Connect();
    auto st = lease.Db().Prepare("SELECT image_default, image_selected FROM menu_entries");
    while (st.Step()) {
        EXPECT_NE(st.Text(0), st.Text(1));
        EXPECT_TRUE(Picture("icons", st.Text(0)).has_value()) << st.Text(0);
        EXPECT_TRUE(Picture("icons", st.Text(1)).has_value()) << st.Text(1);
    }
}

TEST_F(DemoSeedTest, CatalogueHasPicturesForEveryProduct)
{
    EXPECT_GE(Count("SELECT COUNT(*) FROM categories WHERE active = 1"), 5);
    EXPECT_GE(Count("SELECT COUNT(*) FROM items WHERE active = 1"), 30);
    EXPECT_GE(Count("SELECT COUNT(*) FROM items WHERE available = 0"), 1);
    auto lease = Store->Connect();
    auto st = lease.Db().Prepare("SELECT image_name FROM items");
    std::uintmax_t total = 0;
    while (st.Step()) {
        const auto picture = Picture("itemproducts", st.Text(0));
        // This has to be an ASSERT: the lines below dereference the optional, which must not
        // happen when the picture is missing.
        ASSERT_TRUE(picture.has_value()) << st.Text(0);
        EXPECT_GT(picture->size(), 2000u);
        total += picture->size();
    }
    // The sum is taken per item, so a picture used by two items counts twice towards the limit of
    // 3,145,728 bytes.
    EXPECT_LT(total, 3u * 1024 * 1024);
}

TEST_F(DemoSeedTest, ModifierClassesCoverTheChoiceRulesAndAreAttached)
{
    // Each pair is a min and max number of choices; the text built from it, such as "0/3", only
    // labels a failure.
    for (const auto& [min, max] : {std::pair{1, 1}, std::pair{0, 3}, std::pair{2, 3}}) {
        const std::string rule = std::to_string(min) + "/" + std::to_string(max);
        // Counts distinct items, so one item with two classes of the same rule counts once and a
        // second item is still needed.
        EXPECT_GE(
            Count("SELECT COUNT(DISTINCT a.item_id) FROM item_modifier_classes a JOIN modifier_classes m "
                  "ON m.modifier_class_id = a.modifier_class_id WHERE m.min = " +
                  std::to_string(min) + " AND m.max = " + std::to_string(max)),
            2)
            << rule;
        // The smallest class decides, so one short class fails its rule. Each needs one choice
        // more than its max: 2 for 1/1, and 4 for 0/3 and 2/3. That leaves a choice over once the
        // maximum is picked.
        EXPECT_GE(
            Count("SELECT MIN(n) FROM (SELECT COUNT(*) AS n FROM modifier_choices x JOIN modifier_classes m "
                  "ON m.modifier_class_id = x.modifier_class_id WHERE m.min = " +
                  std::to_string(min) + " AND m.max = " + std::to_string(max) +
                  " GROUP BY m.modifier_class_id) AS per_class"),
            max + 1)
            << rule;
    }
}

TEST_F(DemoSeedTest, TablesAndTodaysOrdersInEveryState)
{
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dining_tables"), 12);
    for (const char* status : {"Available", "Occupied", "Disabled"})
        EXPECT_GE(Count(std::string("SELECT COUNT(*) FROM dining_tables WHERE status = '") + status + "'"), 1)
            << status;
    // Occupied tables name an open order of theirs.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dining_tables d WHERE d.status = 'Occupied' AND NOT EXISTS "
                    "(SELECT 1 FROM transactions t WHERE t.invoice = d.invoice AND t.table_id = d.table_id "
                    "AND t.status <> 'Cancelled')"),
              0);
    // The first ten characters of cdt are its date, so an order from an earlier day does not
    // satisfy a status here.
    for (const char* status : {"Pending", "Paid", "Unpaid", "Cancelled"})
        EXPECT_GE(Count(std::string("SELECT COUNT(*) FROM transactions WHERE status = '") + status +
                        "' AND substr(cdt, 1, 10) = '" + ApiSupport::TodayText() + "'"),
                  1)
            << status;
    // Unlike the statuses above, progress is counted over orders of any date.
    for (const char* progress : {"Queue", "In Progress", "Cancelled", "Ready", "Complete"})
        EXPECT_GE(
            Count(std::string("SELECT COUNT(*) FROM transactions WHERE order_progress = '") + progress + "'"),
            1)
            << progress;
    // Modifier lines follow their product line within each entry.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transaction_lines m WHERE m.item_type = 'MODIFIER' AND NOT EXISTS "
                    "(SELECT 1 FROM transaction_lines p WHERE p.transaction_id = m.transaction_id AND "
                    "p.index_order = m.index_order AND p.item_type = 'MAIN' AND p.line_no < m.line_no)"),
              0);
}

TEST(DemoSeedRun, LeavesADatabaseWithARestaurantAlone)
{
    // Declared before the store so that it is destroyed after it, once the database file inside is
    // no longer in use.
    TempFolder folder;
    Storage store((folder.Path() / "karvel.db").string());
    const auto first = DemoSeed::Run(store, folder.Path() / "assets", BackofficeTest::SeedDir(), "secret");
    EXPECT_TRUE(first.Seeded);
    EXPECT_EQ(first.RestoId, "KRV0001");
    // The different password shows which run took effect: the checks below accept "secret" and
    // refuse "other". A run that seeds nothing still reports the id of the restaurant it found.
    const auto second = DemoSeed::Run(store, folder.Path() / "assets", BackofficeTest::SeedDir(), "other");
    EXPECT_FALSE(second.Seeded);
    EXPECT_EQ(second.RestoId, "KRV0001");
    EXPECT_TRUE(DemoSeed::PasswordMatches(store, "manager", "secret"));
    EXPECT_FALSE(DemoSeed::PasswordMatches(store, "manager", "other"));
}
