// The cart model: how choices become lines, merges, entry operations, totals, loading an order.

#include "CartTestSupport.h"
#include "QtTestPrint.h"

#include "order/CartModel.h"

#include <gtest/gtest.h>

namespace
{

// Builds a product whose texts all derive from the id, so two calls with the same id and price
// give equal products, which the merge cases rely on. The fixed UdtUnix keeps image names the same
// from call to call.
TCartProduct Product(const QString& id, double price)
{
    TCartProduct product;
    product.ItemID = id;
    product.ItemName = QStringLiteral("Product ") + id;
    product.Description = QStringLiteral("About ") + id;
    product.SmallDescription = id;
    product.Price = price;
    product.UdtUnix = QStringLiteral("1700000000");
    return product;
}

// Builds a modifier in the state a ticked item of the popup would have. The class name matters
// beyond display: neighbours of one class share a row in the entry view.
TModifierItem Modifier(const QString& id, const QString& className, double price)
{
    TModifierItem item;
    item.ItemID = id;
    item.ItemName = QStringLiteral("Name ") + id;
    item.Description = QStringLiteral("About ") + id;
    item.SmallDescription = id;
    item.ClassName = className;
    item.Price = price;
    item.Chosen = true;
    return item;
}

// M2 and M3 share a class while M1 stands alone, so both a run of one class and a change of class
// can be built from them. M1 and M2 together add 5000 per unit, the figure behind most amounts
// expected below.
const TModifierItem M1 = Modifier(QStringLiteral("m1"), QStringLiteral("Size"), 3000);
const TModifierItem M2 = Modifier(QStringLiteral("m2"), QStringLiteral("Topping"), 2000);
const TModifierItem M3 = Modifier(QStringLiteral("m3"), QStringLiteral("Topping"), 1500);

class CartModelTest : public ::testing::Test
{
protected:
    // Runs before each test on a newly built fixture, so no cart content, entry number or signal
    // count carries over from another test.
    void SetUp() override
    {
        // Set before anything is added, because the expected lines carry this id as resto_id. It
        // also comes before the connect, so ChangedCount covers only what a test itself does.
        Cart.SetRestoID(QStringLiteral("R1"));
        QObject::connect(&Cart, &TCartModel::Changed, [this] { ++ChangedCount; });
    }

    // (entry number, quantity) of every entry, in cart order; every line must carry its entry's
    // quantity.
    std::vector<std::pair<int, int>> EntryQuantities()
    {
        // The result is a plain vector of pairs so that one EXPECT_EQ can compare numbers,
        // quantities and cart order together.
        std::vector<std::pair<int, int>> entries;
        for (const TCartEntryView& entry : Cart.Entries())
            entries.emplace_back(entry.IndexOrder, entry.Quantity);
        // Lines hold their own copy of the quantity, so an operation that updated only some lines
        // of an entry would go unnoticed if just the entry views were read.
        for (const TCartLine& line : Cart.Lines()) {
            // Looks the entry up by the line's number. A line whose number matches no entry gives
            // an empty result, and the check for that comes first so that the quantity is not read
            // from nothing. EXPECT, unlike ASSERT, lets the helper go on and still return its
            // vector.
            const auto entry = Cart.Entry(line.IndexOrder);
            EXPECT_TRUE(entry && entry->Quantity == line.Quantity) << line.ItemID.toStdString();
        }
        return entries;
    }

    // Commits through the same call the popup path uses, with the quantity as text. The order is
    // quantity, then note, then price, so a test that wants its own price must pass a note as
    // well, usually an empty QString().
    TCartAddResult Add(const QString& productId, const QList<TModifierItem>& chosen, const QString& quantity,
                       const QString& note = QString(), double price = 10000)
    {
        return Cart.Commit(Product(productId, price), chosen, quantity, note);
    }

