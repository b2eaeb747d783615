// Orders: the upsert of one order sent several times, tables that follow it, progress, detail,
// history list and the dashboard.

#include "BackofficeTestFixture.h"

#include <ctime>

using namespace backoffice::test;

namespace
{
std::string Today()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

class TransactionApiTest : public BackofficeTest
{
protected:
    // One cart line as the client writes it: the fourteen fields, every value a string.
    json Line(const json& product, int entry, int quantity, const std::string& type = "MAIN",
              const json& modifier = nullptr)
    {
        const json& source = modifier.is_null() ? product : modifier;
        return {{"item_id", source.at("item_id")},
                {"resto_id", Resto},
                {"item_name", source.at("item_name")},
                {"description", source.at("description")},
                {"small_description", ""},
                {"price", std::to_string(static_cast<long long>(source.at("price").get<double>()))},
                {"description_modifier", modifier.is_null() ? "" : modifier.at("description_modifier")},
                {"item_type", type},
                {"parent_item_id", product.at("item_id")},
                {"special_note", ""},
                {"quantity", std::to_string(quantity)},
                {"identifier", modifier.is_null() ? "" : modifier.at("item_id")},
                {"index_order", std::to_string(entry)},
                {"image_name", product.at("image_name")}};
    }

    // The order header members in the client's order, then "data" as a string holding the lines.
    json Order(const std::string& id, const std::string& status, const std::vector<json>& lines,
               const json& table = nullptr, const std::string& updateTable = "1",
               const std::string& invoice = "INV.20240101.120000.1")
    {
        return {{"transaction_id", id},
                {"resto_id", Resto},
                {"user_id", "usr-test"},
                {"customer_id", ""},
                {"table_id", table.is_null() ? "" : table.at("table_id")},
                {"table_number", table.is_null() ? "" : table.at("table_number")},
                {"invoice", invoice},
                {"total_amount", "35.5"},
                {"discount_amount", "0"},
                {"tax_amount", "4.26000022888184"},
                {"grand_amount", "39.7600002288818"},
                {"transaction_type", "Order"},
                {"payment_method", status == "Paid" ? "Cash" : ""},
                {"status", status},
                {"order_type", table.is_null() ? "Take Away" : "Dine In"},
                {"order_progress", status == "Cancelled" ? "Cancelled" : "Queue"},
                {"customer_name", "Ayu"},
                {"update_table", updateTable},
                {"data", json(lines).dump()}};
    }

    json Detail(const std::string& id)
    {
        return Ok("Transaction/GetTransactionDetail", {{"transaction_id", id}})[0];
    }

    json Dashboard()
    {
        const std::string today = Today();
        return Ok("Transaction/GetDashboard",
                  {{"resto_id", Resto}, {"date", today}, {"date_start", today}, {"date_end", today}})[0];
    }

    static constexpr const char* Id = "6f1c2e3a-8d4b-4f5e-9a7b-1c2d3e4f5a6b";
};
} // namespace

TEST_F(TransactionApiTest, AnOrderSentTwiceIsOneTransactionWithItsLinesReplaced)
{
    const json nasi = ItemNamed("Nasi Goreng");
    const json teh = ItemNamed("Es Teh Manis");
    const json hot = Ok("Modifier/GetData", {{"resto_id", Resto}, {"item_id", nasi.at("item_id")}})[2];
    const json table = TableNumbered("A5");
    const int before = Count("SELECT COUNT(*) FROM transactions");

    json pending =
        Order(Id, "Pending", {Line(nasi, 0, 2), Line(nasi, 0, 2, "MODIFIER", hot), Line(teh, 1, 1)}, table);
    const json first = Ok("Transaction/InsertData", pending)[0];
    EXPECT_EQ(first.at("transaction_id"), Id);
    EXPECT_EQ(first.at("status"), "Pending");
    EXPECT_EQ(TableNumbered("A5").at("status"), "Occupied");
    EXPECT_EQ(TableNumbered("A5").at("invoice"), "INV.20240101.120000.1");

    json paid = Order(Id, "Paid", {Line(nasi, 0, 3), Line(nasi, 0, 3, "MODIFIER", hot)}, table);
    Ok("Transaction/InsertData", paid);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), before + 1);

    const json detail = Detail(Id);
    const json& header = detail.at("transaction");
    EXPECT_EQ(header.at("status"), "Paid");
    EXPECT_EQ(header.at("payment_method"), "Cash");
    EXPECT_EQ(header.at("cdt"), first.at("cdt"));
    EXPECT_DOUBLE_EQ(header.at("tax_amount").get<double>(), 4.26000022888184);
    const json& lines = detail.at("transaction_detail");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("quantity"), 3);
    EXPECT_EQ(lines[1].at("item_type"), "MODIFIER");
    EXPECT_EQ(lines[1].at("description_modifier"), "Spice Level");
    // The lines come back in the cart's field order, so a payment can send them again as they are.
    std::vector<std::string> keys;
    for (auto it = lines[0].begin(); it != lines[0].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"item_id", "resto_id", "item_name", "description",
                                              "small_description", "price", "description_modifier",
                                              "item_type", "parent_item_id", "special_note", "quantity",
                                              "identifier", "index_order", "image_name"}));
    // A paid order still at its table keeps the table.
    EXPECT_EQ(TableNumbered("A5").at("status"), "Occupied");
}

