// The till's payment and split rules without widgets: what remains, cash tendered and change,
// the quick-tender buttons, what another method pays, equal and typed shares that always add up
// to the bill, and the plan of a split by lines that nothing sends until it is confirmed.

#include "TestSupport.h"

#include "order/BillShares.h"
#include "order/PaymentRules.h"
#include "order/SplitPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cmath>

namespace
{
// Two decimals and a cash step of 100: amounts are counted to the cent, but shares are handed out
// in hundreds where possible.
const TMoneyUnit Rupiah{2, 100};

// A plain floating-point sum. Where amounts have cents, round the result before comparing it.
double Sum(const QList<double>& amounts)
{
    double sum = 0;
    for (double a : amounts)
        sum += a;
    return sum;
}

// Lines with the same entry number belong together, as a main dish and its modifiers do; the split
// plan groups them by it.
TCartLine Line(int entry, const QString& name, const char* type, double price, int quantity)
{
    TCartLine l;
    l.IndexOrder = entry;
    l.ItemID = name.toLower();
    l.ItemName = name;
    l.ItemType = QLatin1String(type);
    l.Price = price;
    l.Quantity = quantity;
    return l;
}
} // namespace

TEST(PaymentRules, WhatRemainsIsCountedInTheCurrencyUnit)
{
    struct Case {
        double Grand, Paid;
        int Decimals;
        double Remaining;
    };
    // 0.1 + 0.2 is slightly more than 0.3 in binary, and still nothing may remain. Without
    // decimals the 0.4 is below the unit and vanishes, with two it stays. Paying 150 of 100 leaves
    // 0, never a negative rest.
    for (const Case& c : std::initializer_list<Case>{
             {161280, 0, 2, 161280},
             {161280, 100000, 2, 61280},
             {0.3, 0.1 + 0.2, 2, 0},
             {161280.4, 161280, 0, 0},
             {161280.4, 161280, 2, 0.4},
             {100, 150, 2, 0},
         }) {
        SCOPED_TRACE(std::to_string(c.Paid) + " of " + std::to_string(c.Grand));
        // An exact comparison on purpose: plain subtraction of 161280 from 161280.4 does not give
        // exactly 0.4, so the result has to be rounded to the unit.
        EXPECT_EQ(TPaymentRules::Remaining(c.Grand, c.Paid, c.Decimals), c.Remaining);
    }
    // The nearest double to 1.005 lies just below it, so simple scaling and rounding would give
    // 1.00.
    EXPECT_EQ(TPaymentRules::Round(1.005, 2), 1.01);
    EXPECT_EQ(TPaymentRules::Round(1e12 / 3, 2), 333333333333.33);
}

TEST(PaymentRules, CashGivesChangeAndRefusesTooLittle)
{
    struct Case {
        double Remaining;
        QString Amount, Tendered;
        double Tip;
        bool Ok;
        double Paid, Given, Change;
        const char* Error;
    };
    // Change is what was handed over less the amount and the tip: 100000 - 50000 - 5000 = 45000.
    // The tip counts towards what is needed too, so 52000 is less than 50000 + 5000 and is
    // refused. An amount above the remaining 161280 is refused instead of being turned into
    // change.
    for (const Case& c : std::initializer_list<Case>{
             {161280, "", "200,000", 0, true, 161280, 200000, 38720, ""}, // two notes for the whole bill
             {161280, "", "", 0, true, 161280, 161280, 0, ""},            // exact
             {161280, "50000", "100000", 0, true, 50000, 100000, 50000, ""},
             {161280, "50000", "100000", 5000, true, 50000, 100000, 45000, ""}, // a tip kept from the change
             {161280, "", "150,000", 0, false, 0, 0, 0, "less than"},
             {161280, "50000", "52000", 5000, false, 0, 0, 0, "less than"},
             {161280, "200000", "200000", 0, false, 0, 0, 0, "Only"},
             {161280, "abc", "", 0, false, 0, 0, 0, "number"},
             {161280, "", "lots", 0, false, 0, 0, 0, "cash received"},
             {161280, "0", "", 0, false, 0, 0, 0, "above 0"},
             {0, "", "", 0, false, 0, 0, 0, "Nothing remains"},
         }) {
        SCOPED_TRACE((c.Amount + " / " + c.Tendered).toStdString());
        const TTender t = TPaymentRules::Cash(c.Remaining, c.Amount, c.Tendered, 2, c.Tip);
        EXPECT_EQ(t.Ok, c.Ok) << t.Error.toStdString();
        EXPECT_TRUE(t.Error.contains(QLatin1String(c.Error))) << t.Error.toStdString();
        // A refusal has to come with a reason, and a success must not carry one.
        EXPECT_EQ(t.Ok, t.Error.isEmpty());
        // The zeros in the refused rows are only fillers; no amounts are checked for them.
        if (t.Ok) {
            EXPECT_EQ(t.Amount, c.Paid);
            EXPECT_EQ(t.Tendered, c.Given);
            EXPECT_EQ(t.Change, c.Change);
            EXPECT_EQ(t.Tip, c.Tip);
        }
    }
}