    TCartModel Cart;
    // Counts Changed signals since SetUp. Tests either expect an exact count after a single commit
    // or compare it before and after a call that should do nothing.
    int ChangedCount = 0;
};

// One commit written as data. Note stands before Quantity here, the reverse of Add's parameters,
// so the initialisers read product, modifiers, note, quantity. Quantity stays text to allow input
// such as "x" or an empty string.
struct TestChoice {
    QString ProductId;
    QList<TModifierItem> Modifiers;
    QString Note, Quantity;
};

// Two commits made one after the other and the entries expected afterwards. The length of Entries
// also says whether the second commit merged: one pair means it did, two mean it was appended.
struct MergeCase {
    const char* Name;
    TestChoice First, Second;
    std::vector<std::pair<int, int>> Entries;
};

TEST_F(CartModelTest, AChoiceMergesOnlyWithTheSameProductModifiersInOrderAndExactNote)
{
    // Each case after the first changes one thing, so a failure points at the part of the
    // comparison that broke. The last two cover text that is no number: a merge counts it as 0, so
    // 2 stays 2, while a new entry counts it as 1, since an entry cannot hold less.
    const std::vector<MergeCase> cases = {
        {"all equal", {"P1", {M1, M2}, "No ice", "2"}, {"P1", {M1, M2}, "No ice", "3"}, {{0, 5}}},
        {"another note", {"P1", {M1}, "No ice", "2"}, {"P1", {M1}, "Less ice", "3"}, {{0, 2}, {1, 3}}},
        {"note differs in letter case",
         {"P1", {M1}, "No ice", "2"},
         {"P1", {M1}, "no ice", "3"},
         {{0, 2}, {1, 3}}},
        {"one modifier more", {"P1", {M1}, "", "2"}, {"P1", {M1, M2}, "", "3"}, {{0, 2}, {1, 3}}},
        {"one modifier less", {"P1", {M1, M2}, "", "2"}, {"P1", {M1}, "", "3"}, {{0, 2}, {1, 3}}},
        {"modifiers in another order",
         {"P1", {M1, M2}, "", "2"},
         {"P1", {M2, M1}, "", "3"},
         {{0, 2}, {1, 3}}},
        {"another product", {"P1", {}, "", "2"}, {"P2", {}, "", "3"}, {{0, 2}, {1, 3}}},
        {"no number adds nothing to a merge", {"P1", {}, "", "2"}, {"P1", {}, "", "x"}, {{0, 2}}},
        {"no number appends one", {"P1", {}, "", ""}, {"P2", {}, "", "many"}, {{0, 1}, {1, 1}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Also restarts the numbering, without which only the first case would find its entries at
        // 0 and 1.
        Cart.Clear();
        const TCartAddResult first =
            Add(c.First.ProductId, c.First.Modifiers, c.First.Quantity, c.First.Note);
        const TCartAddResult second =
            Add(c.Second.ProductId, c.Second.Modifiers, c.Second.Quantity, c.Second.Note);
        EXPECT_TRUE(first.Ok && second.Ok);
        EXPECT_FALSE(first.Merged);
        // Comparing with the entry count ties the reported flag to what really happened in the
        // cart, for merging and appending cases alike.
        EXPECT_EQ(second.Merged, c.Entries.size() == 1);
        // The result names the entry that took the choice: 0 after a merge, 1 after an append. In
        // both cases that is the last expected entry.
        EXPECT_EQ(second.IndexOrder, c.Entries.back().first);
        EXPECT_EQ(EntryQuantities(), c.Entries);
        EXPECT_EQ(Cart.IndexOrder(), 2); // a merge uses up a number too
        // The number used last, one below the next free one. After a merge no entry carries it, so
        // it cannot be used to find the entry just changed; the commit's result gives that.
        EXPECT_EQ(Cart.PreviousIndexOrder(), 1);
    }
}

TEST_F(CartModelTest, AProductWithoutModifiersBecomesOneProductLine)
{
    // Goes through FromRecord rather than Product() so that the field mapping from a server record
    // is covered along with the line it leads to.
    auto items = Records(
        QStringLiteral("[{\"item_id\":\"P1\",\"item_name\":\"Nasi Goreng\",\"description\":\"Fried "
                       "rice\",\"small_description\":\"Rice\",\"price\":25000,\"image_name\":\"p1.jpg\","
                       "\"udt_unix\":1700000000}]"));
    ASSERT_TRUE(items);
    const TCartAddResult result =
        Cart.Commit(TCartProduct::FromRecord(*items), {}, QStringLiteral("3"), QString());
    EXPECT_TRUE(result.Ok);
    // A plain append lets the view add just the new entry; the edit test further down expects the
    // opposite answer.
    EXPECT_FALSE(result.RedrawAll());
    // Numbers are written as strings, and a product line names itself as its parent. The image
    // name is not the record's p1.jpg but udt_unix, item name and ".jpg" joined: 1700000000 + Nasi
    // Goreng + .jpg.
    EXPECT_EQ(
        Cart.LinesJSON(),
        QStringLiteral("[{\"item_id\":\"P1\",\"resto_id\":\"R1\",\"item_name\":\"Nasi Goreng\","
                       "\"description\":\"Fried rice\",\"small_description\":\"Rice\",\"price\":\"25000\","
                       "\"description_modifier\":\"\",\"item_type\":\"MAIN\",\"parent_item_id\":\"P1\","
                       "\"special_note\":\"\",\"quantity\":\"3\",\"identifier\":\"\",\"index_order\":\"0\","
                       "\"image_name\":\"1700000000Nasi Goreng.jpg\"}]"));
    // One commit signals once, so a listener that redraws on Changed does so a single time.
    EXPECT_EQ(ChangedCount, 1);
}

TEST_F(CartModelTest, AnEntryWithModifiersCostsQuantityTimesProductAndModifierPrices)
{
    // Another entry comes first so that the subtotal is not simply the tested entry's amount and
    // its number is not 0. What the second commit adds is then measured as a difference.
    Add(QStringLiteral("P0"), {}, QStringLiteral("1"), QString(), 1000);
    const double before = Cart.CalculateTotal(12).SubTotal;
    const TCartAddResult result = Add(QStringLiteral("P1"), {M1, M2}, QStringLiteral("2"), QString(), 20000);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.IndexOrder, 1);

    const auto entry = Cart.Entry(1);
    ASSERT_TRUE(entry);
    // 2 × (20000 + 3000 + 2000) = 50000. These are whole numbers that a double holds exactly, so
    // comparing for equality is sound.
    EXPECT_EQ(entry->Amount, 50000);
    EXPECT_EQ(Cart.CalculateTotal(12).SubTotal - before, 50000);

    // Flattens the fields of entry 1's lines into text, leaving P0's line out, so that a failure
    // prints readable rows.
    QStringList lines;
    for (const TCartLine& line : Cart.Lines())
        if (line.IndexOrder == 1)
            lines << QStringList({line.ItemID, line.ItemType, line.DescriptionModifier, line.ParentItemID,
                                  line.Identifier, QString::number(line.Quantity),
                                  QString::number(line.Price)})
                         .join(QLatin1Char('|'));
    // Modifier lines repeat the entry's quantity and keep their own unit price; no line holds the
    // combined price. The identifier, the modifier ids joined in order, is the same on the product
    // line and its modifiers.
    EXPECT_EQ(lines, QStringList({"P1|MAIN||P1|m1, m2|2|20000", "m1|MODIFIER|Size|P1|m1, m2|2|3000",
                                  "m2|MODIFIER|Topping|P1|m1, m2|2|2000"}));
}

TEST_F(CartModelTest, AnEntryViewShowsOneRowPerRunOfAClassAndTheNoteWhenNotBlank)
{
    // A free modifier, which shows that a price of 0 does not keep an item out of the rows.
    const TModifierItem other = Modifier(QStringLiteral("m9"), QStringLiteral("Size"), 0);
    // The two Toppings are neighbours and so are the two Sizes, which gives two rows from four
    // modifiers. The blanks around the note are deliberate.
    Add(QStringLiteral("P1"), {M2, M3, M1, other}, QStringLiteral("1"), QStringLiteral(" extra hot "));
    // A note of blanks only is accepted by the commit but must not produce a Special Request row.
    Add(QStringLiteral("P2"), {M1}, QStringLiteral("1"), QStringLiteral("  "));
    const QList<TCartEntryView> entries = Cart.Entries();
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2);
    auto rows = [](const TCartEntryView& entry) {
        QStringList texts;
        for (const TCartEntryRow& row : entry.Rows)
            texts << row.Caption + QStringLiteral(": ") + row.Value;
        return texts;
    };
    // The product itself has no row. The double space after "Special Request:" comes from the
    // caption's separator plus the note's own leading blank: the note is shown untrimmed.
    EXPECT_EQ(rows(entries[0]), QStringList({"Topping: Name m2, Name m3", "Size: Name m1, Name m9",
                                             "Special Request:  extra hot "}));
    // The product id comes first, then the modifiers in the order they were committed. An edit
    // uses this list to mark the choice again.
    EXPECT_EQ(entries[0].LineIds, QStringList({"P1", "m2", "m3", "m1", "m9"}));
    EXPECT_EQ(rows(entries[1]), QStringList({"Size: Name m1"}));
}

TEST_F(CartModelTest, QuantityChangesMoveEveryLineOfTheEntryAndNeverGoBelowOne)
{
    Add(QStringLiteral("P1"), {M1, M2}, QStringLiteral("1"), QString(), 20000);
    Add(QStringLiteral("P2"), {}, QStringLiteral("4"));
    // Pairs of step and expected quantity, applied in sequence to one entry. The first step tries
    // to go below 1 and must leave 1; the rest go up to 3 and back to 2.
    const std::vector<std::pair<int, int>> steps = {{-1, 1}, {+1, 2}, {+1, 3}, {-1, 2}};
    for (const auto& [step, expected] : steps) {
        EXPECT_EQ(Cart.ChangeQuantity(0, step), expected);
        // The second entry must stay at 4 throughout, which catches a change that reaches beyond
        // the entry asked for.
        EXPECT_EQ(EntryQuantities(), (std::vector<std::pair<int, int>>{{0, expected}, {1, 4}}));
        // One unit costs 20000 + 3000 + 2000 = 25000, so the amount has to follow each step at
        // once, for example 75000 at quantity 3.
        EXPECT_EQ(Cart.Entry(0)->Amount, expected * 25000.0);
    }
    const int changes = ChangedCount;
    // An unknown entry number answers 0, which cannot be confused with a real quantity because
    // those stop at 1. Nothing changed, so no signal is expected either.
    EXPECT_EQ(Cart.ChangeQuantity(7, +1), 0);
    EXPECT_EQ(ChangedCount, changes);
}

TEST_F(CartModelTest, RemovingAnEntryTakesAllItsLinesAndItsAmountAtOnce)
{
    Add(QStringLiteral("P1"), {M1, M2, M3}, QStringLiteral("2"), QString(), 20000);
    Add(QStringLiteral("P2"), {M1}, QStringLiteral("1"), QString(), 5000);
    // Read before the removal, since the entry cannot be asked afterwards. It is 2 × (20000 + 3000
    // + 2000 + 1500) = 53000, out of a subtotal of 61000.
    const double amount = Cart.Entry(0)->Amount;
    const double before = Cart.CalculateTotal(12).SubTotal;
    // The return value counts lines, not entries: one product and three modifiers make 4.
    EXPECT_EQ(Cart.RemoveEntry(0), 4);
    EXPECT_EQ(Cart.CalculateTotal(12).SubTotal, before - amount);
    // The remaining entry keeps number 1. Numbers are identities rather than positions, so a
    // removal must not shift them.
    EXPECT_EQ(EntryQuantities(), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(Cart.Lines().size(), 2);
    // Removing an entry that is already gone is harmless and reports 0 lines.
    EXPECT_EQ(Cart.RemoveEntry(0), 0);
}

TEST_F(CartModelTest, AnEditCommittedWithoutChangesGivesTheSameEntryBackInItsPlace)
{
    Add(QStringLiteral("P1"), {M1, M2}, QStringLiteral("2"), QStringLiteral("hot"), 20000);
    Add(QStringLiteral("P2"), {M3}, QStringLiteral("1"), QString(), 5000);
    // The views and totals are held as values from before the edit, to be compared with fresh ones
    // after it.
    const QList<TCartEntryView> before = Cart.Entries();
    const TCartTotals totalsBefore = Cart.CalculateTotal(12);

    // Opens the edit and returns the entry's view, which holds what a popup needs to refill
    // itself. From here until the edit ends, a commit replaces this entry instead of adding one.
    const auto edited = Cart.StartEdit(0);
    ASSERT_TRUE(edited);
    EXPECT_EQ(Cart.TransIndexOrderEdit(), QStringLiteral("0"));
    EXPECT_EQ(edited->LineIds, QStringList({"P1", "m1", "m2"}));
    // The popup reopens with the entry's own quantity and note; the product comes from the entry.
    const TCartAddResult result =
        Cart.Commit(TCartProduct(), {M1, M2}, QString::number(edited->Quantity), edited->Note);
    ASSERT_TRUE(result.Ok);
    EXPECT_TRUE(result.Edited);
    // An edit replaces lines in the middle of the cart, so appending one entry to the view would
    // not be enough.
    EXPECT_TRUE(result.RedrawAll());
    EXPECT_EQ(result.IndexOrder, 0);
    EXPECT_TRUE(Cart.TransIndexOrderEdit().isEmpty());
    // The two adds used 0 and 1, and the edit uses up 2 as a merge would, although the entry keeps
    // number 0.
    EXPECT_EQ(Cart.IndexOrder(), 3);

    const QList<TCartEntryView> after = Cart.Entries();
    ASSERT_EQ(after.size(), before.size());
    // Compared field by field, so a failure names the field. The loop relies on the size check
    // above for before[i].
    for (qsizetype i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].IndexOrder, before[i].IndexOrder);
        EXPECT_EQ(after[i].ItemID, before[i].ItemID);
        EXPECT_EQ(after[i].ImageName, before[i].ImageName);
        EXPECT_EQ(after[i].LineIds, before[i].LineIds);
        EXPECT_EQ(after[i].Quantity, before[i].Quantity);
        EXPECT_EQ(after[i].Amount, before[i].Amount);
    }
    // The subtotal is 2 × 25000 + 6500 = 56500; 12 percent tax adds 6780, giving 63280 before and
    // after.
    EXPECT_EQ(Cart.CalculateTotal(12).TotalText, totalsBefore.TotalText);
}