TEST_F(TransactionApiTest, LinesSentBackAsTheServerGaveThemAreAccepted)
{
    const json nasi = ItemNamed("Nasi Goreng");
    Ok("Transaction/InsertData", Order(Id, "Unpaid", {Line(nasi, 0, 1)}));
    const json lines = Detail(Id).at("transaction_detail");
    // JSON numbers in place of strings, as a dashboard payment may send them.
    Ok("Transaction/InsertData", Order(Id, "Paid", lines.get<std::vector<json>>()));
    EXPECT_EQ(Detail(Id).at("transaction_detail"), lines);
}

TEST_F(TransactionApiTest, ProgressCompleteWithUpdateTableFreesTheTable)
{
    const json table = TableNumbered("A5");
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, table));
    ASSERT_EQ(TableNumbered("A5").at("status"), "Occupied");

    Ok("Transaction/UpdateOrderProgress",
       {{"transaction_id", Id}, {"order_progress", "Ready"}, {"update_table", "0"}});
    EXPECT_EQ(TableNumbered("A5").at("status"), "Occupied");
    Ok("Transaction/UpdateOrderProgress",
       {{"transaction_id", Id}, {"order_progress", "Complete"}, {"update_table", "1"}});
    EXPECT_EQ(TableNumbered("A5").at("status"), "Available");
    EXPECT_EQ(TableNumbered("A5").at("invoice"), "");
    EXPECT_EQ(Detail(Id).at("transaction").at("order_progress"), "Complete");

    // Paying the finished order later (the dashboard sends its progress along) does not seat it again.
    json pay = Order(Id, "Paid", {Line(ItemNamed("Bakso"), 0, 1)}, table);
    pay["order_progress"] = "Complete";
    Ok("Transaction/InsertData", pay);
    EXPECT_EQ(TableNumbered("A5").at("status"), "Available");

    EXPECT_EQ(Post("Transaction/UpdateOrderProgress",
                   {{"transaction_id", Id}, {"order_progress", "Eaten"}, {"update_table", "0"}})
                  .Status(),
              400);
    EXPECT_EQ(Post("Transaction/UpdateOrderProgress",
                   {{"transaction_id", "nope"}, {"order_progress", "Ready"}, {"update_table", "0"}})
                  .Status(),
              400);
}

TEST_F(TransactionApiTest, ACancelledOrderFreesItsTableWhateverUpdateTableSays)
{
    const json table = TableNumbered("B3");
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, table));
    ASSERT_EQ(TableNumbered("B3").at("status"), "Occupied");
    Ok("Transaction/InsertData", Order(Id, "Cancelled", {Line(ItemNamed("Bakso"), 0, 1)}, table, ""));
    EXPECT_EQ(TableNumbered("B3").at("status"), "Available");
    EXPECT_EQ(Detail(Id).at("transaction").at("order_progress"), "Cancelled");
}

TEST_F(TransactionApiTest, AnOrderNeverTakesATableHeldByAnotherOrder)
{
    const json a2 = TableNumbered("A2"); // seeded as occupied by an order of today
    const std::string heldBy = a2.at("invoice");
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, a2));
    EXPECT_EQ(TableNumbered("A2").at("invoice"), heldBy);
    Ok("Transaction/InsertData", Order(Id, "Cancelled", {Line(ItemNamed("Bakso"), 0, 1)}, a2));
    EXPECT_EQ(TableNumbered("A2").at("status"), "Occupied");
}

