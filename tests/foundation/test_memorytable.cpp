// JSON text <-> record set: type inference, text sizes, error layouts, request bodies.

#include "QtTestPrint.h"
#include "TestSupport.h"

#include "foundation/OrvHelperMemoryTable.h"

#include <QStringList>

namespace
{

// Loads JSON replies into record sets, writes record sets back as JSON, and checks the fields,
// rows and texts that come out. Most loading tests call LoadFromJSON and then compare the field
// layout as plain values and the rows as column lists. A text that cannot be loaded usually leaves
// the fields status and messages, and the last argument decides whether a row describing the error
// is added. The request body tests build or load a set and serialise it. Several of these steps
// move the set's cursor, so the order of reads matters.
struct FieldShape {
    QString Name;
    TFieldType Type;
    int Size;
};

std::vector<FieldShape> Shape(TRecordSet& ds)
{
    std::vector<FieldShape> shape;
    // The size is reported as 0 for fields that are not text, so no test depends on what the set
    // stores there.
    for (const TFieldDef& def : ds.FieldList())
        shape.push_back({def.Name, def.DataType, def.DataType == TFieldType::String ? def.Size : 0});
    return shape;
}

QStringList Column(TRecordSet& ds, const QString& field)
{
    QStringList values;
    // The walk leaves the cursor past the last row, so anything that reads the current row has to
    // come before it or call First again.
    for (ds.First(); !ds.Eof(); ds.Next())
        values << ds.FieldByName(field).AsString();
    return values;
}

QString Messages(TRecordSet& ds)
{
    return ds.FieldByName(QStringLiteral("messages")).AsString();
}

} // namespace

TEST(LoadFromJSON, ArrayInfersTypesAndKeepsNumberDigits)
{
    TRecordSet ds;
    ASSERT_TRUE(LoadFromJSON(ds,
                             R"([{"id":1,"name":"Nasi Goreng","price":25000.50,"active":true,"note":null},
                                 {"id":2,"name":"Es Teh","price":1e3,"active":false,"note":"less ice"}])",
                             true));
    const auto shape = Shape(ds);
    ASSERT_EQ(shape.size(), 5u);
    // Whole numbers such as 1 and 2 also give a Float field, not an Integer one.
    EXPECT_EQ(shape[0].Type, TFieldType::Float);
    EXPECT_EQ(shape[1].Type, TFieldType::String);
    EXPECT_EQ(shape[1].Size, 255);
    EXPECT_EQ(shape[2].Type, TFieldType::Float);
    EXPECT_EQ(shape[3].Type, TFieldType::Boolean);
    EXPECT_EQ(shape[4].Type, TFieldType::String);
    EXPECT_EQ(ds.RecordCount(), 2);
    // Loading leaves the cursor on the first row. This is checked before Column runs, as Column
    // moves it to the end.
    EXPECT_EQ(ds.RecNo(), 1);
    // A Float column holds values, not digits: 25000.50 comes back as 25000.5 and 1e3 as 1000.
    EXPECT_EQ(Column(ds, "price"), QStringList({"25000.5", "1000"}));
    EXPECT_EQ(Column(ds, "active"), QStringList({"True", "False"}));
    // A JSON null in a text column becomes the four-letter text "null", not an empty value.
    EXPECT_EQ(Column(ds, "note"), QStringList({"null", "less ice"}));
}

TEST(LoadFromJSON, MixedColumnBecomesTextOfSize255)
{
    TRecordSet ds;
    ASSERT_TRUE(LoadFromJSON(ds, R"([{"a":1},{"a":"x"}])", true));
    const auto shape = Shape(ds);
    ASSERT_EQ(shape.size(), 1u);
    EXPECT_EQ(shape[0].Type, TFieldType::String);
    EXPECT_EQ(shape[0].Size, 255);
    EXPECT_EQ(Column(ds, "a"), QStringList({"1", "x"}));
}

