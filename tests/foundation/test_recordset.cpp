// The record set: typed fields, cursor, filter, order, copy and a second cursor over the same rows.

#include "QtTestPrint.h"
#include "TestSupport.h"

#include "foundation/RecordSet.h"

namespace
{

// A small menu-like record set: name (text), level (float), price (float), vegan (Boolean).
void MakeMenu(TRecordSet& ds)
{
    // AppendRecord takes its values in the order the fields are defined here: name, level, qty,
    // vegan. Changing this order would break the test that appends a whole row at once.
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
    // Each row goes through the full cycle of Append, field by field setting, then Post. No filter
    // or order is set yet, so the rows stand in the order of the table above.
    for (const auto& r : rows) {
        ds.Append();
        ds.FieldByName("name").SetAsString(QString::fromLatin1(r.Name));
        ds.FieldByName("level").SetAsFloat(r.Level);
        ds.FieldByName("qty").SetAsInteger(r.Qty);
        ds.FieldByName("vegan").SetAsBoolean(r.Vegan);
        ds.Post();
    }
}

// Reads the rows through the current view, so a filter hides names and an order rearranges them.
// It moves the cursor of the set it is given and leaves it at Eof, so a test must check RecNo or
// the current row before calling it and reposition afterwards.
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
    // Deleting row 3 of 4 puts the cursor on the row that followed, not on the one before.
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("name").AsString(), "O'Brien Stew");
    EXPECT_EQ(ds.RecordCount(), 3);
    // Emptying removes the rows but keeps the set open with its four fields.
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
    // Boolean text is read without regard to case and comes back in one spelling, so "FALSE" is
    // stored and "False" is returned.
    ds.FieldByName("vegan").SetAsString("FALSE");
    ds.FieldByName("level").SetAsString("12.5");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("vegan").AsString(), "False");
    EXPECT_EQ(ds.FieldByName("level").AsString(), "12.5");
    EXPECT_THROW(ds.FieldByName("vegan").SetAsString("2"), ERecordSetError);
    EXPECT_THROW(ds.FieldByName("level").SetAsString("abc"), ERecordSetError);
    EXPECT_THROW(ds.FieldByName("missing"), ERecordSetError);
    // EXPECT_THROW discards the exception, so the call is repeated here to check that the message
    // names the field that was not found.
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
    // A doubled quote inside a quoted value stands for one quote. Rice and O'Brien Stew both have
    // level 0, and the second condition leaves only the stew.
    ds.SetFilter("level = 0 AND name = 'O''Brien Stew'");
    ds.SetFiltered(true);
    EXPECT_EQ(Names(ds), QStringList({"O'Brien Stew"}));
    // The filter is already on, so the new text takes effect at once. Text compares by case by
    // default, so 'tea' finds nothing until the next setting is made.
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
    // The quantities 3, 1, 2, 5 sort to 1, 2, 3, 5, which puts Rice first. Clearing the order
    // below brings back the order in which the rows were appended.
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
    // The clone shares the rows but keeps its own position, which is why both sets are moved to
    // row 2 separately.
    clone.CloneCursor(ds);
    clone.SetRecNo(2);
    clone.Edit();
    clone.FieldByName("name").SetAsString("Fried Rice");
    clone.Post();
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("name").AsString(), "Fried Rice");
    ds.First();
    // The clone stands on row 2 when the row above it goes. It must follow its row, now the first
    // of three, and not stay at position 2, where it would show Chicken.
    ds.Delete();
    EXPECT_EQ(clone.RecordCount(), 3);
    EXPECT_EQ(clone.FieldByName("name").AsString(), "Fried Rice"); // still on its row
}