TEST_F(CartModelTest, ARefusedOrStaleEditLeavesTheCartAsItWas)
{
    Add(QStringLiteral("P1"), {M1}, QStringLiteral("2"));
    Add(QStringLiteral("P2"), {}, QStringLiteral("1"));
    const QString json = Cart.LinesJSON();

    ASSERT_TRUE(Cart.StartEdit(0));
    // The note is one character over the limit of 500 while the rest is valid, so the note alone
    // causes the refusal.
    const TCartAddResult refused = Cart.Commit(TCartProduct(), {M1}, QStringLiteral("2"), QString(501, 'x'));
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(refused.Error.isEmpty());
    // A refused edit must not have taken the old lines out already. Comparing the whole JSON also
    // catches a changed order or number.
    EXPECT_EQ(Cart.LinesJSON(), json);
    EXPECT_EQ(Cart.TransIndexOrderEdit(), QStringLiteral("0")); // the popup can still commit a fix

    // Takes the entry away while its edit is still open, so the following commit has nothing left
    // to replace.
    Cart.RemoveEntry(0);
    const QString withoutEntry = Cart.LinesJSON();
    // Must be refused rather than turned into a new entry. Unlike the refusal above it also ends
    // the edit, because trying again could not succeed.
    const TCartAddResult stale = Cart.Commit(TCartProduct(), {M1}, QStringLiteral("2"), QString());
    EXPECT_FALSE(stale.Ok);
    EXPECT_EQ(Cart.LinesJSON(), withoutEntry);
    EXPECT_TRUE(Cart.TransIndexOrderEdit().isEmpty());

    // A number without an entry gives an empty result and opens no edit, so a later commit would
    // still add.
    EXPECT_FALSE(Cart.StartEdit(42));
    EXPECT_TRUE(Cart.TransIndexOrderEdit().isEmpty());
    ASSERT_TRUE(Cart.StartEdit(1));
    // After the cancel the next commit is an ordinary add: P3 joins P2 as a second entry instead
    // of replacing it.
    Cart.CancelEdit();
    const TCartAddResult added = Add(QStringLiteral("P3"), {}, QStringLiteral("1"));
    EXPECT_FALSE(added.Edited);
    EXPECT_EQ(Cart.Entries().size(), 2);
}