TEST(LoadFromJSON, ObjectWithNestedArrayKeepsItsJsonText)
{
    TRecordSet ds;
    ASSERT_TRUE(LoadFromJSON(ds, R"({"data":[{"x":1.50,"y":"é"}],"status":200})", true));
    const auto shape = Shape(ds);
    ASSERT_EQ(shape.size(), 2u);
    EXPECT_EQ(shape[0].Type, TFieldType::String);
    // Nested JSON gets the fixed size 250000 whatever its length. By the rule for plain text these
    // 25 characters would give 255.
    EXPECT_EQ(shape[0].Size, 250000);
    EXPECT_EQ(shape[1].Type, TFieldType::Float);
    EXPECT_EQ(ds.RecordCount(), 1);
    // The number keeps its digits as written; non-ASCII is escaped.
    EXPECT_EQ(ds.FieldByName("data").AsString(), QStringLiteral(R"([{"x":1.50,"y":"\u00e9"}])"));
    EXPECT_EQ(ds.FieldByName("status").AsString(), "200");
}

TEST(LoadFromJSON, EmptyAndInvalidTextsGiveTheErrorLayout)
{
    // An empty text, an empty array and an empty object are treated alike, with or without blanks
    // around or inside the brackets.
    for (const QString& text :
         {QString(), QStringLiteral("  []  "), QStringLiteral("{}"), QStringLiteral("[ ]")}) {
        TRecordSet ds;
        // The call returns false although the set now holds a row, so callers must go by the
        // result and not by RecordCount.
        EXPECT_FALSE(LoadFromJSON(ds, text, false)) << text.toStdString();
        ASSERT_EQ(ds.FieldCount(), 2);
        EXPECT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.FieldByName("status").AsInteger(), 400);
        EXPECT_EQ(Messages(ds), "No data found");
        // The field is made to fit its message: the 13 characters of "No data found" plus 10.
        EXPECT_EQ(ds.FieldByName("messages").Size(), 13 + 10);
    }
    TRecordSet ds;
    EXPECT_FALSE(LoadFromJSON(ds, "not json", false));
    EXPECT_EQ(Messages(ds), "Invalid JSON : not json");
    // 42 is valid JSON but neither an object nor an array, so it fails too. With true as the last
    // argument the two error fields are created but no row is added.
    EXPECT_FALSE(LoadFromJSON(ds, "42", true));
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.FieldCount(), 2);
}

TEST(RequestBody, NumberRuleAndBooleans)
{
    TRecordSet ds;
    ds.AddFieldDef("code", TFieldType::String, 20);
    ds.AddFieldDef("qty", TFieldType::String, 20);
    ds.AddFieldDef("price", TFieldType::Float);
    ds.AddFieldDef("done", TFieldType::Boolean);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("code").SetAsString("0012");
    ds.FieldByName("qty").SetAsString("3");
    ds.FieldByName("price").SetAsFloat(12.5);
    ds.FieldByName("done").SetAsBoolean(true);
    ds.Post();
    // A text goes out as a number only if it is a plain whole number. "3" loses its quotes
    // although the field is a String, "0012" keeps them so that its zeros survive, and 12.5 is
    // quoted although the field is a Float.
    EXPECT_EQ(HelperJSONRequest::toJSON(ds),
              QStringLiteral(R"({"data":[{"code":"0012","qty":3,"price":"12.5","done":true}]})"));
    // Serialising walks the set and leaves it at the end, unlike ToJSONArray, which leaves it on
    // the first row.
    EXPECT_TRUE(ds.Eof());
}

TEST(RequestBody, NameValueList)
{
    // Values go as given: a dish may be called "True".
    EXPECT_EQ(HelperJSONRequest::toJSON(QStringList({"active=1", "name=True", "note=FALSE"})),
              QStringLiteral(R"({"active":"1","name":"True","note":"FALSE"})"));
    // An empty list gives an empty string, not "{}".
    EXPECT_EQ(HelperJSONRequest::toJSON(QStringList()), QString());
}

