// Orders: the upsert of one order sent several times, tables that follow it, progress, detail,
// history list and the dashboard.

#include "ApiSupport.h"
#include "BackofficeTestFixture.h"

#include <cstdlib>
#include <ctime>
#include <set>

using namespace backoffice::test;

namespace
{
// Sends orders the way a client does and checks them in the detail, history and dashboard answers,
// in the state of their tables and in the database rows. Line or Entry builds cart lines, Order
// wraps them in a body of strings with the lines as JSON text under "data", and Ok or Post sends
// it. Orders are matched by transaction_id, so a later send with the same id changes the stored
// order instead of adding one. ExpectStoredAsSent joins the reading helpers into one round trip
// and is run after each send whose content matters. Dates for the queries are taken in local time.
std::string Today()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The date takes ten characters and a terminating zero, so 16 bytes leave room to spare.
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    return buffer;
}

// The order counts as well as the names: ExpectStoredAsSent compares the keys of each returned
// line with this list as a sequence. A field added to the cart lines has to be added here at the
// same place.
const std::vector<std::string> CartFields{"item_id",
                                          "resto_id",
                                          "item_name",
                                          "description",
                                          "small_description",
                                          "price",
                                          "description_modifier",
                                          "item_type",
                                          "parent_item_id",
                                          "special_note",
                                          "quantity",
                                          "identifier",
                                          "index_order",
                                          "image_name"};

// A price as the client writes it: plain digits, no trailing ".0".
std::string PriceText(const json& price)
{
    const double value = price.get<double>();
    // A value that survives the trip through an integer has no fraction: 35000.0 becomes "35000",
    // while 42500.5 would be cut to 42500, differs, and is written by the line below as "42500.5".
    // Prices must fit in a long long for the cast to be defined.
    if (value == static_cast<double>(static_cast<long long>(value)))
        return std::to_string(static_cast<long long>(value));
    return json(value).dump();
}

// The server keeps amounts, prices, quantities and entry numbers as numbers; every other member has
// to come back as the very text the client sent.
void ExpectSame(const std::string& name, const json& sent, const json& got)
{
    // One set serves the header and the lines, since their member names do not clash. A new
    // numeric member must be listed here, or it is expected back as text.
    static const std::set<std::string> numbers{
        "total_amount", "discount_amount", "tax_amount", "grand_amount", "price", "quantity", "index_order"};
    SCOPED_TRACE(name);
    // The sent value must be a string. A body built with JSON numbers would throw here.
    const std::string text = sent.get<std::string>();
    if (numbers.count(name)) {
        // The assertion leaves just this function, so the caller goes on with its other members.
        ASSERT_TRUE(got.is_number()) << got.dump();
        // Exact comparison of doubles works because both sides come from the same decimal text.
        EXPECT_EQ(got.get<double>(), std::strtod(text.c_str(), nullptr)) << "sent " << text;
    } else {
        // Compared as text, so "007" must not come back as 7 or "7".
        EXPECT_EQ(got, text);
    }
}

class TransactionApiTest : public BackofficeTest
{
protected:
    // One cart line as the client writes it: the fourteen fields, every value a string.
    json Line(const json& product, int entry, int quantity, const std::string& type = "MAIN",
              const json& modifier = nullptr)
    {
        // A modifier line takes its id, name, description and price from the modifier, but its
        // parent and picture from the product. The type is a separate argument, so a caller
        // passing a modifier must also pass "MODIFIER".
        const json& source = modifier.is_null() ? product : modifier;
        // The price is cut to whole units here. Products whose price has a fraction need Entry,
        // which writes it through PriceText.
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
        // The amounts as the client works them out: the lines, 12 % tax, no discount.
        const auto number = [](const json& line, const char* name) {
            const json& value = line.value(name, json(0));
            // Lines read back from the server hold numbers and lines built here hold strings, and
            // both kinds may be passed to Order.
            return value.is_number() ? value.get<double>()
                                     : std::strtod(value.get<std::string>().c_str(), nullptr);
        };
        double total = 0;
        // Modifier lines count with their own price and quantity, like the products they belong
        // to.
        for (const json& line : lines)
            total += number(line, "price") * number(line, "quantity");
        // For example, one line of "35000" with quantity "2" gives a total of 70000, a tax of 8400
        // and a grand amount of 78400.
        const double tax = total * 0.12;
        // Some members follow from the arguments: "Paid" sets the method to Cash, "Cancelled" also
        // sets the progress, and an order without a table is "Take Away". Tests that need another
        // combination overwrite the member afterwards. The default invoice is fixed, so a test
        // that stores several orders has to pass its own.
        return {{"transaction_id", id},
                {"resto_id", Resto},
                {"user_id", "usr-test"},
                {"customer_id", ""},
                {"table_id", table.is_null() ? "" : table.at("table_id")},
                {"table_number", table.is_null() ? "" : table.at("table_number")},
                {"invoice", invoice},
                {"total_amount", AmountText(total)},
                {"discount_amount", "0"},
                {"tax_amount", AmountText(tax)},
                {"grand_amount", AmountText(total + tax)},
                {"transaction_type", "Order"},
                {"payment_method", status == "Paid" ? "Cash" : ""},
                {"status", status},
                {"order_type", table.is_null() ? "Take Away" : "Dine In"},
                {"order_progress", status == "Cancelled" ? "Cancelled" : "Queue"},
                {"customer_name", "Ayu"},
                {"update_table", updateTable},
                {"data", json(lines).dump()}};
    }