TEST(RecordSet, FilterExpressionsTheProgramBuilds)
{
    TRecordSet ds;
    ds.AddFieldDef("frame_level", TFieldType::Float);
    ds.AddFieldDef("sub_from", TFieldType::String, 50);
    ds.AddFieldDef("index_order", TFieldType::String, 10); // numbers kept as text still compare
    ds.AddFieldDef("item_type", TFieldType::String, 20);
    ds.CreateDataSet();
    const struct {
        double Level;
        const char* Sub;
        const char* Index;
        const char* Type;
    } rows[] = {{0, "", "1", "MAIN"},
                {1, "Sales", "1", "MODIFIER"},
                {1, "Kitchen's", "2", "MODIFIER"},
                {0, "", "2", "MAIN"},
                {1, "Sales", "10", "MAIN"}};
    for (const auto& r : rows) {
        ds.Append();
        ds.FieldByName("frame_level").SetAsFloat(r.Level);
        ds.FieldByName("sub_from").SetAsString(r.Sub);
        ds.FieldByName("index_order").SetAsString(r.Index);
        ds.FieldByName("item_type").SetAsString(r.Type);
        ds.Post();
    }
    // An unquoted number is matched against the whole text of a field: index_order = 1 finds the
    // two rows holding "1" and not the one holding "10". The word "and" may be in lower case,
    // spaces are optional, and an empty filter lets all five rows through.
    const struct {
        const char* Filter;
        int Count;
    } cases[] = {{"frame_level = 0", 2},
                 {"frame_level = 1 AND sub_from = 'Sales'", 2},
                 {"frame_level = 1 AND sub_from = 'Kitchen''s'", 1},
                 {"index_order = 1", 2},
                 {"index_order = 1 AND item_type = 'MODIFIER'", 1},
                 {"index_order = 10", 1},
                 {"item_type = 'modifier'", 0},
                 {"  frame_level=1   and   item_type='MAIN'  ", 1},
                 {"", 5}};
    // Switched on once, so each SetFilter in the loop changes the count at once.
    ds.SetFiltered(true);
    for (const auto& c : cases) {
        ds.SetFilter(QLatin1String(c.Filter));
        EXPECT_EQ(ds.RecordCount(), c.Count) << c.Filter;
    }
    // Bad filters must be refused when they are set, not later when rows are read.
    for (const char* bad : {"frame_level", "frame_level = ", "sub_from = 'open", "a = 1 OR b = 2", "= 3"})
        EXPECT_THROW(ds.SetFilter(QLatin1String(bad)), ERecordSetError) << bad;
    EXPECT_THROW(ds.SetFilter("nofield = 1"), ERecordSetError);
}

TEST(RecordSet, EditsRespectTheFilterAndOrder)
{
    TRecordSet ds;
    MakeMenu(ds);
    ds.SetFilter("level = 1");
    ds.SetFiltered(true);
    ds.SetIndexFieldNames("name:A");
    EXPECT_EQ(Names(ds), QStringList({"Chicken", "Tea"}));

    // A new row that does not match stays current until it is posted.
    ds.Append();
    ds.FieldByName("name").SetAsString("Water");
    // Level 0 fails the filter "level = 1", yet the row must stay readable while it is being
    // entered. Post then drops it from the view, and the count is 2 again.
    ds.FieldByName("level").SetAsFloat(0);
    EXPECT_EQ(ds.FieldByName("name").AsString(), "Water");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);

    // A posted change re-sorts the row.
    ds.First();
    // The first row in this order is Chicken. Renamed to Zucchini it sorts after Tea, and the
    // cursor goes with it to RecNo 2.
    ds.Edit();
    ds.FieldByName("name").SetAsString("Zucchini");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("name").AsString(), "Zucchini");
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Names(ds), QStringList({"Tea", "Zucchini"}));

    // Zucchini still has Chicken's quantity of 2, and Water never got one, so its null sorts last
    // in descending order.
    ds.SetIndexFieldNames("qty:D");
    ds.SetFiltered(false);
    EXPECT_EQ(Names(ds), QStringList({"O'Brien Stew", "Tea", "Zucchini", "Rice", "Water"}));
    EXPECT_THROW(ds.SetIndexFieldNames("nofield:A"), ERecordSetError);
}