TEST(LoadFromJSON, NumberBooleanConflictsFailWithTheErrorLayout)
{
    // true then 2: the later number makes the column float and "true" does not fit it.
    // 2 then true: the column is Boolean and "2" does not fit.
    const struct {
        const char* Json;
        TFieldType Type;
    } cases[] = {{R"([{"a":true},{"a":2}])", TFieldType::Float},
                 {R"([{"a":2},{"a":true}])", TFieldType::Boolean}};
    for (const auto& c : cases) {
        MessageCapture capture;
        TRecordSet ds;
        // Called alone, this step only builds the fields, so the inferred type can be seen.
        // LoadFromJSON below fails while filling and replaces the fields with the error layout.
        HelperFunctionMemoryTable::CreateDatasetFromArray(ds, QLatin1String(c.Json));
        ASSERT_EQ(ds.FieldCount(), 1) << c.Json;
        EXPECT_EQ(ds.Fields(0).DataType(), c.Type) << c.Json;
        EXPECT_FALSE(LoadFromJSON(ds, QLatin1String(c.Json), false)) << c.Json;
        EXPECT_TRUE(Messages(ds).startsWith("Error parse JSON : ")) << Messages(ds).toStdString();
        EXPECT_EQ(ds.FieldByName("messages").Size(), Messages(ds).size() + 10);
        EXPECT_TRUE(capture.Messages().empty()); // a fill error is no message box
    }
}

TEST(LoadFromJSON, TextFieldSizes)
{
    // The lengths 1 to 204 give 255. Longer ones give the length plus a quarter, with halves
    // rounded to even: 206 makes 257.5 and so 258, while 210 makes 262.5 and so 262. Length 0
    // gives 250000.
    const struct {
        int Length;
        int Size;
    } sizes[] = {{0, 250000}, {1, 255},   {10, 255},  {204, 255},
                 {206, 258},  {210, 262}, {300, 375}, {1000, 1250}};
    for (const auto& s : sizes)
        EXPECT_EQ(HelperFunctionMemoryTable::TextFieldSize(s.Length), s.Size) << s.Length;

    TRecordSet ds;
    const QString longText(1000, QLatin1Char('x'));
    ASSERT_TRUE(LoadFromJSON(ds,
                             QStringLiteral(R"({"long":"%1","short":"0123456789","empty":"","nul":null,)"
                                            R"("emoji":"%2"})")
                                 .arg(longText, QString(206, QChar(0x00e9)) + QStringLiteral("\U0001F600")),
                             true));
    const auto shape = Shape(ds);
    EXPECT_EQ(shape[0].Size, 1250);
    EXPECT_EQ(shape[1].Size, 255);
    EXPECT_EQ(shape[2].Size, 250000);
    EXPECT_EQ(shape[3].Size, 255);      // "null" has four characters
    EXPECT_EQ(shape[4].Size, 208 + 52); // 208 UTF-16 units: the emoji takes two
    EXPECT_EQ(ds.FieldByName("long").AsString(), longText);
    EXPECT_EQ(ds.FieldByName("nul").AsString(), "null");

    // In a column, the longest value counts once the column is text.
    ASSERT_TRUE(LoadFromJSON(
        ds, QStringLiteral(R"([{"a":null},{"a":"%1"},{"a":"b"}])").arg(QString(400, 'y')), true));
    // The longest value is in the middle row, so neither the first nor the last row alone could
    // give this size: 400 plus a quarter is 500.
    EXPECT_EQ(Shape(ds)[0].Size, 500);
}

TEST(LoadFromJSON, TextColumnKeepsNumberDigitsAsWritten)
{
    TRecordSet ds;
    ASSERT_TRUE(LoadFromJSON(
        ds, R"([{"v":"s"},{"v":1.50},{"v":1E3},{"v":-0.0},{"v":12345678901234567890123}])", true));
    // The first value makes this a text column, so the numbers are stored as they were written. In
    // a Float column 1.50 would read back as 1.5, and a double cannot hold all 23 digits of the
    // last one.
    EXPECT_EQ(Column(ds, "v"), QStringList({"s", "1.50", "1E3", "-0.0", "12345678901234567890123"}));
}

