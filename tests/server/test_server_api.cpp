// Every endpoint of the catalogue through the client code against a real karvel-backoffice on
// loopback, seeded with the demo restaurant: what is sent, what comes back, and the failures.

#include "RestTestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "server/ServerApi.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// Each test gets its own fixture, so its own back-office process and connection, and what one test
// inserts or breaks is not seen by the next. A test calls the server through Api(), which fills a
// record set with either the rows asked for or a status and messages row, and then reads that set
// through its cursor. Locate puts the cursor on a row, and both Text and the update calls work on
// the row it stands on. After a change the tests query again, so the checks see what the server
// stored and not what was sent.
class ServerApiTest : public WorkDirTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a server that did not start; its output is shown as the reason.
        ASSERT_TRUE(Server.Running()) << Server.Output().toStdString();
        Connection = {Server.RestoID(), Server.Host(), Server.KeyName(), Server.KeyValue()};
    }

    BackofficeServer Server;
    // Tests may edit this in the middle of a run. Api() builds a new ServerApi from it at each
    // call, so a changed key takes effect from the next call on.
    TServerConnection Connection;
    ServerApi Api() const { return ServerApi(Connection); }
    // Declared after Server, so it is destroyed before the server is.
    ScopedTimeouts Timeouts{10000};
    TRecordSet Data;
};

