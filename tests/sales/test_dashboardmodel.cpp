// The dashboard's lists applied from replies: names and descriptions, newest first, paid orders
// leaving the payment list, ranks of popular dishes, the 75-tile limit, and reloads that change
// nothing redrawing nothing.

#include "QtTestPrint.h"
#include "foundation/HelperFormat.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "sales/DashboardModel.h"
#include "sales/PartPayment.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{

using nlohmann::json;

// Every value is text, "total_item" included, and the table defaults to "A1", so orders built
// without a table share one. The same object shape serves the order list and the payment list.
json Order(const std::string& id, const std::string& cdt, const std::string& status,
           const std::string& customer = "Ana", const std::string& type = "Dine In",
           const std::string& table = "A1")
{
    return {{"transaction_id", id},   {"customer_name", customer}, {"cdt", cdt},
            {"invoice", "INV." + id}, {"table_number", table},     {"order_progress", "Queue"},
            {"order_type", type},     {"status", status},          {"total_item", "2"}};
}

// Unlike the texts in an order row, "total_order" goes out as a JSON number; the name and picture
// are derived from the id, so "a" gives "Dish a" and "a.jpg".
json Dish(const std::string& id, int orders)
{
    return {
        {"item_id", id}, {"item_name", "Dish " + id}, {"image_name", id + ".jpg"}, {"total_order", orders}};
}

// A reply row as the back-office sends it: one value per section.
struct Reply {
    // A default json value is null, so the lists start as explicit arrays; a section that a test
    // leaves alone then goes out as [] and not as null.
    json Orders = json::array(), Dishes = json::array(), OutOfStock = json::array();
    json Payments = nullptr; // null: the same rows as Orders
    int NewOrders = 0;

    void Into(TRecordSet& reply) const
    {
        // The figures are derived from the rows, so they always agree with the list: each order
        // carries two items, so two orders give a total of 2 and an item figure of 4. Only the
        // number of new orders is set on its own.
        const json row = {{"total_new_order", {{"total_data", NewOrders}}},
                          {"total_order", {{"total_data", Orders.size()}}},
                          {"item_order", {{"total_data", 2 * Orders.size()}}},
                          {"list_order", Orders},
                          {"payment_order", Payments.is_null() ? Orders : Payments},
                          {"popular_order", Dishes},
                          {"out_of_stock", OutOfStock}};
        // The outer array makes the single object a one-row record set. ASSERT_TRUE can only leave
        // a void function, which is why the rows come back through a parameter; a failure here
        // leaves Into but not its caller.
        ASSERT_TRUE(LoadFromJSON(reply, QString::fromStdString(json::array({row}).dump()), false));
        reply.First();
    }
};

// Sends one reply through a fresh record set, so nothing but the model itself carries over from
// one call to the next. The fixed noon is later than every order time used in these tests and
// keeps the results independent of the machine's clock.
TDashboardModel::TChanges Apply(TDashboardModel& model, const Reply& reply)
{
    TRecordSet rows;
    reply.Into(rows);
    return model.Apply(rows, QDateTime(QDate(2026, 12, 16), QTime(12, 0)));
}

QStringList Ids(const QList<TOrderTileState>& tiles)
{
    QStringList ids;
    for (const auto& tile : tiles)
        ids << tile.TransactionID;
    return ids;
}

TEST(DashboardModel, OrdersComeNewestFirstWithTheirNamesAndPaidOnesLeaveThePaymentList)
{
    TDashboardModel model;
    Reply reply;
    // This order has a customer name of two blanks and an empty order type. Blanks count as no
    // name, so the tile must read "Unknown", and the missing type must read "Not define".
    reply.Orders = {Order("t2", "2026-12-16 10:05:00", "Unpaid", "  ", ""),
                    Order("t1", "2026-12-16 09:00:00", "Pending")};
    reply.NewOrders = 2;
    Apply(model, reply);
    EXPECT_EQ(model.NewOrders(), "2");
    EXPECT_EQ(model.TotalOrders(), "2");
    EXPECT_EQ(model.ItemOrders(), "4");
    // The size is asserted before the tiles are indexed; with fewer tiles the lines below would
    // read past the end of the list.
    ASSERT_EQ(model.Orders().size(), 2);
    EXPECT_EQ(Ids(model.Orders()), QStringList({"t2", "t1"}));
    EXPECT_EQ(model.Orders()[0].Customer, "Unknown");
    EXPECT_EQ(model.Orders()[0].Description, "Not define");
    EXPECT_EQ(model.Orders()[1].Description, "Dine In");
    EXPECT_EQ(model.Orders()[1].TotalItems, "2 Items");
    EXPECT_EQ(model.Orders()[0].Color, model.Orders()[1].Color); // the same table, the same colour

    // A newer order goes on top; the paid one stays in the order list and leaves the payments.
    reply.Orders = {Order("t3", "2026-12-16 11:00:00", "Pending", "Budi", "Take Away", ""),
                    Order("t2", "2026-12-16 10:05:00", "Paid", "  ", ""),
                    Order("t1", "2026-12-16 09:00:00", "Pending")};
    const auto changes = Apply(model, reply);
    EXPECT_TRUE(changes.OrdersMoved);
    EXPECT_EQ(Ids(model.Orders()), QStringList({"t3", "t2", "t1"}));
    EXPECT_TRUE(model.Orders()[1].Visible);
    // The paid order keeps its tile in the payment list: three tiles remain and only the Visible
    // flag of "t2" goes false. A count of the tiles is therefore not a count of the orders still
    // to be paid.
    ASSERT_EQ(model.Payments().size(), 3);
    for (const TPaymentTileState& tile : model.Payments())
        EXPECT_EQ(tile.Visible, tile.TransactionID != "t2") << tile.TransactionID.toStdString();
    // "t3" has an empty table and "t1" sits at "A1", so their colours must differ, while "t2" and
    // "t1" above share a table and a colour.
    EXPECT_NE(model.Orders()[0].Color, model.Orders()[2].Color);
}