TEST(LoadFromJSON, ElementsOrderingKeysDifferentlyTakeTheLastNames)
{
    TRecordSet ds;
    ASSERT_TRUE(LoadFromJSON(ds, R"([{"a":1,"b":"x"},{"b":"y","a":2}])", true));
    const auto shape = Shape(ds);
    ASSERT_EQ(shape.size(), 2u);
    // The fields follow the member order of the last element, b before a, while the values are
    // still matched by name, so the first row keeps its own pairs.
    EXPECT_EQ(shape[0].Name, "b");
    EXPECT_EQ(shape[0].Type, TFieldType::String);
    EXPECT_EQ(shape[1].Name, "a");
    EXPECT_EQ(Column(ds, "b"), QStringList({"x", "y"}));
    EXPECT_EQ(Column(ds, "a"), QStringList({"1", "2"}));
}

TEST(LoadFromJSON, MalformedElementsEndInTheErrorLayout)
{
    const struct {
        const char* Json;
        const char* Error; // beginning of the error message, nullptr when the conversion succeeds
        // Among these cases a message box appears for surplus members and for two fields with one
        // name. The other failures are reported in the messages field alone.
        bool MessageBox;
    } cases[] = {
        {R"([{"a":1,"b":2},{"a":3}])", nullptr, false},                     // fewer members are fine
        {R"([{"n":true},{"n":"1e400"}])", nullptr, false},                  // a text column
        {R"([{"a":1,"b":2},{"a":3,"c":4}])", "Error parse JSON : ", false}, // no member named like "b"
        {R"([{"a":1},{"a":2,"b":3}])", "Error parse JSON : ", true},        // more members than fields
        {R"([{"a":1},5])", "Error parse JSON : ", false},                   // an element that is no object
        {R"([{"a":1,"A":2}])", "Error parse JSON : ", true},                // two fields with one name
        {R"([{"n":"x"},{"n":1e400}])", "Invalid JSON : ", false},           // a number no double holds
    };
    for (const auto& c : cases) {
        MessageCapture capture;
        TRecordSet ds;
        const bool ok = LoadFromJSON(ds, QLatin1String(c.Json), false);
        EXPECT_EQ(ok, c.Error == nullptr) << c.Json;
        // The second test keeps a null prefix out of the comparison when a case fails
        // unexpectedly. The check above has already reported that mismatch.
        if (!ok && c.Error) {
            EXPECT_TRUE(Messages(ds).startsWith(QLatin1String(c.Error))) << c.Json;
            EXPECT_EQ(ds.RecordCount(), 1);
        }
        EXPECT_EQ(capture.Messages().size(), c.MessageBox ? 1u : 0u) << c.Json;
    }
}

TEST(LoadFromJSON, ErrorsThatReachTheCaller)
{
    TRecordSet ds;
    // Field names are compared without regard to case, so host and HOST clash. For this object the
    // error reaches the caller, while the array with a and A in the test above ended in the error
    // layout.
    EXPECT_THROW(LoadFromJSON(ds, R"({"host":"a","HOST":"b"})", true), EJSONConversionError);
    // Called directly, the field builder throws on an empty array, which LoadFromJSON answers with
    // "No data found".
    EXPECT_THROW(HelperFunctionMemoryTable::CreateDatasetFromArray(ds, "[]"), EJSONConversionError);
    // Deep nesting is refused as invalid, not a crash.
    const QString deep = QString(100000, '[') + QString(100000, ']');
    EXPECT_FALSE(LoadFromJSON(ds, deep, false));
    EXPECT_TRUE(Messages(ds).startsWith("Invalid JSON : "));
    EXPECT_EQ(HelperFunctionMemoryTable::GetType(deep), TTypeJSON::None);
}

