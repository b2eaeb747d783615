// The product popup's modifier classes and click rules, without widgets.

#include "CartTestSupport.h"
#include "QtTestPrint.h"

#include "order/ModifierChoice.h"

#include <gtest/gtest.h>

namespace
{

// Collects ids in item order, not in the order of the clicks, so expected lists must be written in
// item order too.
QStringList ChosenIds(const TModifierClass& modifierClass)
{
    QStringList ids;
    for (const TModifierItem& item : modifierClass.Items)
        if (item.Chosen)
            ids << item.ItemID;
    return ids;
}

TEST(ModifierChoice, ClassesFollowTheRecordsAndAClassWithoutMinimumStartsSatisfied)
{
    // Each row is id, class, minimum, maximum and price. The last Size comes after a Topping to
    // show that classes are gathered by name and not by neighbouring records.
    auto records = ModifierRecords({{"s1", "Size", "1", "1", 0},
                                    {"s2", "Size", "1", "1", 2500},
                                    {"t1", "Topping", "0", "3", 3000},
                                    {"s3", "Size", "1", "1", 5000}});
    ASSERT_TRUE(records);
    TModifierChoice choice;
    choice.Load(*records);
    const QList<TModifierClass>& classes = choice.Classes();
    ASSERT_EQ(classes.size(), 2); // a class name met again joins its class instead of showing twice
    EXPECT_EQ(classes[0].Name, QStringLiteral("Size"));
    EXPECT_EQ(classes[0].ChipText(), QStringLiteral("1|1"));
    // Size needs one choice and has none yet, while Topping with minimum 0 is satisfied before any
    // click.
    EXPECT_FALSE(classes[0].Satisfied);
    ASSERT_EQ(classes[0].Items.size(), 3);
    // The late record joins at the end of its class, so items keep the order of the records.
    EXPECT_EQ(classes[0].Items[2].ItemID, QStringLiteral("s3"));
    EXPECT_EQ(classes[0].Items[1].Price, 2500);
    EXPECT_EQ(classes[0].Items[1].ItemName, QStringLiteral("Name s2"));
    EXPECT_EQ(classes[1].Name, QStringLiteral("Topping"));
    EXPECT_EQ(classes[1].ChipText(), QStringLiteral("0|3"));
    EXPECT_TRUE(classes[1].Satisfied);
    EXPECT_EQ(choice.CurrentClass(), 0);
    EXPECT_TRUE(choice.Problems().isEmpty());

    choice.Clear();
    EXPECT_TRUE(choice.IsEmpty());
    EXPECT_EQ(choice.CurrentClass(), -1);
    // With no class left there is nothing to click; the call must report no change instead of
    // reaching for class -1.
    EXPECT_FALSE(choice.Click(0).Changed);
}

// One click and the state expected right after it. Steps of a case build on each other, so
// ChosenAfter lists what is chosen in total, not what the click added.
struct ClickStep {
    int Item;
    QStringList ChosenAfter;
    bool Satisfied;
    bool MovedOn;
    QString Toast;
};

// A class of four items with these limits and the clicks made on it. The limits are text because
// they go into the record as written.
struct ClickCase {
    const char* Name;
    QString Min, Max;
    bool IsLast; // the class under test is the last one, so there is nowhere to move on to
    std::vector<ClickStep> Steps;
};

TEST(ModifierChoice, ClickRulesByMinimumAndMaximum)
{
    const QString removeOne = QStringLiteral("Please remove 1 modifier");
    // With 1|1 a click replaces the choice, and clicking the chosen item again keeps it. Otherwise
    // a click toggles: with 2|3 the fourth item is refused with a toast, and removing down to one
    // makes the class unsatisfied. Moving on needs a satisfied class, a minimum above 0 and a
    // following class, so the refused click still moves on because three remain chosen.
    const std::vector<ClickCase> cases = {
        {"one of one replaces and moves on",
         "1",
         "1",
         false,
         {{0, {"a"}, true, true, {}}, {1, {"b"}, true, true, {}}, {1, {"b"}, true, true, {}}}},
        {"one of one as the last class stays", "1", "1", true, {{2, {"c"}, true, false, {}}}},
        {"two to three",
         "2",
         "3",
         false,
         {{0, {"a"}, false, false, {}},
          {1, {"a", "b"}, true, true, {}},
          {2, {"a", "b", "c"}, true, true, {}},
          {3, {"a", "b", "c"}, true, true, removeOne},
          {0, {"b", "c"}, true, true, {}},
          {1, {"c"}, false, false, {}}}},
        {"two to three as the last class",
         "2",
         "3",
         true,
         {{0, {"a"}, false, false, {}}, {1, {"a", "b"}, true, false, {}}}},
        {"none to three never moves on",
         "0",
         "3",
         false,
         {{0, {"a"}, true, false, {}},
          {1, {"a", "b"}, true, false, {}},
          {2, {"a", "b", "c"}, true, false, {}},
          {3, {"a", "b", "c"}, true, false, removeOne},
          {2, {"a", "b"}, true, false, {}}}},
        {"no maximum does nothing", "0", "0", false, {{0, {}, true, false, {}}}},
        {"a negative minimum does nothing", "-1", "2", false, {{0, {}, false, false, {}}}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<ModifierRow> rows;
        // A filler class is placed before or after the tested one, which decides whether there is
        // a next class to move to.
        if (c.IsLast)
            rows.push_back({"f", "First", "0", "1", 0});
        for (const char* id : {"a", "b", "c", "d"})
            rows.push_back({id, "Test", c.Min, c.Max, 1000});
        if (!c.IsLast)
            rows.push_back({"n", "Next", "0", "1", 0});
        auto records = ModifierRecords(rows);
        ASSERT_TRUE(records);
        TModifierChoice choice;
        choice.Load(*records);
        // The filler in front shifts the tested class to index 1.
        const int tested = c.IsLast ? 1 : 0;
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "click " << i + 1);
            const ClickStep& step = c.Steps[i];
            // The click before may have moved on, so the tested class is made current again;
            // otherwise the next click would land in the filler class.
            choice.SetCurrentClass(tested);
            const TModifierClickResult result = choice.Click(step.Item);
            EXPECT_EQ(ChosenIds(choice.Classes()[tested]), step.ChosenAfter);
            EXPECT_EQ(choice.Classes()[tested].Satisfied, step.Satisfied);
            EXPECT_EQ(result.MovedOn, step.MovedOn);
            EXPECT_EQ(choice.CurrentClass(), step.MovedOn ? tested + 1 : tested);
            EXPECT_EQ(result.Toast, step.Toast);
            // Going over the maximum is a hint and not an error, and a result without a toast has
            // this type as well.
            EXPECT_EQ(result.ToastType, TTypeMessage::Information);
        }
    }
}

