// A table's bill split by its lines and merged back: the parts add up to the bill, no dish is made
// or lost, a split sent again is answered as before, a stale terminal changes nothing, and the
// table is free only when every part of the bill is settled.

#include "BackofficeTestFixture.h"
#include "BillSupport.h"

using namespace backoffice::test;

namespace
{
class SplitApiTest : public BackofficeTest
{
protected:
    // Table B3: three fried rice with egg, two iced teas, one satay; 10% tax, 5,000 off.
    TestBill TableBill(const std::string& id = "ord-table")
    {
        const json table = TableNumbered("B3");
        TestBill bill;
        bill.TransactionId = id;
        bill.Invoice = "INV." + id;
        bill.TableId = table.at("table_id");
        bill.TableNumber = "B3";
        bill.Entries = {{"itm-nasi", "Nasi Goreng", 35000, 3, {{"itm-egg", "Egg", 5000}}},
                        {"itm-teh", "Es Teh Manis", 8000, 2},
                        {"itm-sate", "Sate Ayam", 35000, 1, {}, "extra sauce"}};
        bill.Discount = 5000;
        Ok("Transaction/InsertData", bill.Body(Resto));
        return bill;
    }
    json Detail(const std::string& id)
    {
        return Ok("Transaction/GetTransactionDetail", {{"transaction_id", id}, {"resto_id", Resto}})[0];
    }
    std::string VersionOf(const std::string& id) { return Detail(id).at("transaction").at("version").dump(); }
    json Split(const std::string& from, const std::string& to, const json& moves,
               const json& extra = json::object())
    {
        json body = {{"resto_id", Resto},      {"transaction_id", from}, {"new_transaction_id", to},
                     {"invoice", "INV." + to}, {"moves", moves.dump()},  {"user_id", "usr-test"}};
        if (!extra.contains("version"))
            body["version"] = VersionOf(from);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body[it.key()] = it.value();
        return body;
    }
    json Merge(const std::string& part, const std::string& into)
    {
        return {{"resto_id", Resto},
                {"transaction_id", part},
                {"version", VersionOf(part)},
                {"into_transaction_id", into},
                {"into_version", VersionOf(into)}};
    }
    json Pay(const std::string& id, const std::string& paymentId, double amount)
    {
        return Ok("Payment/InsertData", {{"resto_id", Resto},
                                         {"transaction_id", id},
                                         {"payment_id", paymentId},
                                         {"payment_method", "Cash"},
                                         {"amount", AmountText(amount)},
                                         {"version", VersionOf(id)}})[0];
    }
    json Table() { return TableNumbered("B3"); }
    static json Moves(std::initializer_list<std::pair<int, int>> moves)
    {
        json out = json::array();
        for (const auto& [entry, quantity] : moves)
            out.push_back({{"index_order", std::to_string(entry)}, {"quantity", std::to_string(quantity)}});
        return out;
    }
    void ExpectAddsUp(const TestBill& bill, const std::vector<std::string>& parts)
    {
        std::map<std::string, double> sums;
        std::map<std::string, long long> quantities;
        for (const std::string& id : parts) {
            const json d = Detail(id);
            for (const char* amount : {"total_amount", "tax_amount", "discount_amount", "grand_amount"})
                sums[amount] += d.at("transaction").at(amount).get<double>();
            for (const auto& [item, q] : QuantitiesOf(d.at("transaction_detail")))
                quantities[item] += q;
        }
        EXPECT_NEAR(sums["total_amount"], bill.Total(), 1e-6);
        EXPECT_NEAR(sums["tax_amount"], bill.Tax(), 1e-6);
        EXPECT_NEAR(sums["discount_amount"], bill.Discount, 1e-6);
        EXPECT_NEAR(sums["grand_amount"], bill.Grand(), 1e-6);
        EXPECT_EQ(quantities, QuantitiesOf(json::parse(bill.Body(Resto).at("data").get<std::string>())));
    }
};
} // namespace

