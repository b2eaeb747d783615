// What the menu screens refuse before sending: the checks in the order of their fields.

#include "catalogue/CatalogueChecks.h"

#include <gtest/gtest.h>

namespace
{
// Feeds typed-in texts to the CatalogueChecks functions and compares the refusal, if one comes
// back, with the expected message and field. Each test is a table of TCase rows that Expect goes
// through; A, B and C are the inputs in the order the check takes them, and Choice is passed on
// only by the product test. Rows with several faults at once pin down which one is reported first.
// No screen or server is involved.
struct TCase {
    const char* Name;
    QString A, B, C;
    int Choice;
    QString Message; // empty: accepted
    QString Field;
};

// The ASSERT leaves only this helper, so the remaining rows of a table still run after a failure;
// the case name in each message tells which row it was.
void Expect(const std::optional<TInputRefusal>& refusal, const TCase& c)
{
    if (c.Message.isEmpty()) {
        // The streamed text is evaluated only if the check fails, and then refusal does hold a
        // value.
        EXPECT_FALSE(refusal.has_value()) << c.Name << ": " << refusal->Message.toStdString();
        return;
    }
    ASSERT_TRUE(refusal.has_value()) << c.Name;
    EXPECT_EQ(refusal->Message, c.Message) << c.Name;
    EXPECT_EQ(refusal->Field, c.Field) << c.Name;
}
} // namespace

TEST(CatalogueChecks, CategoryNeedsANameAndAnIndex)
{
    for (const TCase& c : std::initializer_list<TCase>{
             {"spaces only", "   ", "1", {}, 0, "Category Name Empty", "edName"},
             {"no index", "Seafood", "", {}, 0, "Category Index Empty", "edIndex"},
             {"both missing: the name first", "", "", {}, 0, "Category Name Empty", "edName"},
             {"complete", "Seafood", "0", {}, 0, {}, {}},
         })
        Expect(CatalogueChecks::Category(c.A, c.B), c);
}

// A Choice of 0 means no category is chosen. That refusal has an empty Field, as do the min and
// max range refusals further down, so callers must cope with a refusal that names no field.
TEST(CatalogueChecks, ProductRefusesWhatTheBackOfficeWouldNotStore)
{
    const QString price = "Price must be a number such as 25000 or 12.5";
    for (const TCase& c : std::initializer_list<TCase>{
             {"no name", " ", "1000", "Hot", 1, "Name Empty", "edName"},
             {"no price", "Tea", "", "Hot", 1, "Price Empty", "edPrice"},
             {"two points", "Tea", "1.2.3", "Hot", 1, price, "edPrice"},
             {"a point alone", "Tea", ".", "Hot", 1, price, "edPrice"},
             {"negative", "Tea", "-5", "Hot", 1, price, "edPrice"},
             {"letters", "Tea", "12k", "Hot", 1, price, "edPrice"},
             {"no description", "Tea", "1000", "  ", 1, "Description Empty", "memDescription"},
             {"no category", "Tea", "1000", "Hot", 0, "Please choose category", ""},
             {"whole price", "Tea", "25000", "Hot", 2, {}, {}},
             {"decimal price", "Tea", "12.5", "Hot", 1, {}, {}},
             {"free", "Water", "0", "Tap", 1, {}, {}},
         })
        Expect(CatalogueChecks::Product(c.A, c.B, c.C, c.Choice), c);
    // Surrounding spaces are dropped and a leading point is accepted, while a point alone is
    // refused in the table above.
    EXPECT_DOUBLE_EQ(*CatalogueChecks::Price(" 18000.50 "), 18000.5);
    EXPECT_DOUBLE_EQ(*CatalogueChecks::Price(".5"), 0.5);
    EXPECT_FALSE(CatalogueChecks::Price("1e3").has_value()); // the edit cannot type it either
}

// Empty fields come first, then max below min, then the limit on min, then the limit on max. So 3
// and 2 fail on their order, 5 and 6 are in order and fail on min, and 1 and 5 fail on max. Two
// equal huge numbers pass the order check and are stopped by the limit on min.
TEST(CatalogueChecks, ModifierClassMinAndMaxInOrder)
{
    for (const TCase& c : std::initializer_list<TCase>{
             {"no name", "", "0", "0", 0, "Modifier Class Empty", "edName"},
             {"no min", "Sauce", " ", "1", 0, "Min Empty", "edMin"},
             {"no max", "Sauce", "1", "", 0, "Max Empty", "edMax"},
             {"none to choose", "Sauce", "0", "0", 0, {}, {}},
             {"two to four", "Sauce", "2", "4", 0, {}, {}},
             {"leading zero reads as four", "Sauce", "04", "4", 0, {}, {}},
             {"max below min, before the limits", "Sauce", "3", "2", 0, "Invalid input min modifier", ""},
             {"min above four", "Sauce", "5", "6", 0, "Maximum min modifier is 4", ""},
             {"max above four", "Sauce", "1", "5", 0, "Maximum Max modifier is 4", ""},
             // Too long for any integer: refused like any large number, never wrapped round.
             {"huge max", "Sauce", "1", "99999999999999999999999", 0, "Maximum Max modifier is 4", ""},
             {"huge min", "Sauce", "99999999999999999999999", "2", 0, "Invalid input min modifier", ""},
             {"both huge", "Sauce", "99999999999999999999999", "99999999999999999999999", 0,
              "Maximum min modifier is 4", ""},
         })
        Expect(CatalogueChecks::ModifierClass(c.A, c.B, c.C), c);
}
