// Categories, products and modifier classes: list rules, inserts, whole-row updates, soft deletes.

#include "BackofficeTestFixture.h"

#include <filesystem>
#include <fstream>

using namespace backoffice::test;

namespace
{
// Builds the request body of a paged list, with every value as text. The defaults ask for page 0
// with up to 1000 rows, newest first, so a plain call returns the whole seeded list and the tests
// can compare exact row counts. A test that needs only_item_not_null changes it in its own copy.
json ListQuery(const std::string& keyword = "", const std::string& order = "DESC",
               const std::string& limit = "1000", const std::string& page = "0")
{
    return {{"resto_id", "KRV0001"},     {"keyword", keyword}, {"page", page},
            {"only_item_not_null", "0"}, {"limit", limit},     {"order", order}};
}

// The whole row as the client sends it back: every value as text, Booleans and numbers as digits.
json AsWholeRow(const json& row)
{
    // Starts as an object and not as null, so a row without fields still gives {}.
    json out = json::object();
    for (auto it = row.begin(); it != row.end(); ++it) {
        // Strings are copied as they are, because dump() would put JSON quotes inside the value.
        if (it->is_string())
            out[it.key()] = it->get<std::string>();
        else if (it->is_number_float()) {
            // The stream drops a trailing ".0", so 17500.0 is sent as "17500" where dump() would
            // give "17500.0". It keeps six significant digits by default: 18000.5 just fits, while
            // 1234567.0 would become "1.23457e+06". Keep test prices within that.
            std::ostringstream s;
            s << it->get<double>();
            out[it.key()] = s.str();
        } else
            out[it.key()] = it->dump();
    }
    return out;
}

// Collects one text field in row order, so comparing the result checks the sorting as well as the
// content. A row without the field, or with a value that is not text, throws and fails the test.
std::vector<std::string> Names(const json& rows, const char* field)
{
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r.at(field));
    return names;
}

// Adds nothing to BackofficeTest; it gives these tests a suite name of their own.
class CatalogueApiTest : public BackofficeTest
{
};
} // namespace

TEST_F(CatalogueApiTest, CategoryRowsCarryTheirIdsAndTheListedFields)
{
    const json rows = Ok("Category/GetData", ListQuery());
    // Stops the test on a wrong count, so the front() calls below never run on an empty array.
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& row : rows) {
        for (const char* field :
             {"category_id", "resto_id", "category_name", "category_index", "total_item", "cdt", "active"})
            EXPECT_TRUE(row.contains(field)) << field;
        EXPECT_EQ(row.at("resto_id"), Resto);
        EXPECT_TRUE(row.at("total_item").is_number());
        // Checks the length alone, so the test does not depend on the clock.
        EXPECT_EQ(row.at("cdt").get<std::string>().size(), 19u); // yyyy-mm-dd hh:mm:ss
    }
    // Newest first by default; the order screen form goes by category_index.
    EXPECT_EQ(rows.front().at("category_name"), "Drinks");
    // With ASC the oldest category leads, the reverse of the default checked above.
    EXPECT_EQ(Names(Ok("Category/GetData", ListQuery("", "ASC")), "category_name").front(), "Rice & Noodles");
    // Without order, page or limit the endpoint answers in its other form. Had it fallen back to
    // DESC, "Drinks" would come first here.
    const json tiles = Ok("Category/GetData", {{"resto_id", Resto}});
    EXPECT_EQ(tiles.front().at("category_name"), "Rice & Noodles");
    // Tiles count what can be sold: "Soups" holds one dish that is not available.
    EXPECT_EQ(CategoryNamed("Soups").at("total_item"), 4);
}