    // One cart entry as the order screen builds it: the product line, then one line per chosen
    // modifier, all sharing the entry number, note, quantity, modifier list and picture name.
    std::vector<json> Entry(const json& product, const std::vector<json>& modifiers, int entry, int quantity,
                            const std::string& note)
    {
        // Holds the ids of the chosen modifiers separated by ", ", and stays empty for a product
        // without modifiers. Each line of the entry carries the whole list.
        std::string identifier;
        for (const json& m : modifiers)
            identifier += (identifier.empty() ? "" : ", ") + m.at("item_id").get<std::string>();
        // Joins the product's update time, its name and ".jpg", as in "1718000000Bánh mì đặc biệt
        // 🥖.jpg".
        const std::string picture = std::to_string(product.at("udt_unix").get<long long>()) +
                                    product.at("item_name").get<std::string>() + ".jpg";
        // Only the id, name, descriptions, price, class and type change from line to line. The
        // rest is captured, so the lines of one entry cannot drift apart.
        auto line = [&](const json& source, const char* type, const json& className) {
            return json{{"item_id", source.at("item_id")},
                        {"resto_id", Resto},
                        {"item_name", source.at("item_name")},
                        {"description", source.at("description")},
                        {"small_description", source.at("small_description")},
                        {"price", PriceText(source.at("price"))},
                        {"description_modifier", className},
                        {"item_type", type},
                        {"parent_item_id", product.at("item_id")},
                        {"special_note", note},
                        {"quantity", std::to_string(quantity)},
                        {"identifier", identifier},
                        {"index_order", std::to_string(entry)},
                        {"image_name", picture}};
        };
        // The product line comes first and the modifiers follow in the order chosen. The stored
        // lines are compared by position, so this order is part of the check.
        std::vector<json> lines{line(product, "MAIN", "")};
        for (const json& m : modifiers)
            lines.push_back(line(m, "MODIFIER", m.at("description_modifier")));
        return lines;
    }

    // Puts the lines of several entries one after another. Entry numbers are not changed, so each
    // entry must be given its own.
    static std::vector<json> Joined(std::initializer_list<std::vector<json>> entries)
    {
        std::vector<json> lines;
        for (const auto& e : entries)
            lines.insert(lines.end(), e.begin(), e.end());
        return lines;
    }

    // Returns the stored row, because an order needs the table_id that comes with it. A table of
    // its own keeps a test or case independent of the seeded tables and of the cases before it.
    json NewTable(const std::string& number)
    {
        return Ok("Table/InsertData", {{"resto_id", Resto},
                                       {"table_number", number},
                                       {"qr_code_data", ""},
                                       {"status", "Available"}})[0];
    }

    // The order's detail; its lines as they were sent, once each line's sent_quantity (0: this
    // restaurant has no stations, so no kitchen was sent anything) is checked and taken off.
    json Detail(const std::string& id)
    {
        // Not const, because the lines are changed below before they are returned.
        json detail =
            Ok("Transaction/GetTransactionDetail", {{"transaction_id", id}, {"resto_id", Resto}})[0];
        for (json& line : detail.at("transaction_detail")) {
            // The default is a JSON null, so a line without the member fails the check instead of
            // passing as 0.
            EXPECT_EQ(line.value("sent_quantity", json()), 0);
            // Taken off so that the lines have just the fields of CartFields and can be compared
            // with what was sent, or sent again.
            line.erase("sent_quantity");
        }
        return detail;
    }

    // Gives a pointer into the list, or null if the id is not there. The list must outlive the
    // pointer, so callers keep the answer in a variable of their own and do not pass a temporary.
    static const json* RowOf(const json& rows, const std::string& id)
    {
        for (const json& row : rows)
            if (row.at("transaction_id") == id)
                return &row;
        return nullptr;
    }