QString Unique(const QString& prefix)
{
    // Eight hex digits of a random UUID keep the name apart from the seeded rows, so a search for
    // it can be expected to give exactly one row.
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Moves to the first row whose field has that text; false when there is none.
bool Locate(TRecordSet& data, const QString& field, const QString& value)
{
    // An empty answer can lack the column altogether, so the field is checked before any row is
    // read.
    if (!data.Active() || !data.HasField(field))
        return false;
    // The cursor is the real result: it stays on the first match, and callers go on to read or
    // update that row. The comparison is exact, including case.
    for (data.First(); !data.Eof(); data.Next())
        if (data.FieldByName(field).AsString() == value)
            return true;
    // After a miss the cursor stands past the last row, so callers assert on the result before
    // reading.
    return false;
}

QString Text(TRecordSet& data, const QString& field)
{
    // Reads the current row without moving; the caller must have placed the cursor first.
    return data.FieldByName(field).AsString();
}

void ExpectFields(TRecordSet& data, const QStringList& fields)
{
    // Non-fatal checks, so one run names all missing fields. Extra fields in the answer are
    // accepted.
    for (const QString& f : fields)
        EXPECT_TRUE(data.HasField(f)) << "missing field " << f.toStdString();
}

TEST_F(ServerApiTest, LoginGivesMenuRowsAndTheirIcons)
{
    ASSERT_TRUE(Api().UserLogin(Data, QStringLiteral("cashier"), Server.DemoPassword()))
        << Messages(Data).toStdString();
    // Without rows the loop below would check nothing.
    ASSERT_GT(Data.RecordCount(), 0);
    ExpectFields(Data, {"user_id", "username", "position_name", "frame_id", "frame_name", "frame_alias",
                        "frame_level", "sub_from", "frame_index", "image_default", "image_selected"});
    EXPECT_TRUE(Locate(Data, QStringLiteral("frame_alias"), QStringLiteral("DASHBOARD")));
    // Reads the DASHBOARD row, where the Locate above left the cursor.
    EXPECT_EQ(Text(Data, QStringLiteral("username")), QStringLiteral("cashier"));

    // The icons named by the menu rows download into their local folders, once.
    int icons = 0;
    // Starts again from the first row, because Locate moved the cursor.
    for (Data.First(); !Data.Eof(); Data.Next()) {
        for (const char* field : {"image_default", "image_selected"}) {
            const QString name = Text(Data, QString::fromLatin1(field));
            // A menu row may have no icon; a blank name is not a failure.
            if (name.trimmed().isEmpty())
                continue;
            EXPECT_TRUE(Api().DownloadIcon(name)) << name.toStdString();
            // The size is checked as well as the result, so a file created but left empty does not
            // pass.
            EXPECT_GT(QFileInfo(GlobalFunction::LoadFile(name)).size(), 0) << name.toStdString();
            ++icons;
        }
    }
    // Proves that at least one icon was really fetched and the loop did not skip them all.
    EXPECT_GT(icons, 0);
}

TEST_F(ServerApiTest, RefusedLoginsAndKeys)
{
    EXPECT_FALSE(Api().UserLogin(Data, QStringLiteral("cashier"), QStringLiteral("wrong")));
    // A refusal must carry a text, since that is what the caller has to show.
    EXPECT_FALSE(Messages(Data).isEmpty());

    Connection.KeyValue = QStringLiteral("not-the-key");
    EXPECT_FALSE(Api().CategoryGetData(Data, QString()));
    // A refused call still fills the record set: one row with the HTTP status and the messages, in
    // place of the rows asked for.
    ASSERT_EQ(Data.RecordCount(), 1);
    EXPECT_EQ(Data.FieldByName(QStringLiteral("status")).AsInteger(), 401);
    EXPECT_FALSE(Messages(Data).isEmpty());
    // Compares with the server's real key, not the wrong one sent, so the refusal cannot give away
    // the right value.
    EXPECT_FALSE(Messages(Data).contains(Server.KeyValue()));

    Connection.KeyName.clear(); // no key header at all
    EXPECT_FALSE(Api().TableGetData(Data));
    ASSERT_EQ(Data.RecordCount(), 1);
    EXPECT_EQ(Data.FieldByName(QStringLiteral("status")).AsInteger(), 401);
}

TEST_F(ServerApiTest, CategoryInsertFindEditDelete)
{
    const QString name = Unique(QStringLiteral("Cat "));
    ASSERT_TRUE(Api().CategoryInsertData(Data, name, QStringLiteral("7"))) << Messages(Data).toStdString();

    TRecordSet list;
    ASSERT_TRUE(Api().CategoryGetData(list, name.toLower())); // keyword search ignores case
    // One row exactly: the random part of the name keeps other categories out of the result.
    ASSERT_EQ(list.RecordCount(), 1);
    ExpectFields(list, {"category_id", "category_name", "category_index", "total_item", "cdt", "active"});
    EXPECT_EQ(Text(list, QStringLiteral("category_name")), name);
    EXPECT_EQ(list.FieldByName(QStringLiteral("category_index")).AsInteger(), 7);
    // The creation time travels as text and must be in a form the client's own parser accepts.
    EXPECT_TRUE(ProcessFormat::TextToDateTime(Text(list, QStringLiteral("cdt"))).isValid());

    // Keeps the old name inside the new one and adds a suffix, so a search for the new name
    // succeeds only if the rename was stored.
    const QString renamed = name + QStringLiteral(" bis");
    ASSERT_TRUE(Api().CategoryUpdateData(
        Data, list, {QStringLiteral("category_name=") + renamed, QStringLiteral("category_index=2")}))
        << Messages(Data).toStdString();
    // Fetches the row again, which also gives the delete below the current values to send back.
    ASSERT_TRUE(Api().CategoryGetData(list, renamed));
    ASSERT_EQ(list.RecordCount(), 1);
    EXPECT_EQ(list.FieldByName(QStringLiteral("category_index")).AsInteger(), 2);

    TRecordSet forOrder;
    ASSERT_TRUE(Api().CategoryGetDataForOrder(forOrder));
    ExpectFields(forOrder, {"category_id", "category_name", "total_item"});
    EXPECT_TRUE(Locate(forOrder, QStringLiteral("category_name"), renamed));

    // Soft delete: the whole row back with active "0"; the list then answers 200 with no rows.
    ASSERT_TRUE(Api().CategoryUpdateData(Data, list, {QStringLiteral("active=false")}))
        << Messages(Data).toStdString();
    EXPECT_TRUE(Api().CategoryGetData(list, renamed));
    // No match is a success with zero rows, unlike a refusal, which returns false with one row.
    EXPECT_EQ(list.RecordCount(), 0);
    // With no rows there are no category columns either, so code reading such a set must check for
    // a field first.
    EXPECT_EQ(FieldNames(list), (QStringList{"status", "messages"}));
}

TEST_F(ServerApiTest, ItemInsertFindEditAvailabilityDelete)
{
    TRecordSet categories;
    ASSERT_TRUE(Api().CategoryGetDataForOrder(categories));
    // Relies on the seeded categories; the new dish needs an existing category to belong to.
    categories.First();
    const QString categoryId = Text(categories, QStringLiteral("category_id"));

    const QString name = Unique(QStringLiteral("Dish "));
    // The price goes out as text, and its half unit shows whether decimals survive the trip to the
    // server and back.
    ASSERT_TRUE(Api().ItemInsertData(Data, name, QStringLiteral("Fried rice"), QStringLiteral("25000.5"),
                                     categoryId, QString()))
        << Messages(Data).toStdString();

    TRecordSet list;
    ASSERT_TRUE(Api().ItemGetData(list, name));
    ASSERT_EQ(list.RecordCount(), 1);
    ExpectFields(list, {"item_name", "description", "price", "category_id", "category_name", "image_name",
                        "available", "cdt", "active"});
    EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("price")).AsFloat(), 25000.5);
    EXPECT_EQ(Text(list, QStringLiteral("category_id")), categoryId);
    // A dish saved without a picture must come back with an empty name, as callers test for that
    // before downloading.
    EXPECT_EQ(Text(list, QStringLiteral("image_name")), QString());

    TRecordSet ofCategory;
    // The listing by category has its own set of columns, with small_description and udt_unix, so
    // it is checked apart from the keyword search.
    ASSERT_TRUE(Api().ItemGetDataByCategory(ofCategory, categoryId));
    ExpectFields(ofCategory, {"item_id", "item_name", "description", "small_description", "price",
                              "image_name", "udt_unix"});
    ASSERT_TRUE(Locate(ofCategory, QStringLiteral("item_name"), name));

    // The update takes the current row of the list plus the name=value pairs that override it;
    // here one field changes.
    ASSERT_TRUE(Api().ItemUpdateData(Data, list, {QStringLiteral("available=0")}))
        << Messages(Data).toStdString();
    ASSERT_TRUE(Api().ItemGetData(list, name));
    EXPECT_EQ(list.FieldByName(QStringLiteral("available")).AsInteger(), 0);

    // Starts from the row just fetched, where available is 0, and changes three fields in one
    // call, switching it back to 1.
    ASSERT_TRUE(Api().ItemUpdateData(Data, list,
                                     {QStringLiteral("item_name=") + name + QStringLiteral(" XL"),
                                      QStringLiteral("price=30000"), QStringLiteral("available=1")}))
        << Messages(Data).toStdString();
    ASSERT_TRUE(Api().ItemGetData(list, name + QStringLiteral(" XL")));
    ASSERT_EQ(list.RecordCount(), 1);
    // The price was sent without decimals and must replace the earlier 25000.5.
    EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("price")).AsFloat(), 30000);
    EXPECT_EQ(list.FieldByName(QStringLiteral("available")).AsInteger(), 1);

    // The flag is written as 0 here and as false in the category test; both forms must take the
    // row out of the list.
    ASSERT_TRUE(Api().ItemUpdateData(Data, list, {QStringLiteral("active=0")}))
        << Messages(Data).toStdString();
    // The first name is still part of the renamed one, so this search would find the dish if it
    // were still active.
    ASSERT_TRUE(Api().ItemGetData(list, name));
    EXPECT_EQ(list.RecordCount(), 0);
}

