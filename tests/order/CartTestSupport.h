#pragma once

// Record sets shaped like the server's product and modifier replies, and products, for the cart tests.

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/CartModel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A record set read from a JSON reply's data; null when the text is no record set.
inline std::unique_ptr<TRecordSet> Records(const QString& json)
{
    auto records = std::make_unique<TRecordSet>();
    if (!LoadFromJSON(*records, json, false))
        records.reset();
    return records;
}

// A product "Dish <id>" at `price`, as the order screen picks it.
inline TCartProduct Dish(const QString& id, double price)
{
    TCartProduct product;
    product.ItemID = id;
    product.ItemName = QStringLiteral("Dish ") + id;
    product.Price = price;
    return product;
}

// One "Modifier/GetData" row; Min and Max are raw JSON values (a number, or a quoted text).
struct ModifierRow {
    QString Id, ClassName, Min, Max;
    double Price = 0;
};

// The rows as the reply's record set; an item's name is "Name " + its id.
inline std::unique_ptr<TRecordSet> ModifierRecords(const std::vector<ModifierRow>& rows)
{
    QStringList objects;
    for (const ModifierRow& row : rows)
        objects << QStringLiteral(
                       "{\"item_id\":\"%1\",\"item_name\":\"Name %1\",\"description\":\"About %1\","
                       "\"small_description\":\"%1\",\"price\":%2,\"image_name\":\"%1.jpg\","
                       "\"description_modifier\":\"%3\",\"min\":%4,\"max\":%5}")
                       .arg(row.Id)
                       .arg(row.Price)
                       .arg(row.ClassName, row.Min, row.Max);
    return Records(QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']'));
}
