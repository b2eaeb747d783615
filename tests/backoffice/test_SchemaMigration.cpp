// Databases left by an older karvel-backoffice: they open, gain what this version keeps, and keep
// their data; one left by a newer program is refused untouched.

#include "BackofficeTestFixture.h"

#include "ApiSupport.h"

#include "DemoSeed.h"

using namespace backoffice;
using namespace backoffice::test;

namespace
{
// Takes the fixture's database back to the shape of an earlier schema version, by dropping tables
// and columns and rewriting the schema_version setting, then opens it again through ReopenAfter.
// The checks compare what was read before with what is read after, and then send orders, payments
// or stations to the upgraded database to show that it works as well as opens. The roll-back
// helpers build on each other, version 1 on version 3 and version 3 on version 4, so each one
// removes just its own step. The last two tests open Storage directly, for a version that is too
// new and for the permissions of the database files.
class SchemaMigrationTest : public BackofficeTest
{
protected:
    // Setting values are text, so callers compare this with
    // std::to_string(Storage::SchemaVersion). Naming the constant keeps these tests valid when the
    // schema version goes up.
    std::string SchemaVersion()
    {
        return ScalarText("SELECT value FROM settings WHERE name = 'schema_version'");
    }

    // The first row of the answer holds the header under "transaction", the lines under
    // "transaction_detail" and the payments under "payments".
    json Detail(const std::string& id)
    {
        return Ok("Transaction/GetTransactionDetail", {{"transaction_id", id}, {"resto_id", Resto}})[0];
    }

    // The tables as version 4 made them: no kitchen stations, sent dishes or tickets.
    static void AsVersion4(Database& db)
    {
        // The version is rewritten together with the drops. With the tables gone but the old
        // setting left in place, the database would still claim to be current.
        db.ExecuteScript("DROP TABLE print_jobs;"
                         "DROP TABLE kitchen_ticket_lines;"
                         "DROP TABLE kitchen_tickets;"
                         "DROP TABLE kitchen_sent;"
                         "DROP TABLE stations;"
                         "UPDATE settings SET value = '4' WHERE name = 'schema_version';");
    }

    // The tables as version 3 made them: no payments of their own, no split bills, no money settings.
    static void AsVersion3(Database& db)
    {
        // Runs first so that the kitchen tables go as well. The '4' it writes is replaced by the
        // '3' at the end of the next script.
        AsVersion4(db);
        // The index has to go before its column, because SQLite refuses to drop a column that an
        // index still uses.
        db.ExecuteScript("DROP INDEX transactions_by_split_group;"
                         "DROP TABLE order_splits;"
                         "DROP TABLE payments;"
                         "ALTER TABLE transactions DROP COLUMN split_group;"
                         "ALTER TABLE transactions DROP COLUMN merged_into;"
                         "ALTER TABLE transactions DROP COLUMN paid_amount;"
                         "ALTER TABLE transactions DROP COLUMN remaining_amount;"
                         "ALTER TABLE restaurants DROP COLUMN currency_decimals;"
                         "ALTER TABLE restaurants DROP COLUMN cash_rounding;"
                         "UPDATE settings SET value = '3' WHERE name = 'schema_version';");
    }
};
} // namespace

TEST_F(SchemaMigrationTest, AVersion1DemoDatabaseGainsWhatOrdersAskedOfTheirTablesAndKeepsItsOrders)
{
    // Counted before the roll-back, so that the same counts after the upgrade show that no order
    // or line was lost or doubled.
    const int orders = Count("SELECT COUNT(*) FROM transactions");
    const int lines = Count("SELECT COUNT(*) FROM transaction_lines");
    const std::string id = ScalarText("SELECT transaction_id FROM transactions ORDER BY cdt LIMIT 1");
    json before = Detail(id);
    // Makes sure the order did carry a value. Without this, the empty text expected after the
    // upgrade could also mean that it had been empty all along.
    EXPECT_EQ(before.at("transaction").at("update_table"), "1");

    // The setting passes through 4 and 3 and ends at 1, so a single reopening has to make up every
    // step from there.
    ReopenAfter([](Database& db) {
        // The orders table as version 1 made it.
        AsVersion3(db);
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
    // The dropped column is the one accepted difference, so it is taken off both sides before the
    // whole objects are compared.
    before["transaction"].erase("update_table");
    after["transaction"].erase("update_table");
    // Comparing everything also covers members whose columns were dropped and made again, such as
    // version and remaining_amount.
    EXPECT_EQ(after, before);

    // A later start with --seed demo leaves the migrated restaurant as it is.
    EXPECT_FALSE(DemoSeed::Run(*Store, AssetsDir, SeedDir(), "karvel").Seeded);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), orders);

    // An order sent to it now keeps every member.
    json order = before.at("transaction");
    // A new id and invoice make this a separate order, and clearing the table members keeps it
    // from claiming the table of the order it was copied from.
    order["transaction_id"] = "ord-after-migration";
    order["invoice"] = "INV.MIGRATED.1";
    order["table_id"] = "";
    order["table_number"] = "";
    order["order_type"] = "Take Away";
    // Has to be set again because it was erased from the copy above. "0" differs both from the "1"
    // the old order had and from the empty text it has now, so a mix-up would show.
    order["update_table"] = "0";
    // The request wants the lines as a string that holds JSON, not as a nested array.
    order["data"] = before.at("transaction_detail").dump();
    Ok("Transaction/InsertData", order);
    EXPECT_EQ(Detail("ord-after-migration").at("transaction").at("update_table"), "0");
    EXPECT_EQ(Detail("ord-after-migration").at("transaction_detail"), before.at("transaction_detail"));

    // Opening it again changes nothing more.
    ReopenAfter([](Database&) {});
    EXPECT_EQ(SchemaVersion(), std::to_string(Storage::SchemaVersion));
    EXPECT_EQ(Detail("ord-after-migration").at("transaction").at("update_table"), "0");
}

