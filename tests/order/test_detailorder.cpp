// The order header's two text forms: the request pairs and the JSON object.

#include "QtTestPrint.h"

#include "order/DetailOrder.h"

#include <gtest/gtest.h>

namespace
{

// Leaves the customer id, the payment method and the discount unset, so that both forms can be
// tested on empty texts and on a zero amount. The amounts fit together: 35.5 + 4.26 = 39.76.
TDetailOrder FilledOrder()
{
    TDetailOrder order;
    order.TransactionID = QStringLiteral("T-1");
    order.RestoID = QStringLiteral("R1");
    order.UserID = QStringLiteral("U7");
    order.TableID = QStringLiteral("TB-3");
    order.TableNumber = QStringLiteral("3");
    order.Invoice = QStringLiteral("INV.20240101120000");
    order.TotalAmount = 35.5;
    order.TaxAmount = 4.26;
    order.GrandAmount = 39.76;
    order.TransactionType = QStringLiteral("Order");
    order.Status = QStringLiteral("Pending");
    order.OrderType = QStringLiteral("Dine In");
    order.OrderProgress = QStringLiteral("Queue");
    // The quotes must stay plain in the pair list but be escaped in the JSON.
    order.CustomerName = QStringLiteral("Ana \"A\"");
    order.UpdateTable = QStringLiteral("1");
    order.Version = QStringLiteral("3");
    return order;
}

TEST(DetailOrder, ListKeepsEveryPairInServerOrderWithPlainAmounts)
{
    // Unset texts still give a pair, such as "customer_id=", which keeps each position fixed at 19
    // pairs.
    EXPECT_EQ(
        FilledOrder().CreateList(),
        QStringList({"transaction_id=T-1", "resto_id=R1", "user_id=U7", "customer_id=", "table_id=TB-3",
                     "table_number=3", "invoice=INV.20240101120000", "total_amount=35.5", "discount_amount=0",
                     "tax_amount=4.26", "grand_amount=39.76", "transaction_type=Order",
                     "payment_method=", "status=Pending", "order_type=Dine In", "order_progress=Queue",
                     "customer_name=Ana \"A\"", "update_table=1", "version=3"}));

    // 16777217 needs more than single precision, and the second amount has twelve whole digits and
    // a fraction, which a short default number format would round or write with an exponent.
    TDetailOrder big;
    big.TotalAmount = 16777217;
    big.GrandAmount = 123456789012.5;
    const QStringList list = big.CreateList();
    // Positions 7 and 10 count from 0 and hold only because empty values keep their place in the
    // list.
    EXPECT_EQ(list[7], QStringLiteral("total_amount=16777217"));
    EXPECT_EQ(list[10], QStringLiteral("grand_amount=123456789012.5"));
}

TEST(DetailOrder, JsonLeavesOutEmptyValuesAndWritesEveryValueAsString)
{
    // Only empty texts are dropped, here customer_id and payment_method. The zero discount is
    // written as "0" and therefore stays.
    EXPECT_EQ(
        FilledOrder().CreateJSON(),
        QStringLiteral("{\"transaction_id\":\"T-1\",\"resto_id\":\"R1\",\"user_id\":\"U7\","
                       "\"table_id\":\"TB-3\",\"table_number\":\"3\",\"invoice\":\"INV.20240101120000\","
                       "\"total_amount\":\"35.5\",\"discount_amount\":\"0\",\"tax_amount\":\"4.26\","
                       "\"grand_amount\":\"39.76\",\"transaction_type\":\"Order\",\"status\":\"Pending\","
                       "\"order_type\":\"Dine In\",\"order_progress\":\"Queue\","
                       "\"customer_name\":\"Ana \\\"A\\\"\",\"update_table\":\"1\",\"version\":\"3\"}"));
}

TEST(DetailOrder, ClearStringsEmptiesTextsAndZeroesAmounts)
{
    TDetailOrder order = FilledOrder();
    order.ClearStrings();
    // The cleared texts vanish from the JSON while the four amounts remain as zeroes, so a cleared
    // order is never an empty object.
    EXPECT_EQ(order.CreateJSON(), QStringLiteral("{\"total_amount\":\"0\",\"discount_amount\":\"0\","
                                                 "\"tax_amount\":\"0\",\"grand_amount\":\"0\"}"));
    // The pair list does not shrink after clearing, unlike the JSON.
    EXPECT_EQ(order.CreateList().size(), 19);
}

} // namespace