TEST_F(TransactionApiTest, MovingAnOrderToAnotherTableFreesTheOldOne)
{
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, TableNumbered("A5")));
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, TableNumbered("B3")));
    EXPECT_EQ(TableNumbered("A5").at("status"), "Available");
    EXPECT_EQ(TableNumbered("B3").at("status"), "Occupied");
}

TEST_F(TransactionApiTest, APaymentWithoutTransactionIdUpdatesTheOrderOfThatInvoice)
{
    Ok("Transaction/InsertData", Order(Id, "Unpaid", {Line(ItemNamed("Klepon"), 0, 2)}));
    const int before = Count("SELECT COUNT(*) FROM transactions");
    // What the transaction history sends: no id, type, progress or customer.
    json pay = Order("", "Paid", {Line(ItemNamed("Klepon"), 0, 2)});
    pay["order_type"] = "";
    pay["order_progress"] = "";
    pay["customer_name"] = "";
    pay["update_table"] = "";
    Ok("Transaction/InsertData", pay);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), before);
    const json header = Detail(Id).at("transaction");
    EXPECT_EQ(header.at("status"), "Paid");
    EXPECT_EQ(header.at("customer_name"), "Ayu");
    EXPECT_EQ(header.at("order_type"), "Take Away");
    EXPECT_EQ(header.at("order_progress"), "Queue");
}

TEST_F(TransactionApiTest, RefusedOrdersWriteNothing)
{
    const json nasi = ItemNamed("Nasi Goreng");
    json longId = Line(nasi, 0, 1);
    longId["item_id"] = std::string(41, 'i');
    json longResto = Line(nasi, 0, 1);
    longResto["resto_id"] = "KRV00010000X";
    json longClass = Line(nasi, 0, 1, "MODIFIER",
                          Ok("Modifier/GetData", {{"resto_id", Resto}, {"item_id", nasi.at("item_id")}})[0]);
    longClass["description_modifier"] = std::string(21, 'c');
    json badQuantity = Line(nasi, 0, 1);
    badQuantity["quantity"] = "two";
    json missingType = Line(nasi, 0, 1);
    missingType.erase("item_type");

    auto withLines = [&](const json& line) { return Order(Id, "Pending", {Line(nasi, 0, 1), line}); };
    json notArray = Order(Id, "Pending", {});
    notArray["data"] = "{\"item_id\": \"x\"}";
    json notJson = Order(Id, "Pending", {});
    notJson["data"] = "[{";
    json tooDeep = Order(Id, "Pending", {});
    tooDeep["data"] = "[" + std::string(100000, '{') + "]";
    json badStatus = Order(Id, "Refunded", {Line(nasi, 0, 1)});
    json badTable = Order(Id, "Pending", {Line(nasi, 0, 1)});
    badTable["table_id"] = "tbl-unknown";
    badTable["order_type"] = "Dine In";
    json noInvoice = Order(Id, "Pending", {Line(nasi, 0, 1)});
    noInvoice.erase("invoice");
    json badAmount = Order(Id, "Pending", {Line(nasi, 0, 1)});
    badAmount["grand_amount"] = "a lot";

    const json cases[] = {tooDeep,
                          withLines(longId),
                          withLines(longResto),
                          withLines(longClass),
                          withLines(badQuantity),
                          withLines(missingType),
                          notArray,
                          notJson,
                          badStatus,
                          badTable,
                          noInvoice,
                          badAmount};
    const int transactions = Count("SELECT COUNT(*) FROM transactions");
    const int lines = Count("SELECT COUNT(*) FROM transaction_lines");
    for (const json& body : cases) {
        SCOPED_TRACE(body.dump().substr(0, 300));
        Reply r = Post("Transaction/InsertData", body);
        EXPECT_EQ(r.HttpStatus, 400);
        EXPECT_EQ(r.Status(), 400);
        EXPECT_FALSE(r.Messages().empty());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), transactions);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transaction_lines"), lines);
    EXPECT_EQ(TableNumbered("A5").at("status"), "Available");

    // A refused second send leaves the first one whole.
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(nasi, 0, 1)}));
    Post("Transaction/InsertData", withLines(longId));
    EXPECT_EQ(Detail(Id).at("transaction_detail").size(), 1u);
}

