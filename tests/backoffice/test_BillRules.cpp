// The money rules of a bill paid in parts and split by its lines, on the units themselves: rounding
// to the currency's unit, what remains, cash and change, the tax that goes with moved lines, and
// lines divided and joined again without a quantity made or lost.

#include "ApiError.h"
#include "BillRules.h"
#include "OrderSplit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

using namespace backoffice;

namespace
{
// 400 with the message, or 0 when accepted.
template <class Work> std::pair<int, std::string> Outcome(Work work)
{
    try {
        work();
    } catch (const ApiError& e) {
        return {e.Status(), e.what()};
    }
    return {0, ""};
}

OrderLine Line(std::int64_t entry, const std::string& item, const char* type, double price,
               std::int64_t quantity, const std::string& note = "")
{
    OrderLine l;
    l.Texts[0] = item;
    l.Texts[7] = type;
    l.Texts[9] = note;
    l.Price = price;
    l.Quantity = quantity;
    l.Texts[10] = std::to_string(quantity);
    l.IndexOrder = entry;
    l.Texts[12] = std::to_string(entry);
    return l;
}

// item id -> quantity over all lines: what a split or a merge must keep.
std::map<std::string, std::int64_t> Quantities(const std::vector<std::vector<OrderLine>>& parts)
{
    std::map<std::string, std::int64_t> q;
    for (const auto& part : parts)
        for (const OrderLine& l : part)
            q[l.Texts[0]] += l.Quantity;
    return q;
}

// Two fried rice with a topping (entry 0), one iced tea (entry 1), three satay with a note (entry 2).
std::vector<OrderLine> Bill()
{
    return {Line(0, "nasi", "MAIN", 25000, 2), Line(0, "egg", "MODIFIER", 3000, 2),
            Line(1, "teh", "MAIN", 8000, 1), Line(2, "sate", "MAIN", 30000, 3, "extra sauce"),
            Line(2, "rice", "MODIFIER", 5000, 3, "extra sauce")};
}
} // namespace

TEST(BillRules, AmountsRoundToTheCurrencyUnitHalfAwayFromZero)
{
    struct Case {
        double Amount;
        int Decimals;
        double Expect;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1.005, 2, 1.01}, // stored as 1.00499999...: rounds as it reads
             {2.675, 2, 2.68},
             {0.1 + 0.2, 2, 0.3},
             {161280.4, 0, 161280},
             {161280.5, 0, 161281},
             {-0.125, 2, -0.13},
             {1e12 / 3, 2, 333333333333.33},
             {12.34567, 4, 12.3457},
         }) {
        SCOPED_TRACE(std::to_string(c.Amount) + " to " + std::to_string(c.Decimals));
        EXPECT_EQ(BillRules::Round(c.Amount, c.Decimals), c.Expect);
    }
}

TEST(BillRules, WhatRemainsIsCountedInWholeUnits)
{
    struct Case {
        double Grand, Paid;
        int Decimals;
        double Remaining;
        bool Overpaid;
    };
    for (const Case& c : std::initializer_list<Case>{
             {161280, 0, 2, 161280, false},
             {161280, 100000, 2, 61280, false},
             {0.3, 0.1 + 0.2, 2, 0, false},   // 0.30000000000000004 paid on 0.3
             {161280.4, 161280, 0, 0, false}, // rupiah: the 0.4 is no coin
             {161280.4, 161280, 2, 0.4, false},
             {100, 100.01, 2, 0, true},
             {100, 100.004, 2, 0, false},
         }) {
        SCOPED_TRACE(std::to_string(c.Paid) + " of " + std::to_string(c.Grand));
        EXPECT_EQ(BillRules::Remaining(c.Grand, c.Paid, c.Decimals), c.Remaining);
        EXPECT_EQ(BillRules::Overpaid(c.Grand, c.Paid, c.Decimals), c.Overpaid);
    }
}