TEST(LoadFromJSON, GetTypeOfTexts)
{
    // The type depends on the whole text being valid, not on its first character: "{" and "[1] x"
    // both give None. A valid text whose root is a plain value gives None as well.
    const struct {
        const char* Json;
        TTypeJSON Type;
    } cases[] = {{"[1]", TTypeJSON::ArrayData}, {" {\"a\":1} ", TTypeJSON::ObjectData},
                 {"1", TTypeJSON::None},        {"\"s\"", TTypeJSON::None},
                 {"", TTypeJSON::None},         {"{", TTypeJSON::None},
                 {"[1] x", TTypeJSON::None},    {"null", TTypeJSON::None}};
    for (const auto& c : cases)
        EXPECT_EQ(HelperFunctionMemoryTable::GetType(QLatin1String(c.Json)), c.Type) << c.Json;
}

TEST(ToJSON, ArrayEscapesAndCursor)
{
    TRecordSet ds;
    // A set without fields gives "{}", while one with fields but no rows gives "[]" below.
    EXPECT_EQ(ToJSONArray(ds), "{}");
    ds.AddFieldDef("name", TFieldType::String, 100);
    ds.AddFieldDef("price", TFieldType::Float);
    ds.AddFieldDef("ok", TFieldType::Boolean);
    ds.AddFieldDef("n", TFieldType::Integer);
    ds.CreateDataSet();
    EXPECT_EQ(ToJSONArray(ds), "[]");
    ds.Append();
    ds.FieldByName("name").SetAsString(QStringLiteral("Caf\u00e9 \"A\"\\\n\t\x7f") +
                                       QStringLiteral("\U0001F600"));
    ds.FieldByName("price").SetAsFloat(15000);
    ds.FieldByName("ok").SetAsBoolean(false);
    ds.Post();
    ds.Append();
    ds.FieldByName("name").SetAsString("b");
    // The sum is done in float on purpose: the nearest float to 4.26, widened to double, shows as
    // 4.26000022888184 at 15 significant digits.
    ds.FieldByName("price").SetAsFloat(double(35.5f * 12.0f / 100.0f));
    ds.Post();
    EXPECT_EQ(ToJSONArray(ds),
              QStringLiteral(R"([{"name":"Caf\u00e9 \"A\"\\\u000a\u0009)") + QChar(0x7f) +
                  QStringLiteral(R"(\ud83d\ude00","price":"15000","ok":"False","n":""},)") +
                  QStringLiteral(R"({"name":"b","price":"4.26000022888184","ok":"","n":""}])"));
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(
        ToFormattedJSON(ds).startsWith("[\n    {\n        \"name\": \"Caf\\u00e9 \\\"A\\\"\\\\\\u000a"));
}

TEST(ToJSON, FormatJSONIndentsFourSpacesAndKeepsDigits)
{
    EXPECT_EQ(HelperJSONRequest::FormatJSON(R"({"a":1.50,"b":[],"c":{},"d":[true,null]})"),
              "{\n    \"a\": 1.50,\n    \"b\": [],\n    \"c\": {},\n    \"d\": [\n        true,\n        "
              "null\n    ]\n}");
    // A root that is a plain value and a text that is not JSON both give an empty string, so the
    // result does not tell the two apart.
    EXPECT_EQ(HelperJSONRequest::FormatJSON("12"), "");
    EXPECT_EQ(HelperJSONRequest::FormatJSON("nope"), "");
}