// Orders paid before payments were rows of their own read as paid by one payment of their grand
// amount in their one method; open orders owe all of it; a payment taken now goes on from there.
TEST_F(SchemaMigrationTest, AVersion3DatabaseReadsItsPaidOrdersAsPaidByOnePayment)
{
    // Stored before the roll-back so that the upgrade meets an open order with a known id, which
    // is paid in two parts further down.
    json unpaid = Order("ord-before-4", "Unpaid", 3, "INV.BEFORE.4");
    Ok("Transaction/InsertData", unpaid);
    const int paidOrders = Count("SELECT COUNT(*) FROM transactions WHERE status = 'Paid'");
    // With no paid orders the comparisons below would be zero against zero and prove nothing.
    ASSERT_GT(paidOrders, 0);
    ReopenAfter(AsVersion3);
    EXPECT_EQ(SchemaVersion(), std::to_string(Storage::SchemaVersion));

    // One row for each paid order also means that open and cancelled orders were given none.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM payments"), paidOrders);
    // The subquery counts just the payments that match the order in amount and method. Asking for
    // exactly 1 rules out a missing payment as well as a doubled one.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM transactions t WHERE status = 'Paid' AND paid_amount = grand_amount "
              "AND remaining_amount = 0 AND (SELECT COUNT(*) FROM payments p WHERE p.transaction_id = "
              "t.transaction_id AND p.amount = t.grand_amount AND p.payment_method = t.payment_method) = 1"),
        paidOrders);
    // Counts the rows that break the rule, so zero means that each open order has paid nothing and
    // owes its full grand amount.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions WHERE status IN ('Pending', 'Unpaid') AND "
                    "(paid_amount <> 0 OR remaining_amount <> grand_amount)"),
              0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions WHERE status = 'Cancelled' AND remaining_amount <> 0"),
              0);
    const json orders = Ok("Transaction/GetData", {{"resto_id", Resto}, {"keyword", ""}});
    for (const json& row : orders)
        if (row.at("status") == "Paid") {
            const json payments = Detail(row.at("transaction_id")).at("payments");
            ASSERT_EQ(payments.size(), 1u);
            EXPECT_EQ(payments[0].at("amount"), row.at("grand_amount"));
            // A cash payment made by the upgrade reads as tendered to the exact amount, so without
            // change, and one by another method shows 0 as tendered.
            EXPECT_EQ(payments[0].at("tendered_amount"),
                      row.at("payment_method") == "Cash" ? row.at("grand_amount") : json(0.0));
        }
    const json restaurant = Ok("Restaurant/GetData", {{"resto_id", Resto}})[0];
    EXPECT_EQ(restaurant.at("currency_decimals"), 2);
    EXPECT_EQ(restaurant.at("cash_rounding"), 0.0);

    // The open order is paid in two parts on the version it had.
    const json stored = Detail("ord-before-4").at("transaction");
    const double grand = stored.at("grand_amount").get<double>();
    EXPECT_EQ(stored.at("remaining_amount"), grand);
    // 20000 handed over for a part of 10000 gives 10000 change, and the order then owes its grand
    // amount less 10000. The version goes as text, like the other members.
    json first = Ok("Payment/InsertData", {{"resto_id", Resto},
                                           {"transaction_id", "ord-before-4"},
                                           {"payment_id", "pay-m-1"},
                                           {"payment_method", "Cash"},
                                           {"amount", "10000"},
                                           {"tendered_amount", "20000"},
                                           {"version", stored.at("version").dump()}})[0];
    EXPECT_EQ(first.at("change_amount"), 10000.0);
    EXPECT_EQ(first.at("remaining_amount"), grand - 10000);
    // Sends the version from the first answer rather than the one read before it, and pays exactly
    // what is left, which turns the order to Paid.
    const json last = Ok("Payment/InsertData", {{"resto_id", Resto},
                                                {"transaction_id", "ord-before-4"},
                                                {"payment_id", "pay-m-2"},
                                                {"payment_method", "QRIS"},
                                                {"amount", AmountText(grand - 10000)},
                                                {"version", first.at("version").dump()}})[0];
    EXPECT_EQ(last.at("status"), "Paid");
    // An order paid in several ways lists its methods in the order the payments were taken.
    EXPECT_EQ(Detail("ord-before-4").at("transaction").at("payment_method"), "Cash, QRIS");

    // Opening it again takes nothing twice.
    ReopenAfter([](Database&) {});
    // The two payments taken above are the only additions. If reopening filled in payments again
    // for orders already paid, the count would be higher.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM payments"), paidOrders + 2);
}