TEST_F(CatalogueApiTest, KeywordPageLimitAndOnlyItemNotNull)
{
    // The upper-case keyword has to match inside "Rice & Noodles", so the search ignores case and
    // accepts a part of the name.
    EXPECT_EQ(Names(Ok("Category/GetData", ListQuery("NOODLE")), "category_name"),
              std::vector<std::string>{"Rice & Noodles"});
    EXPECT_TRUE(Ok("Category/GetData", ListQuery("no such thing")).empty());
    // A keyword with SQL wildcards is taken literally.
    EXPECT_TRUE(Ok("Category/GetData", ListQuery("%")).empty());

    // Pages count from 0. Six categories in pages of four give rows 1 to 4 on page 0 and rows 5
    // and 6 on page 1, so "Soups" at page1[0] is the fifth newest.
    const json page0 = Ok("Category/GetData", ListQuery("", "DESC", "4", "0"));
    const json page1 = Ok("Category/GetData", ListQuery("", "DESC", "4", "1"));
    EXPECT_EQ(page0.size(), 4u);
    EXPECT_EQ(page1.size(), 2u);
    EXPECT_EQ(page1[0].at("category_name"), "Soups");

    // A category without products is the one row that the two values of only_item_not_null treat
    // differently.
    Ok("Category/InsertData",
       {{"resto_id", Resto}, {"category_name", "Empty Shelf"}, {"category_index", "9"}, {"active", "1"}});
    json all = ListQuery();
    // Counting 7 first proves that the new category is listed, so the 6 below can only come from
    // the flag.
    EXPECT_EQ(Ok("Category/GetData", all).size(), 7u);
    all["only_item_not_null"] = "1";
    EXPECT_EQ(Ok("Category/GetData", all).size(), 6u);
}

TEST_F(CatalogueApiTest, CategoryWholeRowUpdateAndSoftDelete)
{
    // The reply to an insert is an array holding the stored row. Its category_id and cdt are
    // needed for the updates below.
    json row =
        Ok("Category/InsertData",
           {{"resto_id", Resto}, {"category_name", "Specials"}, {"category_index", "8"}, {"active", "1"}})[0];
    json edit = AsWholeRow(row);
    edit["category_name"] = "Chef's Specials";
    edit["category_index"] = "3";
    const json updated = Ok("Category/UpdateData", edit)[0];
    EXPECT_EQ(updated.at("category_name"), "Chef's Specials");
    // The index was sent as the text "3" and has to come back as a number.
    EXPECT_EQ(updated.at("category_index"), 3);
    // An update must leave the creation time alone, although the request sends it back with the
    // rest of the row.
    EXPECT_EQ(updated.at("cdt"), row.at("cdt"));

    // Deleting is an ordinary whole-row update with active set to "0". It starts from the updated
    // row, so the new name stays and can be looked up afterwards.
    json remove = AsWholeRow(updated);
    remove["active"] = "0";
    Ok("Category/UpdateData", remove);
    EXPECT_TRUE(CategoryNamed("Chef's Specials").is_null());
    // The category has left the list but its row must still be in the table. The doubled quote is
    // SQL's way to write the apostrophe in the name.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM categories WHERE category_name = 'Chef''s Specials'"), 1);
}

TEST_F(CatalogueApiTest, ProductsForTheOrderScreenAndForTheCatalogue)
{
    const json soups = CategoryNamed("Soups");
    // Asking by category_id without list fields gives the order screen's form: products that can
    // be sold, sorted by name. "Sop Buntut" would stand between "Sayur Asem" and "Soto Ayam" if it
    // were available.
    const json forSale = Ok("Item/GetData", {{"resto_id", Resto}, {"category_id", soups.at("category_id")}});
    EXPECT_EQ(Names(forSale, "item_name"),
              (std::vector<std::string>{"Bakso", "Rawon", "Sayur Asem", "Soto Ayam"}));
    for (const auto& row : forSale)
        for (const char* field :
             {"item_id", "resto_id", "item_name", "description", "small_description", "price", "image_name",
              "udt_unix", "category_id", "category_name", "available", "cdt", "active"})
            EXPECT_TRUE(row.contains(field)) << field;

    // The catalogue list shows unavailable products too, with their availability.
    const json sopBuntut = ItemNamed("Sop Buntut");
    // A product that is not found comes back as null, and at() on null would throw, so the test
    // stops here first.
    ASSERT_FALSE(sopBuntut.is_null());
    EXPECT_EQ(sopBuntut.at("available"), 0);
    // The same endpoint with the list fields covers every category. The keyword "soups" then finds
    // five rows: the four for sale and the unavailable one.
    EXPECT_EQ(Ok("Item/GetData", ListQuery()).size(), 32u);
    EXPECT_EQ(Ok("Item/GetData", ListQuery("soups")).size(), 5u); // keyword on the category name too

    // Switching availability on brings it to the order screen.
    json row = AsWholeRow(sopBuntut);
    // Only the availability changes; the other fields go back as they were read, and the order
    // screen's count rises from 4 to 5.
    row["available"] = "1";
    Ok("Item/UpdateData", row);
    EXPECT_EQ(Ok("Item/GetData", {{"resto_id", Resto}, {"category_id", soups.at("category_id")}}).size(), 5u);
}