TEST(ModifierChoice, ChosenListFollowsClassAndItemOrderAndTheCheckStopsAtTheFirstOpenClass)
{
    auto records = ModifierRecords({{"s1", "Size", "1", "1", 0},
                                    {"s2", "Size", "1", "1", 0},
                                    {"t1", "Topping", "0", "3", 0},
                                    {"t2", "Topping", "0", "3", 0},
                                    {"x1", "Sauce", "1", "2", 0}});
    ASSERT_TRUE(records);
    TModifierChoice choice;
    choice.Load(*records);
    // Starts in the second class and clicks its items in reverse, so a list kept in click order
    // would read "t2, t1".
    choice.SetCurrentClass(1);
    choice.Click(1);
    choice.Click(0);
    EXPECT_EQ(choice.ChosenList(), QStringLiteral("t1, t2"));

    // The check not only reports but also makes the first unsatisfied class current, here going
    // back from Topping to Size.
    TModifierClickResult check = choice.CheckComplete();
    EXPECT_EQ(check.Toast, QStringLiteral("Please selected modifier correctly!"));
    EXPECT_EQ(choice.CurrentClass(), 0);
    choice.Click(1); // moves on to Topping, already satisfied
    // Topping is skipped because it is satisfied, which leaves Sauce at index 2.
    check = choice.CheckComplete();
    EXPECT_EQ(choice.CurrentClass(), 2);
    EXPECT_EQ(choice.FirstUnsatisfied(), 2);
    choice.Click(0);
    // An empty toast means that the choice is complete and may be committed.
    EXPECT_EQ(choice.CheckComplete().Toast, QString());
    EXPECT_EQ(choice.FirstUnsatisfied(), -1);
    EXPECT_EQ(choice.ChosenList(), QStringLiteral("s2, t1, t2, x1"));
    QStringList ids;
    // Each item must carry its class name, since the cart groups its rows by it.
    for (const TModifierItem& item : choice.ChosenItems())
        ids << item.ItemID + QLatin1Char('/') + item.ClassName;
    EXPECT_EQ(ids, QStringList({"s2/Size", "t1/Topping", "t2/Topping", "x1/Sauce"}));
}

