// The record set: typed fields, cursor, filter, order, copy and a second cursor over the same rows.

#include "TestSupport.h"

#include "foundation/RecordSet.h"

namespace
{

// A small menu-like record set: name (text), level (float), price (float), vegan (Boolean).
void MakeMenu(TRecordSet& ds)
{
    ds.AddFieldDef("name", TFieldType::String, 50);
    ds.AddFieldDef("level", TFieldType::Float);
    ds.AddFieldDef("qty", TFieldType::Integer);
    ds.AddFieldDef("vegan", TFieldType::Boolean);
    ds.CreateDataSet();
    const struct {
        const char* Name;
        double Level;
        int Qty;
        bool Vegan;
    } rows[] = {
        {"Tea", 1, 3, true}, {"Rice", 0, 1, true}, {"Chicken", 1, 2, false}, {"O'Brien Stew", 0, 5, false}};
    for (const auto& r : rows) {
        ds.Append();
        ds.FieldByName("name").SetAsString(QString::fromLatin1(r.Name));
        ds.FieldByName("level").SetAsFloat(r.Level);
        ds.FieldByName("qty").SetAsInteger(r.Qty);
        ds.FieldByName("vegan").SetAsBoolean(r.Vegan);
        ds.Post();
    }
}

QStringList Names(TRecordSet& ds)
{
    QStringList names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names << ds.FieldByName("name").AsString();
    return names;
}

} // namespace

TEST(RecordSet, CursorWalksRowsAndRecNoIsOneBased)
{
    TRecordSet ds;
    MakeMenu(ds);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(Names(ds), QStringList({"Tea", "Rice", "Chicken", "O'Brien Stew"}));
    ds.SetRecNo(3);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Chicken"); // names ignore case
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("name").AsString(), "O'Brien Stew");
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldCount(), 4);
}

TEST(RecordSet, FieldTextConversions)
{
    TRecordSet ds;
    MakeMenu(ds);
    ds.First();
    EXPECT_EQ(ds.FieldByName("vegan").AsString(), "True");
    ds.Edit();
    ds.FieldByName("vegan").SetAsString("FALSE");
    ds.FieldByName("level").SetAsString("12.5");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("vegan").AsString(), "False");
    EXPECT_EQ(ds.FieldByName("level").AsString(), "12.5");
    EXPECT_THROW(ds.FieldByName("vegan").SetAsString("2"), ERecordSetError);
    EXPECT_THROW(ds.FieldByName("level").SetAsString("abc"), ERecordSetError);
    EXPECT_THROW(ds.FieldByName("missing"), ERecordSetError);
    try {
        ds.FieldByName("missing");
    } catch (const ERecordSetError& e) {
        EXPECT_TRUE(e.Message().contains("missing"));
    }
}

TEST(RecordSet, FilterWithQuotedTextAndAnd)
{
    TRecordSet ds;
    MakeMenu(ds);
    ds.SetFilter("level = 0 AND name = 'O''Brien Stew'");
    ds.SetFiltered(true);
    EXPECT_EQ(Names(ds), QStringList({"O'Brien Stew"}));
    ds.SetFilter("name = 'tea'");
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.SetCaseInsensitiveFilter(true);
    EXPECT_EQ(Names(ds), QStringList({"Tea"}));
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(RecordSet, OrderByIndexFieldNames)
{
    TRecordSet ds;
    MakeMenu(ds);
    ds.SetIndexFieldNames("qty:A");
    EXPECT_EQ(Names(ds), QStringList({"Rice", "Chicken", "Tea", "O'Brien Stew"}));
    ds.SetIndexFieldNames("");
    EXPECT_EQ(Names(ds), QStringList({"Tea", "Rice", "Chicken", "O'Brien Stew"}));
}

TEST(RecordSet, CloneCursorSeesTheSameRows)
{
    TRecordSet ds;
    MakeMenu(ds);
    TRecordSet clone;
    clone.CloneCursor(ds);
    clone.SetRecNo(2);
    clone.Edit();
    clone.FieldByName("name").SetAsString("Fried Rice");
    clone.Post();
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("name").AsString(), "Fried Rice");
    ds.First();
    ds.Delete();
    EXPECT_EQ(clone.RecordCount(), 3);
    EXPECT_EQ(clone.FieldByName("name").AsString(), "Fried Rice"); // still on its row
}