TEST(BillRules, APaymentPaysAtMostWhatRemainsAndCashGivesChange)
{
    struct Case {
        std::string Method;
        double Amount;
        std::optional<double> Tendered;
        double Tip;
        double Remaining;
        int Refused; // 0 or the status
        double Tendered_, Change;
        const char* Message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Cash", 161280, 200000, 0, 161280, 0, 200000, 38720, ""},
             {"cash", 161280, std::nullopt, 0, 161280, 0, 161280, 0, ""}, // exact, nothing typed
             {"Cash", 50000, 100000, 5000, 161280, 0, 100000, 45000, ""}, // a tip kept from the change
             {"Cash", 161280, 150000, 0, 161280, 400, 0, 0, "too little"},
             {"Cash", 50000, 52000, 5000, 161280, 400, 0, 0, "at least 55000"},
             {"QRIS", 61280, std::nullopt, 0, 61280, 0, 0, 0, ""},
             {"QRIS", 61280, 61280, 0, 61280, 0, 0, 0, ""}, // charged exactly: no change
             {"MasterCard", 20000, 25000, 0, 61280, 400, 0, 0, "cash payments only"},
             {"QRIS", 61281, std::nullopt, 0, 61280, 400, 0, 0, "61280 still to pay"},
             {"QRIS", 0.004, std::nullopt, 0, 61280, 400, 0, 0, "more than 0"}, // rounds to nothing
             {"QRIS", -5, std::nullopt, 0, 61280, 400, 0, 0, "amount must be a number"},
             {"QRIS", 5, std::nullopt, -1, 61280, 400, 0, 0, "tip_amount"},
             {"Cash", 5, 1e300, 0, 61280, 400, 0, 0, "tendered_amount"},
         }) {
        SCOPED_TRACE(c.Method + " " + std::to_string(c.Amount));
        BillRules::Payment p;
        const auto [status, message] = Outcome(
            [&] { p = BillRules::CheckPayment(c.Method, c.Amount, c.Tendered, c.Tip, c.Remaining, 2); });
        EXPECT_EQ(status, c.Refused) << message;
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        if (status == 0) {
            EXPECT_EQ(p.Amount, c.Amount);
            EXPECT_EQ(p.Tendered, c.Tendered_);
            EXPECT_EQ(p.Change, c.Change);
            EXPECT_EQ(p.Tip, c.Tip);
        }
    }
}

TEST(BillRules, MovedLinesTakeTheirShareOfTaxAndDiscountAndTheRestStays)
{
    // A third of 161,280 in lines: its share of the tax, rounded; the order keeps the rest.
    EXPECT_EQ(BillRules::ShareOf(16128, 53760, 161280, 2), 5376);
    EXPECT_EQ(BillRules::ShareOf(100, 1, 3, 2), 33.33);
    EXPECT_EQ(BillRules::ShareOf(100, 1, 3, 0), 33);
    EXPECT_EQ(BillRules::ShareOf(100, 3, 3, 2), 100) << "everything moved takes it all";
    EXPECT_EQ(BillRules::ShareOf(100, 0, 3, 2), 0);
    EXPECT_EQ(BillRules::ShareOf(100, 1, 0, 2), 0) << "a free order has no tax to share";
    EXPECT_EQ(BillRules::JoinMethods({"Cash", "QRIS", "Cash", "", "QRIS"}), "Cash, QRIS");
}

TEST(OrderSplit, MovesAreReadStrictly)
{
    struct Case {
        std::string Text;
        const char* Message; // "" when read
    };
    for (const Case& c : std::initializer_list<Case>{
             {R"([{"index_order":"2","quantity":"1"},{"index_order":0,"quantity":2}])", ""},
             {R"([])", "JSON array"},
             {R"({"index_order":"2"})", "JSON array"},
             {R"(not json)", "JSON array"},
             {R"([{"index_order":"2"}])", "move 1: Missing member: quantity"},
             {R"([{"index_order":"2","quantity":"1"}, 5])", "move 2: must be an object"},
             {R"([{"index_order":"x","quantity":"1"}])", "move 1: "},
             {R"([{"index_order":"1","quantity":{"a":1}}])", "must be a text"},
         }) {
        SCOPED_TRACE(c.Text);
        const auto [status, message] = Outcome([&] { OrderSplit::ParseMoves(c.Text); });
        EXPECT_EQ(status, *c.Message ? 400 : 0);
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    }
    EXPECT_EQ(OrderSplit::Canonical({{2, 1}, {0, 2}}), OrderSplit::Canonical({{0, 2}, {2, 1}}));
    EXPECT_NE(OrderSplit::Canonical({{2, 1}}), OrderSplit::Canonical({{2, 2}}));
}

