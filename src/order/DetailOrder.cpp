/*
 * Turns the order header into the text forms that are sent. Members() is the one place that fixes
 * the names, their order and the number text; CreateList() joins each pair with an equals sign,
 * and CreateJSON() filters that list.
 */
#include "order/DetailOrder.h"

#include "foundation/ProcessFormat.h"

// Assigning a freshly built object resets each member to its declared default, so a field added to
// the class later needs no change here.
void TDetailOrder::ClearStrings()
{
    *this = TDetailOrder();
}

QList<QPair<QLatin1String, QString>> TDetailOrder::Members() const
{
    const auto amount = [](double value) { return ProcessFormat::FloatToText(value); };
    return {{QLatin1String("transaction_id"), TransactionID},
            {QLatin1String("resto_id"), RestoID},
            {QLatin1String("user_id"), UserID},
            {QLatin1String("customer_id"), CustomerID},
            {QLatin1String("table_id"), TableID},
            {QLatin1String("table_number"), TableNumber},
            {QLatin1String("invoice"), Invoice},
            {QLatin1String("total_amount"), amount(TotalAmount)},
            {QLatin1String("discount_amount"), amount(DiscountAmount)},
            {QLatin1String("tax_amount"), amount(TaxAmount)},
            {QLatin1String("grand_amount"), amount(GrandAmount)},
            {QLatin1String("transaction_type"), TransactionType},
            {QLatin1String("payment_method"), PaymentMethod},
            {QLatin1String("status"), Status},
            {QLatin1String("order_type"), OrderType},
            {QLatin1String("order_progress"), OrderProgress},
            {QLatin1String("customer_name"), CustomerName},
            {QLatin1String("update_table"), UpdateTable},
            {QLatin1String("version"), Version}};
}

TNameValueList TDetailOrder::CreateList() const
{
    TNameValueList list;
    for (const auto& [name, value] : Members())
        list << name + QLatin1Char('=') + value;
    return list;
}

QString TDetailOrder::CreateJSON() const
{
    TNameValueList filled;
    for (const QString& line : CreateList()) {
        // The first '=' ends the name, so a value may contain more of them. "version=" has equals
        // 7 and size 8: 7 + 1 < 8 fails and the pair is dropped, while "version=3" stays.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && equals + 1 < line.size())
            filled << line;
    }
    return HelperJSONRequest::toJSON(filled);
}
