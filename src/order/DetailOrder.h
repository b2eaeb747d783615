#pragma once

// The order header that travels with the cart lines to the server. Each screen that sends an
// order owns one and fills it just before sending.

#include "foundation/OrvHelperMemoryTable.h"

#include <QList>
#include <QPair>
#include <QString>

class TDetailOrder
{
public:
    QString RestoID, UserID, CustomerID, TableID, TableNumber, Invoice;
    double TotalAmount = 0, DiscountAmount = 0, TaxAmount = 0, GrandAmount = 0;
    QString TransactionType, PaymentMethod, Status, TransactionID, OrderType, OrderProgress, CustomerName,
        UpdateTable;
    // The stored order's version this send is built on; empty for an order not stored yet.
    QString Version;

    // Each member's wire name and text, in the order the server's body lists them.
    QList<QPair<QLatin1String, QString>> Members() const;
    // Every text empty, every amount 0.
    void ClearStrings();
    // The nineteen "name=value" pairs in the order the server's body lists them, empty values kept;
    // amounts as plain number text (no rounding, no grouping).
    TNameValueList CreateList() const;
    // The same pairs as one flat JSON object of strings, without the pairs whose value is empty.
    QString CreateJSON() const;
};