TEST(PaymentRules, OtherMethodsPayWhatRemainsUnlessLessIsTyped)
{
    TTender t = TPaymentRules::Other(61280, "", 2);
    EXPECT_TRUE(t.Ok);
    EXPECT_EQ(t.Amount, 61280);
    // Tendered and change belong to cash and stay 0 for the other methods.
    EXPECT_EQ(t.Tendered, 0);
    EXPECT_EQ(t.Change, 0);
    t = TPaymentRules::Other(61280, "30,000.50", 2);
    EXPECT_EQ(t.Amount, 30000.5);
    // One more than remains: another method gives no change, so it cannot take more than is due.
    t = TPaymentRules::Other(61280, "61281", 2);
    EXPECT_FALSE(t.Ok);
    EXPECT_TRUE(t.Error.contains(QLatin1String("Only"))) << t.Error.toStdString();
    EXPECT_FALSE(TPaymentRules::Other(61280, "-5", 2).Ok);
    EXPECT_FALSE(TPaymentRules::Other(61280, "", 2, -1).Ok);
}

TEST(PaymentRules, QuickTendersAreTheExactAmountAndTheNextNotesUp)
{
    struct Case {
        double Due;
        QList<double> Buttons;
    };
    // The exact amount comes first, then the amount rounded up to each note, without repeats. For
    // 120000 that is 150000 by fifties and 200000 by hundreds; for 161280 both give 200000, shown
    // once. An amount that is already a multiple, such as 200000, adds nothing.
    for (const Case& c : std::initializer_list<Case>{
             {161280, {161280, 200000}},
             {120000, {120000, 150000, 200000}},
             {150000, {150000, 200000}},
             {200000, {200000}},
             {8500, {8500, 50000, 100000}},
             {0, {}},
         }) {
        SCOPED_TRACE(c.Due);
        EXPECT_EQ(TPaymentRules::QuickTenders(c.Due), c.Buttons);
    }
    // With notes of 5, 10 and 20 the next amounts up are 15, 20 and 20, so the second 20 is
    // dropped.
    EXPECT_EQ(TPaymentRules::QuickTenders(12.30, {5, 10, 20}), (QList<double>{12.30, 15, 20}));
}

TEST(BillShares, EqualSharesAddUpToTheBillWithTheOddStepsFirstAndTheRestLast)
{
    struct Case {
        double Total;
        int Count;
        TMoneyUnit Unit;
        QList<double> Shares;
    };
    // Each share is first cut down to whole steps: 161280 by 3 is 53760, cut to 53700. Of the 180
    // left over, one whole step goes to the first share (53800) and the 80 below a step to the
    // last (53780). A step of 0 shares in the smallest unit: 30 by 7 is 4.28 each, and the 4 cents
    // left go to the first four.
    for (const Case& c : std::initializer_list<Case>{
             {161280, 3, Rupiah, {53800, 53700, 53780}},
             {161280, 2, Rupiah, {80600, 80680}},
             {161280, 3, {2, 500}, {54000, 53500, 53780}},
             {161280, 3, {0, 0}, {53760, 53760, 53760}},
             {100, 3, {2, 0}, {33.34, 33.33, 33.33}}, // a cent that no share loses
             {30, 7, {2, 0}, {4.29, 4.29, 4.29, 4.29, 4.28, 4.28, 4.28}},
         }) {
        SCOPED_TRACE(std::to_string(c.Total) + " by " + std::to_string(c.Count));
        const TShares s = TBillShares::Equal(c.Total, c.Count, c.Unit);
        ASSERT_TRUE(s.Ok) << s.Error.toStdString();
        EXPECT_EQ(s.Amounts, c.Shares);
    }
    // The count must be from 2 to 20; these lie just outside, plus zero.
    for (int count : {1, 21, 0})
        EXPECT_FALSE(TBillShares::Equal(161280, count, Rupiah).Ok) << count;
    // 150 by 3 is 50, less than one step of 100, so a share would come out without any whole step.
    const TShares tooLittle = TBillShares::Equal(150, 3, Rupiah);
    EXPECT_FALSE(tooLittle.Ok);
    EXPECT_TRUE(tooLittle.Error.contains(QLatin1String("too little"))) << tooLittle.Error.toStdString();
    EXPECT_FALSE(TBillShares::Equal(0, 2, Rupiah).Ok);
}