TEST(RequestBody, WhichTextsTravelAsNumbers)
{
    // The quotes are dropped only for an optional minus and digits without a leading zero, within
    // the range of a 32-bit integer: 2147483647 goes out as a number and 2147483648 as a string. A
    // blank, a plus sign, a decimal point or an exponent keeps the quotes.
    const struct {
        const char* Text;
        const char* Json;
    } cases[] = {
        {"12", "12"},
        {"0", "0"},
        {"-5", "-5"},
        {"007", "\"007\""},
        {"0812", "\"0812\""},
        {"12.5", "\"12.5\""},
        {"1e3", "\"1e3\""},
        {"", "\"\""},
        {"abc", "\"abc\""},
        {"+5", "\"+5\""},
        {"-05", "\"-05\""},
        {" 12", "\" 12\""},
        {"2147483647", "2147483647"},
        {"2147483648", "\"2147483648\""},
    };
    TRecordSet ds;
    ds.AddFieldDef("v", TFieldType::String, 20);
    ds.CreateDataSet();
    for (const auto& c : cases) {
        // Emptying removes the rows but keeps the fields, so one set serves all the cases.
        ds.EmptyDataSet();
        ds.Append();
        ds.FieldByName("v").SetAsString(QLatin1String(c.Text));
        ds.Post();
        EXPECT_EQ(HelperJSONRequest::toJSON(ds),
                  QStringLiteral(R"({"data":[{"v":%1}]})").arg(QLatin1String(c.Json)))
            << c.Text;
    }
    // These checks are looser than the rule for request bodies: "007" passes all three, yet it
    // travels in quotes. They cannot be used to predict what toJSON writes.
    const struct {
        const char* Text;
        bool Float, Integer, Number;
    } checks[] = {{"12", true, true, true},     {"-5", true, true, true},    {"007", true, true, true},
                  {"12.5", true, false, false}, {"1e3", true, false, false}, {"", false, false, false},
                  {"abc", false, false, false}};
    for (const auto& c : checks) {
        EXPECT_EQ(HelperCheck::IsFloat(QLatin1String(c.Text)), c.Float) << c.Text;
        EXPECT_EQ(HelperCheck::IsInteger(QLatin1String(c.Text)), c.Integer) << c.Text;
        EXPECT_EQ(HelperCheck::IsNumber(QLatin1String(c.Text)), c.Number) << c.Text;
    }
}

TEST(RequestBody, RowsOfAConvertedReplyAndEmptySets)
{
    TRecordSet ds;
    ASSERT_TRUE(LoadFromJSON(
        ds, R"([{"id":3,"name":"Tea","price":12.5,"on":false},{"id":4,"name":"x\"y","price":7,"on":true}])",
        true));
    // The rule looks at each value's text, not at the field type, so one Float column yields the
    // string "12.5" in the first row and the number 7 in the second. The quote inside the name is
    // escaped again on the way out.
    EXPECT_EQ(
        HelperJSONRequest::toJSON(ds),
        R"({"data":[{"id":3,"name":"Tea","price":"12.5","on":false},{"id":4,"name":"x\"y","price":7,"on":true}]})");
    ds.EmptyDataSet();
    EXPECT_EQ(HelperJSONRequest::toJSON(ds), R"({"data":[]})");
}

TEST(RequestBody, NameValueListDetails)
{
    // A line is split at its first "=", so note keeps "a=b", and a line without one is dropped.
    // Values are looked up by name without regard to case and the first match wins, so
    // "name=second" is written with the value first.
    EXPECT_EQ(HelperJSONRequest::toJSON(QStringList(
                  {"active=0", "note=a=b", "Name=first", "name=second", "no separator", "empty="})),
              QStringLiteral(R"({"active":"0","note":"a=b","Name":"first","name":"first","empty":""})"));
    EXPECT_EQ(HelperJSONRequest::toJSON(QStringList({QStringLiteral("city=Bandung \u00e9")})),
              QStringLiteral(R"({"city":"Bandung \u00e9"})"));
}

TEST(RecordSetText, StringListAndAllValues)
{
    // In name=value lines a Boolean field reads "1"/"0", the form the server takes; a text that
    // merely says "True" stays as it is.
    TRecordSet ds;
    ASSERT_TRUE(LoadFromJSON(ds, R"({"id":1,"name":"True","hot":true,"iced":false})", true));
    QStringList list({"keep=me"});
    // The lines are added after what the list already holds, which is why "keep=me" stays in
    // front.
    DatasetToStringList(ds, list);
    EXPECT_EQ(list, QStringList({"keep=me", "id=1", "name=True", "hot=1", "iced=0"}));
    // Here Booleans read as True and False, not as 1 and 0, and each value is followed by a blank,
    // the last one included.
    EXPECT_EQ(GetAllValue(ds), "1 True True False ");
}
