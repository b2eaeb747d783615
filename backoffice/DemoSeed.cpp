/*
 * Fills an empty database with a demo restaurant: users, menu, catalogue, tables and one day of
 * orders. The constant tables refer to each other by short text keys; Run turns them into rows and
 * keeps maps from key to generated id, so its sections must stay in order, because later ones look
 * up what earlier ones stored. Those lookups use at(), so a misspelt key throws before the commit.
 * The rows are written in one transaction, and the pictures are imported only after it has been
 * committed. PasswordMatches repeats the hashing steps of Run to test a password against a stored
 * user.
 */
#include "DemoSeed.h"

#include "AssetFiles.h"

#include "ApiSupport.h"
#include "BackofficeCrypto.h"
#include "Storage.h"

#include <cmath>
#include <ctime>
#include <map>

#ifndef KARVEL_BACKOFFICE_SEED_DIR
// The build can define this as the folder FindSeedDir falls back to; the default only keeps the
// file compiling when it does not.
#define KARVEL_BACKOFFICE_SEED_DIR ""
#endif

namespace backoffice
{

namespace fs = std::filesystem;

namespace
{
// One menu entry. SubFrom holds the Id of the group an entry folds under, and Level is 1 for such
// entries and 0 for the rest. Id is stored as it stands, not generated, so it has to be unique
// within the table. Icon is only the stem of two file names: "orders" becomes menu_orders.png and
// menu_orders_selected.png.
struct MenuSeed {
    const char* Id;
    const char* Name;
    const char* Alias;
    int Level;
    const char* SubFrom;
    const char* Icon;
};

// Groups ("Catalogue", "Settings") open no screen; their entries fold out under them.
const MenuSeed Menu[] = {
    {"M01", "Dashboard", "DASHBOARD", 0, "", "dashboard"},
    {"M02", "Orders", "ORDERS", 0, "", "orders"},
    {"M03", "Tables", "TABLE", 0, "", "tables"},
    {"M04", "Transaction History", "TRANSACTIONHISTORY", 0, "", "history"},
    {"M19", "Kitchen", "KITCHEN", 0, "", "kitchen"},
    {"M05", "Catalogue", "", 0, "", "catalogue"},
    {"M06", "Category", "CATEGORY", 1, "M05", "category"},
    {"M07", "Product", "PRODUCT", 1, "M05", "product"},
    {"M08", "Modifier Class", "MODIFIERCLASS", 1, "M05", "modifierclass"},
    {"M09", "Modifier Item", "MODIFIERITEM", 1, "M05", "modifieritem"},
    {"M10", "Modifier List", "MODIFIERLIST", 1, "M05", "modifierlist"},
    {"M11", "Settings", "", 0, "", "settings"},
    {"M12", "Printer", "PRINTER", 1, "M11", "printer"},
    {"M20", "Stations", "STATIONS", 1, "M11", "stations"},
    {"M13", "Format Value", "FORMATVALUE", 1, "M11", "formatvalue"},
    {"M14", "VAT", "VAT", 1, "M11", "vat"},
    {"M15", "Account", "ACCOUNT", 1, "M11", "account"},
    {"M16", "Accounting", "ACCOUNTING", 1, "M11", "accounting"},
    {"M17", "General", "SETTINGS", 1, "M11", "general"},
    {"M18", "Menu", "MENU", 1, "M11", "menu"},
};

// Key is used only while seeding, to let products name their category; the database gets a
// generated id instead.
struct CategorySeed {
    const char* Key;
    const char* Name;
};
// The order here becomes category_index, counted from 1: "rice" gets 1 and "drink" gets 6.
const CategorySeed Categories[] = {
    {"rice", "Rice & Noodles"}, {"soup", "Soups"},       {"grill", "Grill"},
    {"snack", "Snacks"},        {"dessert", "Desserts"}, {"drink", "Drinks"},
};

// Category must be a Key of the category table. Key also forms the image name, so "nasi_goreng" is
// stored with dish_nasi_goreng.jpg and a changed key asks for a different picture.
struct ProductSeed {
    const char* Key;
    const char* Category;
    const char* Name;
    const char* Description;
    double Price;
    bool Available;
};
// An entry marked false is still inserted as an active item, only with available set to 0, so the
// demo also shows dishes that are out of stock.
const ProductSeed Products[] = {
    {"nasi_goreng", "rice", "Nasi Goreng", "Fried rice with sweet soy, egg and pickles", 35000, true},
    {"mie_goreng", "rice", "Mie Goreng", "Wok-fried egg noodles with vegetables", 32000, true},
    {"nasi_campur", "rice", "Nasi Campur", "Steamed rice with four small dishes", 38000, true},
    {"kwetiau_goreng", "rice", "Kwetiau Goreng", "Flat rice noodles fried with chicken", 34000, true},
    {"nasi_uduk", "rice", "Nasi Uduk", "Coconut rice with fried chicken and sambal", 30000, true},
    {"mie_ayam", "rice", "Mie Ayam", "Chicken noodles with mushrooms and greens", 28000, true},
    {"soto_ayam", "soup", "Soto Ayam", "Turmeric chicken soup with glass noodles", 30000, true},
    {"sop_buntut", "soup", "Sop Buntut", "Oxtail soup with carrots and potatoes", 65000, false},
    {"rawon", "soup", "Rawon", "Black beef soup with keluak nuts", 42000, true},
    {"bakso", "soup", "Bakso", "Beef meatballs in clear broth", 27000, true},
    {"sayur_asem", "soup", "Sayur Asem", "Sour tamarind vegetable soup", 18000, true},
    {"sate_ayam", "grill", "Sate Ayam", "Chicken skewers with peanut sauce", 35000, true},
    {"sate_kambing", "grill", "Sate Kambing", "Lamb skewers with sweet soy", 48000, true},
    {"ayam_bakar", "grill", "Ayam Bakar", "Grilled spiced chicken", 40000, true},
    {"ikan_bakar", "grill", "Ikan Bakar", "Grilled fish with chilli glaze", 55000, true},
    {"iga_bakar", "grill", "Iga Bakar", "Grilled beef ribs", 68000, false},
    {"pisang_goreng", "snack", "Pisang Goreng", "Crispy fried banana", 15000, true},
    {"tahu_isi", "snack", "Tahu Isi", "Stuffed fried tofu", 14000, true},
    {"lumpia", "snack", "Lumpia", "Spring rolls with bamboo shoots", 18000, true},
    {"martabak_telur", "snack", "Martabak Telur", "Savoury pancake with egg and leek", 30000, true},
    {"kentang_goreng", "snack", "Kentang Goreng", "French fries", 20000, true},
    {"risoles", "snack", "Risoles", "Crumbed crepes with ragout", 16000, true},
    {"es_campur", "dessert", "Es Campur", "Shaved ice with fruit and jelly", 22000, true},
    {"klepon", "dessert", "Klepon", "Pandan rice balls with palm sugar", 15000, true},
    {"pancake_durian", "dessert", "Pancake Durian", "Crepes filled with durian cream", 28000, true},
    {"es_teler", "dessert", "Es Teler", "Avocado, jackfruit and coconut in iced milk", 24000, true},
    {"es_teh_manis", "drink", "Es Teh Manis", "Sweet iced tea", 8000, true},
    {"es_jeruk", "drink", "Es Jeruk", "Iced orange juice", 12000, true},
    {"kopi_susu", "drink", "Kopi Susu", "Iced coffee with palm sugar milk", 18000, true},
    {"jus_alpukat", "drink", "Jus Alpukat", "Avocado juice with chocolate", 22000, true},
    {"teh_tarik", "drink", "Teh Tarik", "Pulled milk tea", 16000, true},
    {"air_mineral", "drink", "Air Mineral", "Still mineral water", 6000, true},
};

// Key has to be unique only within its own class, because Run looks choices up as "class/choice".
// Price is added per unit of the dish: "hot" at 2000 on a line of quantity 2 adds 4000.
struct ChoiceSeed {
    const char* Key;
    const char* Name;
    double Price;
};
// Min and Max are stored with the class as the number of choices to pick: "side" has 2 and 3, and
// an order line below meets that with rice and salad. Run copies the bounds without comparing the
// seeded orders to them. The order of Choices becomes their sort_index.
struct ModifierClassSeed {
    const char* Key;
    const char* Name;
    int Min;
    int Max;
    std::vector<ChoiceSeed> Choices;
};
const ModifierClassSeed ModifierClasses[] = {
    {"spice",
     "Spice Level",
     1,
     1,
     {{"mild", "Mild", 0}, {"medium", "Medium", 0}, {"hot", "Hot", 2000}, {"extra_hot", "Extra Hot", 3000}}},
    {"topping",
     "Toppings",
     0,
     3,
     {{"egg", "Fried Egg", 5000},
      {"crackers", "Prawn Crackers", 3000},
      {"shallots", "Fried Shallots", 2000},
      {"chicken", "Extra Chicken", 10000}}},
    {"side",
     "Side Dishes",
     2,
     3,
     {{"rice", "Steamed Rice", 5000},
      {"tempeh", "Tempeh", 4000},
      {"tofu", "Tofu", 4000},
      {"salad", "Fresh Salad", 6000}}},
    {"sugar",
     "Sugar Level",
     1,
     1,
     {{"normal", "Normal Sugar", 0}, {"less", "Less Sugar", 0}, {"none", "No Sugar", 0}}},
    {"ice", "Ice", 0, 1, {{"less_ice", "Less Ice", 0}, {"no_ice", "No Ice", 0}}},
    {"size", "Size", 1, 1, {{"regular", "Regular", 0}, {"large", "Large", 5000}}},
};

// Product key to the modifier classes offered with it. The order inside a list is kept as
// sort_index, so "sate_kambing" shows "side" as 1 and "spice" as 2. A product with no entry here
// simply gets no modifiers.
const std::map<std::string, std::vector<std::string>> Attachments = {
    {"nasi_goreng", {"spice", "topping"}},
    {"mie_goreng", {"spice", "topping"}},
    {"kwetiau_goreng", {"spice", "topping"}},
    {"mie_ayam", {"topping"}},
    {"soto_ayam", {"topping"}},
    {"bakso", {"spice", "topping"}},
    {"sate_ayam", {"side"}},
    {"sate_kambing", {"side", "spice"}},
    {"ayam_bakar", {"side", "spice"}},
    {"ikan_bakar", {"side"}},
    {"es_teh_manis", {"sugar", "ice"}},
    {"es_jeruk", {"sugar", "ice"}},
    {"kopi_susu", {"sugar", "size"}},
    {"jus_alpukat", {"sugar", "size"}},
    {"teh_tarik", {"sugar", "size"}},
};

// Number is both the label stored for the table and the key by which an order names it.
struct TableSeed {
    const char* Number;
    const char* Status; // "Occupied" tables get their order below
};
const TableSeed Tables[] = {
    {"A1", "Available"}, {"A2", "Available"}, {"A3", "Available"},   {"A4", "Available"},
    {"A5", "Available"}, {"A6", "Disabled"},  {"B1", "Available"},   {"B2", "Available"},
    {"B3", "Available"}, {"B4", "Disabled"},  {"VIP1", "Available"}, {"VIP2", "Available"},
};

// Modifiers is a list of pairs and not a map because one class may be chosen more than once, as
// with "side" rice and "side" tofu on the same dish. Note is written on the dish row and repeated
// on the rows of its modifiers.
struct OrderLineSeed {
    const char* Product;
    int Quantity;
    std::vector<std::pair<const char*, const char*>> Modifiers; // class key, choice key
    const char* Note;
};
// Status decides the amounts paid and still owed, while Progress decides, together with Status,
// whether the table stays occupied. The two are independent: an order can be "Paid" and still be
// "In Progress". Payment is filled in for the paid orders, since it is also the method of the
// payment row written for them.
struct OrderSeed {
    const char* Customer;
    const char* Table; // empty: take away
    const char* Status;
    const char* Progress;
    const char* Payment;
    std::vector<OrderLineSeed> Lines;
};
// Listed oldest first, as Run spreads the times in this order. The position also supplies the last
// digit of the invoice number, which keeps ten orders apart even when their times fall in the same
// second.
const OrderSeed Orders[] = {
    {"Budi",
     "A1",
     "Paid",
     "Complete",
     "Cash",
     {{"nasi_goreng", 2, {{"spice", "hot"}, {"topping", "egg"}}, ""},
      {"es_teh_manis", 2, {{"sugar", "normal"}}, ""}}},
    {"Sari",
     "",
     "Paid",
     "Complete",
     "QRIS",
     {{"mie_ayam", 1, {}, "No spring onion"}, {"es_jeruk", 1, {}, ""}}},
    {"Andi",
     "A2",
     "Paid",
     "Ready",
     "Debit Card",
     {{"ayam_bakar", 1, {{"side", "rice"}, {"side", "tofu"}, {"spice", "medium"}}, ""},
      {"kopi_susu", 1, {{"sugar", "less"}, {"size", "large"}}, ""}}},
    {"Maya",
     "A3",
     "Unpaid",
     "Ready",
     "",
     {{"soto_ayam", 2, {{"topping", "crackers"}}, ""}, {"klepon", 1, {}, ""}}},
    {"Rudi",
     "B1",
     "Pending",
     "In Progress",
     "",
     {{"sate_ayam", 2, {{"side", "rice"}, {"side", "salad"}}, "Extra peanut sauce"},
      {"es_teh_manis", 3, {{"sugar", "less"}, {"ice", "less_ice"}}, ""}}},
    {"Dewi",
     "",
     "Pending",
     "Queue",
     "",
     {{"martabak_telur", 1, {}, ""}, {"teh_tarik", 2, {{"sugar", "normal"}}, ""}}},
    {"Joko", "A4", "Cancelled", "Cancelled", "", {{"bakso", 1, {{"spice", "mild"}}, ""}}},
    {"",
     "",
     "Unpaid",
     "Queue",
     "",
     {{"pisang_goreng", 2, {}, ""}, {"jus_alpukat", 1, {{"sugar", "none"}, {"size", "regular"}}, ""}}},
    {"Lina",
     "VIP1",
     "Paid",
     "In Progress",
     "Credit Card",
     {{"ikan_bakar", 1, {{"side", "rice"}, {"side", "tempeh"}, {"side", "salad"}}, ""},
      {"nasi_campur", 2, {}, ""},
      {"es_campur", 2, {}, "Less syrup"}}},
    {"Tono",
     "B2",
     "Pending",
     "Queue",
     "",
     {{"kwetiau_goreng", 1, {{"spice", "extra_hot"}, {"topping", "chicken"}}, ""}}},
};

// Formats in the local time zone of the machine. The result has to fit the buffer with its
// terminating zero, so at most 39 characters: the long date and time format used here needs 19. A
// longer format needs a larger buffer, because strftime leaves the contents undefined when the
// text does not fit.
std::string FormatTime(std::time_t t, const char* format)
{
    // localtime_r writes into this local struct, whereas localtime would use one shared between
    // threads.
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, format, &tm);
    return buffer;
}
} // namespace