TEST(RecordSet, CancelAndDeleteLoops)
{
    TRecordSet ds;
    MakeMenu(ds);
    // Cancel after Append removes the new row altogether, while Cancel after Edit restores the old
    // values.
    ds.Append();
    ds.FieldByName("name").SetAsString("Temp");
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 4);
    ds.First();
    ds.Edit();
    ds.FieldByName("name").SetAsString("Changed");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("name").AsString(), "Tea");

    // Deleting while walking: every vegan row goes, the loop ends.
    ds.First();
    // Next is called only when nothing was deleted, because Delete already brings the following
    // row under the cursor. Tea and Rice are both vegan and adjacent, so calling Next after each
    // Delete would skip Rice.
    while (!ds.Eof()) {
        if (ds.FieldByName("vegan").AsBoolean())
            ds.Delete();
        else
            ds.Next();
    }
    EXPECT_EQ(Names(ds), QStringList({"Chicken", "O'Brien Stew"}));
    ds.Last();
    ds.Delete();
    EXPECT_TRUE(ds.Eof());
    // Chicken is still there although Eof is true, and Delete must still work on it.
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_THROW(ds.Delete(), ERecordSetError);
}

TEST(RecordSet, CopyRecordAndBatch)
{
    TRecordSet source;
    MakeMenu(source);
    TRecordSet target;
    target.AddFieldDef("vegan", TFieldType::Boolean); // same names, another order, one extra
    target.AddFieldDef("name", TFieldType::String, 50);
    target.AddFieldDef("extra", TFieldType::String, 5);
    target.AddFieldDef("qty", TFieldType::Integer);
    target.AddFieldDef("level", TFieldType::Float);
    target.CreateDataSet();
    // The batch is closed before the rows are read back.
    target.BeginBatch();
    for (source.First(); !source.Eof(); source.Next()) {
        target.Append();
        // Values are matched by field name, not by position. The target must already be on a new
        // row, and "extra", which the source does not have, stays null.
        target.CopyRecord(source);
        target.Post();
    }
    target.EndBatch();
    EXPECT_EQ(Names(target), Names(source));
    target.SetRecNo(4);
    EXPECT_EQ(target.FieldByName("qty").AsInteger(), 5);
    EXPECT_FALSE(target.FieldByName("vegan").AsBoolean());
    EXPECT_TRUE(target.FieldByName("extra").IsNull());
}

TEST(RecordSet, TextSizeTypesAndClosedSets)
{
    TRecordSet ds;
    // Before the set is opened, moving or appending throws, but Eof and RecordCount still answer
    // as for an empty set.
    EXPECT_THROW(ds.First(), ERecordSetError);
    EXPECT_THROW(ds.Append(), ERecordSetError);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.AddFieldDef("code", TFieldType::String, 3);
    ds.AddFieldDef("n", TFieldType::Integer);
    EXPECT_THROW(ds.AddFieldDef("CODE", TFieldType::String, 3), ERecordSetError);
    ds.Open();
    EXPECT_TRUE(ds.Active());
    ds.Append();
    ds.FieldByName("code").SetAsString("abc");
    // Text longer than the field's size is refused, not cut, and the old value stays.
    EXPECT_THROW(ds.FieldByName("code").SetAsString("abcd"), ERecordSetError);
    EXPECT_EQ(ds.FieldByName("code").AsString(), "abc");
    ds.FieldByName("n").SetAsString("42");
    EXPECT_EQ(ds.FieldByName("n").AsFloat(), 42.0);
    ds.FieldByName("n").SetAsFloat(2.5); // halves to even
    EXPECT_EQ(ds.FieldByName("n").AsInteger(), 2);
    // A float is rounded to fit an integer field, but text with a fraction is refused. Empty text
    // means null.
    EXPECT_THROW(ds.FieldByName("n").SetAsString("4.5"), ERecordSetError);
    ds.FieldByName("n").SetAsString("");
    EXPECT_TRUE(ds.FieldByName("n").IsNull());
    EXPECT_EQ(ds.FieldByName("n").AsString(), "");
    ds.Post();
    ds.Close();
    EXPECT_FALSE(ds.Active());
    // Close drops the live fields but keeps both definitions.
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.FieldDefs().size(), 2);
}