TEST(ModifierChoice, AClassWithoutWholeNumberLimitsRefusesClicksAndTheCommit)
{
    // The first minimum is a JSON string and the second maximum a fraction; neither is a whole
    // number.
    auto records = ModifierRecords({{"s1", "Size", "\"one\"", "1", 0}, {"t1", "Topping", "0", "1.5", 0}});
    ASSERT_TRUE(records);
    TModifierChoice choice;
    choice.Load(*records);
    ASSERT_TRUE(choice.Classes()[0].Broken);
    ASSERT_TRUE(choice.Classes()[1].Broken);
    // Its minimum of 0 would normally satisfy the class at once. Being broken overrides that,
    // which is what keeps the commit from going through.
    EXPECT_FALSE(choice.Classes()[1].Satisfied);
    EXPECT_TRUE(choice.Problems().contains(QStringLiteral("\"Size\"")));
    EXPECT_TRUE(choice.Problems().contains(QStringLiteral("\"Topping\"")));

    const TModifierClickResult click = choice.Click(0);
    EXPECT_FALSE(click.Changed);
    EXPECT_EQ(click.ToastType, TTypeMessage::Error);
    // The toast quotes the limits as they arrived, so the faulty value can be recognised.
    EXPECT_TRUE(click.Toast.contains(QStringLiteral("one|1")));
    EXPECT_TRUE(choice.ChosenList().isEmpty());

    choice.SetCurrentClass(1);
    // Starting from class 1, the check still returns to class 0: it searches from the beginning
    // and not from the current class.
    const TModifierClickResult check = choice.CheckComplete();
    EXPECT_EQ(choice.CurrentClass(), 0);
    EXPECT_EQ(check.ToastType, TTypeMessage::Error);
    EXPECT_EQ(check.Toast, click.Toast);
}

TEST(ModifierChoice, AnEditedEntrysChoiceIsMarkedAndEveryClassSatisfied)
{
    auto records = ModifierRecords({{"s1", "Size", "1", "1", 0},
                                    {"s2", "Size", "1", "1", 0},
                                    {"t1", "Topping", "2", "3", 0},
                                    {"t2", "Topping", "2", "3", 0},
                                    {"t3", "Topping", "2", "3", 0}});
    ASSERT_TRUE(records);
    TModifierChoice choice;
    choice.Load(*records);
    // Takes an entry's line ids as they are, product included; "P-1" matches no modifier and is
    // passed over.
    choice.MarkForEdit({"P-1", "s2", "t3"});
    // Topping has one choice where its minimum is 2, yet it counts as satisfied: an entry already
    // in the cart is accepted as it was, without applying the minimum again.
    EXPECT_EQ(choice.FirstUnsatisfied(), -1);
    EXPECT_EQ(choice.ChosenList(), QStringLiteral("s2, t3"));
}

} // namespace