// A dish named like a Boolean keeps its name through an edit of the whole row.
TEST_F(ServerApiTest, ItemNamedTrueKeepsItsName)
{
    TRecordSet categories;
    ASSERT_TRUE(Api().CategoryGetDataForOrder(categories));
    categories.First();
    const QString categoryId = Text(categories, QStringLiteral("category_id"));
    // Both texts are words that also serve as flag values, as in active=false, so a conversion
    // applied to every field would change them.
    ASSERT_TRUE(Api().ItemInsertData(Data, QStringLiteral("True"), QStringLiteral("false"),
                                     QStringLiteral("12000"), categoryId, QString()))
        << Messages(Data).toStdString();

    TRecordSet list;
    ASSERT_TRUE(Api().ItemGetData(list, QStringLiteral("True")));
    // This name has no random part and the search may match other dishes, so the exact row is
    // located before the update uses it.
    ASSERT_TRUE(Locate(list, QStringLiteral("item_name"), QStringLiteral("True")));
    // Only the price is overridden. The name and description go back as they were read, which is
    // where they could be mistaken for flags.
    ASSERT_TRUE(Api().ItemUpdateData(Data, list, {QStringLiteral("price=13000")}))
        << Messages(Data).toStdString();

    ASSERT_TRUE(Api().ItemGetData(list, QStringLiteral("True")));
    ASSERT_TRUE(Locate(list, QStringLiteral("item_name"), QStringLiteral("True")));
    EXPECT_EQ(Text(list, QStringLiteral("description")), QStringLiteral("false"));
    EXPECT_DOUBLE_EQ(list.FieldByName(QStringLiteral("price")).AsFloat(), 13000);
    // The real flag must still be converted properly while the texts beside it are left alone.
    EXPECT_EQ(list.FieldByName(QStringLiteral("active")).AsInteger(), 1);
}

