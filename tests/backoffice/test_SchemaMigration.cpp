// Databases left by an older karvel-backoffice: they open, gain what this version keeps, and keep
// their data; one left by a newer program is refused untouched.

#include "BackofficeTestFixture.h"

#include "DemoSeed.h"

using namespace backoffice;
using namespace backoffice::test;

namespace
{
class SchemaMigrationTest : public BackofficeTest
{
protected:
    std::string SchemaVersion()
    {
        return ScalarText("SELECT value FROM settings WHERE name = 'schema_version'");
    }

    json Detail(const std::string& id)
    {
        return Ok("Transaction/GetTransactionDetail", {{"transaction_id", id}, {"resto_id", Resto}})[0];
    }
};
} // namespace

TEST_F(SchemaMigrationTest, AVersion1DemoDatabaseGainsWhatOrdersAskedOfTheirTablesAndKeepsItsOrders)
{
    const int orders = Count("SELECT COUNT(*) FROM transactions");
    const int lines = Count("SELECT COUNT(*) FROM transaction_lines");
    const std::string id = ScalarText("SELECT transaction_id FROM transactions ORDER BY cdt LIMIT 1");
    json before = Detail(id);
    EXPECT_EQ(before.at("transaction").at("update_table"), "1");

    ReopenAfter([](Database& db) {
        // The orders table as version 1 made it.
        db.ExecuteScript("ALTER TABLE transactions DROP COLUMN update_table;"
                         "ALTER TABLE transactions DROP COLUMN version;"
                         "UPDATE settings SET value = '1' WHERE name = 'schema_version';");
    });
    EXPECT_EQ(SchemaVersion(), std::to_string(Storage::SchemaVersion));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), orders);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transaction_lines"), lines);
    json after = Detail(id);
    // Older orders never told: they say nothing rather than something made up.
    EXPECT_EQ(after.at("transaction").at("update_table"), "");
    before["transaction"].erase("update_table");
    after["transaction"].erase("update_table");
    EXPECT_EQ(after, before);

    // A later start with --seed demo leaves the migrated restaurant as it is.
    EXPECT_FALSE(DemoSeed::Run(*Store, AssetsDir, SeedDir(), "karvel").Seeded);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), orders);

    // An order sent to it now keeps every member.
    json order = before.at("transaction");
    order["transaction_id"] = "ord-after-migration";
    order["invoice"] = "INV.MIGRATED.1";
    order["table_id"] = "";
    order["table_number"] = "";
    order["order_type"] = "Take Away";
    order["update_table"] = "0";
    order["data"] = before.at("transaction_detail").dump();
    Ok("Transaction/InsertData", order);
    EXPECT_EQ(Detail("ord-after-migration").at("transaction").at("update_table"), "0");
    EXPECT_EQ(Detail("ord-after-migration").at("transaction_detail"), before.at("transaction_detail"));

    // Opening it again changes nothing more.
    ReopenAfter([](Database&) {});
    EXPECT_EQ(SchemaVersion(), std::to_string(Storage::SchemaVersion));
    EXPECT_EQ(Detail("ord-after-migration").at("transaction").at("update_table"), "0");
}

TEST_F(SchemaMigrationTest, ADatabaseOfANewerProgramIsRefusedAndLeftAlone)
{
    StopService();
    {
        Database db(DbTarget());
        db.Prepare("UPDATE settings SET value = ? WHERE name = 'schema_version'").Bind(1, "99").Run();
    }
    try {
        Storage store(DbTarget());
        ADD_FAILURE() << "opened a database of schema version 99";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
    Database db(DbTarget());
    auto st = db.Prepare("SELECT value FROM settings WHERE name = 'schema_version'");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Text(0), "99");
}

TEST(StorageFile, TheDatabaseAndItsJournalAreTheOwnersOnly)
{
    TempFolder folder;
    const auto mode = [](const std::filesystem::path& path) {
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    const std::filesystem::path fresh = folder.Path() / "fresh.db";
    {
        Storage store(fresh.string());
        Storage::SetSetting(store.Connect().Db(), "probe", "1"); // writes, so the journal exists
        EXPECT_EQ(mode(fresh), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        for (const char* journal : {"-wal", "-shm"})
            if (std::filesystem::exists(fresh.string() + journal))
                EXPECT_EQ(mode(fresh.string() + journal),
                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
                    << journal;
    }
    // A database an older program left readable by everyone is narrowed when opened.
    std::filesystem::permissions(
        fresh, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                   std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    Storage again(fresh.string());
    EXPECT_EQ(mode(fresh), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
