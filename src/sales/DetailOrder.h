/*
 * Holds one order's header as plain values that start blank or zero, ready to be turned into a
 * name=value list.
 */
#pragma once
#include "foundation/OrvHelperMemoryTable.h"
#include <QString>
class TDetailOrder
{
public:
    QString RestoID, UserID, CustomerID, TableID, TableNumber, Invoice;
    double TotalAmount = 0, DiscountAmount = 0, TaxAmount = 0, GrandAmount = 0;
    QString TransactionType, PaymentMethod, Status, TransactionID, OrderType, OrderProgress, CustomerName,
        UpdateTable;
    void ClearStrings();
    TNameValueList CreateList() const;
    QString CreateJSON() const;
};