TEST_F(ServerApiTest, ModifierClassesAndChoices)
{
    const QString name = Unique(QStringLiteral("Mod"));
    // The limits are sent as minimum 0 and maximum 3, then changed to 1 and 2 below, so each one
    // is seen to move.
    ASSERT_TRUE(Api().ModifierInsertData(Data, name, QStringLiteral("0"), QStringLiteral("3")))
        << Messages(Data).toStdString();
    TRecordSet classes;
    ASSERT_TRUE(Api().ModifierGetDataModifier(classes, name));
    ASSERT_EQ(classes.RecordCount(), 1);
    ExpectFields(classes, {"modifier_class_id", "description", "min", "max", "cdt", "active"});
    EXPECT_EQ(classes.FieldByName(QStringLiteral("max")).AsInteger(), 3);

    ASSERT_TRUE(Api().ModifierUpdateData(Data, classes, {QStringLiteral("min=1"), QStringLiteral("max=2")}))
        << Messages(Data).toStdString();
    ASSERT_TRUE(Api().ModifierGetDataModifier(classes, name));
    EXPECT_EQ(classes.FieldByName(QStringLiteral("min")).AsInteger(), 1);
    EXPECT_EQ(classes.FieldByName(QStringLiteral("max")).AsInteger(), 2);

    ASSERT_TRUE(Api().ModifierUpdateData(Data, classes, {QStringLiteral("active=0")}));
    ASSERT_TRUE(Api().ModifierGetDataModifier(classes, name));
    EXPECT_EQ(classes.RecordCount(), 0);

    // The demo attaches modifier classes to some products and none to others.
    TRecordSet items;
    ASSERT_TRUE(Api().ItemGetData(items, QString()));
    // Counts both outcomes, so the test can show that each branch was taken.
    int withModifiers = 0, without = 0;
    for (items.First(); !items.Eof(); items.Next()) {
        // A new record set for each item, so no rows from the previous item can be taken for this
        // one's.
        TRecordSet choices;
        // False is an expected answer here: an item without modifiers is reported as not found,
        // not as an empty list.
        if (Api().ModifierGetData(choices, Text(items, QStringLiteral("item_id")))) {
            ++withModifiers;
            ExpectFields(choices, {"item_id", "item_name", "description", "small_description", "price",
                                   "image_name", "description_modifier", "min", "max"});
            EXPECT_GT(choices.RecordCount(), 0);
        } else {
            ++without;
            // The exact text separates this case from a real failure, which would also return
            // false.
            EXPECT_EQ(Messages(choices), QStringLiteral("Data Not Found"));
        }
    }
    // Both counts must be above zero, or one of the two branches went untested.
    EXPECT_GT(withModifiers, 0);
    EXPECT_GT(without, 0);
}

TEST_F(ServerApiTest, TablesInsertAndStatus)
{
    const QString number = Unique(QStringLiteral("T"));
    ASSERT_TRUE(Api().TableInsertData(Data, number, QStringLiteral("Available")))
        << Messages(Data).toStdString();
    TRecordSet tables;
    ASSERT_TRUE(Api().TableGetData(tables));
    ExpectFields(tables, {"table_id", "table_number", "status", "invoice"});
    // The table list takes no keyword, so the new table is looked up in the full list. This also
    // selects the row that the update below sends.
    ASSERT_TRUE(Locate(tables, QStringLiteral("table_number"), number));
    EXPECT_EQ(Text(tables, QStringLiteral("status")), QStringLiteral("Available"));

    ASSERT_TRUE(Api().TableUpdateData(Data, tables, {QStringLiteral("status=Disabled")}))
        << Messages(Data).toStdString();
    ASSERT_TRUE(Api().TableGetData(tables));
    // The list was loaded again, so the cursor has to be placed again before the status is read.
    ASSERT_TRUE(Locate(tables, QStringLiteral("table_number"), number));
    EXPECT_EQ(Text(tables, QStringLiteral("status")), QStringLiteral("Disabled"));
}