TEST(RecordSet, CloneHasItsOwnFilterAndSurvivesTheOriginal)
{
    TRecordSet ds;
    MakeMenu(ds);
    TRecordSet clone;
    clone.CloneCursor(ds);
    clone.SetFilter("vegan = TRUE");
    clone.SetFiltered(true);
    EXPECT_EQ(Names(clone), QStringList({"Tea", "Rice"}));
    EXPECT_EQ(ds.RecordCount(), 4);

    // Rows added through either cursor are seen by the other.
    clone.Append();
    clone.FieldByName("name").SetAsString("Salad");
    clone.FieldByName("vegan").SetAsBoolean(true);
    clone.Post();
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("name").AsString(), "Salad");
    // Salad stops matching the clone's filter through an edit made on the original, so the clone's
    // view must drop it.
    ds.Edit();
    ds.FieldByName("vegan").SetAsBoolean(false);
    ds.Post();
    EXPECT_EQ(Names(clone), QStringList({"Tea", "Rice"}));

    // Reloading the original leaves the clone with the rows it had.
    ds.Close();
    EXPECT_EQ(clone.RecordCount(), 2);
    clone.SetFiltered(false);
    EXPECT_EQ(clone.RecordCount(), 5);
}

TEST(RecordSet, AppendRecordEndsAsAppendSetAndPost)
{
    // Under each view setting, a whole row appended at once leaves the rows and the cursor as the
    // field-by-field way does; a clone sees the row too.
    const struct {
        const char* Filter;
        const char* Order;
    } settings[] = {
        {"", ""}, {"vegan = True", ""}, {"vegan = False", ""}, {"", "name:A"}, {"vegan = True", "name:A"}};
    for (const auto& s : settings) {
        SCOPED_TRACE(std::string(s.Filter) + " / " + s.Order);
        TRecordSet byFields, whole, clone;
        for (TRecordSet* ds : {&byFields, &whole}) {
            MakeMenu(*ds);
            ds->SetFilter(QString::fromLatin1(s.Filter));
            ds->SetFiltered(s.Filter[0] != 0);
            ds->SetIndexFieldNames(QString::fromLatin1(s.Order));
            // Both sets start from the same row, so the cursor positions compared after the append
            // are meaningful.
            ds->SetRecNo(1);
        }
        clone.CloneCursor(whole);
        // qty is left unset to match the null given as the third value to AppendRecord.
        byFields.Append();
        byFields.FieldByName("name").SetAsString("Bread");
        byFields.FieldByName("level").SetAsFloat(2);
        byFields.FieldByName("vegan").SetAsBoolean(true);
        byFields.Post();
        const std::vector<QVariant>& stored = whole.AppendRecord(
            {QVariant(QStringLiteral("Bread")), QVariant(2.0), QVariant(), QVariant(true)});
        EXPECT_EQ(stored[0].toString(), "Bread");

        EXPECT_EQ(whole.RecordCount(), byFields.RecordCount());
        // The position and current row are compared before Names moves both cursors.
        EXPECT_EQ(whole.RecNo(), byFields.RecNo());
        EXPECT_EQ(whole.FieldByName("name").AsString(), byFields.FieldByName("name").AsString());
        EXPECT_EQ(Names(whole), Names(byFields));
        EXPECT_EQ(whole.State(), TRecordSet::TState::Browse);
        // This holds under "vegan = False" too, where the vegan Bread is hidden in the set itself,
        // so the clone does not take over the filter.
        EXPECT_TRUE(Names(clone).contains("Bread"));
    }
    TRecordSet ds;
    MakeMenu(ds);
    EXPECT_THROW(ds.AppendRecord({QVariant()}), ERecordSetError); // one value for four fields
}