    // Reads the order back through every request the client reads orders with, and compares each
    // member with the body that stored it.
    void ExpectStoredAsSent(const json& body)
    {
        const std::string id = body.at("transaction_id");
        SCOPED_TRACE("order " + id + ", " + body.at("status").get<std::string>());
        // The lines are JSON inside a JSON string, so they need a parse of their own.
        const json sentLines = json::parse(body.at("data").get<std::string>());
        // Modifier lines are left out of the dish count. Two fried rice with two modifiers each
        // and one tea make 3 items, although the quantities of all the lines add up to 7.
        long long items = 0;
        for (const json& l : sentLines)
            if (l.at("item_type") == "MAIN")
                items += std::stoll(l.at("quantity").get<std::string>());
        // Shows that sending an order again did not leave a second row with the same id.
        EXPECT_EQ(ScalarText("SELECT COUNT(*) FROM transactions WHERE transaction_id = ?", id), "1");

        auto expectHeader = [&](const json& row, const char* where) {
            SCOPED_TRACE(where);
            // Walks the members that were sent, so the server may add members of its own to a row,
            // but may not drop or alter one. "data" is skipped because the lines are compared one
            // by one below.
            for (auto it = body.begin(); it != body.end(); ++it) {
                if (it.key() == "data")
                    continue;
                // An assertion inside a lambda leaves just the lambda, so the other places are
                // still checked after a missing member.
                ASSERT_TRUE(row.contains(it.key())) << it.key();
                ExpectSame(it.key(), it.value(), row.at(it.key()));
            }
        };

        const json detail = Detail(id);
        const json& header = detail.at("transaction");
        expectHeader(header, "transaction detail");
        const json& lines = detail.at("transaction_detail");
        // Must stop here on a difference, since the loop below uses the same index in both lists.
        ASSERT_EQ(lines.size(), sentLines.size());
        for (std::size_t n = 0; n < lines.size(); ++n) {
            SCOPED_TRACE("line " + std::to_string(n + 1));
            // Collects the keys in the order they were received. This finds extra and misplaced
            // fields, which looking up each field by name would miss.
            std::vector<std::string> keys;
            for (auto it = lines[n].begin(); it != lines[n].end(); ++it)
                keys.push_back(it.key());
            EXPECT_EQ(keys, CartFields);
            for (const std::string& field : CartFields)
                ExpectSame(field, sentLines[n].at(field), lines[n].at(field));
        }

        const std::string today = Today();
        // The range covers the whole local day and the invoice is used as keyword, so this also
        // shows that an order can be found by its invoice.
        const json history = Ok("Transaction/GetData", {{"resto_id", Resto},
                                                        {"date_start", today + " 00:00:00"},
                                                        {"date_end", today + " 23:59:59"},
                                                        {"keyword", body.at("invoice")},
                                                        {"page", "0"},
                                                        {"limit", "1000"},
                                                        {"order", "DESC"}});
        const json* listed = RowOf(history, id);
        // Has to be an assertion, because the pointer is dereferenced on the next line.
        ASSERT_NE(listed, nullptr) << "not in the history";
        expectHeader(*listed, "history");
        // The creation time has no counterpart in the body, so the places that show it are
        // compared with each other instead.
        EXPECT_EQ(listed->at("cdt"), header.at("cdt"));
        EXPECT_EQ(listed->at("total_item"), items);

        const json dashboard = Dashboard();
        const json* order = RowOf(dashboard.at("list_order"), id);
        ASSERT_NE(order, nullptr) << "not in the dashboard's order list";
        // The dashboard rows carry fewer members than the history, so the shared ones are named
        // one by one.
        for (const char* member :
             {"customer_name", "invoice", "table_number", "order_progress", "order_type", "status"})
            ExpectSame(member, body.at(member), order->at(member));
        EXPECT_EQ(order->at("cdt"), header.at("cdt"));
        EXPECT_EQ(order->at("total_item"), items);
        // The order is expected here in each status it is sent with, settled ones included, since
        // this runs after paying and cancelling too.
        const json* payment = RowOf(dashboard.at("payment_order"), id);
        ASSERT_NE(payment, nullptr) << "not in the dashboard's payment list";
        for (const char* member : {"customer_name", "invoice", "table_number", "status"})
            ExpectSame(member, body.at(member), payment->at(member));
        EXPECT_EQ(payment->at("cdt"), header.at("cdt"));
    }

    json Dashboard()
    {
        // The same day is sent as the date and as both ends of the range, so all the sections
        // speak of today.
        const std::string today = Today();
        return Ok("Transaction/GetDashboard",
                  {{"resto_id", Resto}, {"date", today}, {"date_start", today}, {"date_end", today}})[0];
    }

    // Fixed, so that each send a test makes under it means the same order.
    static constexpr const char* Id = "6f1c2e3a-8d4b-4f5e-9a7b-1c2d3e4f5a6b";
};
} // namespace

TEST_F(TransactionApiTest, AnOrderSentTwiceIsOneTransactionWithItsLinesReplaced)
{
    const json nasi = ItemNamed("Nasi Goreng");
    const json teh = ItemNamed("Es Teh Manis");
    // The third modifier of this product. Its class is the "Spice Level" expected further down, so
    // the test depends on the order of the seeded modifiers.
    const json hot = Ok("Modifier/GetData", {{"resto_id", Resto}, {"item_id", nasi.at("item_id")}})[2];
    const json table = TableNumbered("A5");
    const int before = Count("SELECT COUNT(*) FROM transactions");

    // The first two lines share entry 0, the dish and its modifier, and the tea is entry 1.
    json pending =
        Order(Id, "Pending", {Line(nasi, 0, 2), Line(nasi, 0, 2, "MODIFIER", hot), Line(teh, 1, 1)}, table);
    const json first = Ok("Transaction/InsertData", pending)[0];
    EXPECT_EQ(first.at("transaction_id"), Id);
    EXPECT_EQ(first.at("status"), "Pending");
    EXPECT_EQ(TableNumbered("A5").at("status"), "Occupied");
    EXPECT_EQ(TableNumbered("A5").at("invoice"), "INV.20240101.120000.1");

    // The second send changes the quantity and leaves out the tea. Replacing the lines leaves 2 of
    // them, whereas adding them to the first send's would make 5.
    json paid = Order(Id, "Paid", {Line(nasi, 0, 3), Line(nasi, 0, 3, "MODIFIER", hot)}, table);
    Ok("Transaction/InsertData", paid);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), before + 1);

    const json detail = Detail(Id);
    const json& header = detail.at("transaction");
    EXPECT_EQ(header.at("status"), "Paid");
    EXPECT_EQ(header.at("payment_method"), "Cash");
    // The creation time stays that of the first send, so paying later does not move an order in
    // lists sorted by time.
    EXPECT_EQ(header.at("cdt"), first.at("cdt"));
    EXPECT_EQ(header.at("tax_amount"), std::stod(paid.at("tax_amount").get<std::string>()));
    const json& lines = detail.at("transaction_detail");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("quantity"), 3);
    EXPECT_EQ(lines[1].at("item_type"), "MODIFIER");
    EXPECT_EQ(lines[1].at("description_modifier"), "Spice Level");
    // The lines come back in the cart's field order, so a payment can send them again as they are.
    std::vector<std::string> keys;
    for (auto it = lines[0].begin(); it != lines[0].end(); ++it)
        keys.push_back(it.key());
    // Written out in full here, so this test pins the order of the fields without relying on
    // CartFields.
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
    // Detail has already taken sent_quantity off, so these lines hold just the cart fields, with
    // numbers where the client writes text.
    const json lines = Detail(Id).at("transaction_detail");
    // JSON numbers in place of strings, as a dashboard payment may send them.
    Ok("Transaction/InsertData", Order(Id, "Paid", lines.get<std::vector<json>>()));
    // The second send stored the same lines again, so values sent as numbers and as text end up
    // alike.
    EXPECT_EQ(Detail(Id).at("transaction_detail"), lines);
}