// Prices and quantities with the texts expected for them. Tax is a percentage, so 12 means 12
// percent of the subtotal. The results are texts because that is where rounding or an exponent
// would show.
struct TotalsCase {
    const char* Name;
    std::vector<std::pair<double, int>> Lines; // price, quantity
    double Tax;
    QString SubTotal, TaxText, Total;
};

TEST_F(CartModelTest, TotalsAddTaxOnTopAndKeepEveryUnit)
{
    // 35.5 × 12 / 100 = 4.26, which makes 39.76. A float cannot hold 16777217 and would lose the
    // added 1, so the third case fails if any sum drops to single precision. The last case is 3 ×
    // 12500 + 2 × 0.5 = 37501.
    const std::vector<TotalsCase> cases = {
        {"empty", {}, 12, "0", "0", "0"},
        {"tax on a small subtotal", {{35.5, 1}}, 12, "35.5", "4.26", "39.76"},
        {"above single precision's whole numbers",
         {{16777216, 1}, {1, 1}},
         12,
         "16777217",
         "2013266.04",
         "18790483.04"},
        {"quantities and no tax", {{12500, 3}, {0.5, 2}}, 0, "37501", "0", "37501"},
    };
    for (const TotalsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Cart.Clear();
        int number = 0;
        for (const auto& [price, quantity] : c.Lines) {
            TCartLine line;
            // Being its own parent makes the line a product line. Each line gets its own number
            // and so forms an entry of its own.
            line.ItemID = line.ParentItemID = QStringLiteral("P") + QString::number(number);
            line.ItemType = QStringLiteral("MAIN");
            line.Price = price;
            line.Quantity = quantity;
            line.IndexOrder = number++;
            // AppendCartLine answers with an error text, empty on success. Comparing it with an
            // empty string makes a failure print the reason.
            ASSERT_EQ(Cart.AppendCartLine(line), QString());
        }
        const TCartTotals totals = Cart.CalculateTotal(c.Tax);
        EXPECT_EQ(totals.SubTotalText, c.SubTotal);
        EXPECT_EQ(totals.TaxText, c.TaxText);
        EXPECT_EQ(totals.TotalText, c.Total);
    }
    Cart.Clear();
    EXPECT_EQ(Cart.LinesJSON(), QStringLiteral("[]"));
}