// Any bill, any count, any cash step: the shares add up to the bill to the unit, every share but the
// last is whole steps, and no two differ by more than a step (plus what is below one).
TEST(BillShares, SharesOfRandomBillsAlwaysAddUp)
{
    QRandomGenerator random(20250605);
    for (int n = 0; n < 2000; ++n) {
        const int decimals = int(random.bounded(3));
        const double step = QList<double>{0, 100, 500, 0.05}.at(int(random.bounded(4)));
        // The step is rounded to the decimals in use, as a step finer than the unit cannot be
        // paid: 0.05 without decimals becomes 0, meaning no cash step.
        const TMoneyUnit unit{decimals, TPaymentRules::Round(step, decimals)};
        const double total = TPaymentRules::Round(random.bounded(1e7), decimals);
        const int count = 2 + int(random.bounded(19));
        SCOPED_TRACE(std::to_string(total) + " by " + std::to_string(count) + ", step " +
                     std::to_string(unit.CashRounding) + ", decimals " + std::to_string(decimals));
        const TShares s = TBillShares::Equal(total, count, unit);
        if (!s.Ok)
            continue; // too little to share
        ASSERT_EQ(s.Amounts.size(), count);
        EXPECT_EQ(TPaymentRules::Round(Sum(s.Amounts), decimals), total);
        const double scale = std::pow(10.0, decimals);
        // Counted in the smallest unit so the remainder below is exact: a step of 100 with two
        // decimals is 10000. At least 1, because a step of 0 would divide by zero.
        const long long stepUnits = std::max(1LL, std::llround(unit.CashRounding * scale));
        // Stops before the last share, which takes what is below a step and need not be whole
        // steps.
        for (int i = 0; i + 1 < count; ++i)
            EXPECT_EQ(std::llround(s.Amounts[i] * scale) % stepUnits, 0) << i;
        const auto [low, high] = std::minmax_element(s.Amounts.begin(), s.Amounts.end());
        EXPECT_LE(std::llround((*high - *low) * scale), 2 * stepUnits);
    }
}

TEST(BillShares, TypedSharesKeepTheirAmountsAndTheOthersShareTheRest)
{
    // The typed 50000 leaves 111280 for two. Each gets 55600 in whole steps, and the remaining 80
    // goes to the last.
    const TShares two = TBillShares::Typed(161280, {50000, std::nullopt, std::nullopt}, Rupiah);
    ASSERT_TRUE(two.Ok) << two.Error.toStdString();
    EXPECT_EQ(two.Amounts, (QList<double>{50000, 55600, 55680}));
    // With every share typed there is none left to take a difference, so they must add up to the
    // bill themselves.
    const TShares all = TBillShares::Typed(161280, {100000, 61280}, Rupiah);
    ASSERT_TRUE(all.Ok);
    EXPECT_EQ(Sum(all.Amounts), 161280);

    struct Case {
        QList<std::optional<double>> Typed;
        const char* Error;
    };
    // 100000 + 60000 misses the bill by 1280. Typing 161280 or more leaves nothing for the open
    // share, and 161200 leaves 80 for two, less than a step each. A single share is no split at
    // all.
    for (const Case& c : std::initializer_list<Case>{
             {{100000, 60000}, "add up to"},
             {{161280, std::nullopt}, "nothing for the others"},
             {{200000, std::nullopt}, "nothing for the others"},
             {{0, std::nullopt}, "above 0"},
             {{161200, std::nullopt, std::nullopt}, "too little"},
             {{161280}, "2 to 20"},
         }) {
        const TShares s = TBillShares::Typed(161280, c.Typed, Rupiah);
        EXPECT_FALSE(s.Ok);
        EXPECT_TRUE(s.Error.contains(QLatin1String(c.Error))) << s.Error.toStdString();
    }
}