// A cart of one product line and one modifier line, as the order screen builds it.
void FillCart(TRecordSet& cart, const QString& restoId, const QString& itemId, int quantity)
{
    // Strings are defined with a size of 100 and the other types with 0. Price is a float and
    // quantity and index_order are integers, matching the setters used below.
    const QList<QPair<QString, TFieldType>> fields{{"item_id", TFieldType::String},
                                                   {"resto_id", TFieldType::String},
                                                   {"item_name", TFieldType::String},
                                                   {"description", TFieldType::String},
                                                   {"small_description", TFieldType::String},
                                                   {"price", TFieldType::Float},
                                                   {"description_modifier", TFieldType::String},
                                                   {"item_type", TFieldType::String},
                                                   {"parent_item_id", TFieldType::String},
                                                   {"special_note", TFieldType::String},
                                                   {"quantity", TFieldType::Integer},
                                                   {"identifier", TFieldType::String},
                                                   {"index_order", TFieldType::Integer},
                                                   {"image_name", TFieldType::String}};
    // Closed and emptied first, so a record set that already had columns can be filled again
    // without keeping the old ones.
    cart.Close();
    cart.FieldDefs().clear();
    for (const auto& [name, type] : fields)
        cart.AddFieldDef(name, type, type == TFieldType::String ? 100 : 0);
    cart.CreateDataSet();
    // Appends and posts one row. Columns it does not set, such as identifier and image_name, keep
    // their default.
    auto line = [&](const QString& id, const QString& type, const QString& modifierClass, double price) {
        cart.Append();
        cart.FieldByName("item_id").SetAsString(id);
        cart.FieldByName("resto_id").SetAsString(restoId);
        cart.FieldByName("item_name").SetAsString(type == "MAIN" ? "Dish" : "Extra");
        cart.FieldByName("price").SetAsFloat(price);
        cart.FieldByName("description_modifier").SetAsString(modifierClass);
        cart.FieldByName("item_type").SetAsString(type);
        // Both lines name the dish as parent: the main line points to itself and the modifier to
        // the dish it belongs to.
        cart.FieldByName("parent_item_id").SetAsString(itemId);
        cart.FieldByName("special_note").SetAsString("no onion");
        cart.FieldByName("quantity").SetAsInteger(quantity);
        cart.FieldByName("index_order").SetAsInteger(0);
        cart.Post();
    };
    // With quantity 2 the lines come to 2 x 25000 + 2 x 5000 = 60000, the total_amount in the
    // order header below. Change a price here and the header amounts must follow.
    line(itemId, "MAIN", "", 25000);
    line("MOD-EGG", "MODIFIER", "Topping", 5000);
}