TEST_F(CartModelTest, TypedQuantityAndNoteAreCheckedBeforeTheCart)
{
    // Both ends of the range pass, and blanks around the number are tolerated.
    for (const char* good : {"1", "12", "9999", " 7 "})
        EXPECT_EQ(TCartModel::CheckQuantityText(QLatin1String(good)), QString()) << good;
    // Besides 0 and 10000 just outside the range, this covers a fraction and a number too large
    // for an int, which must be refused rather than wrap into the range.
    for (const char* bad : {"", "0", "-1", "10000", "1.5", "abc", "99999999999"})
        EXPECT_EQ(TCartModel::CheckQuantityText(QLatin1String(bad)),
                  QStringLiteral("Type a quantity from 1 to 9999."))
            << bad;
    // The second argument is returned only when the text is no number. Fallbacks 1 and 0 match
    // what a new entry and a merge do with such text.
    EXPECT_EQ(TCartModel::QuantityFromText(QStringLiteral("x"), 1), 1);
    EXPECT_EQ(TCartModel::QuantityFromText(QStringLiteral("x"), 0), 0);
    EXPECT_EQ(TCartModel::QuantityFromText(QStringLiteral("4"), 1), 4);

    // The limit is inclusive: 500 characters pass and 501 do not, the same size as the
    // special_note field.
    EXPECT_EQ(TCartModel::CheckNote(QString(500, 'n')), QString());
    EXPECT_FALSE(TCartModel::CheckNote(QString(501, 'n')).isEmpty());
    // The raw path refuses a note its line cannot hold, whole: no line, no number used up.
    const TCartAddResult refused = Add(QStringLiteral("P1"), {M1}, QStringLiteral("1"), QString(501, 'n'));
    EXPECT_FALSE(refused.Ok);
    // The commit reports the very text CheckNote gives, so the user reads one wording wherever the
    // note is caught.
    EXPECT_EQ(refused.Error, TCartModel::CheckNote(QString(501, 'n')));
    EXPECT_EQ(Cart.LinesJSON(), QStringLiteral("[]"));
    EXPECT_EQ(Cart.IndexOrder(), 0);
    EXPECT_TRUE(Add(QStringLiteral("P1"), {M1}, QStringLiteral("1"), QString(500, 'n')).Ok);
}