fs::path DemoSeed::FindSeedDir(const fs::path& programPath)
{
    // The overloads taking an error code report a missing or unreadable path without throwing, so
    // a failed lookup falls through to the built-in folder.
    std::error_code ec;
    // Resolving symbolic links first means that "beside the program" refers to the real executable
    // and not to a link to it. A program at bin/app is given bin/seed.
    fs::path beside = fs::weakly_canonical(programPath, ec).parent_path() / "seed";
    if (fs::is_directory(beside, ec))
        return beside;
    // Returned without checking that it exists; only the folder beside the program is tested.
    return fs::path(KARVEL_BACKOFFICE_SEED_DIR);
}

// Looks the user up by name alone, without a restaurant id. An unknown name gives false, the same
// answer as a wrong password.
bool DemoSeed::PasswordMatches(Storage& store, const std::string& username, const std::string& password)
{
    // Copied out of the row so that the inner block can end the lease before the verification,
    // which then runs without holding the database.
    std::string stored;
    {
        auto lease = store.Connect();
        auto st = lease.Db().Prepare("SELECT password_hash FROM users WHERE username = ?");
        st.Bind(1, username);
        if (!st.Step())
            return false;
        stored = st.Text(0);
    }
    // Run stores HashPassword applied to the HMAC of the password, so the same HMAC has to be
    // taken here before verifying. A change to one of the two places without the other would make
    // every demo password fail.
    return BackofficeCrypto::VerifyPassword(BackofficeCrypto::HmacSha256Hex(password), stored);
}