TEST_F(TransactionApiTest, ProgressCompleteWithUpdateTableFreesTheTable)
{
    const json table = TableNumbered("A5");
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, table));
    ASSERT_EQ(TableNumbered("A5").at("status"), "Occupied");

    // Neither half of the rule is met here: the progress is not "Complete" and update_table is
    // "0", so the table stays taken.
    Ok("Transaction/UpdateOrderProgress",
       {{"transaction_id", Id}, {"order_progress", "Ready"}, {"update_table", "0"}, {"resto_id", Resto}});
    EXPECT_EQ(TableNumbered("A5").at("status"), "Occupied");
    Ok("Transaction/UpdateOrderProgress",
       {{"transaction_id", Id}, {"order_progress", "Complete"}, {"update_table", "1"}, {"resto_id", Resto}});
    EXPECT_EQ(TableNumbered("A5").at("status"), "Available");
    EXPECT_EQ(TableNumbered("A5").at("invoice"), "");
    EXPECT_EQ(Detail(Id).at("transaction").at("order_progress"), "Complete");

    // Paying the finished order later (the dashboard sends its progress along) does not seat it again.
    json pay = Order(Id, "Paid", {Line(ItemNamed("Bakso"), 0, 1)}, table);
    // Order writes "Queue" for a paid order, so the progress has to be set by hand to stand for a
    // finished one.
    pay["order_progress"] = "Complete";
    Ok("Transaction/InsertData", pay);
    EXPECT_EQ(TableNumbered("A5").at("status"), "Available");

    // The order exists and only the progress word is unknown, so the 400 must come from checking
    // that word.
    EXPECT_EQ(
        Post(
            "Transaction/UpdateOrderProgress",
            {{"transaction_id", Id}, {"order_progress", "Eaten"}, {"update_table", "0"}, {"resto_id", Resto}})
            .Status(),
        400);
    // Here the progress is valid and the id is not, the reverse of the request before.
    EXPECT_EQ(Post("Transaction/UpdateOrderProgress", {{"transaction_id", "nope"},
                                                       {"order_progress", "Ready"},
                                                       {"update_table", "0"},
                                                       {"resto_id", Resto}})
                  .Status(),
              400);
    // Another restaurant's key holder, or a caller naming no restaurant, is told nothing more.
    for (const json& restaurant : {json("KRV0002"), json("")}) {
        // The order's id is right and only the restaurant differs, so the id alone must not be
        // enough to change an order. The request below asks the same of reading it.
        EXPECT_EQ(Post("Transaction/UpdateOrderProgress", {{"transaction_id", Id},
                                                           {"order_progress", "Ready"},
                                                           {"update_table", "0"},
                                                           {"resto_id", restaurant}})
                      .Status(),
                  400);
        EXPECT_EQ(Post("Transaction/GetTransactionDetail", {{"transaction_id", Id}, {"resto_id", restaurant}})
                      .Status(),
                  400);
    }
    // The refused requests asked for "Ready" or "Eaten"; the stored progress shows that none of
    // them got through.
    EXPECT_EQ(Detail(Id).at("transaction").at("order_progress"), "Complete");
}

TEST_F(TransactionApiTest, ACancelledOrderFreesItsTableWhateverUpdateTableSays)
{
    const json table = TableNumbered("B3");
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, table));
    ASSERT_EQ(TableNumbered("B3").at("status"), "Occupied");
    // Sent with an empty update_table, so the table can only have been freed because of the
    // cancelled status.
    Ok("Transaction/InsertData", Order(Id, "Cancelled", {Line(ItemNamed("Bakso"), 0, 1)}, table, ""));
    EXPECT_EQ(TableNumbered("B3").at("status"), "Available");
    EXPECT_EQ(Detail(Id).at("transaction").at("order_progress"), "Cancelled");
}

TEST_F(TransactionApiTest, AnOrderNeverTakesATableHeldByAnotherOrder)
{
    const json a2 = TableNumbered("A2"); // seeded as occupied by an order of today
    const std::string heldBy = a2.at("invoice");
    // The order is accepted although its table is taken. Only the table keeps the invoice it had.
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, a2));
    EXPECT_EQ(TableNumbered("A2").at("invoice"), heldBy);
    // Cancelling frees a table only for the order that holds it. Without that condition this send
    // would clear a table where other guests sit.
    Ok("Transaction/InsertData", Order(Id, "Cancelled", {Line(ItemNamed("Bakso"), 0, 1)}, a2));
    EXPECT_EQ(TableNumbered("A2").at("status"), "Occupied");
}