TEST_F(SplitApiTest, ASplitMovesLinesToANewBillOfTheSameTableAndThePartsAddUp)
{
    const TestBill bill = TableBill();
    const std::int64_t version = std::stoll(VersionOf("ord-table"));
    // One fried rice (with its egg) and both teas go to a bill of their own.
    const json rows = Ok("Transaction/SplitOrder", Split("ord-table", "ord-part", Moves({{0, 1}, {1, 2}})));
    ASSERT_EQ(rows.size(), 2u);
    const json& kept = rows[0];
    const json& part = rows[1];
    EXPECT_EQ(kept.at("transaction_id"), "ord-table");
    EXPECT_EQ(kept.at("version"), version + 1);
    EXPECT_EQ(part.at("transaction_id"), "ord-part");
    EXPECT_EQ(part.at("version"), 1);
    EXPECT_EQ(part.at("invoice"), "INV.ord-part");
    EXPECT_EQ(part.at("split_group"), "ord-table");
    EXPECT_EQ(kept.at("split_group"), "ord-table");
    EXPECT_EQ(part.at("table_id"), Table().at("table_id"));
    EXPECT_EQ(part.at("status"), "Pending");
    EXPECT_EQ(part.at("total_amount"), 40000.0 + 16000);
    EXPECT_EQ(part.at("total_item"), 3);
    EXPECT_EQ(part.at("remaining_amount"), part.at("grand_amount"));
    ExpectAddsUp(bill, {"ord-table", "ord-part"});

    const json lines = Detail("ord-part").at("transaction_detail");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("item_id"), "itm-nasi");
    EXPECT_EQ(lines[0].at("quantity"), 1);
    EXPECT_EQ(lines[1].at("item_id"), "itm-egg");
    EXPECT_EQ(lines[1].at("quantity"), 1);
    EXPECT_EQ(lines[2].at("index_order"), 1);
    EXPECT_EQ(Detail("ord-table").at("transaction_detail")[0].at("quantity"), 2);
    // The table still holds the bill it was taken by; the log says what moved.
    EXPECT_EQ(Table().at("status"), "Occupied");
    EXPECT_EQ(Table().at("invoice"), "INV.ord-table");
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM order_splits WHERE kind = 'split' AND to_transaction_id = 'ord-part'"),
        1);

    // A part splits again within the same group.
    Ok("Transaction/SplitOrder", Split("ord-part", "ord-part-2", Moves({{1, 1}})));
    EXPECT_EQ(Detail("ord-part-2").at("transaction").at("split_group"), "ord-table");
    ExpectAddsUp(bill, {"ord-table", "ord-part", "ord-part-2"});
}

TEST_F(SplitApiTest, ASplitSentAgainIsAnsweredAsBeforeAndItsIdServesNothingElse)
{
    const TestBill bill = TableBill();
    const json split = Split("ord-table", "ord-again", Moves({{2, 1}}));
    const json first = Ok("Transaction/SplitOrder", split);
    // The answer was lost: the very split, on the version it was built on, again.
    EXPECT_EQ(Ok("Transaction/SplitOrder", split), first);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transaction_lines WHERE transaction_id = 'ord-again'"), 1);
    ExpectAddsUp(bill, {"ord-table", "ord-again"});

    // The till that took the order sends its first send again (its journal never had the answer):
    // that would put the moved satay back on the bill.
    const Reply resent = Post("Transaction/InsertData", bill.Body(Resto));
    EXPECT_EQ(resent.Status(), 409);
    EXPECT_NE(resent.Messages().find("split on another terminal"), std::string::npos) << resent.Messages();
    ExpectAddsUp(bill, {"ord-table", "ord-again"});

    // The history paying the order as it is now, without a version, as it always has: nothing of
    // its lines changes, so it is taken.
    json rows =
        Ok("Transaction/GetTransactionDetail", {{"transaction_id", "ord-table"}, {"resto_id", Resto}});
    json pay = rows[0].at("transaction");
    for (auto it = pay.begin(); it != pay.end(); ++it)
        if (!it->is_string())
            *it = it->dump();
    pay.erase("version");
    pay["data"] = rows[0].at("transaction_detail").dump();
    pay["status"] = "Paid";
    pay["payment_method"] = "Cash";
    EXPECT_EQ(Ok("Transaction/InsertData", pay)[0].at("status"), "Paid");
    ExpectAddsUp(bill, {"ord-table", "ord-again"});

    json other = split;
    other["moves"] = Moves({{1, 1}}).dump();
    const Reply r = Post("Transaction/SplitOrder", other);
    EXPECT_EQ(r.Status(), 409);
    EXPECT_NE(r.Messages().find("used by another order"), std::string::npos) << r.Messages();
    ExpectAddsUp(bill, {"ord-table", "ord-again"});
}