TEST_F(CatalogueApiTest, ProductInsertUpdateAndDelete)
{
    const json drinks = CategoryNamed("Drinks");
    // The request leaves out "available", and the reply has to show 1: a new product can be sold
    // at once.
    const json inserted = Ok("Item/InsertData", {{"resto_id", Resto},
                                                 {"item_name", "Es Kelapa"},
                                                 {"description", "Young coconut on ice"},
                                                 {"small_description", ""},
                                                 {"price", "17500"},
                                                 {"category_id", drinks.at("category_id")},
                                                 {"image_name", "0c8a4b8e-6f60-4d77-9d7e-2b1f0f6c1a11.jpg"},
                                                 {"active", "1"}})[0];
    EXPECT_EQ(inserted.at("available"), 1);
    EXPECT_DOUBLE_EQ(inserted.at("price").get<double>(), 17500);
    // A loose lower bound: a missing or zero stamp fails, and no exact clock value is expected.
    EXPECT_GT(inserted.at("udt_unix").get<long long>(), 1600000000);

    json edit = AsWholeRow(inserted);
    // The half checks that a price keeps its fraction both when it is stored and when it is read
    // back.
    edit["price"] = "18000.5";
    edit["category_id"] = CategoryNamed("Desserts").at("category_id");
    edit["image_name"] = "";
    const json updated = Ok("Item/UpdateData", edit)[0];
    EXPECT_DOUBLE_EQ(updated.at("price").get<double>(), 18000.5);
    // The request changed category_id alone, so the name in the reply has to follow the new
    // category.
    EXPECT_EQ(updated.at("category_name"), "Desserts");
    EXPECT_EQ(updated.at("image_name"), "");

    json remove = AsWholeRow(updated);
    remove["active"] = "0";
    Ok("Item/UpdateData", remove);
    EXPECT_TRUE(ItemNamed("Es Kelapa").is_null());
}

TEST_F(CatalogueApiTest, AReplacedPictureGoesOnceNothingNamesIt)
{
    // Stores a picture and returns its name, so the call can stand directly where an image_name is
    // needed. The file therefore exists before a product names it.
    const auto picture = [&](const std::string& name) {
        PutPicture("itemproducts", name, "jpeg");
        return name;
    };
    const auto kept = [&](const std::string& name) { return Picture("itemproducts", name).has_value(); };
    const std::string shared = picture("5D8C3E2A-1111-4A2B-9C3D-000000000001.jpg");
    const std::string own = picture("5D8C3E2A-1111-4A2B-9C3D-000000000002.jpg");
    const auto product = [&](const std::string& name, const std::string& image) {
        return Ok("Item/InsertData", {{"resto_id", Resto},
                                      {"item_name", name},
                                      {"description", "-"},
                                      {"small_description", ""},
                                      {"price", "1000"},
                                      {"category_id", CategoryNamed("Drinks").at("category_id")},
                                      {"image_name", image},
                                      {"active", "1"}})[0];
    };
    // Es A and Es B name the same file, while Es C is the only product that names its own. This
    // difference decides which file may go below.
    const json first = product("Es A", shared);
    product("Es B", shared);
    const json third = product("Es C", own);

    json edit = AsWholeRow(first);
    edit["image_name"] = picture("5D8C3E2A-1111-4A2B-9C3D-000000000003.jpg");
    // The returned row already names the third picture. The price change at the end starts from
    // it, so that request repeats the stored name.
    const json moved = Ok("Item/UpdateData", edit)[0];
    EXPECT_TRUE(kept(shared)) << "still the picture of Es B";

    edit = AsWholeRow(third);
    edit["image_name"] = "";
    // Clearing the name removes the last use of this picture, so the file has to go with it.
    Ok("Item/UpdateData", edit);
    EXPECT_FALSE(kept(own));
    // An update that keeps the picture keeps its file.
    edit = AsWholeRow(moved);
    edit["price"] = "1500";
    Ok("Item/UpdateData", edit);
    EXPECT_TRUE(kept(moved.at("image_name").get<std::string>()));
}