TEST_F(TransactionApiTest, MovingAnOrderToAnotherTableFreesTheOldOne)
{
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(ItemNamed("Bakso"), 0, 1)}, TableNumbered("A5")));
    // The same id with another table is a move. The old table has to be freed by this send, as no
    // later one would name it.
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
    // An unchanged count shows that the payment went to the stored order instead of making a new
    // one.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), before);
    const json header = Detail(Id).at("transaction");
    EXPECT_EQ(header.at("status"), "Paid");
    // These members were sent empty and still have their first values, so empty text here means
    // "not told" and does not clear what is stored.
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
    // The class is looked up from a real modifier and then made too long, so its length is the
    // only thing wrong with the line.
    json longClass = Line(nasi, 0, 1, "MODIFIER",
                          Ok("Modifier/GetData", {{"resto_id", Resto}, {"item_id", nasi.at("item_id")}})[0]);
    longClass["description_modifier"] = std::string(21, 'c');
    json badQuantity = Line(nasi, 0, 1);
    badQuantity["quantity"] = "two";
    json missingType = Line(nasi, 0, 1);
    missingType.erase("item_type");

    // The faulty line comes second, after a good one. A server that wrote lines while still
    // checking them would leave the first one behind, and the counts below would show it.
    auto withLines = [&](const json& line) { return Order(Id, "Pending", {Line(nasi, 0, 1), line}); };
    json notArray = Order(Id, "Pending", {});
    // Valid JSON, but an object where an array of lines is expected.
    notArray["data"] = "{\"item_id\": \"x\"}";
    json notJson = Order(Id, "Pending", {});
    notJson["data"] = "[{";
    json tooDeep = Order(Id, "Pending", {});
    // A hundred thousand opening braces. It has to end as an ordinary refusal, however deep the
    // nesting goes.
    tooDeep["data"] = "[" + std::string(100000, '{') + "]";
    json badStatus = Order(Id, "Refunded", {Line(nasi, 0, 1)});
    json badTable = Order(Id, "Pending", {Line(nasi, 0, 1)});
    badTable["table_id"] = "tbl-unknown";
    // "Dine In" goes with the unknown table, because Order wrote "Take Away" when it was given
    // none.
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
    // Taken after the bodies were built and before any is sent, so one comparison at the end
    // covers all the cases together.
    const int transactions = Count("SELECT COUNT(*) FROM transactions");
    const int lines = Count("SELECT COUNT(*) FROM transaction_lines");
    for (const json& body : cases) {
        // Cut to 300 characters, since the deeply nested body would otherwise fill the log.
        SCOPED_TRACE(body.dump().substr(0, 300));
        Reply r = Post("Transaction/InsertData", body);
        // The code is checked both as the HTTP status and inside the answer's envelope, which
        // carry it separately.
        EXPECT_EQ(r.HttpStatus, 400);
        EXPECT_EQ(r.Status(), 400);
        EXPECT_FALSE(r.Messages().empty());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), transactions);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transaction_lines"), lines);
    EXPECT_EQ(TableNumbered("A5").at("status"), "Available");

    // A refused second send leaves the first one whole.
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(nasi, 0, 1)}));
    // The reply was judged in the loop above. What matters here is the stored order, which must
    // still have its single line.
    Post("Transaction/InsertData", withLines(longId));
    EXPECT_EQ(Detail(Id).at("transaction_detail").size(), 1u);
}

TEST_F(TransactionApiTest, ALineOfMoreThan9999IsRefusedWithItsReasonAndTheOrderKeepsItsLines)
{
    const json nasi = ItemNamed("Nasi Goreng");
    const int transactions = Count("SELECT COUNT(*) FROM transactions");
    const Reply tooMany =
        Post("Transaction/InsertData", Order(Id, "Pending", {Line(nasi, 0, 1), Line(nasi, 1, 10000)}));
    EXPECT_EQ(tooMany.HttpStatus, 400);
    EXPECT_EQ(tooMany.Messages(), "line 2: quantity must be between 1 and 9999");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), transactions);

    // The limit itself is accepted. The send after it goes over, and the stored 9999 shows that it
    // replaced nothing.
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(nasi, 0, 9999)}));
    Post("Transaction/InsertData", Order(Id, "Pending", {Line(nasi, 0, 100000)}));
    const json lines = Detail(Id).at("transaction_detail");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("quantity"), 9999);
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
    // The seeded orders of today. The dashboard tests count on the same ten, so a change to the
    // seed has to be carried through to them.
    ASSERT_EQ(rows.size(), 10u);
    for (const char* field : {"transaction_id", "resto_id", "invoice", "cdt", "grand_amount", "status",
                              "transaction_type", "payment_method", "user_id", "customer_id", "table_id",
                              "table_number", "total_amount", "discount_amount", "tax_amount"})
        EXPECT_TRUE(rows[0].contains(field)) << field;
    // "DESC" puts the newest first. The times are text that starts with the year, so comparing
    // them as text also compares them in time.
    EXPECT_GE(rows[0].at("cdt"), rows[1].at("cdt"));
    // The modifier list screens draw every label from "fieldname": the amount, as a number.
    EXPECT_EQ(rows[0].at("fieldname"), rows[0].at("grand_amount"));
    EXPECT_TRUE(rows[0].at("fieldname").is_number());

    // Narrows the ten orders to a single one by a word in lower case.
    query["keyword"] = "maya";
    ASSERT_EQ(Ok("Transaction/GetData", query).size(), 1u);
    query["keyword"] = "";
    // A range long before the seeded orders gives an empty list and still a successful answer, not
    // an error.
    query["date_start"] = "2001-01-01 00:00:00";
    query["date_end"] = "2001-01-31 23:59:59";
    EXPECT_TRUE(Ok("Transaction/GetData", query).empty());
    // Without dates (the modifier list screens): every transaction.
    EXPECT_EQ(Ok("Transaction/GetData",
                 {{"resto_id", Resto}, {"keyword", ""}, {"page", "0"}, {"limit", "1000"}, {"order", "DESC"}})
                  .size(),
              10u);
}