TEST_F(SplitApiTest, ARefusedSplitOrMergeSaysWhyAndChangesNothing)
{
    const TestBill bill = TableBill();
    TableBill("ord-other-table");
    json paid = TableBill("ord-paid").Body(Resto);
    paid["status"] = "Paid";
    Ok("Transaction/InsertData", paid);
    const std::string stale = std::to_string(std::stoll(VersionOf("ord-table")) - 1);
    struct Case {
        json Body;
        int Status;
        const char* Message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Split("ord-table", "n-1", Moves({{0, 1}}), {{"version", stale}}), 409, "another terminal"},
             {Split("ord-table", "n-2", Moves({{0, 3}, {1, 2}, {2, 1}})), 400, "at least one line"},
             {Split("ord-table", "n-3", Moves({{7, 1}})), 400, "entry 7 is not on this order"},
             {Split("ord-table", "n-4", Moves({{0, 4}})), 400, "between 1 and 3"},
             {Split("ord-table", "n-5", Moves({{0, 1}}), {{"invoice", "INV.ord-table"}}), 409,
              "already has invoice"},
             {Split("ord-table", "n-6", Moves({{0, 1}}), {{"moves", "[]"}}), 400, "moves"},
             {Split("ord-table", "ord-table", Moves({{0, 1}})), 400, "own"},
             {Split("ord-table", "ord-paid", Moves({{0, 1}})), 409, "used by another order"},
             {Split("ord-paid", "n-7", Moves({{0, 1}})), 409, "paid already"},
             {Split("ord-nowhere", "n-8", Moves({{0, 1}}), {{"version", "1"}}), 400,
              "Unknown transaction_id"},
             {Split("ord-table", "n-9", Moves({{0, 1}}), {{"version", ""}}), 400, "version"},
             {Merge("ord-other-table", "ord-table"), 409, "not parts of one bill"},
             {Merge("ord-table", "ord-table"), 400, "another order"},
         }) {
        SCOPED_TRACE(c.Body.dump());
        const Reply r =
            Post(c.Body.contains("new_transaction_id") ? "Transaction/SplitOrder" : "Transaction/MergeOrder",
                 c.Body);
        EXPECT_EQ(r.HttpStatus, c.Status);
        EXPECT_NE(r.Messages().find(c.Message), std::string::npos) << r.Messages();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM transactions WHERE transaction_id LIKE 'n-%'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM order_splits"), 0);
    EXPECT_EQ(Detail("ord-table").at("transaction").at("split_group"), "");
    ExpectAddsUp(bill, {"ord-table"});

    // Payments already taken must stay covered by what is left on the bill.
    Pay("ord-table", "pay-most", 150000);
    const Reply r = Post("Transaction/SplitOrder", Split("ord-table", "n-10", Moves({{0, 3}})));
    EXPECT_EQ(r.Status(), 409);
    EXPECT_NE(r.Messages().find("at least that"), std::string::npos) << r.Messages();
    ExpectAddsUp(bill, {"ord-table"});
}