TEST_F(CatalogueApiTest, ModifiersOfAProductInClassOrder)
{
    const json nasiGoreng = ItemNamed("Nasi Goreng");
    const json choices = Ok("Modifier/GetData", {{"resto_id", Resto}, {"item_id", nasiGoreng.at("item_id")}});
    // Stops the test unless there are eight rows, which keeps choices[4] below within the array.
    ASSERT_EQ(choices.size(), 8u);
    // Each row is one choice that repeats the name and limits of its class. Index 0 shows the
    // first class, where exactly one choice is required, and index 4 the second, where none to
    // three may be taken.
    EXPECT_EQ(choices[0].at("description_modifier"), "Spice Level");
    EXPECT_EQ(choices[0].at("min"), 1);
    EXPECT_EQ(choices[0].at("max"), 1);
    EXPECT_EQ(choices[4].at("description_modifier"), "Toppings");
    EXPECT_EQ(choices[4].at("min"), 0);
    EXPECT_EQ(choices[4].at("max"), 3);
    for (const auto& c : choices) {
        for (const char* field : {"item_id", "resto_id", "item_name", "description", "small_description",
                                  "price", "image_name", "description_modifier", "min", "max"})
            EXPECT_TRUE(c.contains(field)) << field;
        EXPECT_LE(c.at("item_id").get<std::string>().size(), 40u);
    }

    // A known product without modifiers is answered with an error status and a message, unlike the
    // category list, which gives an empty array when nothing matches.
    Reply none =
        Post("Modifier/GetData", {{"resto_id", Resto}, {"item_id", ItemNamed("Rawon").at("item_id")}});
    EXPECT_NE(none.Status(), 200);
    EXPECT_EQ(none.Messages(), "Data Not Found");

    Reply unknown = Post("Modifier/GetData", {{"resto_id", Resto}, {"item_id", "itm-nothing"}});
    EXPECT_EQ(unknown.Status(), 400);
}

TEST_F(CatalogueApiTest, ModifierClassesListInsertUpdate)
{
    const json classes = Ok("Modifier/GetDataModifier", ListQuery());
    ASSERT_EQ(classes.size(), 6u);
    for (const char* field : {"modifier_class_id", "resto_id", "description", "min", "max", "cdt", "active"})
        EXPECT_TRUE(classes[0].contains(field)) << field;
    EXPECT_EQ(Ok("Modifier/GetDataModifier", ListQuery("sugar")).size(), 1u);

    // The new class has no choices, which the last two counts of this test rely on.
    const json inserted =
        Ok("Modifier/InsertData",
           {{"resto_id", Resto}, {"description", "Sauce"}, {"min", "0"}, {"max", "2"}, {"active", "1"}})[0];
    json edit = AsWholeRow(inserted);
    edit["description"] = "Sauces on the side";
    edit["max"] = "3";
    const json updated = Ok("Modifier/UpdateData", edit)[0];
    EXPECT_EQ(updated.at("description"), "Sauces on the side");
    // Limits are sent as text and come back as numbers, as category_index does.
    EXPECT_EQ(updated.at("max"), 3);

    // A class without choices is left out when only classes with items are asked for.
    json onlyWithItems = ListQuery();
    onlyWithItems["only_item_not_null"] = "1";
    // Seven classes exist now. The flag hides the new one, which leaves the six that were there at
    // the start.
    EXPECT_EQ(Ok("Modifier/GetDataModifier", onlyWithItems).size(), 6u);
    EXPECT_EQ(Ok("Modifier/GetDataModifier", ListQuery()).size(), 7u);
}

