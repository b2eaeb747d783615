// JSON text <-> record set: type inference, text sizes, error layouts, request bodies.

#include "TestSupport.h"

#include "foundation/OrvHelperMemoryTable.h"

#include <QStringList>

namespace
{

struct FieldShape {
    QString Name;
    TFieldType Type;
    int Size;
};

std::vector<FieldShape> Shape(TRecordSet& ds)
{
    std::vector<FieldShape> shape;
    for (const TFieldDef& def : ds.FieldList())
        shape.push_back({def.Name, def.DataType, def.DataType == TFieldType::String ? def.Size : 0});
    return shape;
}

QStringList Column(TRecordSet& ds, const QString& field)
{
    QStringList values;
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
    EXPECT_EQ(shape[0].Type, TFieldType::Float);
    EXPECT_EQ(shape[1].Type, TFieldType::String);
    EXPECT_EQ(shape[1].Size, 255);
    EXPECT_EQ(shape[2].Type, TFieldType::Float);
    EXPECT_EQ(shape[3].Type, TFieldType::Boolean);
    EXPECT_EQ(shape[4].Type, TFieldType::String);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(Column(ds, "price"), QStringList({"25000.5", "1000"}));
    EXPECT_EQ(Column(ds, "active"), QStringList({"True", "False"}));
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
    EXPECT_EQ(shape[0].Size, 250000);
    EXPECT_EQ(shape[1].Type, TFieldType::Float);
    EXPECT_EQ(ds.RecordCount(), 1);
    // The number keeps its digits as written; non-ASCII is escaped.
    EXPECT_EQ(ds.FieldByName("data").AsString(), QStringLiteral(R"([{"x":1.50,"y":"\u00e9"}])"));
    EXPECT_EQ(ds.FieldByName("status").AsString(), "200");
}

TEST(LoadFromJSON, EmptyAndInvalidTextsGiveTheErrorLayout)
{
    for (const QString& text :
         {QString(), QStringLiteral("  []  "), QStringLiteral("{}"), QStringLiteral("[ ]")}) {
        TRecordSet ds;
        EXPECT_FALSE(LoadFromJSON(ds, text, false)) << text.toStdString();
        ASSERT_EQ(ds.FieldCount(), 2);
        EXPECT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.FieldByName("status").AsInteger(), 400);
        EXPECT_EQ(Messages(ds), "No data found");
        EXPECT_EQ(ds.FieldByName("messages").Size(), 13 + 10);
    }
    TRecordSet ds;
    EXPECT_FALSE(LoadFromJSON(ds, "not json", false));
    EXPECT_EQ(Messages(ds), "Invalid JSON : not json");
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
    EXPECT_EQ(HelperJSONRequest::toJSON(ds),
              QStringLiteral(R"({"data":[{"code":"0012","qty":3,"price":"12.5","done":true}]})"));
    EXPECT_TRUE(ds.Eof());
}

TEST(RequestBody, NameValueList)
{
    EXPECT_EQ(HelperJSONRequest::toJSON(QStringList({"active=TRUE", "name=x"})),
              QStringLiteral(R"({"active":"1","name":"x"})"));
    EXPECT_EQ(HelperJSONRequest::toJSON(QStringList()), QString());
}
