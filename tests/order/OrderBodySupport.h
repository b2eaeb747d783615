/*
 * Builds a complete order body without a screen: one JSON cart line is loaded into a record set,
 * read into cart lines by the cart model, and joined with a header filled in by hand.
 */
#pragma once

// An order's body as the open order makes it, for tests that send orders without a screen.

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/DetailOrder.h"
#include "order/OrderBody.h"

#include <gtest/gtest.h>

// One take-away order of `quantity` dishes at 20,000 with 10 % tax, as the payment frame makes it.
inline TOrderBody TakeAwayOrderBody(const QString& restoId, const QString& transactionId,
                                    const QString& invoice, const QString& status, int quantity,
                                    const QString& version = {})
{
    TRecordSet records;
    const QString line =
        QStringLiteral(
            R"([{"item_id":"dish-1","resto_id":"%1","item_name":"Nasi Goreng","description":"",)"
            R"("small_description":"","price":"20000","description_modifier":"","item_type":"MAIN",)"
            R"("parent_item_id":"dish-1","special_note":"","quantity":"%2","identifier":"",)"
            R"("index_order":"0","image_name":""}])")
            .arg(restoId)
            .arg(quantity);
    // These checks do not stop the function, which has to return a value; after a failure the body
    // still comes back, possibly without its line.
    EXPECT_TRUE(LoadFromJSON(records, line, false));
    QList<TCartLine> lines;
    QString error;
    EXPECT_TRUE(TCartModel::ReadLines(records, lines, error)) << error.toStdString();
    TDetailOrder header;
    header.RestoID = restoId;
    header.TransactionID = transactionId;
    header.Invoice = invoice;
    header.TransactionType = QStringLiteral("Order");
    header.Status = status;
    // Only a Paid order carries a payment method.
    header.PaymentMethod = status == QLatin1String("Paid") ? QStringLiteral("Cash") : QString();
    header.OrderType = QStringLiteral("Take Away");
    header.OrderProgress = QStringLiteral("Queue");
    // The amounts are computed here, not from the line, so they must stay in step with its price:
    // quantity 3 gives 60,000, tax 6,000 and grand total 66,000.
    header.TotalAmount = 20000.0 * quantity;
    header.TaxAmount = 2000.0 * quantity;
    header.GrandAmount = 22000.0 * quantity;
    header.Version = version;
    return TOrderBody{header, lines};
}