TEST_F(CatalogueApiTest, RefusedCatalogueWritesChangeNothing)
{
    const json drinks = CategoryNamed("Drinks");
    // Returns an insert that is acceptable except for the one field replaced, so a refusal points
    // at that field. Keep the other values valid, or the cases would pass for the wrong reason.
    auto product = [&](const std::string& field, const json& value) {
        json body = {{"resto_id", Resto},       {"item_name", "X"}, {"description", ""},
                     {"small_description", ""}, {"price", "1000"},  {"category_id", drinks.at("category_id")},
                     {"image_name", ""},        {"active", "1"}};
        body[field] = value;
        return body;
    };
    // Takes the limits as text so that a case can send something that is not a number, such as
    // "x".
    auto modifierClass = [&](const std::string& description, const std::string& min, const std::string& max) {
        return json{
            {"resto_id", Resto}, {"description", description}, {"min", min}, {"max", max}, {"active", "1"}};
    };
    // The cases cover missing and empty names, text where a number belongs, ids that do not exist,
    // picture names that contain a path, and overlong names. For the limits, a minimum above the
    // maximum (2 and 1), a negative minimum and a maximum of 0 are all refused.
    const std::pair<std::string, json> cases[] = {
        {"Category/InsertData", {{"resto_id", Resto}, {"category_name", ""}, {"category_index", "1"}}},
        {"Category/InsertData", {{"resto_id", Resto}, {"category_name", "A"}, {"category_index", "one"}}},
        {"Category/InsertData", {{"resto_id", Resto}, {"category_index", "1"}}},
        {"Category/UpdateData",
         {{"resto_id", Resto}, {"category_id", "cat-unknown"}, {"category_name", "A"}}},
        {"Item/InsertData", product("price", "12,000")},
        {"Item/InsertData", product("price", "-5")},
        {"Item/InsertData", product("category_id", "cat-unknown")},
        {"Item/InsertData", product("image_name", "../../etc/passwd")},
        {"Item/InsertData", product("image_name", "C:\\pictures\\x.jpg")},
        {"Item/InsertData", product("item_name", std::string(101, 'n'))},
        {"Item/UpdateData", {{"resto_id", Resto}, {"item_id", "itm-unknown"}}},
        {"Modifier/InsertData", modifierClass("A name of 21 letters!", "0", "1")},
        {"Modifier/InsertData", modifierClass("Choice", "2", "1")},
        {"Modifier/InsertData", modifierClass("Choice", "-1", "1")},
        {"Modifier/InsertData", modifierClass("Choice", "0", "0")},
        {"Modifier/InsertData", modifierClass("Choice", "0", "x")},
        {"Modifier/UpdateData", {{"resto_id", Resto}, {"modifier_class_id", "mcl-unknown"}}},
    };
    // The counts are taken before the first request and compared once after the last, so a row
    // left behind by any refused insert shows up.
    const int categories = Count("SELECT COUNT(*) FROM categories");
    const int items = Count("SELECT COUNT(*) FROM items");
    const int classes = Count("SELECT COUNT(*) FROM modifier_classes");
    for (const auto& [endpoint, body] : cases) {
        // Names the endpoint and body in a failure message, since all cases share the same checks.
        SCOPED_TRACE(endpoint + " " + body.dump());
        Reply r = Post(endpoint, body);
        // A refusal has to show in the HTTP status as well as in the status of the reply.
        EXPECT_EQ(r.HttpStatus, 400);
        EXPECT_EQ(r.Status(), 400);
        EXPECT_FALSE(r.Messages().empty());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM categories"), categories);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), items);
    // This comparison must stay ahead of the accepted insert below, which adds a class.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM modifier_classes"), classes);
    // A class name of exactly 20 characters is fine.
    EXPECT_EQ(Post("Modifier/InsertData", modifierClass("Twenty characters ok", "0", "1")).Status(), 200);
}
