// A bill shared by its guests: the shares still to pay are worked out from what remains after the
// ones paid (with whatever they paid), typed amounts are kept, the count stays within its bounds,
// and what cannot be shared is said in words.

#include "order/SharePlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace
{
// Rupiah with no decimals, shared in steps of 100.
const TMoneyUnit Rupiah{0, 100};

struct ShareCase {
    const char* Name;
    int Count;
    // What the cashier did before the shares were worked out, on a bill of 90,000.
    std::function<void(TSharePlan&)> Did;
    double Remaining;
    QList<double> Amounts; // every share, paid ones with what they paid
    QList<bool> Paid;
    const char* Error; // a part of the error; "" for none
};

void PayFirstOpen(TSharePlan& plan, double amount)
{
    for (int i = 0; i < plan.Count(); ++i)
        if (!plan.Shares()[i].Paid) {
            plan.StartPaying(i);
            plan.Taken(amount);
            return;
        }
}
} // namespace

TEST(SharePlanTest, SharesStillToPayFollowWhatRemains)
{
    const QList<ShareCase> cases{
        {"three equal shares, the odd step on the first",
         3,
         [](TSharePlan&) {},
         100000,
         {33400, 33300, 33300},
         {false, false, false},
         ""},
        {"one share typed, the rest shared",
         3,
         [](TSharePlan& p) { p.Type(0, 50000); },
         100000,
         {50000, 25000, 25000},
         {false, false, false},
         ""},
        {"a typed amount cleared is a share of the rest again",
         3,
         [](TSharePlan& p) {
             p.Type(0, 50000);
             p.Type(0, std::nullopt);
         },
         90000,
         {30000, 30000, 30000},
         {false, false, false},
         ""},
        {"share 1 of 3 paid: the others from what remains",
         3,
         [](TSharePlan& p) { PayFirstOpen(p, 30000); },
         60000,
         {30000, 30000, 30000},
         {true, false, false},
         ""},
        {"a share paid with more moves the others",
         3,
         [](TSharePlan& p) { PayFirstOpen(p, 40000); },
         50000,
         {40000, 25000, 25000},
         {true, false, false},
         ""},
        {"the middle share paid first",
         3,
         [](TSharePlan& p) {
             p.StartPaying(1);
             p.Taken(30000);
         },
         60000,
         {30000, 30000, 30000},
         {false, true, false},
         ""},
        {"the last share to pay is what remains",
         3,
         [](TSharePlan& p) {
             PayFirstOpen(p, 30000);
             PayFirstOpen(p, 20000);
         },
         40000,
         {30000, 20000, 40000},
         {true, true, false},
         ""},
        {"a typed last share that is not what remains",
         2,
         [](TSharePlan& p) {
             PayFirstOpen(p, 30000);
             p.Type(1, 10000);
         },
         60000,
         {30000, 10000},
         {true, false},
         "The last share is what remains: 60,000"},
        {"typed shares above the bill",
         3,
         [](TSharePlan& p) {
             p.Type(0, 60000);
             p.Type(1, 60000);
         },
         90000,
         {60000, 60000, 0},
         {false, false, false},
         "leave nothing for the others"},
        {"every share paid but something remains",
         2,
         [](TSharePlan& p) {
             PayFirstOpen(p, 30000);
             PayFirstOpen(p, 30000);
         },
         30000,
         {30000, 30000},
         {true, true},
         "30,000.00 remains to be paid: add a share"},
        {"too little to share",
         3,
         [](TSharePlan&) {},
         200,
         {0, 0, 0},
         {false, false, false},
         "too little to share by 3"},
        {"a payment without a share begun marks none",
         2,
         [](TSharePlan& p) { p.Taken(30000); },
         60000,
         {30000, 30000},
         {false, false},
         ""},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSharePlan plan;
        plan.Reset(c.Count);
        c.Did(plan);
        plan.Refresh(c.Remaining, Rupiah);
        QList<double> amounts;
        QList<bool> paid;
        for (const TShare& share : plan.Shares()) {
            amounts << share.Amount;
            paid << share.Paid;
        }
        EXPECT_EQ(amounts, c.Amounts);
        EXPECT_EQ(paid, c.Paid);
        if (*c.Error)
            EXPECT_TRUE(plan.Error().contains(QLatin1String(c.Error))) << plan.Error().toStdString();
        else
            EXPECT_TRUE(plan.Error().isEmpty()) << plan.Error().toStdString();
        // Shares that can be paid add up to what remains, to the unit.
        if (plan.Error().isEmpty()) {
            double open = 0;
            for (const TShare& share : plan.Shares())
                open += share.Paid ? 0 : share.Amount;
            EXPECT_DOUBLE_EQ(open, c.Remaining);
        }
    }
}

TEST(SharePlanTest, TheCountStaysWithinItsBoundsAndAbovePaidShares)
{
    struct CountCase {
        const char* Name;
        int Paid;
        int Asked;
        int Count;
    };
    const QList<CountCase> cases{
        {"below two", 0, 1, 2},          {"above twenty", 0, 25, 20},        {"within", 0, 7, 7},
        {"at the paid shares", 3, 3, 4}, {"below the paid shares", 3, 2, 4},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSharePlan plan;
        plan.Reset(5);
        for (int i = 0; i < c.Paid; ++i)
            PayFirstOpen(plan, 10000);
        EXPECT_EQ(plan.SetCount(c.Asked), c.Count);
        EXPECT_EQ(plan.Count(), c.Count);
        // Paid shares are never taken away.
        EXPECT_EQ(plan.PaidCount(), c.Paid);
    }
}

TEST(SharePlanTest, ASharePaidIsNoLongerTypedNorPaidTwice)
{
    TSharePlan plan;
    plan.Reset(3);
    plan.Type(0, 50000);
    plan.StartPaying(0);
    plan.Taken(50000);
    // Typing on a paid share, or starting its payment again, changes nothing.
    plan.Type(0, 10000);
    plan.StartPaying(0);
    EXPECT_EQ(plan.Paying(), -1);
    plan.Refresh(40000, Rupiah);
    EXPECT_EQ(plan.Shares()[0].Amount, 50000);
    EXPECT_FALSE(plan.Shares()[0].Typed);
    EXPECT_EQ(plan.Shares()[1].Amount, 20000);
    // Fewer shares: the open ones go from the end, the share being paid with them.
    plan.StartPaying(2);
    EXPECT_EQ(plan.SetCount(2), 2);
    EXPECT_EQ(plan.Paying(), -1);
    EXPECT_TRUE(plan.Shares()[0].Paid);
}