TEST_F(CartModelTest, ALoadedOrderReplacesTheCartAndNumberingContinuesAfterIt)
{
    // Gives the load something to replace. P9 has number 0, the same as a loaded entry, so
    // leftovers would mix with that entry.
    Add(QStringLiteral("P9"), {}, QStringLiteral("1"));
    // One line as the server sends it; `quantity` is raw JSON.
    auto line = [](const QString& id, double price, const QString& className, const QString& quantity,
                   int indexOrder) {
        // Each arg call fills the lowest markers left, so the calls must follow the numbering: %1
        // in both places, %2, then %3 to %5 in one call, then %6. An empty class name makes a MAIN
        // line, any other a MODIFIER line.
        return QStringLiteral(
                   "{\"item_id\":\"%1\",\"resto_id\":\"R1\",\"item_name\":\"%1\",\"description\":\"\","
                   "\"small_description\":\"\",\"price\":%2,\"description_modifier\":\"%3\","
                   "\"item_type\":\"%4\",\"parent_item_id\":\"P1\",\"special_note\":\"\","
                   "\"quantity\":%5,\"identifier\":\"\",\"index_order\":%6,\"image_name\":\"\"}")
            .arg(id)
            .arg(price)
            .arg(className, className.isEmpty() ? QStringLiteral("MAIN") : QStringLiteral("MODIFIER"),
                 quantity)
            .arg(indexOrder);
    };
    auto array = [](const QStringList& objects) {
        return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    // Two lines share number 0 and form one entry. Number 1 is skipped on purpose, as after a
    // removal.
    auto lines = Records(array(
        {line("P1", 20000, "", "2", 0), line("m1", 3000, "Size", "2", 0), line("P2", 15000.5, "", "1", 2)}));
    ASSERT_TRUE(lines);

    QString error;
    ASSERT_TRUE(Cart.LoadLines(*lines, error)) << error.toStdString();
    // P9 is gone and the gap at 1 is kept, since loaded numbers are taken over as they are.
    EXPECT_EQ(EntryQuantities(), (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));
    // 2 × (20000 + 3000) + 15000.5 = 61000.5.
    EXPECT_EQ(Cart.CalculateTotal(0).SubTotalText, QStringLiteral("61000.5"));
    // One above the highest loaded number, 2, and not the number of entries, which would give 2
    // and clash with P2.
    EXPECT_EQ(Cart.IndexOrder(), 3);
    EXPECT_EQ(Add(QStringLiteral("P3"), {}, QStringLiteral("1")).IndexOrder, 3);

    // Lines in another order: new entries still come after the highest number.
    lines = Records(array({line("P5", 1, "", "1", 5), line("P1", 1, "", "1", 1)}));
    ASSERT_TRUE(lines);
    ASSERT_TRUE(Cart.LoadLines(*lines, error));
    // The records came with 5 before 1, yet the entries are listed by number.
    EXPECT_EQ(EntryQuantities(), (std::vector<std::pair<int, int>>{{1, 1}, {5, 1}}));
    // Taken from the highest number, 5. Counting on from the last record would give 2 and run into
    // entry 5 later.
    EXPECT_EQ(Cart.IndexOrder(), 6);

    // A line that cannot be read leaves the cart as it was.
    const QString json = Cart.LinesJSON();
    // A valid record set whose quantity is a string that is no number, so reading the records
    // succeeds and the load itself has to refuse.
    lines = Records(array({line("P7", 1, "", "\"two\"", 0)}));
    ASSERT_TRUE(lines);
    EXPECT_FALSE(Cart.LoadLines(*lines, error));
    // The error names the field at fault, which is what lets someone find the bad value in an
    // order.
    EXPECT_TRUE(error.contains(QStringLiteral("quantity")));
    EXPECT_EQ(Cart.LinesJSON(), json);
    EXPECT_EQ(Cart.IndexOrder(), 6);
}

TEST_F(CartModelTest, ClearEmptiesTheCartAndNumbersFromZero)
{
    // Uses up number 0 first; without an entry the check for a restart from zero would prove
    // nothing.
    Add(QStringLiteral("P1"), {M1}, QStringLiteral("1"));
    Cart.Clear();
    EXPECT_EQ(Cart.LinesJSON(), QStringLiteral("[]"));
    EXPECT_EQ(Cart.IndexOrder(), 0);
}

TEST(CartFields, AnyRecordSetCanTakeTheCartLayout)
{
    TRecordSet dataset;
    // A field from an earlier layout. It is absent from the expected list, so defining the cart
    // fields has to replace the layout rather than extend it.
    dataset.AddFieldDef(QStringLiteral("status"), TFieldType::Integer);
    TCartModel::DefineCartFields(dataset);
    // One "name:type:size" text per field, so names, types, sizes and order are checked in a
    // single comparison.
    QStringList shape;
    for (const TFieldDef& field : dataset.FieldList())
        shape << QStringLiteral("%1:%2:%3").arg(field.Name).arg(int(field.DataType)).arg(field.Size);
    // The type numbers are taken from the enum, so renumbering it does not break the expected
    // list.
    const int text = int(TFieldType::String), integer = int(TFieldType::Integer),
              real = int(TFieldType::Float);
    // Sizes are limits in characters for the text fields and 0 for numbers. The 500 of
    // special_note has to agree with CheckNote, or a note that passes the check would not fit its
    // line.
    const QStringList expected = {QStringLiteral("item_id:%1:40").arg(text),
                                  QStringLiteral("resto_id:%1:11").arg(text),
                                  QStringLiteral("item_name:%1:100").arg(text),
                                  QStringLiteral("description:%1:100").arg(text),
                                  QStringLiteral("small_description:%1:100").arg(text),
                                  QStringLiteral("price:%1:0").arg(real),
                                  QStringLiteral("description_modifier:%1:20").arg(text),
                                  QStringLiteral("item_type:%1:20").arg(text),
                                  QStringLiteral("parent_item_id:%1:40").arg(text),
                                  QStringLiteral("special_note:%1:500").arg(text),
                                  QStringLiteral("quantity:%1:0").arg(integer),
                                  QStringLiteral("identifier:%1:1000").arg(text),
                                  QStringLiteral("index_order:%1:0").arg(integer),
                                  QStringLiteral("image_name:%1:300").arg(text)};
    EXPECT_EQ(shape, expected);
    // The set is ready for appending straight away, open and without records.
    EXPECT_TRUE(dataset.Active() && dataset.IsEmpty());
}

} // namespace