// Writes the rows in dependency order and returns the restaurant id. When a restaurant is already
// there, it returns that one's id with Seeded left false and writes nothing. An exception before
// the commit leaves the function without Commit having been called.
DemoSeedResult DemoSeed::Run(Storage& store, const fs::path& assetsDir, const fs::path& seedDir,
                             const std::string& password)
{
    DemoSeedResult result;
    // Set before the early returns, so the names are reported whether or not this call seeds. They
    // have to match the user names inserted below.
    result.Usernames = {"cashier", "manager"};
    // Runs before the server accepts requests, so holding the database while hashing is harmless.
    auto lease = store.Connect();
    Database& db = lease.Db();
    // A first look outside the transaction, which spares a database that is already filled the
    // work of hashing two passwords.
    if (auto existing = Storage::FirstRestaurantId(db)) {
        result.RestoId = *existing;
        return result;
    }
    // Both users share one password. This value is the input to the stored hashes and is never
    // written itself.
    const std::string secret = BackofficeCrypto::HmacSha256Hex(password);
    const std::string cashierHash = BackofficeCrypto::HashPassword(secret);
    const std::string managerHash = BackofficeCrypto::HashPassword(secret);
    // Everything from here to Commit belongs to one transaction, so other connections see either
    // no demo restaurant or a complete one. The second check has to come after this line, and its
    // early return leaves without committing.
    TransactionScope tx(db);
    // Another process on the same PostgreSQL database may have seeded it meanwhile.
    if (auto existing = Storage::FirstRestaurantId(db)) {
        result.RestoId = *existing;
        return result;
    }
    // Order lines are written before their header, whose amounts they give.
    db.DeferForeignKeys();
    // The clock is read once, so the rows stamped with it agree and the order times below are
    // measured from the same moment.
    const std::time_t nowT = std::time(nullptr);
    const std::string now = FormatTime(nowT, "%Y-%m-%d %H:%M:%S");

    // Rupiah: shares of a bill are cashed in steps of 100.
    db.Prepare("INSERT INTO restaurants(resto_id, resto_name, cdt, currency_decimals, cash_rounding) "
               "VALUES (?, ?, ?, 2, 100)")
        .BindAll(std::string(RestoId), std::string("Karvel Demo Kitchen"), now)
        .Run();

    // User name to generated id, needed again for the menu rights and for the cashier who is
    // recorded on orders and payments.
    std::map<std::string, std::string> userIds;
    for (const auto& [name, position, hash] :
         {std::tuple{"cashier", "Cashier", cashierHash}, std::tuple{"manager", "Manager", managerHash}}) {
        const std::string id = ApiSupport::NewId("usr");
        userIds[name] = id;
        db.Prepare(
              "INSERT INTO users(user_id, resto_id, username, position_name, password_hash, active, cdt) "
              "VALUES (?, ?, ?, ?, ?, 1, ?)")
            .BindAll(id, std::string(RestoId), std::string(name), std::string(position), hash, now)
            .Run();
    }

    // The index follows the position in the table and not the number in the Id: "M19" stands fifth
    // and gets 5, ahead of "M05" with 6. Moving a line is therefore enough to move the entry in
    // the menu.
    int frameIndex = 0;
    for (const MenuSeed& m : Menu) {
        const std::string icon = std::string("menu_") + m.Icon;
        db.Prepare(
              "INSERT INTO menu_entries(frame_id, resto_id, frame_name, frame_alias, frame_level, sub_from, "
              "frame_index, image_default, image_selected) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .BindAll(std::string(m.Id), std::string(RestoId), std::string(m.Name), std::string(m.Alias),
                     m.Level, std::string(m.SubFrom), ++frameIndex, icon + ".png", icon + "_selected.png")
            .Run();
        // Both demo users may open every screen.
        for (const auto& [name, id] : userIds)
            db.Prepare("INSERT INTO user_menu(user_id, frame_id) VALUES (?, ?)")
                .BindAll(id, std::string(m.Id))
                .Run();
    }

    // Catalogue rows get creation times a second apart so "newest first" has a defined order.
    std::time_t created = nowT - 86400 * 30;
    // Filled here and read by the products, so categories have to be inserted first.
    std::map<std::string, std::string> categoryIds;
    int categoryIndex = 0;
    for (const CategorySeed& c : Categories) {
        const std::string id = ApiSupport::NewId("cat");
        categoryIds[c.Key] = id;
        db.Prepare(
              "INSERT INTO categories(category_id, resto_id, category_name, category_index, active, cdt) "
              "VALUES (?, ?, ?, ?, 1, ?)")
            .BindAll(id, std::string(RestoId), std::string(c.Name), ++categoryIndex,
                     FormatTime(created++, "%Y-%m-%d %H:%M:%S"))
            .Run();
    }

    // What an order line copies from its dish. Keeping it in memory gives the lines the same id,
    // name, price and picture as the item row, without a query per line.
    struct ProductRow {
        std::string Id, Name, Image;
        double Price;
    };
    std::map<std::string, ProductRow> products;
    // The clock in "created" carries on from the categories: six of them take seconds 0 to 5, so
    // the first product gets second 6.
    for (const ProductSeed& p : Products) {
        ProductRow row{ApiSupport::NewId("itm"), p.Name, std::string("dish_") + p.Key + ".jpg", p.Price};
        products[p.Key] = row;
        db.Prepare(
              "INSERT INTO items(item_id, resto_id, category_id, item_name, description, small_description, "
              "price, image_name, available, active, udt_unix, cdt) VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, 1, "
              "?, ?)")
            .BindAll(row.Id, std::string(RestoId), categoryIds.at(p.Category), row.Name,
                     std::string(p.Description), p.Price, row.Image, p.Available ? 1 : 0,
                     static_cast<std::int64_t>(created), FormatTime(created, "%Y-%m-%d %H:%M:%S"))
            .Run();
        // Advanced only after the insert, because udt_unix and cdt both come from this value and
        // have to describe the same second.
        ++created;
    }

    // ClassName travels with the choice because each modifier line of an order stores the name of
    // its class as well.
    struct ChoiceRow {
        std::string Id, Name, ClassName;
        double Price;
    };
    std::map<std::string, std::string> classIds;
    // The class is part of the key, so choices with equal keys in two classes would not overwrite
    // each other. For example, "side/rice" is the steamed rice.
    std::map<std::string, ChoiceRow> choices; // "class/choice"
    for (const ModifierClassSeed& m : ModifierClasses) {
        const std::string id = ApiSupport::NewId("mcl");
        classIds[m.Key] = id;
        db.Prepare(
              "INSERT INTO modifier_classes(modifier_class_id, resto_id, description, min, max, active, cdt) "
              "VALUES (?, ?, ?, ?, ?, 1, ?)")
            .BindAll(id, std::string(RestoId), std::string(m.Name), m.Min, m.Max,
                     FormatTime(created++, "%Y-%m-%d %H:%M:%S"))
            .Run();
        // Starts again for each class, so the choices of every class are numbered from 1.
        int sort = 0;
        for (const ChoiceSeed& c : m.Choices) {
            ChoiceRow row{ApiSupport::NewId("mod"), c.Name, m.Name, c.Price};
            choices[std::string(m.Key) + "/" + c.Key] = row;
            db.Prepare(
                  "INSERT INTO modifier_choices(modifier_item_id, modifier_class_id, item_name, description, "
                  "small_description, price, image_name, sort_index, active) VALUES (?, ?, ?, ?, '', ?, '', "
                  "?, 1)")
                .BindAll(row.Id, id, row.Name, std::string(m.Name) + ": " + c.Name, c.Price, ++sort)
                .Run();
        }
    }
    // Needs both the products and the classes in place, since it joins their generated ids.
    for (const auto& [product, classes] : Attachments) {
        int sort = 0;
        for (const std::string& cls : classes)
            db.Prepare("INSERT INTO item_modifier_classes(item_id, modifier_class_id, sort_index) VALUES (?, "
                       "?, ?)")
                .BindAll(products.at(product).Id, classIds.at(cls), ++sort)
                .Run();
    }

    // Table number to generated id. Tables are inserted with the status from the list; the order
    // loop below then changes those still in use.
    std::map<std::string, std::string> tableIds;
    for (const TableSeed& t : Tables) {
        const std::string id = ApiSupport::NewId("tbl");
        tableIds[t.Number] = id;
        db.Prepare("INSERT INTO dining_tables(table_id, resto_id, table_number, qr_code_data, status, "
                   "invoice, cdt) "
                   "VALUES (?, ?, ?, '', ?, '', ?)")
            .BindAll(id, std::string(RestoId), std::string(t.Number), std::string(t.Status), now)
            .Run();
    }

    // Today's orders, spread between midnight and now, oldest first.
    std::tm midnightTm{};
    localtime_r(&nowT, &midnightTm);
    // Setting only the clock fields keeps today's date. With tm_isdst at -1, mktime works out for
    // itself whether summer time applied at midnight, which can differ from now on the day the
    // clocks change.
    midnightTm.tm_hour = midnightTm.tm_min = midnightTm.tm_sec = 0;
    midnightTm.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&midnightTm);
    const std::size_t orderCount = std::size(Orders);
    for (std::size_t n = 0; n < orderCount; ++n) {
        const OrderSeed& o = Orders[n];
        // The span is cut into one part more than there are orders, so none falls exactly on
        // midnight or, on a normal day, on the present moment. Multiplying before dividing matters
        // because these are whole numbers: (n + 1) / 11 alone would be 0. Seeded at noon, the span
        // is 43200 seconds, so the first order lands at 3927 seconds, 01:05:27, and the tenth at
        // 39272 seconds, 10:54:32.
        const std::time_t at = midnight + (nowT - midnight) * static_cast<std::time_t>(n + 1) /
                                              static_cast<std::time_t>(orderCount + 1);
        const std::string cdt = FormatTime(at, "%Y-%m-%d %H:%M:%S");
        const std::string invoice = "INV." + FormatTime(at, "%Y%m%d.%H%M%S") + "." + std::to_string(n % 10);
        const std::string id = BackofficeCrypto::RandomUuid();
        const std::string table = o.Table;
        // A take-away order has no table and keeps an empty id, which also excludes it from the
        // occupied update at the end of the loop. A table number absent from the list throws.
        const std::string tableId = table.empty() ? "" : tableIds.at(table);

        double total = 0;
        // lineNo counts all rows of the order, while entry counts dishes and is shared by a dish
        // and its modifiers. In the first order, the dish with two modifiers takes rows 1 to 3
        // with entry 0, and the drink with one modifier takes rows 4 and 5 with entry 1.
        int lineNo = 0, entry = 0;
        auto insertLine = db.Prepare(
            "INSERT INTO transaction_lines(transaction_id, line_no, item_id, resto_id, item_name, "
            "description, "
            "small_description, price, description_modifier, item_type, parent_item_id, special_note, "
            "quantity, "
            "identifier, index_order, image_name) VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const OrderLineSeed& l : o.Lines) {
            const ProductRow& p = products.at(l.Product);
            // The ids of the chosen modifiers, joined with ", " in the order listed. It is built
            // before the first insert because the dish row and its modifier rows all carry the
            // same text; a dish without modifiers has it empty.
            std::string identifier;
            for (const auto& [cls, choice] : l.Modifiers) {
                if (!identifier.empty())
                    identifier += ", ";
                identifier += choices.at(std::string(cls) + "/" + choice).Id;
            }
            // One prepared statement serves every row of the order, so it has to be reset before
            // new values are bound.
            insertLine.Reset();
            insertLine
                .BindAll(id, ++lineNo, p.Id, std::string(RestoId), p.Name, std::string(), p.Price,
                         std::string(), std::string("MAIN"), p.Id, std::string(l.Note), l.Quantity,
                         identifier, entry, p.Image)
                .Run();
            // Line prices are stored per unit, and the quantity is multiplied in only here.
            total += p.Price * l.Quantity;
            for (const auto& [cls, choice] : l.Modifiers) {
                const ChoiceRow& c = choices.at(std::string(cls) + "/" + choice);
                // A modifier row takes the quantity and picture of its dish and names the dish as
                // its parent; a dish row names itself.
                insertLine.Reset();
                insertLine
                    .BindAll(id, ++lineNo, c.Id, std::string(RestoId), c.Name, std::string(), c.Price,
                             c.ClassName, std::string("MODIFIER"), p.Id, std::string(l.Note), l.Quantity,
                             identifier, entry, p.Image)
                    .Run();
                // A modifier is charged once per unit of the dish. The first order gives 2 x 35000
                // + 2 x 2000 + 2 x 5000 for the dish and 2 x 8000 for the drink, so 100000.
                total += c.Price * l.Quantity;
            }
            ++entry;
        }
        // Twelve per cent, rounded to single precision. The seeded prices are whole thousands, so
        // the tax is a whole number that a float holds exactly, and the rounding removes a tiny
        // error left by the multiplication. For a total of 100000 it is 12000, which makes the
        // grand amount 112000.
        const double tax = static_cast<double>(static_cast<float>(total * 0.12));
        const bool paid = std::string(o.Status) == "Paid";
        // A cancelled order is neither paid nor open, so its paid and remaining amounts are both
        // 0. For the others, exactly one of the two is the grand amount.
        const bool open = std::string(o.Status) == "Pending" || std::string(o.Status) == "Unpaid";
        // As the order screen sends them: it always asks the server to seat the order.
        db.Prepare("INSERT INTO transactions(transaction_id, resto_id, user_id, customer_id, customer_name, "
                   "table_id, "
                   "table_number, invoice, total_amount, discount_amount, tax_amount, grand_amount, "
                   "transaction_type, "
                   "payment_method, status, order_type, order_progress, update_table, cdt, udt, paid_amount, "
                   "remaining_amount) "
                   "VALUES (?, ?, ?, '', ?, ?, ?, ?, ?, 0, ?, ?, 'Order', ?, ?, ?, ?, '1', ?, ?, ?, ?)")
            .BindAll(id, std::string(RestoId), userIds.at("cashier"), std::string(o.Customer), tableId, table,
                     invoice, total, tax, total + tax, std::string(o.Payment), std::string(o.Status),
                     std::string(table.empty() ? "Take Away" : "Dine In"), std::string(o.Progress), cdt, cdt,
                     paid ? total + tax : 0.0, open ? total + tax : 0.0)
            .Run();
        // A paid order was paid by one payment of its grand amount.
        if (paid)
            db.Prepare("INSERT INTO payments(payment_id, resto_id, transaction_id, payment_method, amount, "
                       "tendered_amount, user_id, cdt) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                .BindAll("pay-" + id, std::string(RestoId), id, std::string(o.Payment), total + tax,
                         std::string(o.Payment) == "Cash" ? total + tax : 0.0, userIds.at("cashier"), cdt)
                .Run();
        // Orders still at their table keep it occupied.
        const std::string status = o.Status, progress = o.Progress;
        // Payment alone does not free a table. The order at A2 is paid but only "Ready", so A2
        // becomes occupied, while the finished order at A1 leaves its table available. The invoice
        // links the table to its current order.
        if (!tableId.empty() && status != "Cancelled" && progress != "Complete" && progress != "Cancelled")
            db.Prepare("UPDATE dining_tables SET status = 'Occupied', invoice = ? WHERE table_id = ?")
                .BindAll(invoice, tableId)
                .Run();
    }
    tx.Commit();

    // Runs after the commit, so copying files does not keep the transaction open. The connection
    // is passed along because this function still holds the lease. A later Run returns before
    // reaching this line, so the pictures are copied only by the call that seeds.
    AssetFiles(assetsDir, store).Import(seedDir, false, &db);
    result.RestoId = RestoId;
    result.Seeded = true;
    return result;
}

} // namespace backoffice