// A busy day: the reload every few seconds carries the newest orders, not all of them; the day's
// counts still count every order.
TEST_F(TransactionApiTest, TheDashboardListsAreBoundedOnABusyDay)
{
    const std::string now = backoffice::ApiSupport::NowText();
    {
        // The rows are written straight into the table, which spares 600 requests. The block gives
        // the connection back before the dashboard is asked.
        auto lease = Store->Connect();
        auto insert = lease.Db().Prepare("INSERT INTO transactions(transaction_id, resto_id, invoice, "
                                         "status, cdt, udt) VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < 600; ++i) {
            // The one prepared statement is run 600 times and has to be reset before new values
            // are bound.
            insert.Reset();
            // Odd numbers are paid and even ones unpaid, so the loop adds 300 of each.
            insert.BindAll("busy-" + std::to_string(i), std::string(Resto), "INV.BUSY." + std::to_string(i),
                           std::string(i % 2 ? "Paid" : "Unpaid"), now, now);
            insert.Run();
        }
    }
    const json day = Dashboard();
    // The ten seeded orders and the 600 new ones. The count is not held to the limits of the lists
    // below.
    EXPECT_EQ(day.at("total_order").at("total_data"), 610);
    EXPECT_EQ(day.at("list_order").size(), 100u);
    EXPECT_EQ(day.at("payment_order").size(), 300u);
    // The orders still to pay come first.
    EXPECT_NE(day.at("payment_order")[299].at("status"), "Paid");
}

TEST_F(TransactionApiTest, DashboardSectionsOfTheDay)
{
    // Kept so that the dish count can be compared later as a difference, without fixing the seeded
    // total here.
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
    // Collected in the order received, so the check below covers the order of the names and that
    // there are no others.
    for (const auto& r : before.at("out_of_stock"))
        outOfStock.push_back(r.at("item_name"));
    EXPECT_EQ(outOfStock, (std::vector<std::string>{"Iga Bakar", "Sop Buntut"}));

    // A new order of 7 dishes: counted, listed first, and the most ordered dish.
    const json klepon = ItemNamed("Klepon");
    // Seven of one dish is enough to take it past each seeded one to the top of the popular list,
    // and it makes the counts easy to follow: one order more, seven dishes more.
    Ok("Transaction/InsertData", Order(Id, "Pending", {Line(klepon, 0, 7)}));
    json after = Dashboard();
    EXPECT_EQ(after.at("total_order").at("total_data"), 11);
    EXPECT_EQ(after.at("total_new_order").at("total_data"), 6);
    EXPECT_EQ(after.at("item_order").at("total_data"),
              before.at("item_order").at("total_data").get<int>() + 7);
    // The list starts with the newest order, so this one stands ahead of the seeded ten.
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
    // Turns true at the first settled order. An open one after that breaks the rule that orders
    // still to be paid come first.
    bool seenPaid = false;
    for (const auto& p : payments) {
        const bool open = p.at("status") == "Pending" || p.at("status") == "Unpaid";
        EXPECT_FALSE(open && seenPaid) << "an order to be paid after a settled one";
        seenPaid = seenPaid || !open;
        if (p.at("transaction_id") == Id)
            EXPECT_EQ(p.at("status"), "Paid");
    }
}

TEST_F(TransactionApiTest, EverySendOfAnOrderIsStoredAndReadBackAsSent)
{
    const json nasi = ItemNamed("Nasi Goreng");
    const json teh = ItemNamed("Es Teh Manis");
    const json choices = Ok("Modifier/GetData", {{"resto_id", Resto}, {"item_id", nasi.at("item_id")}});
    ASSERT_GE(choices.size(), 4u);
    // What follows the "Pending" send of the order screen: paying, skipping the payment (with a
    // method chosen), cancelling; and an order skipped, then cancelled from the order screen, whose
    // payment frame no longer has a method chosen.
    struct Send {
        // These four members are copied over the body for each later send, while the others, such
        // as customer, table and invoice, stay as first sent.
        const char* Status;
        const char* Progress;
        const char* PaymentMethod;
        const char* UpdateTable;
    };
    const std::vector<std::vector<Send>> laterSends{
        {{"Paid", "In Progress", "QRIS", "1"}},
        {{"Unpaid", "Ready", "Cash", "0"}},
        {{"Cancelled", "Cancelled", "", ""}},
        {{"Unpaid", "Queue", "Cash", "1"}, {"Cancelled", "Cancelled", "", "1"}}};
    int n = 0;
    for (const auto& sends : laterSends) {
        ++n;
        // The counter is the last digit of the id and part of the invoice, so each sequence has an
        // order of its own. It has to stay a single digit for the id to keep its length.
        const std::string id = "3f0e8c1a-0b5d-4c6e-9f70-00000000000" + std::to_string(n);
        const json table = NewTable("R" + std::to_string(n));

        // Four lines: the fried rice with two modifiers as entry 0 and the tea as entry 1.
        json body =
            Order(id, "Pending",
                  Joined({Entry(nasi, {choices[0], choices[2]}, 0, 2, "less oil"), Entry(teh, {}, 1, 1, "")}),
                  table, "1", "INV.20250303.14050" + std::to_string(n) + ".4");
        body["customer_id"] = "007"; // a text that looks like a number stays a text
        body["user_id"] = "usr-cashier";
        // The client escapes every non-ASCII character in the lines' text.
        body["data"] = json::parse(body.at("data").get<std::string>()).dump(-1, ' ', true);
        Ok("Transaction/InsertData", body);
        ExpectStoredAsSent(body);

        // Later sends: another quantity, one modifier less, an entry removed and one added.
        for (const Send& later : sends) {
            SCOPED_TRACE(std::string("then ") + later.Status);
            body["status"] = later.Status;
            body["order_progress"] = later.Progress;
            body["payment_method"] = later.PaymentMethod;
            body["update_table"] = later.UpdateTable;
            // Only its amounts and lines are used. The body keeps its own table, invoice and
            // customer, which this order was not given.
            const json changed = Order(
                id, later.Status,
                Joined({Entry(nasi, {choices[2]}, 0, 3, "less oil\nno egg"), Entry(teh, {}, 2, 4, "")}));
            for (const char* amount : {"total_amount", "tax_amount"})
                body[amount] = changed.at(amount);
            // A discount with a fraction, so that an amount rounded to whole units would be
            // noticed.
            body["discount_amount"] = "1500.25";
            // Order works without a discount, so it is taken off here to keep the amounts in step:
            // total plus tax less 1500.25.
            body["grand_amount"] =
                AmountText(std::stod(changed.at("grand_amount").get<std::string>()) - 1500.25);
            body["data"] = changed.at("data");
            Ok("Transaction/InsertData", body);
            ExpectStoredAsSent(body);
            // The dish, its one modifier and the tea. Four lines were stored at first, so 3 shows
            // that each later send replaced them.
            EXPECT_EQ(ScalarText("SELECT COUNT(*) FROM transaction_lines WHERE transaction_id = ?", id), "3");
        }
    }
}