// Orders stored before kitchen tickets were kept count as never sent: once a station is set up,
// their next send tells it every dish.
TEST_F(SchemaMigrationTest, AVersion4DatabaseGainsKitchenStationsAndTickets)
{
    // Sent while no station exists, so there is no kitchen to tell about it.
    json order = Order("ord-before-5", "Pending", 2, "INV.BEFORE.5");
    Ok("Transaction/InsertData", order);
    const int orders = Count("SELECT COUNT(*) FROM transactions");
    ReopenAfter(AsVersion4);
    EXPECT_EQ(SchemaVersion(), std::to_string(Storage::SchemaVersion));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), orders);
    EXPECT_EQ(Ok("Station/GetData", {{"resto_id", Resto}}).size(), 0u);
    Ok("Station/InsertData",
       {{"resto_id", Resto}, {"station_name", "Kitchen"}, {"printer", "tcp://127.0.0.1:9"}});
    // Only the status differs from the first send. The dishes go to the kitchen because none of
    // them is recorded as sent, not because a quantity changed.
    order["status"] = "Unpaid";
    Ok("Transaction/InsertData", order);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kitchen_tickets"), 1);
    // The full quantity of 2 is on the ticket, since nothing is taken off for an earlier send.
    EXPECT_EQ(ScalarText("SELECT quantity FROM kitchen_ticket_lines"), "2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM print_jobs WHERE state = 'pending'"), 1);

    ReopenAfter([](Database&) {});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kitchen_tickets"), 1);
}