TEST_F(TransactionApiTest, HistoryListByDateAndKeyword)
{
    const std::string today = Today();
    json query = {{"resto_id", Resto},
                  {"date_start", today + " 00:00:00"},
                  {"date_end", today + " 23:59:59"},
                  {"keyword", ""},
                  {"page", "0"},
                  {"limit", "1000"},
                  {"order", "DESC"}};
    const json rows = Ok("Transaction/GetData", query);
    ASSERT_EQ(rows.size(), 10u);
    for (const char* field : {"transaction_id", "resto_id", "invoice", "cdt", "grand_amount", "status",
                              "transaction_type", "payment_method", "user_id", "customer_id", "table_id",
                              "table_number", "total_amount", "discount_amount", "tax_amount"})
        EXPECT_TRUE(rows[0].contains(field)) << field;
    EXPECT_GE(rows[0].at("cdt"), rows[1].at("cdt"));

    query["keyword"] = "maya";
    ASSERT_EQ(Ok("Transaction/GetData", query).size(), 1u);
    query["keyword"] = "";
    query["date_start"] = "2001-01-01 00:00:00";
    query["date_end"] = "2001-01-31 23:59:59";
    EXPECT_TRUE(Ok("Transaction/GetData", query).empty());
    // Without dates (the modifier list screens): every transaction.
    EXPECT_EQ(Ok("Transaction/GetData",
                 {{"resto_id", Resto}, {"keyword", ""}, {"page", "0"}, {"limit", "1000"}, {"order", "DESC"}})
                  .size(),
              10u);
}

TEST_F(TransactionApiTest, DashboardSectionsOfTheDay)
{
    const json before = Dashboard();
    for (const char* section : {"total_new_order", "total_order", "item_order"})
        EXPECT_TRUE(before.at(section).at("total_data").is_number()) << section;
    EXPECT_EQ(before.at("total_order").at("total_data"), 10);
    EXPECT_EQ(before.at("total_new_order").at("total_data"), 5); // Pending and Unpaid
    EXPECT_EQ(before.at("list_order").size(), 10u);
    for (const char* field : {"transaction_id", "customer_name", "cdt", "invoice", "table_number",
                              "order_progress", "order_type", "status", "total_item"})
        EXPECT_TRUE(before.at("list_order")[0].contains(field)) << field;
    EXPECT_LE(before.at("popular_order").size(), 10u);
    for (const char* field : {"item_id", "item_name", "image_name", "total_order"})
        EXPECT_TRUE(before.at("popular_order")[0].contains(field)) << field;
    std::vector<std::string> outOfStock;
    for (const auto& r : before.at("out_of_stock"))
        outOfStock.push_back(r.at("item_name"));
    EXPECT_EQ(outOfStock, (std::vector<std::string>{"Iga Bakar", "Sop Buntut"}));

    // A new order of 7 dishes: counted, listed first, and the most ordered dish.
    const json klepon = ItemNamed("Klepon");
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(klepon, 0, 7)}));
    json after = Dashboard();
    EXPECT_EQ(after.at("total_order").at("total_data"), 11);
    EXPECT_EQ(after.at("total_new_order").at("total_data"), 6);
    EXPECT_EQ(after.at("item_order").at("total_data"),
              before.at("item_order").at("total_data").get<int>() + 7);
    EXPECT_EQ(after.at("list_order")[0].at("transaction_id"), Id);
    EXPECT_EQ(after.at("list_order")[0].at("total_item"), 7);
    EXPECT_EQ(after.at("popular_order")[0].at("item_id"), klepon.at("item_id"));
    EXPECT_EQ(after.at("popular_order")[0].at("image_name"), klepon.at("image_name"));
    EXPECT_EQ(after.at("popular_order")[0].at("total_order"), 8); // one more in a seeded order

    // Once paid it is no longer new, and the payment list carries its new status (the client
    // hides it there), after the orders still to be paid.
    Ok("Transaction/InsertData", Order(Id, "Paid", {Line(klepon, 0, 7)}));
    after = Dashboard();
    EXPECT_EQ(after.at("total_new_order").at("total_data"), 5);
    const json& payments = after.at("payment_order");
    bool seenPaid = false;
    for (const auto& p : payments) {
        const bool open = p.at("status") == "Pending" || p.at("status") == "Unpaid";
        EXPECT_FALSE(open && seenPaid) << "an order to be paid after a settled one";
        seenPaid = seenPaid || !open;
        if (p.at("transaction_id") == Id)
            EXPECT_EQ(p.at("status"), "Paid");
    }
}