TEST_F(TransactionApiTest, NonAsciiTextsAndNotesWithQuotesAndLineBreaksComeBackUnchanged)
{
    // Mixes quotes, commas, both kinds of line break, a tab, backslashes and characters outside
    // ASCII, each of which some layer of JSON or SQL treats in its own way.
    const std::string note = "Tanpa \"sambal\",\nes 'sedikit' saja\r\n\tC:\\dapur\\ ✓ — «ok»";
    const json product = {{"item_id", "itm-banh-mi"},
                          {"resto_id", Resto},
                          {"item_name", "Bánh mì đặc biệt 🥖"},
                          {"description", "寿司とラーメン, ẩm thực Sài Gòn"},
                          {"small_description", "Ünïcödé «Straße»"},
                          {"price", "42500.5"},
                          {"description_modifier", ""},
                          {"item_type", "MAIN"},
                          {"parent_item_id", "itm-banh-mi"},
                          {"special_note", note},
                          {"quantity", "2"},
                          {"identifier", "mod-cay-vua"},
                          {"index_order", "0"},
                          {"image_name", "1718000000Bánh mì đặc biệt 🥖.jpg"}};
    // Starts as a copy of the product, so it shares the note, quantity, entry number, parent and
    // picture, as the lines of one entry do.
    json modifier = product;
    modifier["item_id"] = "mod-cay-vua";
    modifier["item_name"] = "Cay vừa 🌶";
    modifier["description"] = "";
    modifier["small_description"] = "";
    modifier["price"] = "0";
    modifier["description_modifier"] = "Độ cay 🌶🌶🌶"; // 20 characters at most, not bytes
    modifier["item_type"] = "MODIFIER";

    // As the client sends it (every non-ASCII character escaped) and as plain UTF-8.
    for (const bool escaped : {true, false}) {
        SCOPED_TRACE(escaped ? "escaped" : "UTF-8");
        // Each pass has its own id, and the invoice contains it, so both orders stay stored for
        // the search at the end.
        const std::string id = escaped ? "ord-escaped" : "ord-utf8";
        json body = Order(id, "Pending", {product, modifier}, nullptr, "1", "INV.ÜTF." + id);
        body["customer_name"] = "Đặng Thị Hương \"Bu Ayu\"\nmeja luar";
        // The lines are escaped once inside the string and the whole body again when it is sent,
        // so the two layers have to undo their escapes separately.
        body["data"] = json::array({product, modifier}).dump(-1, ' ', escaped);
        // Sent as finished text, so that this test decides how the characters are written on the
        // wire.
        const Reply r = PostText("Transaction/InsertData", body.dump(-1, ' ', escaped));
        ASSERT_EQ(r.HttpStatus, 200) << r.Envelope.dump();
        ExpectStoredAsSent(body);
    }
    // The history finds them by a part of the customer's name.
    const std::string today = Today();
    // Finds both orders, so the escaped and the plain spelling ended up as the same stored text.
    EXPECT_EQ(Ok("Transaction/GetData", {{"resto_id", Resto},
                                         {"date_start", today + " 00:00:00"},
                                         {"date_end", today + " 23:59:59"},
                                         {"keyword", "Thị Hương"},
                                         {"page", "0"},
                                         {"limit", "1000"},
                                         {"order", "DESC"}})
                  .size(),
              2u);
}