TEST_F(ServerApiTest, OrderSentTwiceIsOneTransaction)
{
    TRecordSet items, tables;
    ASSERT_TRUE(Api().ItemGetData(items, QString()));
    items.First();
    const QString itemId = Text(items, QStringLiteral("item_id"));
    ASSERT_TRUE(Api().TableGetData(tables));
    // The order needs a free table, since its change to Occupied is checked later; the id and
    // number below come from the row found here.
    ASSERT_TRUE(Locate(tables, QStringLiteral("status"), QStringLiteral("Available")));
    const QString tableId = Text(tables, QStringLiteral("table_id"));
    const QString tableNumber = Text(tables, QStringLiteral("table_number"));

    // The client chooses the id, so a second send with the same id can be recognised as the same
    // order.
    const QString transactionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString invoice = Unique(QStringLiteral("INV."));
    // The order of the entries matters: the second send changes them by position, 7 for the total,
    // 9 for tax, 10 for the grand amount, 12 for payment and 13 for status. An entry inserted
    // above those would shift them. The amounts fit together: 60000 plus 7200 tax is 67200.
    TNameValueList header{"transaction_id=" + transactionId,
                          "resto_id=" + Server.RestoID(),
                          "user_id=",
                          "customer_id=",
                          "table_id=" + tableId,
                          "table_number=" + tableNumber,
                          "invoice=" + invoice,
                          "total_amount=60000",
                          "discount_amount=0",
                          "tax_amount=7200",
                          "grand_amount=67200",
                          "transaction_type=Order",
                          "payment_method=",
                          "status=Pending",
                          "order_type=Dine In",
                          "order_progress=Queue",
                          "customer_name=Ana",
                          "update_table=1"};
    TRecordSet cart;
    FillCart(cart, Server.RestoID(), itemId, 2);
    ASSERT_TRUE(Api().TransactionInsertData(Data, header, cart)) << Messages(Data).toStdString();

    ASSERT_TRUE(Api().TableGetData(tables));
    // Looks for the table by id, because its status is what should have changed.
    ASSERT_TRUE(Locate(tables, QStringLiteral("table_id"), tableId));
    EXPECT_EQ(Text(tables, QStringLiteral("status")), QStringLiteral("Occupied"));
    EXPECT_EQ(Text(tables, QStringLiteral("invoice")), invoice);

    // Paid, with one line fewer: the same transaction, its lines replaced.
    header[13] = QStringLiteral("status=Paid");
    // Amounts follow the shorter cart: 2 x 25000 = 50000, tax 6000, together 56000. The
    // transaction_id and invoice stay as they were.
    header[12] = QStringLiteral("payment_method=Cash");
    header[7] = QStringLiteral("total_amount=50000");
    header[9] = QStringLiteral("tax_amount=6000");
    header[10] = QStringLiteral("grand_amount=56000");
    // The modifier was added last, so deleting the last row leaves the dish alone in the cart.
    cart.Last();
    cart.Delete();
    ASSERT_TRUE(Api().TransactionInsertData(Data, header, cart)) << Messages(Data).toStdString();

    TRecordSet history;
    const QDate today = QDate::currentDate();
    // The same day as start and end makes a period of one day, narrowed further by the invoice.
    ASSERT_TRUE(Api().TransactionGetData(history, today, today, invoice)) << Messages(history).toStdString();
    // Two sends and one row: the second replaced the first instead of adding to it.
    ASSERT_EQ(history.RecordCount(), 1);
    ExpectFields(history, {"transaction_id", "invoice", "cdt", "grand_amount", "status", "transaction_type",
                           "payment_method"});
    EXPECT_EQ(Text(history, QStringLiteral("transaction_id")), transactionId);
    EXPECT_EQ(Text(history, QStringLiteral("status")), QStringLiteral("Paid"));
    EXPECT_EQ(Text(history, QStringLiteral("payment_method")), QStringLiteral("Cash"));
    EXPECT_DOUBLE_EQ(history.FieldByName(QStringLiteral("grand_amount")).AsFloat(), 56000);

    TRecordSet detail;
    ASSERT_TRUE(Api().TransactionGetTransactionDetail(detail, transactionId))
        << Messages(detail).toStdString();
    // The detail is a single row with two JSON texts, an object for the transaction and an array
    // for its lines.
    ASSERT_EQ(detail.RecordCount(), 1);
    const auto transaction = nlohmann::json::parse(Text(detail, QStringLiteral("transaction")).toStdString());
    EXPECT_EQ(transaction.at("status"), "Paid");
    EXPECT_EQ(transaction.at("invoice"), invoice.toStdString());
    const auto lines =
        nlohmann::json::parse(Text(detail, QStringLiteral("transaction_detail")).toStdString());
    // Checked before the size, because a plain JSON value such as a number also reports a size of
    // 1.
    ASSERT_TRUE(lines.is_array());
    // One line proves that the modifier from the first send was removed; adding to the old lines
    // would give more.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("special_note"), "no onion");

    // Kitchen progress; "1" frees the table.
    ASSERT_TRUE(Api().TransactionUpdateOrderProgress(Data, transactionId, QStringLiteral("Complete"), true))
        << Messages(Data).toStdString();
    ASSERT_TRUE(Api().TransactionGetTransactionDetail(detail, transactionId));
    EXPECT_EQ(
        nlohmann::json::parse(Text(detail, QStringLiteral("transaction")).toStdString()).at("order_progress"),
        "Complete");
    // The table was Occupied after the first send, so Available here comes from the call that
    // completed the order.
    ASSERT_TRUE(Api().TableGetData(tables));
    ASSERT_TRUE(Locate(tables, QStringLiteral("table_id"), tableId));
    EXPECT_EQ(Text(tables, QStringLiteral("status")), QStringLiteral("Available"));

    TRecordSet all;
    // This list takes no dates, and it too must show the order once.
    ASSERT_TRUE(Api().TransactionGetDataList(all, invoice));
    EXPECT_EQ(all.RecordCount(), 1);
}

TEST_F(ServerApiTest, DashboardSections)
{
    ASSERT_TRUE(Api().TransactionGetDashboard(Data, QDate::currentDate())) << Messages(Data).toStdString();
    ASSERT_EQ(Data.RecordCount(), 1);
    for (const char* object : {"total_new_order", "total_order", "item_order"}) {
        // Each section arrives as JSON text inside a field; text that does not parse throws and
        // fails the test.
        const auto section = nlohmann::json::parse(Text(Data, QString::fromLatin1(object)).toStdString());
        EXPECT_TRUE(section.contains("total_data")) << object;
    }
    for (const char* array : {"list_order", "payment_order", "popular_order", "out_of_stock"}) {
        const QString text = Text(Data, QString::fromLatin1(array));
        // An empty section may come as an empty text; otherwise it holds an array the screens load.
        if (!text.isEmpty())
            EXPECT_TRUE(nlohmann::json::parse(text.toStdString()).is_array()) << array;
    }
    TRecordSet orders;
    // Being an array is not enough: the section must also load into a record set with the columns
    // checked next.
    EXPECT_TRUE(LoadFromJSON(orders, Text(Data, QStringLiteral("list_order")), true));
    ExpectFields(orders, {"transaction_id", "customer_name", "cdt", "invoice", "table_number",
                          "order_progress", "order_type", "status", "total_item"});
}