TEST(DashboardModel, AReloadThatChangesNothingRedrawsNothing)
{
    TDashboardModel model;
    Reply reply;
    // Orders of the same second among them: they keep their places from one reload to the next.
    reply.Orders = {Order("t1", "2026-12-16 09:00:00", "Pending"),
                    Order("t0", "2026-12-16 09:00:00", "Pending")};
    reply.Dishes = {Dish("a", 5)};
    reply.OutOfStock = {{{"item_name", "Es Campur"}}};
    const auto first = Apply(model, reply);
    // Going from an empty model to a filled one raises the flag of each section, which shows that
    // the false flags after the second call come from the comparison and not from flags that are
    // never set.
    EXPECT_TRUE(first.Orders && first.Payments && first.Dishes && first.OutOfStock && first.Figures);
    const int revision = model.Orders()[0].Revision;

    // Both orders have the same time, so the test doesn't state which comes first. It records the
    // order the model chose and requires the repeat to keep it.
    const QStringList order = Ids(model.Orders());
    const auto again = Apply(model, reply);
    EXPECT_EQ(Ids(model.Orders()), order);
    EXPECT_FALSE(again.Figures || again.Orders || again.OrdersMoved || again.Payments ||
                 again.PaymentsMoved || again.Dishes || again.DishesMoved || again.OutOfStock);
    EXPECT_EQ(model.Orders()[0].Revision, revision);

    // A changed progress touches that tile only.
    const int other = model.Orders()[1].Revision;
    // The id of the top tile is read from the model because the tie leaves its position open; the
    // loop below then edits the matching reply row in place, through a reference.
    const std::string top = model.Orders()[0].TransactionID.toStdString();
    for (auto& order : reply.Orders)
        if (order["transaction_id"] == top)
            order["order_progress"] = "Ready";
    const auto changed = Apply(model, reply);
    EXPECT_TRUE(changed.Orders);
    // Progress plays no part in the sorting, so the order list is reported as changed but not as
    // moved, and the dishes are untouched.
    EXPECT_FALSE(changed.OrdersMoved || changed.Dishes);
    EXPECT_EQ(model.Orders()[0].Progress, "Ready");
    // One changed reply raises the revision by exactly one, and the neighbour's stays as it was. A
    // rise on both tiles would mean that the whole list is redrawn.
    EXPECT_EQ(model.Orders()[0].Revision, revision + 1);
    EXPECT_EQ(model.Orders()[1].Revision, other);
}

TEST(DashboardModel, PopularDishesAreRankedByOrdersAndOutOfStockOnlyGrows)
{
    TDashboardModel model;
    Reply reply;
    reply.Dishes = {Dish("a", 50), Dish("b", 20)};
    Apply(model, reply);
    // "c" with 30 orders lands between 50 and 20. It takes rank "02", and "b", which had that rank
    // after the first reply, must move down to "03", so ranks of tiles already shown are worked
    // out again.
    reply.Dishes = {Dish("a", 50), Dish("c", 30), Dish("b", 20)};
    Apply(model, reply);
    ASSERT_EQ(model.Dishes().size(), 3);
    EXPECT_EQ(model.Dishes()[1].ItemID, "c");
    EXPECT_EQ(model.Dishes()[1].Rank, "02");
    EXPECT_EQ(model.Dishes()[1].TotalText, "Orders: 30");
    EXPECT_EQ(model.Dishes()[2].Rank, "03");

    // Dishes with as many orders as each other still get ranks of their own.
    reply.Dishes = {Dish("a", 50), Dish("c", 30), Dish("b", 30)};
    Apply(model, reply);
    // "b" has risen from 20 to 30 and ties with "c". Only the ranks are collected, since which of
    // the two comes first is not fixed here; a shared rank would give "02" twice.
    QStringList ranks;
    for (const TDishTileState& dish : model.Dishes())
        ranks << dish.Rank;
    EXPECT_EQ(ranks, QStringList({"01", "02", "03"}));

    reply.OutOfStock = {{{"item_name", "Es Campur"}}};
    Apply(model, reply);
    // This reply no longer lists "Es Campur". The model still keeps it and appends "Bakso" after
    // it, so names stay in the order in which they were first reported.
    reply.OutOfStock = {{{"item_name", "Bakso"}}};
    Apply(model, reply);
    EXPECT_EQ(model.OutOfStock(), QStringList({"Es Campur", "Bakso"}));
}