TEST(SplitPlan, DishesChosenForTheNewBillAreOnlyAPlanUntilConfirmed)
{
    // Three fried rice with egg (entry 0), two teas (entry 1), and a platter whose lines differ in
    // quantity (entry 2), which moves only whole.
    TSplitPlan plan({Line(0, "Nasi Goreng", "MAIN", 35000, 3), Line(0, "Egg", "MODIFIER", 5000, 3),
                     Line(1, "Es Teh", "MAIN", 8000, 2), Line(2, "Platter", "MAIN", 90000, 1),
                     Line(2, "Extra Sate", "MODIFIER", 10000, 2)});
    ASSERT_EQ(plan.Entries().size(), 3);
    EXPECT_EQ(plan.Entries()[0].ItemName, "Nasi Goreng");
    // Rice and egg both have quantity 3, so one unit is 35000 + 5000 and can move by itself.
    EXPECT_EQ(plan.Entries()[0].UnitAmount, 40000);
    // One platter with two extras has no equal unit to take away; its amount is 90000 + 2 x 10000.
    EXPECT_FALSE(plan.Entries()[2].Divisible);
    EXPECT_EQ(plan.Entries()[2].Amount(), 110000);
    EXPECT_EQ(plan.Check(), "Choose the dishes that go to the new bill.");

    struct Step {
        int Entry, By;
        int Moving;
    };
    // Each row goes on from the state the previous one left, so their order matters. Move returns
    // how many now move, held between 0 and the entry's quantity: 2 + 5 stops at 3. An unknown
    // entry gives 0 and changes nothing.
    for (const Step& s : std::initializer_list<Step>{
             {0, 1, 1},
             {0, 1, 2},
             {0, 5, 3},
             {0, -1, 2}, // kept within 0 and 3
             {1, -1, 0},
             {2, 1, 1},  // the platter moves whole...
             {2, -1, 0}, // ...or not at all
             {9, 1, 0},  // no such entry
         })
        EXPECT_EQ(plan.Move(s.Entry, s.By), s.Moving) << s.Entry << " by " << s.By;
    plan.Move(1, 1);
    EXPECT_EQ(plan.Moves(), (QList<QPair<int, int>>{{0, 2}, {1, 1}}));
    // Two rice and one tea move, 88000; one rice, one tea and the platter stay, 158000. Together
    // they are the whole 246000, so no amount is lost between the bills.
    EXPECT_EQ(plan.MovingSubTotal(), 2 * 40000 + 8000);
    EXPECT_EQ(plan.StayingSubTotal(), 40000 + 8000 + 110000);
    EXPECT_TRUE(plan.Check().isEmpty());
    const QJsonArray moves = QJsonDocument::fromJson(plan.MovesJSON().toUtf8()).array();
    ASSERT_EQ(moves.size(), 2);
    // Numbers travel as text in the moves, like those of the order lines.
    EXPECT_EQ(moves[0].toObject().value("index_order").toString(), "0");
    EXPECT_EQ(moves[0].toObject().value("quantity").toString(), "2");

    // Everything moving leaves nothing: not a split.
    plan.SetMoving(0, 3);
    // SetMoving sets the count outright, where Move adds to it.
    plan.SetMoving(1, 2);
    plan.SetMoving(2, 1);
    EXPECT_EQ(plan.Check(), "Leave at least one dish on this bill.");
    // The platter counts as one moving piece, although one of its lines has quantity 2.
    EXPECT_EQ(plan.Entries()[2].Moving, 1);
    plan.Clear();
    EXPECT_TRUE(plan.Moves().isEmpty());
}