TEST_F(ServerApiTest, PictureUploadDownloadRoundTrip)
{
    const QString name =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 80, 20));
    // Saved where LoadFile resolves the name, the same place the download is read from below.
    ASSERT_TRUE(picture.save(GlobalFunction::LoadFile(name), "PNG"));
    QFile original(GlobalFunction::LoadFile(name));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes are kept in memory because the file itself is deleted before the download.
    const QByteArray bytes = original.readAll();
    // Closed before the removal, as some platforms refuse to delete an open file.
    original.close();

    ASSERT_TRUE(Api().UploadItemPicture(name));
    // Without this the later read could find the original file and prove nothing about the
    // download.
    ASSERT_TRUE(QFile::remove(GlobalFunction::LoadFile(name)));
    ASSERT_TRUE(Api().DownloadItemPicture(name));
    QFile fetched(GlobalFunction::LoadFile(name));
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    // Compares bytes and not pixels, so a picture encoded again on the way would fail.
    EXPECT_EQ(fetched.readAll(), bytes);

    // A picture the server does not have: false, nothing written.
    EXPECT_FALSE(Api().DownloadItemPicture(QStringLiteral("missing-picture.png")));
    EXPECT_FALSE(QFileInfo::exists(GlobalFunction::LoadFile(QStringLiteral("missing-picture.png"))));
    // Without the key the upload is refused.
    Connection.KeyValue = QStringLiteral("wrong");
    // The picture is on disk again after the download, so the refusal comes from the key and not
    // from a missing file.
    EXPECT_FALSE(Api().UploadItemPicture(name));
}