TEST(DashboardModel, AtMost75OrdersShowAndABrokenSectionChangesNothing)
{
    TDashboardModel model;
    Reply reply;
    for (int i = 0; i < 80; ++i)
        reply.Orders.push_back(Order("t" + std::to_string(i), "2026-12-16 09:00:00", "Pending"));
    Apply(model, reply);
    // Tiles past the limit are not made at all, rather than made and hidden: 80 orders give 75
    // tiles and all of them are visible. The total still reads 80 further down, because it comes
    // from the figure in the reply and not from the tiles.
    EXPECT_EQ(model.Orders().size(), 75);
    EXPECT_TRUE(
        std::all_of(model.Orders().cbegin(), model.Orders().cend(), [](const auto& t) { return t.Visible; }));

    TRecordSet broken;
    // The outer array is valid JSON, so loading succeeds; only the texts inside the two sections
    // fail to parse. The fault thus reaches the model, which must keep its earlier figures and
    // tiles.
    ASSERT_TRUE(LoadFromJSON(broken, R"([{"total_order":"not json","list_order":"[{oops"}])", false));
    broken.First();
    const auto changes = model.Apply(broken);
    EXPECT_FALSE(changes.Figures || changes.Orders);
    EXPECT_EQ(model.TotalOrders(), "80");
    EXPECT_EQ(model.Orders().size(), 75);
}

TEST(DashboardModel, AnOrderPaidWhileManyWaitLeavesThePaymentListAsTheServerSaysIt)
{
    TDashboardModel model;
    Reply reply;
    // Both orders are shown as unpaid first. They then part ways: "paid" comes back with a new
    // status, while "gone" is missing from the next reply.
    reply.Payments = {Order("paid", "2026-12-16 10:00:00", "Unpaid"),
                      Order("gone", "2026-12-16 10:01:00", "Unpaid")};
    Apply(model, reply);
    ASSERT_EQ(model.Payments().size(), 2);

    // The server sends the orders still to be paid first, then those paid or cancelled since.
    reply.Payments = json::array();
    for (int i = 0; i < 80; ++i)
        reply.Payments.push_back(Order("w" + std::to_string(i), "2026-12-16 09:00:00", "Unpaid"));
    // With 80 waiting orders ahead of it, this row is number 81, beyond the 75 that can be shown.
    // The model has to read on past the limit, or the tile would keep offering an order that is
    // already paid.
    reply.Payments.push_back(Order("paid", "2026-12-16 10:00:00", "Paid"));
    reply.Payments.push_back(Order("long-paid", "2026-12-16 07:00:00", "Paid"));
    const auto changes = Apply(model, reply);
    EXPECT_TRUE(changes.Payments);
    int shown = 0;
    for (const TPaymentTileState& tile : model.Payments()) {
        shown += tile.Visible ? 1 : 0;
        if (tile.TransactionID == "paid") {
            EXPECT_EQ(tile.Status, "Paid");
            EXPECT_FALSE(tile.Visible);
        }
        // No longer listed at all: no longer offered for payment.
        if (tile.TransactionID == "gone")
            EXPECT_FALSE(tile.Visible);
        EXPECT_NE(tile.TransactionID, "long-paid") << "a paid order never shown gets no tile";
    }
    // Hidden tiles don't use up the limit: the paid and the dropped order may still have tiles,
    // yet a full MaxOrders of the 80 waiting ones are visible.
    EXPECT_EQ(shown, TDashboardModel::MaxOrders);
}

// What a list row says of its payments, with the amounts as the back-office writes them (numbers,
// or texts from an older one) and rows of a back-office that lists no payments at all.
TEST(PartPayment, AnOrderWithPaymentsThatIsNotPaidIsPartlyPaid)
{
    const struct {
        const char* Status;
        const char* Paid;
        const char* Remaining;
        bool PartlyPaid;
    } cases[] = {
        {"Pending", "100000", "61280", true}, {"Unpaid", "0.5", "0.5", true},
        {"Pending", "0", "161280", false}, // nothing paid yet
        {"Pending", "161280", "0", false}, // covered; the status follows at the next reply
        {"Paid", "161280", "0", false},       {"Cancelled", "100000", "61280", false},
        {"Pending", "", "", false}, // a back-office without the fields
        {"Pending", "100000", "", false},     {"Pending", "abc", "61280", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Status) + " " + c.Paid + " " + c.Remaining);
        // The mark needs three things together: a status of Pending or Unpaid, a paid amount above
        // zero and a remaining amount above zero. With 100000 paid and 61280 left it is set; an
        // empty text or "abc" in either amount's place doesn't count as an amount, so the mark
        // stays off.
        const TPartPayment part = TPartPayment::Of(c.Status, c.Paid, c.Remaining);
        EXPECT_EQ(part.PartlyPaid, c.PartlyPaid);
        if (c.PartlyPaid)
            EXPECT_EQ(part.RemainingText(),
                      "Remaining " + HelperFormat::Currency(QString(c.Remaining), true));
        else
            EXPECT_TRUE(part.RemainingText().isEmpty());
    }
}

TEST(PartPayment, TheHistoryPaysOnAnUnpaidOrPartlyPaidOrderOnly)
{
    const struct {
        const char* Status;
        double Paid, Remaining;
        bool PaysOn;
    } cases[] = {
        {"Unpaid", 0, 12000, true},   {"Pending", 5000, 7000, true}, {"Unpaid", 5000, 7000, true},
        {"Pending", 0, 12000, false}, {"Paid", 12000, 0, false},     {"Cancelled", 5000, 7000, false},
        {"Refund", 0, 0, false},
    };
    // An Unpaid order can be paid with or without earlier payments, but a Pending one only after a
    // part has been paid: 5000 of 12000 passes, 0 of 12000 doesn't. The other statuses are refused
    // whatever the amounts say.
    for (const auto& c : cases)
        EXPECT_EQ(TPartPayment::PaysOnFromHistory(c.Status, c.Paid, c.Remaining), c.PaysOn)
            << c.Status << " " << c.Paid << " " << c.Remaining;
}

// The tiles of both lists follow the payments: a payment taken redraws them with what remains, the
// last one takes the mark away, and a reply that repeats itself redraws nothing.
TEST(DashboardModel, TilesShowWhatRemainsOfAPartlyPaidOrder)
{
    TDashboardModel model;
    Reply reply;
    json order = Order("t1", "2026-12-16 11:00:00", "Pending");
    order["grand_amount"] = 161280;
    order["paid_amount"] = 0;
    order["remaining_amount"] = 161280;
    reply.Orders = json::array({order});
    Apply(model, reply);
    ASSERT_EQ(model.Orders().size(), 1);
    ASSERT_EQ(model.Payments().size(), 1);
    EXPECT_FALSE(model.Orders()[0].Part.PartlyPaid);
    const int orderRevision = model.Orders()[0].Revision;
    const int paymentRevision = model.Payments()[0].Revision;

    // The amounts move together: 161280 less 100000 leaves 61280. The status stays Pending, so the
    // partly paid mark can only come from the amounts.
    reply.Orders[0]["paid_amount"] = 100000;
    reply.Orders[0]["remaining_amount"] = 61280;
    TDashboardModel::TChanges changes = Apply(model, reply);
    EXPECT_TRUE(changes.Orders);
    EXPECT_TRUE(changes.Payments);
    // Each list holds its own copy of the payment state, so both are checked; the one edited row
    // feeds both, as Payments is left null.
    for (const TPartPayment& part : {model.Orders()[0].Part, model.Payments()[0].Part}) {
        EXPECT_TRUE(part.PartlyPaid);
        EXPECT_DOUBLE_EQ(part.Paid, 100000);
        EXPECT_DOUBLE_EQ(part.Remaining, 61280);
    }
    EXPECT_GT(model.Orders()[0].Revision, orderRevision);
    EXPECT_GT(model.Payments()[0].Revision, paymentRevision);
    EXPECT_TRUE(model.Payments()[0].Visible);

    changes = Apply(model, reply);
    EXPECT_FALSE(changes.Orders);
    EXPECT_FALSE(changes.Payments);

    // Status and amounts change in the same reply. The order tile loses its mark but stays, and
    // the payment tile is hidden.
    reply.Orders[0]["status"] = "Paid";
    reply.Orders[0]["paid_amount"] = 161280;
    reply.Orders[0]["remaining_amount"] = 0;
    Apply(model, reply);
    EXPECT_FALSE(model.Orders()[0].Part.PartlyPaid);
    EXPECT_FALSE(model.Payments()[0].Visible);
}

} // namespace