TEST_F(TransactionApiTest, ADineInOrderHoldsItsTableWhileOpen)
{
    const json bakso = ItemNamed("Bakso");
    // Each order is first sent "Pending" with update_table "1", which seats it; then:
    struct Case {
        // Status, Progress and UpdateTable make up the second send, and TableAfter is the status
        // its table must then have.
        const char* Status;
        const char* Progress;
        const char* UpdateTable;
        const char* TableAfter;
    };
    const Case cases[] = {
        {"Paid", "Queue", "1", "Occupied"}, // paid at once, the guests are still eating
        {"Paid", "Complete", "1", "Available"},
        {"Paid", "Complete", "0", "Occupied"}, // told to leave the table alone
        {"Unpaid", "Ready", "1", "Occupied"},
        {"Cancelled", "Cancelled", "", "Available"},
        {"Cancelled", "Cancelled", "0", "Available"},
        {"Cancelled", "Cancelled", "1", "Available"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new table for each case, so that the outcome of one cannot carry over into the next.
        const std::string number = "S" + std::to_string(++n);
        SCOPED_TRACE(std::string(c.Status) + "/" + c.Progress + "/update_table " + c.UpdateTable);
        const json table = NewTable(number);
        const std::string id = "ord-table-" + number, invoice = "INV.TABLE." + number;
        Ok("Transaction/InsertData", Order(id, "Pending", Entry(bakso, {}, 0, 1, ""), table, "1", invoice));
        // Checked again for each case, because "Available" afterwards means something only if the
        // table had been taken.
        EXPECT_EQ(TableNumbered(number).at("status"), "Occupied");
        EXPECT_EQ(TableNumbered(number).at("invoice"), invoice);

        json final = Order(id, c.Status, Entry(bakso, {}, 0, 1, ""), table, c.UpdateTable, invoice);
        final["order_progress"] = c.Progress;
        Ok("Transaction/InsertData", final);
        const json after = TableNumbered(number);
        EXPECT_EQ(after.at("status"), c.TableAfter);
        // A free table must not keep the invoice of the order that left it, and a taken one must
        // still name this order.
        EXPECT_EQ(after.at("invoice"), after.at("status") == "Occupied" ? invoice : "");
    }
}

// An old order paid late (from the history, with update_table "1") must not take back a table
// that was freed, nor seat an order that never sat there.
TEST_F(TransactionApiTest, APaymentNeverSeatsAnOrderAtItsTable)
{
    const json bakso = ItemNamed("Bakso");
    int n = 0;
    for (const char* status : {"Paid", "Unpaid"}) {
        SCOPED_TRACE(status);
        const std::string number = "P" + std::to_string(++n);
        const json table = NewTable(number);
        const std::string id = "ord-late-" + number, invoice = "INV.LATE." + number;
        Ok("Transaction/InsertData", Order(id, "Pending", Entry(bakso, {}, 0, 1, ""), table, "1", invoice));
        ASSERT_EQ(TableNumbered(number).at("status"), "Occupied");
        // Frees the table the regular way, so the late payment below finds it available and could
        // take it if payments seated orders.
        Ok("Transaction/UpdateOrderProgress", {{"transaction_id", id},
                                               {"order_progress", "Complete"},
                                               {"update_table", "1"},
                                               {"resto_id", Resto}});
        ASSERT_EQ(TableNumbered(number).at("status"), "Available");

        json late = Order(id, status, Entry(bakso, {}, 0, 1, ""), table, "1", invoice);
        // The late send says "Queue" although the order is complete. Not even an unfinished
        // progress together with update_table "1" may take the table back.
        late["order_progress"] = "Queue";
        Ok("Transaction/InsertData", late);
        EXPECT_EQ(TableNumbered(number).at("status"), "Available");

        // Never sent before: a first send that is a payment leaves the table free as well.
        const std::string other = id + "-direct";
        Ok("Transaction/InsertData",
           Order(other, status, Entry(bakso, {}, 0, 1, ""), table, "1", invoice + ".D"));
        EXPECT_EQ(TableNumbered(number).at("status"), "Available");
    }
}

TEST_F(TransactionApiTest, AMalformedDataStringIsRefusedWithItsReasonAndChangesNothing)
{
    const json nasi = ItemNamed("Nasi Goreng");
    const json table = TableNumbered("A5");
    Ok("Transaction/InsertData", Order(Id, "Pending", Entry(nasi, {}, 0, 2, "pedas"), table));
    // The complete answers are kept, so the comparison at the end notices a change in any member
    // of the order or the table.
    const json detailBefore = Detail(Id);
    const json tableBefore = TableNumbered("A5");
    const int transactions = Count("SELECT COUNT(*) FROM transactions");
    const int lines = Count("SELECT COUNT(*) FROM transaction_lines");

    const std::string goodLine = Entry(nasi, {}, 0, 1, "")[0].dump();
    const char* const notLines = "data must hold a JSON array of order lines";
    // Each text is paired with the exact message it must give. The first five are not an array of
    // lines at all; the last two are arrays whose second element is not an object, and their
    // message names that line.
    const std::pair<std::string, std::string> cases[] = {
        {"", notLines},
        {"[" + goodLine.substr(0, 40), notLines}, // cut off
        {"{}", notLines},                         // the client's text of a cart never opened
        {"null", notLines},
        {json(json::array({json::parse(goodLine)}).dump()).dump(), notLines}, // quoted twice
        {"[" + goodLine + ", 7]", "line 2: must be an object"},
        {"[" + goodLine + ", [" + goodLine + "]]", "line 2: must be an object"},
    };
    // Run for the stored order and for an unknown id, because one would be an update and the other
    // an insert.
    for (const bool known : {true, false}) {
        // A paid and finished send that would free the table, for the stored order and for a new one.
        const std::string id = known ? std::string(Id) : "ord-never-stored";
        for (const auto& [data, message] : cases) {
            SCOPED_TRACE(id + ": data " + data.substr(0, 60));
            // The lines given to Order are empty because "data" is overwritten below. The table is
            // the one the stored order holds, so a send that was only partly refused would free
            // it.
            json body = Order(id, "Paid", {}, table, "1");
            body["order_progress"] = "Complete";
            body["data"] = data;
            const Reply r = Post("Transaction/InsertData", body);
            EXPECT_EQ(r.HttpStatus, 400);
            EXPECT_EQ(r.Messages(), message);
            // A refusal carries its message alone and no rows.
            EXPECT_TRUE(r.Data().empty());
        }
    }
    // Leaving the member out gives another message than sending it empty, which is the first of
    // the cases above.
    json missing = Order(Id, "Paid", {}, table, "1");
    missing.erase("data");
    EXPECT_EQ(Post("Transaction/InsertData", missing).Messages(), "Missing member: data");

    // Neither the two rounds of refused sends nor the one without "data" may have touched the
    // order, its table or the row counts.
    EXPECT_EQ(Detail(Id), detailBefore);
    EXPECT_EQ(TableNumbered("A5"), tableBefore);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions"), transactions);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transaction_lines"), lines);
}