// As the list screens do: every picture of a list fetched in parallel worker threads.
TEST_F(ServerApiTest, ProductPicturesDownloadInParallel)
{
    TRecordSet items;
    ASSERT_TRUE(Api().ItemGetData(items, QString()));
    // Names are collected once each, so no two workers write the same file at the same time.
    QStringList names;
    for (items.First(); !items.Eof(); items.Next())
        if (const QString name = Text(items, QStringLiteral("image_name"));
            !name.isEmpty() && !names.contains(name))
            names << name;
    // Enough pictures to keep four workers busy together.
    ASSERT_GE(names.size(), 10);

    // Shared by the workers and therefore atomic: next hands out indexes and failures counts what
    // went wrong.
    std::atomic<int> next{0}, failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            // Each index goes to one worker. Each worker stops at its first index past the end, so
            // with 10 names next finishes at 14, and no name is taken twice or left out.
            for (int i = next++; i < names.size(); i = next++) {
                // An exception leaving a thread function would end the whole test program, so it
                // is counted as a failure instead.
                try {
                    if (!Api().DownloadItemPicture(names[i]))
                        ++failures;
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    // All workers are joined before the results are read and before the locals they hold by
    // reference go away.
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(failures, 0);
    // Opening each file as an image shows that the parallel downloads did not mix or cut short
    // their contents.
    for (const QString& name : names)
        EXPECT_FALSE(QImage(GlobalFunction::LoadFile(name)).isNull()) << name.toStdString();
}

TEST_F(ServerApiTest, ServerRejectsBodyThatIsNotJson)
{
    // Goes one level below ServerApi, with the same connection and URL, to send a raw body.
    EXPECT_FALSE(HelperRest::RequestAPI(Data, Connection, Api().URL(QStringLiteral("Category/GetData")),
                                        QStringLiteral("not json")));
    ASSERT_EQ(Data.RecordCount(), 1);
    // A malformed body gives 400, in the same one-row form as the 401 for a wrong key.
    EXPECT_EQ(Data.FieldByName(QStringLiteral("status")).AsInteger(), 400);
    EXPECT_FALSE(Messages(Data).isEmpty());
    // and keeps answering
    EXPECT_TRUE(Api().TableGetData(Data));
}

TEST_F(ServerApiTest, StoppedServerGivesRequestFailed)
{
    // Stopped after SetUp found it running, so the address is right and simply nobody answers.
    Server.Stop();
    EXPECT_FALSE(Api().TableGetData(Data));
    // With no server to reply, the client fills in the one-row failure itself, so callers handle
    // it like a refusal.
    ASSERT_EQ(Data.RecordCount(), 1);
    // Compares the fixed beginning only, as the network error after it depends on the platform.
    EXPECT_TRUE(Messages(Data).startsWith(QStringLiteral("REST request failed: ")))
        << Messages(Data).toStdString();
}

// A back-office given a certificate speaks only https; the till checks it against the file its
// server.config names, and trusts nothing else for it.
TEST(HttpsBackoffice, TheTillTrustsTheCertificateItsConfigNames)
{
    // Declared first and so destroyed last, after the server and the configuration that use the
    // folder.
    ScopedWorkDir work;
    ScopedTimeouts timeouts{10000};
    QString cert, key;
    // The pair is made with an external tool; where that is not available the test is skipped, not
    // failed.
    if (!MakeSelfSignedPair(work.Path(), cert, key))
        GTEST_SKIP() << "no openssl tool here";
    BackofficeServer server({"--seed", "demo", "--tls-cert", cert, "--tls-key", key});
    ASSERT_TRUE(server.Running()) << server.Output().toStdString();
    ASSERT_TRUE(server.Host().startsWith(QStringLiteral("https://"))) << server.Host().toStdString();

    // Through server.config, the certificate named relative to the program's folder.
    ASSERT_TRUE(QFile::copy(cert, GlobalFunction::LoadFile(QStringLiteral("backoffice.pem"))));
    server.WriteServerConfig();
    // Globals holds a plain pointer and does not own the object. The guard is declared after it
    // and so runs first, clearing the pointer before the object is deleted, also when an assertion
    // leaves the test early.
    const auto config = std::make_unique<TConfigApp>();
    Globals::ConfigApp = config.get();
    const auto forget = qScopeGuard([] { Globals::ConfigApp = nullptr; });
    {
        // The inner block closes the file at its end, so the changes are written out before
        // LoadConfig reads it.
        QFile config(QStringLiteral("assets/other/server.config"));
        ASSERT_TRUE(config.open(QIODevice::ReadWrite));
        QByteArray text = config.readAll();
        // Swaps the full path of the certificate for the bare file name copied above.
        text.replace(cert.toUtf8(), "backoffice.pem");
        // Emptied before writing, which also moves the position back to the start; otherwise the
        // new text would land after the old.
        config.resize(0);
        config.write(text);
    }
    ASSERT_TRUE(Globals::ConfigApp->Server().LoadConfig(false));
    const TServerConnection trusted = Globals::ConfigApp->Server().Connection();
    // The bare name from the configuration must come out as a full path in the program's folder.
    EXPECT_EQ(trusted.TrustedCertFile, GlobalFunction::LoadFile(QStringLiteral("backoffice.pem")));

    TRecordSet data;
    EXPECT_TRUE(ServerApi(trusted).UserLogin(data, QStringLiteral("cashier"), server.DemoPassword()))
        << Messages(data).toStdString();
    EXPECT_TRUE(ServerApi(trusted).ItemGetData(data, QString()));
    data.First();
    const QString picture = data.FieldByName(QStringLiteral("image_name")).AsString();
    // An empty name would leave the download below with nothing to prove.
    ASSERT_FALSE(picture.isEmpty());
    // Pictures are checked separately, to show that downloads accept the certificate as the other
    // calls do.
    EXPECT_TRUE(ServerApi(trusted).DownloadItemPicture(picture));
    EXPECT_TRUE(QFileInfo::exists(GlobalFunction::LoadFile(picture)));

    // Without it the same server is refused, and so is a certificate file that is not there.
    TServerConnection untrusted = trusted;
    untrusted.TrustedCertFile.clear();
    EXPECT_FALSE(ServerApi(untrusted).TableGetData(data));
    // Looks for one word in either case, since the full wording comes from the TLS library.
    EXPECT_TRUE(Messages(data).contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << Messages(data).toStdString();
    untrusted.TrustedCertFile = work.File(QStringLiteral("missing.pem"));
    EXPECT_FALSE(ServerApi(untrusted).TableGetData(data));
    // The message must name the file, so that a wrong path in the configuration can be found from
    // it.
    EXPECT_TRUE(Messages(data).contains(QStringLiteral("missing.pem"))) << Messages(data).toStdString();
}

} // namespace
