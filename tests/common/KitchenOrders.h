#pragma once

// Orders for the kitchen, made the way a till makes them, against the seeded demo back-office: a
// station cooking some of the demo's categories, and an order of demo dishes (with their modifier
// choices and notes) sent as the order screen sends it. For the kitchen screen's tests and pictures.

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "order/ModifierChoice.h"
#include "order/OpenOrder.h"
#include "order/OrderSender.h"
#include "server/ServerApi.h"
#include "shell/ReplyText.h"

#include <QDateTime>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace KitchenOrders
{

struct TDish {
    QString Name;
    int Quantity = 1;
    QStringList Modifiers; // names among the dish's modifier choices
    QString Note;
};

inline QString Field(TRecordSet& rows, const char* name)
{
    return ReplyText::Field(rows, QString::fromLatin1(name));
}

// The station's id, or empty with `error`.
inline QString MakeStation(const ServerApi& api, const QString& name, const QStringList& categoryNames,
                           QString& error)
{
    TRecordSet categories;
    if (!api.CategoryGetDataForOrder(categories)) {
        error = ReplyText::Message(categories);
        return {};
    }
    QStringList ids;
    for (categories.First(); !categories.Eof(); categories.Next())
        if (categoryNames.contains(Field(categories, "category_name")))
            ids << Field(categories, "category_id");
    if (ids.size() != categoryNames.size()) {
        error =
            QStringLiteral("not every category is in the demo: ") + categoryNames.join(QStringLiteral(", "));
        return {};
    }
    TRecordSet station;
    if (!api.PostBody(station, QStringLiteral("Station/InsertData"),
                      {QStringLiteral("resto_id=") + api.Connection().RestoID,
                       QStringLiteral("station_name=") + name,
                       QStringLiteral("category_ids=") + ids.join(QLatin1Char(','))})) {
        error = ReplyText::Message(station);
        return {};
    }
    station.First();
    return Field(station, "station_id");
}

// Sends a new order of `dishes` by the demo's cashier: at the demo's `tableIndex`-th table, or
// Take Away for -1. When `voidReason` is given, the first dish is then taken down by one and sent
// again with that reason (a CANCEL for the kitchen). Its transaction id, or empty with `error`.
inline QString SendOrder(const ServerApi& api, const QString& customer, int tableIndex,
                         const QList<TDish>& dishes, QString& error, const QString& voidReason = QString())
{
    TRecordSet login, items, tables;
    if (!api.UserLogin(login, QStringLiteral("cashier"), QStringLiteral("karvel")) ||
        !api.ItemGetData(items, {}) || !api.TableGetData(tables)) {
        error = QStringLiteral("the demo back-office did not answer");
        return {};
    }
    login.First();
    TTillIdentity identity{api.Connection().RestoID, Field(login, "user_id"), 0};
    identity.TillID = QStringLiteral("till-kitchen");
    TOpenOrder order;
    order.SetIdentity([identity] { return identity; });
    QString tableNumber, tableId;
    if (tableIndex >= 0) {
        tables.SetRecNo(tableIndex + 1);
        tableNumber = Field(tables, "table_number");
        tableId = Field(tables, "table_id");
    }
    const QDateTime now = QDateTime::currentDateTime();
    order.BeginNew(customer, tableIndex >= 0, tableNumber, tableId,
                   QStringLiteral("INV.") + now.toString(QStringLiteral("yyyyMMdd.hhmmsszzz")) + customer,
                   now);
    for (const TDish& dish : dishes) {
        TCartProduct product;
        for (items.First(); !items.Eof(); items.Next())
            if (Field(items, "item_name") == dish.Name) {
                product.ItemID = Field(items, "item_id");
                product.ItemName = dish.Name;
                product.Price = Field(items, "price").toDouble();
            }
        if (product.ItemID.isEmpty()) {
            error = QStringLiteral("no dish ") + dish.Name;
            return {};
        }
        QList<TModifierItem> chosen;
        if (!dish.Modifiers.isEmpty()) {
            TRecordSet choices;
            api.ModifierGetData(choices, product.ItemID);
            for (const QString& name : dish.Modifiers)
                for (choices.First(); !choices.Eof(); choices.Next())
                    if (Field(choices, "item_name") == name) {
                        TModifierItem item;
                        item.ItemID = Field(choices, "item_id");
                        item.ItemName = name;
                        item.ClassName = Field(choices, "description_modifier");
                        item.Price = Field(choices, "price").toDouble();
                        item.Chosen = true;
                        chosen << item;
                    }
            if (chosen.size() != dish.Modifiers.size()) {
                error = QStringLiteral("not every modifier of ") + dish.Name;
                return {};
            }
        }
        const TCartAddResult added =
            order.Cart().Commit(product, chosen, QString::number(dish.Quantity), dish.Note);
        if (!added.Ok) {
            error = QStringLiteral("the cart refused ") + dish.Name;
            return {};
        }
    }
    const TOrderBody body = order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1"));
    const TSendResult sent = TOrderSender().Send(api, body);
    if (sent.Outcome != TSendResult::TOutcome::Stored) {
        error = sent.Message;
        return {};
    }
    order.Sent(body, sent.Version);
    if (!voidReason.isEmpty()) {
        order.Cart().ChangeQuantity(order.Cart().Lines().first().IndexOrder, -1);
        // The order's own reason stands for every dish taken down.
        QByteArray json = order.Body(QStringLiteral("Pending"), QString(), QStringLiteral("1")).ToJSON();
        json.insert(1, QByteArray("\"void_reason\":") +
                           nlohmann::json(voidReason.toStdString()).dump().c_str() + ",");
        TRecordSet stored;
        if (!api.TransactionInsertJSON(stored, json)) {
            error = ReplyText::Message(stored);
            return {};
        }
    }
    return order.Header().TransactionID;
}

} // namespace KitchenOrders