TEST_F(SchemaMigrationTest, AVersion5DatabaseKeepsItsTicketsAndNumbersNewOnesByDay)
{
    // The station comes first so that the order sent next writes a ticket, which the script below
    // then carries into the older table.
    const std::string station =
        Ok("Station/InsertData",
           {{"resto_id", Resto}, {"station_name", "Kitchen"}, {"printer", "tcp://127.0.0.1:9"}})[0]
            .at("station_id");
    json order = Order("ord-before-6", "Pending", 1, "INV.BEFORE.6");
    Ok("Transaction/InsertData", order);
    // The ticket is copied to tickets_5 before the tables are dropped, then written back twice: as
    // number 1 of an earlier day and, under its own id, as number 2. The numbers must differ
    // because the old table allows each number once per station.
    ReopenAfter([&](Database& db) {
        // The tickets table as version 5 made it (numbers unique per station for ever), holding
        // the ticket just written and one of an earlier day.
        db.ExecuteScript(Storage::SchemaFor(db.Dialect(), R"SQL(
            CREATE TABLE tickets_5 AS SELECT ticket_id, resto_id, station_id, ticket_no, transaction_id,
                invoice, table_number, order_type, customer_name, waiter, cdt, created_ms, done_ms
                FROM kitchen_tickets;
            DROP TABLE print_jobs;
            DROP TABLE kitchen_ticket_lines;
            DROP TABLE kitchen_tickets;
            CREATE TABLE kitchen_tickets (
                {ROWID}
                ticket_id TEXT PRIMARY KEY, resto_id TEXT NOT NULL, station_id TEXT NOT NULL,
                ticket_no INTEGER NOT NULL, transaction_id TEXT NOT NULL, invoice TEXT NOT NULL DEFAULT '',
                table_number TEXT NOT NULL DEFAULT '', order_type TEXT NOT NULL DEFAULT '',
                customer_name TEXT NOT NULL DEFAULT '', waiter TEXT NOT NULL DEFAULT '', cdt TEXT NOT NULL,
                created_ms INTEGER NOT NULL, done_ms INTEGER NOT NULL DEFAULT 0,
                UNIQUE (station_id, ticket_no));
            INSERT INTO kitchen_tickets(ticket_id, resto_id, station_id, ticket_no, transaction_id, invoice,
                table_number, order_type, customer_name, waiter, cdt, created_ms, done_ms)
                SELECT 'tkt-earlier', resto_id, station_id, 1, transaction_id, invoice, table_number, order_type,
                customer_name, waiter, '2026-01-01 21:00:00', created_ms, done_ms FROM tickets_5;
            INSERT INTO kitchen_tickets(ticket_id, resto_id, station_id, ticket_no, transaction_id, invoice,
                table_number, order_type, customer_name, waiter, cdt, created_ms, done_ms)
                SELECT ticket_id, resto_id, station_id, 2, transaction_id, invoice, table_number, order_type,
                customer_name, waiter, cdt, created_ms, done_ms FROM tickets_5;
            DROP TABLE tickets_5;
            UPDATE settings SET value = '5' WHERE name = 'schema_version';)SQL"));
    });
    EXPECT_EQ(SchemaVersion(), std::to_string(Storage::SchemaVersion));
    // The day is taken from the date part of the ticket's cdt, which the script set to an earlier
    // day.
    EXPECT_EQ(ScalarText("SELECT business_day FROM kitchen_tickets WHERE ticket_id = 'tkt-earlier'"),
              "2026-01-01");
    // Today has ticket 2 already (written before the update); the next is 3, and yesterday's 1
    // does not stand in the way of today's numbers.
    order = Order("ord-before-6", "Pending", 3, "INV.BEFORE.6");
    Ok("Transaction/InsertData", order);
    EXPECT_EQ(ScalarText("SELECT MAX(ticket_no) FROM kitchen_tickets WHERE station_id = ?", station), "3");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kitchen_tickets"), 3);
    {
        // Moves tickets 2 and 3 to a past day, so that today has none. The block gives the
        // connection back before the next request.
        auto lease = Store->Connect();
        lease.Db()
            .Prepare(
                "UPDATE kitchen_tickets SET business_day = '2026-01-02' WHERE ticket_id <> 'tkt-earlier'")
            .Run();
    }
    // Cancelling dishes the kitchen knows about writes a ticket as well, and it is the first one
    // of today.
    order["status"] = "Cancelled";
    Ok("Transaction/InsertData", order);
    EXPECT_EQ(
        ScalarText("SELECT ticket_no FROM kitchen_tickets WHERE business_day = ?", ApiSupport::TodayText()),
        "1");
}

TEST_F(SchemaMigrationTest, ADatabaseOfANewerProgramIsRefusedAndLeftAlone)
{
    // Stopped first, so that the service does not have the database open while its version is
    // changed.
    StopService();
    {
        Database db(DbTarget());
        db.Prepare("UPDATE settings SET value = ? WHERE name = 'schema_version'").Bind(1, "99").Run();
    }
    // A try block is used instead of EXPECT_THROW so that the message can be checked too. Reaching
    // ADD_FAILURE means the constructor returned.
    try {
        Storage store(DbTarget());
        ADD_FAILURE() << "opened a database of schema version 99";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
    // Read through a plain Database, because Storage refuses to open this one.
    Database db(DbTarget());
    auto st = db.Prepare("SELECT value FROM settings WHERE name = 'schema_version'");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Text(0), "99");
}

TEST(StorageFile, TheDatabaseAndItsJournalAreTheOwnersOnly)
{
    TempFolder folder;
    // Masking with perms::all keeps the read, write and execute bits of owner, group and others
    // and leaves out the set-id and sticky bits.
    const auto mode = [](const std::filesystem::path& path) {
        return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
    };
    const std::filesystem::path fresh = folder.Path() / "fresh.db";
    {
        Storage store(fresh.string());
        Storage::SetSetting(store.Connect().Db(), "probe", "1"); // writes, so the journal exists
        EXPECT_EQ(mode(fresh), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // SQLite keeps its write-ahead log and shared memory beside the database under these
        // endings. Each is checked only if it exists.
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
    // Opening is enough to narrow the permissions; nothing is written between this line and the
    // check.
    Storage again(fresh.string());
    EXPECT_EQ(mode(fresh), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
