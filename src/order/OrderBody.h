#pragma once

// The body of an order send ("Transaction/InsertData"), built once from the open order as data:
// the header the send carries and the cart's lines. It is written to the wire (and to the till's
// journal) as JSON and read back from it; nothing is kept as "name=value" text.

#include "order/CartModel.h"
#include "order/DetailOrder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TOrderBody {
    TDetailOrder Header;
    QList<TCartLine> Lines;
    // Why the kitchen is to stop the sent dishes no longer on the order ("void_reason").
    QString VoidReason;

    // The wire text: the header members in their fixed order, every value a string (empty ones
    // kept), then "data" holding the lines' JSON array as one string (a line's void_reason with it),
    // then "void_reason" when there is one.
    QByteArray ToJSON() const;
    // Reads a body written by ToJSON; nothing when it is not one (`error` says why).
    static std::optional<TOrderBody> FromJSON(const QByteArray& json, QString* error = nullptr);
    // Reads the "name=value" lines that tills kept in their journal before bodies were data.
    static std::optional<TOrderBody> FromNameValues(const QStringList& pairs, QString* error = nullptr);
};