TEST_F(SplitApiTest, AMergeBringsEveryLineBackAndLeavesThePartCancelledAndEmpty)
{
    const TestBill bill = TableBill();
    const json original = Detail("ord-table").at("transaction_detail");
    Ok("Transaction/SplitOrder", Split("ord-table", "ord-back", Moves({{0, 2}, {2, 1}})));
    // A stale terminal merging is refused; so is a part with money taken on it.
    json stale = Merge("ord-back", "ord-table");
    stale["into_version"] = "1";
    EXPECT_EQ(Post("Transaction/MergeOrder", stale).Status(), 409);

    const json merge = Merge("ord-back", "ord-table");
    const json rows = Ok("Transaction/MergeOrder", merge);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("transaction_id"), "ord-table");
    EXPECT_EQ(rows[1].at("status"), "Cancelled");
    EXPECT_EQ(rows[1].at("grand_amount"), 0.0);
    EXPECT_EQ(rows[1].at("total_item"), 0);
    EXPECT_EQ(ScalarText("SELECT merged_into FROM transactions WHERE transaction_id = ?", "ord-back"),
              "ord-table");
    // The bill is what it was before the split, entry for entry.
    EXPECT_EQ(Detail("ord-table").at("transaction_detail"), original);
    ExpectAddsUp(bill, {"ord-table", "ord-back"});
    EXPECT_EQ(Ok("Transaction/MergeOrder", merge), rows) << "sent again: answered as before";

    // The merged part is gone for good: a till still holding it cannot bring it back.
    json resend = bill.Body(Resto);
    resend["transaction_id"] = "ord-back";
    resend["invoice"] = "INV.ord-back";
    EXPECT_EQ(Post("Transaction/InsertData", resend).Status(), 409);

    Ok("Transaction/SplitOrder", Split("ord-table", "ord-paying", Moves({{1, 1}})));
    Pay("ord-paying", "pay-part", 1000);
    const Reply r = Post("Transaction/MergeOrder", Merge("ord-paying", "ord-table"));
    EXPECT_EQ(r.Status(), 409);
    EXPECT_NE(r.Messages().find("has payments"), std::string::npos) << r.Messages();
}

TEST_F(SplitApiTest, TheTableIsFreeOnlyWhenEveryBillOnItIsSettled)
{
    TableBill();
    Ok("Transaction/SplitOrder", Split("ord-table", "ord-second", Moves({{1, 2}})));
    const auto payAll = [&](const std::string& id) {
        const double remaining = Detail(id).at("transaction").at("remaining_amount").get<double>();
        EXPECT_EQ(Pay(id, "pay-" + id, remaining).at("status"), "Paid");
    };
    const auto complete = [&](const std::string& id) {
        Ok("Transaction/UpdateOrderProgress", {{"resto_id", Resto},
                                               {"transaction_id", id},
                                               {"order_progress", "Complete"},
                                               {"update_table", "1"}});
    };
    // The first bill is paid and done: the second still eats at the table, which passes to it.
    payAll("ord-table");
    complete("ord-table");
    EXPECT_EQ(Table().at("status"), "Occupied");
    EXPECT_EQ(Table().at("invoice"), "INV.ord-second");
    payAll("ord-second");
    complete("ord-second");
    EXPECT_EQ(Table().at("status"), "Available");
    EXPECT_EQ(Table().at("invoice"), "");
}

// Dishes are often served (Complete) before the bills are paid: whatever comes first, the table
// stays taken while a bill on it is open and is free once the last one is settled and served.
TEST_F(SplitApiTest, TheLastBillSettledFreesTheTableWhateverCameFirst)
{
    const struct {
        const char* Name;
        std::vector<std::string> Steps;  // "pay" or "done" + the bill, 1 or 2
        std::vector<std::string> Status; // the table's after each step
    } cases[] = {
        {"both served, then both paid",
         {"done1", "done2", "pay1", "pay2"},
         {"Occupied", "Occupied", "Occupied", "Available"}},
        {"served and paid crosswise",
         {"done1", "pay2", "done2", "pay1"},
         {"Occupied", "Occupied", "Occupied", "Available"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string suffix = std::to_string(++round);
        // Each case on its own bill: the one before left the table free.
        const std::string ids[] = {"ord-first-" + suffix, "ord-second-" + suffix};
        TableBill(ids[0]);
        ASSERT_EQ(Table().at("status"), "Occupied");
        Ok("Transaction/SplitOrder", Split(ids[0], ids[1], Moves({{1, 2}})));
        for (size_t step = 0; step < c.Steps.size(); ++step) {
            const std::string& id = ids[c.Steps[step].back() - '1'];
            if (c.Steps[step].starts_with("pay")) {
                const double remaining = Detail(id).at("transaction").at("remaining_amount").get<double>();
                EXPECT_EQ(Pay(id, "pay-" + id, remaining).at("status"), "Paid");
            } else {
                Ok("Transaction/UpdateOrderProgress", {{"resto_id", Resto},
                                                       {"transaction_id", id},
                                                       {"order_progress", "Complete"},
                                                       {"update_table", "1"}});
            }
            EXPECT_EQ(Table().at("status"), c.Status[step]) << "after " << c.Steps[step];
        }
    }
}