TEST(OrderSplit, AnEntryMovesWholeOrInPartWithEveryOneOfItsLines)
{
    const std::vector<OrderLine> bill = Bill();
    struct Case {
        std::vector<LineMove> Moves;
        const char* Refused; // "" when split
        std::size_t Kept, Moved;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{{1, 1}}, "", 4, 1},
             {{{0, 1}}, "", 5, 2},         // one of two fried rice, with its topping
             {{{0, 2}, {2, 1}}, "", 3, 4}, // both fried rice; one of three satay
             {{{0, 2}, {1, 1}, {2, 3}}, "at least one line", 0, 0},
             {{{5, 1}}, "entry 5 is not on this order", 0, 0},
             {{{2, 4}}, "between 1 and 3", 0, 0},
             {{{2, 0}}, "between 1 and 3", 0, 0},
             {{{1, 1}, {1, 1}}, "named twice", 0, 0},
         }) {
        SCOPED_TRACE(OrderSplit::Canonical(c.Moves));
        SplitLines split;
        const auto [status, message] = Outcome([&] { split = OrderSplit::Split(bill, c.Moves); });
        EXPECT_EQ(status, *c.Refused ? 400 : 0) << message;
        EXPECT_NE(message.find(c.Refused), std::string::npos) << message;
        if (status)
            continue;
        EXPECT_EQ(split.Kept.size(), c.Kept);
        EXPECT_EQ(split.Moved.size(), c.Moved);
        EXPECT_EQ(Quantities({split.Kept, split.Moved}), Quantities({bill}));
        EXPECT_DOUBLE_EQ(OrderSplit::Total(split.Kept) + OrderSplit::Total(split.Moved),
                         OrderSplit::Total(bill));
        // A divided entry's lines keep one quantity on each side, and their texts as they were.
        for (const auto* side : {&split.Kept, &split.Moved})
            for (const OrderLine& l : *side) {
                EXPECT_EQ(l.Texts[10], std::to_string(l.Quantity));
                for (const OrderLine& other : *side)
                    if (other.IndexOrder == l.IndexOrder)
                        EXPECT_EQ(other.Quantity, l.Quantity);
            }
    }
    // Lines of one entry with different quantities move only whole.
    std::vector<OrderLine> odd = bill;
    odd[1].Quantity = 1;
    EXPECT_EQ(Outcome([&] {
                  OrderSplit::Split(odd, {{0, 1}});
              }).second,
              "entry 0 cannot be divided: its lines differ in quantity");
    EXPECT_EQ(OrderSplit::Split(odd, {{0, 2}}).Moved.size(), 2u);
}

TEST(OrderSplit, AMergeJoinsTheHalvesOfADividedDishAndNumbersOtherEntriesAfresh)
{
    const std::vector<OrderLine> bill = Bill();
    const SplitLines split = OrderSplit::Split(bill, {{0, 1}, {1, 1}});
    const std::vector<OrderLine> merged = OrderSplit::Merge(split.Kept, split.Moved);
    EXPECT_EQ(Quantities({merged}), Quantities({bill}));
    // Fried rice is whole again in entry 0; the tea comes back as an entry of its own.
    std::map<std::int64_t, std::int64_t> mains;
    for (const OrderLine& l : merged)
        if (l.Texts[7] == "MAIN")
            mains[l.IndexOrder] += l.Quantity;
    EXPECT_EQ(mains, (std::map<std::int64_t, std::int64_t>{{0, 2}, {1, 1}, {2, 3}}));
    EXPECT_EQ(merged.size(), bill.size());

    // A dish that differs (another note) keeps its own entry, numbered after the others.
    std::vector<OrderLine> other = {Line(0, "nasi", "MAIN", 25000, 1, "no chili"),
                                    Line(0, "egg", "MODIFIER", 3000, 1)};
    const std::vector<OrderLine> joined = OrderSplit::Merge(bill, other);
    ASSERT_EQ(joined.size(), bill.size() + 2);
    EXPECT_EQ(joined[5].IndexOrder, 3);
    EXPECT_EQ(joined[6].IndexOrder, 3);
    EXPECT_EQ(joined[0].Quantity, 2);
    // Nor does one join past the most one entry holds.
    std::vector<OrderLine> full = {Line(0, "teh", "MAIN", 8000, OrderLines::MaxQuantity)};
    const std::vector<OrderLine> kept = OrderSplit::Merge(full, {Line(0, "teh", "MAIN", 8000, 1)});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].IndexOrder, 1);
}
