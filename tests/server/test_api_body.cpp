// The request bodies of the endpoint catalogue: member order, values, the whole-row rule and the
// order body whose "data" is a string holding the cart as a JSON array.

#include "RestTestSupport.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "server/ApiBody.h"
#include "server/ServerApi.h"

#include <QMessageAuthenticationCode>

#include <nlohmann/json.hpp>

#include <functional>

namespace
{

using ordered_json = nlohmann::ordered_json;

// Ordered JSON keeps members as they stand in the text, where plain nlohmann::json would sort them
// by name and hide a wrong order. Malformed text makes parse throw, which GoogleTest reports as a
// failure of the running test.
ordered_json Parse(const QString& text)
{
    return ordered_json::parse(text.toStdString());
}

// Member names in document order, so comparing the result with a list checks presence, absence and
// position in one go.
QStringList Keys(const ordered_json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Shared by the body tests. Connection must stay declared before Body: members are initialised in
// declaration order, and Body takes its id from Connection. That id is where each "resto_id=R7"
// expected below comes from.
class ApiBodyTest : public WorkDirTest
{
protected:
    const TServerConnection Connection{QStringLiteral("R7"), QStringLiteral("http://127.0.0.1:1/"),
                                       QStringLiteral("k"), QStringLiteral("v")};
    const ApiBody Body{Connection.RestoID};
};

// One row of the table: Build is a callable, so the body is made inside the loop, under the trace
// that names the case. Expected holds "name=value" lines in the order they must be sent.
struct BodyCase {
    const char* Name;
    std::function<TNameValueList()> Build;
    TNameValueList Expected;
};

TEST_F(ApiBodyTest, BodiesListMembersInWireOrder)
{
    // Worked out with Qt here instead of being written out as a literal. toHex gives lower-case
    // digits and the comparison is case-sensitive, so the letter case of the digest is fixed too.
    const QString hash = QString::fromLatin1(
        QMessageAuthenticationCode::hash("karvel", QByteArray(), QCryptographicHash::Sha256).toHex());
    // Order is part of the expectation and differs between bodies: resto_id leads most of them but
    // ends the OrderProgress ones. A history range covers whole days, so 2 to 22 November runs
    // from 00:00:00 on the first to 23:59:59 on the last, while Dashboard repeats its one date
    // without a time. With its flag false, ListQuery leaves only_item_not_null out altogether.
    const BodyCase cases[] = {
        {"UserLogin",
         [] { return ApiBody::UserLogin("cashier", "karvel"); },
         {"username=cashier", "password_hash=" + hash}},
        {"ListQueryOnlyItemNotNull",
         [this] { return Body.ListQuery("tea", true); },
         {"resto_id=R7", "keyword=tea", "page=0", "only_item_not_null=0", "limit=1000", "order=DESC"}},
        {"ListQuery",
         [this] { return Body.ListQuery("", false); },
         {"resto_id=R7", "keyword=", "page=0", "limit=1000", "order=DESC"}},
        {"RestoOnly", [this] { return Body.RestoOnly(); }, {"resto_id=R7"}},
        {"CategoryInsert",
         [this] { return Body.CategoryInsert("Drinks", "3"); },
         {"resto_id=R7", "category_name=Drinks", "category_index=3", "active=1"}},
        {"ItemsOfCategory", [this] { return Body.ItemsOfCategory("C1"); }, {"resto_id=R7", "category_id=C1"}},
        {"ItemInsert",
         [this] { return Body.ItemInsert("Tea", "Hot tea", "15000", "C1", ""); },
         {"resto_id=R7", "item_name=Tea", "description=Hot tea", "small_description=", "price=15000",
          "category_id=C1", "image_name=", "active=1"}},
        {"ModifiersOfItem", [this] { return Body.ModifiersOfItem("I9"); }, {"resto_id=R7", "item_id=I9"}},
        {"ModifierInsert",
         [this] { return Body.ModifierInsert("Sugar", "0", "3"); },
         {"resto_id=R7", "description=Sugar", "min=0", "max=3", "active=1"}},
        {"TableInsert",
         [this] { return Body.TableInsert("12", "Available"); },
         {"resto_id=R7", "table_number=12", "qr_code_data=", "status=Available"}},
        {"TransactionHistory",
         [this] { return Body.TransactionHistory(QDate(2024, 11, 2), QDate(2024, 11, 22), "INV"); },
         {"resto_id=R7", "date_start=2024-11-02 00:00:00", "date_end=2024-11-22 23:59:59", "keyword=INV",
          "page=0", "limit=1000", "order=DESC"}},
        {"Dashboard",
         [this] { return Body.Dashboard(QDate(2024, 1, 5)); },
         {"resto_id=R7", "date=2024-01-05", "date_start=2024-01-05", "date_end=2024-01-05"}},
        {"TransactionDetail",
         [this] { return Body.TransactionDetail("T1"); },
         {"transaction_id=T1", "resto_id=R7"}},
        {"OrderProgressFreeTable",
         [this] { return Body.OrderProgress("T1", "Complete", true); },
         {"transaction_id=T1", "order_progress=Complete", "update_table=1", "resto_id=R7"}},
        {"OrderProgressKeepTable",
         [this] { return Body.OrderProgress("T1", "In Progress", false); },
         {"transaction_id=T1", "order_progress=In Progress", "update_table=0", "resto_id=R7"}},
    };
    for (const auto& c : cases) {
        // All cases share the same assertions, so without this a failure would not tell which row
        // it came from.
        SCOPED_TRACE(c.Name);
        const TNameValueList list = c.Build();
        EXPECT_EQ(list, c.Expected);
        // On the wire: the same members in the same order, every value a JSON string.
        const ordered_json body = Parse(HelperJSONRequest::toJSON(list));
        QStringList names;
        // Cuts at the first '=', so "page=0" gives "page" and a value that held a '=' itself would
        // not disturb the name.
        for (const QString& line : c.Expected)
            names << line.section(QLatin1Char('='), 0, 0);
        EXPECT_EQ(Keys(body), names);
        // Holds for numbers and flags as well: page=0 has to arrive as "0", not as the number 0.
        for (const auto& [key, value] : body.items())
            EXPECT_TRUE(value.is_string()) << key;
    }
}

TEST_F(ApiBodyTest, ClearPasswordNeverInLoginBody)
{
    const QString body = HelperJSONRequest::toJSON(ApiBody::UserLogin("cashier", "Secret-Pa55"));
    EXPECT_FALSE(body.contains(QStringLiteral("Secret-Pa55")));
    // SHA-256 gives 32 bytes, written as two hex digits each, hence 64 characters. If the member
    // were missing, get would throw on the null value and the test would still fail.
    EXPECT_EQ(Parse(body)["password_hash"].get<std::string>().size(), 64u);
}

// A category row as Category/GetData delivers it, with a Boolean "active".
void FillCategoryRow(TRecordSet& row)
{
    // The order of these definitions is the order WholeRow is expected to send the members in, so
    // moving one changes the expected lists below.
    row.AddFieldDef(QStringLiteral("category_id"), TFieldType::String, 255);
    row.AddFieldDef(QStringLiteral("category_name"), TFieldType::String, 255);
    row.AddFieldDef(QStringLiteral("category_index"), TFieldType::Float);
    row.AddFieldDef(QStringLiteral("total_item"), TFieldType::Float);
    row.AddFieldDef(QStringLiteral("cdt"), TFieldType::String, 255);
    row.AddFieldDef(QStringLiteral("active"), TFieldType::Boolean);
    row.CreateDataSet();
    // The two rows differ only in category_id, which lets a test tell which row was sent.
    for (const char* id : {"C1", "C2"}) {
        row.Append();
        row.FieldByName(QStringLiteral("category_id")).SetAsString(QString::fromLatin1(id));
        row.FieldByName(QStringLiteral("category_name")).SetAsString(QStringLiteral("Drinks"));
        row.FieldByName(QStringLiteral("category_index")).SetAsFloat(3);
        row.FieldByName(QStringLiteral("total_item")).SetAsFloat(12.5);
        row.FieldByName(QStringLiteral("cdt")).SetAsString(QStringLiteral("2024-11-20 10:00:00"));
        row.FieldByName(QStringLiteral("active")).SetAsBoolean(true);
        row.Post();
    }
}

TEST_F(ApiBodyTest, WholeRowKeepsEveryFieldAndReplacesInPlace)
{
    TRecordSet row;
    FillCategoryRow(row);
    // Record numbers count from 1, so this is the C2 row. Choosing the second row shows that
    // WholeRow sends the current row and not simply the first.
    row.SetRecNo(2);

    const TNameValueList edited = ApiBody::WholeRow(
        row, {QStringLiteral("category_name=Hot Drinks"), QStringLiteral("category_index=4")});
    // The two replaced members keep the places they have in the row, and the four others go along
    // unchanged, with 12.5 keeping its fraction.
    EXPECT_EQ(edited, (TNameValueList{"category_id=C2", "category_name=Hot Drinks", "category_index=4",
                                      "total_item=12.5", "cdt=2024-11-20 10:00:00", "active=1"}));
    const ordered_json body = Parse(HelperJSONRequest::toJSON(edited));
    EXPECT_EQ(body["active"], "1"); // a Boolean travels as "1"/"0"
    EXPECT_EQ(body["category_index"], "4");

    // Soft delete: the new value goes as written; a replacement is matched without regard to case.
    const ordered_json deleted =
        Parse(HelperJSONRequest::toJSON(ApiBody::WholeRow(row, {QStringLiteral("ACTIVE=0")})));
    // "ACTIVE=0" must change the existing member under the row's own spelling. A case-sensitive
    // match would have left active at "1" and added a seventh member.
    EXPECT_EQ(Keys(deleted),
              (QStringList{"category_id", "category_name", "category_index", "total_item", "cdt", "active"}));
    EXPECT_EQ(deleted["active"], "0");
    // Still the stored name: the "Hot Drinks" of the first call went into that call's list only.
    EXPECT_EQ(deleted["category_name"], "Drinks");

    // A field the row lacks is added at the end; an empty new value is kept, not dropped.
    const TNameValueList extra =
        ApiBody::WholeRow(row, {QStringLiteral("available=1"), QStringLiteral("cdt=")});
    EXPECT_EQ(extra.last(), QStringLiteral("available=1"));
    EXPECT_TRUE(extra.contains(QStringLiteral("cdt=")));

    // The row itself is untouched and the cursor stays.
    EXPECT_EQ(row.RecNo(), 2);
    EXPECT_EQ(row.FieldByName(QStringLiteral("category_name")).AsString(), QStringLiteral("Drinks"));
    EXPECT_TRUE(row.FieldByName(QStringLiteral("active")).AsBoolean());
}

TEST_F(ApiBodyTest, RowTextsGoAsTheyAreAndFlagsAsDigits)
{
    // A row as the server sent it: texts that read like Booleans are names and notes, and only the
    // Boolean columns become "1"/"0".
    TRecordSet row;
    // An assertion that stops the test, since the checks below need a loaded row to read from.
    ASSERT_TRUE(LoadFromJSON(
        row, R"([{"item_name":"True","description":"FALSE","price":15000,"available":true,"active":false}])",
        true));
    // With no replacements, the body shows how the stored values alone are turned into text.
    const ordered_json body = Parse(HelperJSONRequest::toJSON(ApiBody::WholeRow(row, {})));
    EXPECT_EQ(body["item_name"], "True");
    EXPECT_EQ(body["description"], "FALSE");
    EXPECT_EQ(body["price"], "15000");
    EXPECT_EQ(body["available"], "1");
    EXPECT_EQ(body["active"], "0");
}

TEST_F(ApiBodyTest, OrderBodyCarriesHeaderInOrderAndCartAsString)
{
    TRecordSet cart;
    cart.AddFieldDef(QStringLiteral("item_id"), TFieldType::String, 40);
    cart.AddFieldDef(QStringLiteral("item_type"), TFieldType::String, 20);
    cart.AddFieldDef(QStringLiteral("qty"), TFieldType::Integer);
    cart.AddFieldDef(QStringLiteral("price"), TFieldType::Float);
    cart.CreateDataSet();
    cart.Append();
    cart.FieldByName(QStringLiteral("item_id")).SetAsString(QStringLiteral("I1"));
    cart.FieldByName(QStringLiteral("item_type")).SetAsString(QStringLiteral("MAIN"));
    cart.FieldByName(QStringLiteral("qty")).SetAsInteger(2);
    cart.FieldByName(QStringLiteral("price")).SetAsFloat(15000);
    cart.Post();

    // Given out of order, with one member missing and one unknown.
    const TNameValueList header{"status=Pending", "transaction_id=T-1", "resto_id=R7",  "grand_amount=33600",
                                "update_table=1", "unknown=x",          "invoice=INV.1"};
    const TNameValueList list = ApiBody::TransactionInsert(header, cart);
    const ordered_json body = Parse(HelperJSONRequest::toJSON(list));

    // The expected order comes from the same list the program publishes, with the cart's "data"
    // after all header members.
    QStringList expectedKeys = ApiBody::TransactionHeaderNames();
    expectedKeys << QStringLiteral("data");
    EXPECT_EQ(Keys(body), expectedKeys);
    // The check above would follow any change to TransactionHeaderNames, so the count is fixed
    // separately: 19 header members plus "data".
    EXPECT_EQ(expectedKeys.size(), 20);
    EXPECT_EQ(body["transaction_id"], "T-1");
    EXPECT_EQ(body["status"], "Pending");
    EXPECT_EQ(body["update_table"], "1");
    EXPECT_EQ(body["customer_name"], ""); // missing values are sent empty
    EXPECT_FALSE(body.contains("unknown"));

    // The cart is encoded twice: the outer parse yields a string, and only parsing that string
    // again yields the array. The assertions stop the test here because the reads below depend on
    // each step.
    ASSERT_TRUE(body["data"].is_string());
    const ordered_json lines = ordered_json::parse(body["data"].get<std::string>());
    ASSERT_TRUE(lines.is_array());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["item_id"], "I1");
    // Cart values travel as strings too, whatever their column type: the Integer 2 becomes "2" and
    // the Float 15000 becomes "15000", without decimals.
    EXPECT_EQ(lines[0]["qty"], "2");
    EXPECT_EQ(lines[0]["price"], "15000");
}

// A body that cannot be built is reported in the form of an answer: the call returns false and
// leaves one row in data with status 400, so a caller can read the failure from the record set.
TEST_F(ApiBodyTest, UnbuildableBodyBecomesErrorRowWithoutRequest)
{
    TRecordSet closed; // never opened: there is no current row to send
    TRecordSet data;
    EXPECT_FALSE(ServerApi(Connection).CategoryUpdateData(data, closed, {QStringLiteral("active=0")}));
    // Stops the test if there is no row, because the status is read from it next.
    ASSERT_EQ(data.RecordCount(), 1);
    EXPECT_EQ(data.FieldByName(QStringLiteral("status")).AsInteger(), 400);
    // It failed before any connection (the configured port is closed).
    EXPECT_FALSE(Messages(data).startsWith(QStringLiteral("REST request failed")));
}

} // namespace
