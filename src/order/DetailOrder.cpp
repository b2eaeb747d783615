#include "order/DetailOrder.h"

#include "foundation/ProcessFormat.h"

void TDetailOrder::ClearStrings()
{
    *this = TDetailOrder();
}

TNameValueList TDetailOrder::CreateList() const
{
    auto pair = [](const char* name, const QString& value) {
        return QLatin1String(name) + QLatin1Char('=') + value;
    };
    auto amount = [&](const char* name, double value) {
        return pair(name, ProcessFormat::FloatToText(value));
    };
    return {pair("transaction_id", TransactionID),
            pair("resto_id", RestoID),
            pair("user_id", UserID),
            pair("customer_id", CustomerID),
            pair("table_id", TableID),
            pair("table_number", TableNumber),
            pair("invoice", Invoice),
            amount("total_amount", TotalAmount),
            amount("discount_amount", DiscountAmount),
            amount("tax_amount", TaxAmount),
            amount("grand_amount", GrandAmount),
            pair("transaction_type", TransactionType),
            pair("payment_method", PaymentMethod),
            pair("status", Status),
            pair("order_type", OrderType),
            pair("order_progress", OrderProgress),
            pair("customer_name", CustomerName),
            pair("update_table", UpdateTable),
            pair("version", Version)};
}

QString TDetailOrder::CreateJSON() const
{
    TNameValueList filled;
    for (const QString& line : CreateList()) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && equals + 1 < line.size())
            filled << line;
    }
    return HelperJSONRequest::toJSON(filled);
}
