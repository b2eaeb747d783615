/*
 * Resets an order's header values in one step and flattens them into name=value strings, with
 * amounts turned into text on the way.
 */
#include "sales/DetailOrder.h"
#include "foundation/ProcessFormat.h"
// Assigning a fresh object also puts the four amounts back to 0, not just the strings, and covers
// fields added later.
void TDetailOrder::ClearStrings()
{
    *this = TDetailOrder();
}
// Blank fields are still listed, so an empty Invoice gives "invoice=" and the list has the same
// entries in the same order every time.
TNameValueList TDetailOrder::CreateList() const
{
    auto n = [](double v) { return ProcessFormat::FloatToText(v); };
    return {"transaction_id=" + TransactionID,
            "resto_id=" + RestoID,
            "user_id=" + UserID,
            "customer_id=" + CustomerID,
            "table_id=" + TableID,
            "table_number=" + TableNumber,
            "invoice=" + Invoice,
            "total_amount=" + n(TotalAmount),
            "discount_amount=" + n(DiscountAmount),
            "tax_amount=" + n(TaxAmount),
            "grand_amount=" + n(GrandAmount),
            "transaction_type=" + TransactionType,
            "payment_method=" + PaymentMethod,
            "status=" + Status,
            "order_type=" + OrderType,
            "order_progress=" + OrderProgress,
            "customer_name=" + CustomerName,
            "update_table=" + UpdateTable};
}
QString TDetailOrder::CreateJSON() const
{
    return {};
}
