#pragma once

// The request bodies of the back-office API as ordered name=value lists, one function per body
// shape. Member order is part of the wire format; HelperJSONRequest::toJSON turns a list into the
// flat JSON object that is sent. The bodies that name the restaurant take its id from the
// connection the request was started with.

#include "foundation/OrvHelperMemoryTable.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TRecordSet;

class ApiBody
{
public:
    explicit ApiBody(QString restoId) : FRestoID(std::move(restoId)) {}

    // User/Login: the password is sent only as its HMAC-SHA256 hash.
    static TNameValueList UserLogin(const QString& username, const QString& password);

    // The list query of the management screens: resto_id, keyword, page "0",
    // [only_item_not_null "0"], limit "1000", order "DESC".
    TNameValueList ListQuery(const QString& keyword, bool onlyItemNotNull) const;
    TNameValueList RestoOnly() const;

    TNameValueList CategoryInsert(const QString& categoryName, const QString& categoryIndex) const;
    TNameValueList ItemsOfCategory(const QString& categoryId) const;
    TNameValueList ItemInsert(const QString& itemName, const QString& description, const QString& price,
                              const QString& categoryId, const QString& imageName) const;
    TNameValueList ModifiersOfItem(const QString& itemId) const;
    TNameValueList ModifierInsert(const QString& description, const QString& min, const QString& max) const;
    TNameValueList TableInsert(const QString& tableNumber, const QString& status) const;

    // Every field of the current row of `row`, in field order, as DatasetToStringList writes it (a
    // Boolean field as "1"/"0"), with the fields named in `replaced` ("name=value" lines) given
    // their new values as written; a replaced name the row lacks is added at the end. The row
    // itself is not changed.
    static TNameValueList WholeRow(TRecordSet& row, const TNameValueList& replaced);

    // Transaction/GetData for the history: from the first day 00:00:00 to the last day 23:59:59.
    TNameValueList TransactionHistory(const QDate& first, const QDate& last, const QString& keyword) const;
    TNameValueList Dashboard(const QDate& day) const;
    // The restaurant goes last: the back-office answers only for the caller's own orders.
    TNameValueList TransactionDetail(const QString& transactionId) const;
    // The order header members in their wire order.
    static const QStringList& TransactionHeaderNames();
    // The header's values taken by name in the order of TransactionHeaderNames (a missing one is
    // sent empty, names outside it are left out), then "data": the cart's rows as JSON array text.
    static TNameValueList TransactionInsert(const TNameValueList& header, TRecordSet& cart);
    TNameValueList OrderProgress(const QString& transactionId, const QString& orderProgress,
                                 bool updateTable) const;
    // Transaction/SplitOrder: `moves` is the JSON array text of {index_order, quantity} (TSplitPlan).
    TNameValueList SplitOrder(const QString& transactionId, const QString& version,
                              const QString& newTransactionId, const QString& invoice, const QString& moves,
                              const QString& userId) const;
    TNameValueList MergeOrder(const QString& transactionId, const QString& version,
                              const QString& intoTransactionId, const QString& intoVersion,
                              const QString& userId) const;
    // Payment/GetData for the days from `first` to `last`.
    TNameValueList PaymentsOfDays(const QDate& first, const QDate& last) const;

    // The value of the first "name=value" line with that name; empty when there is none.
    static QString ValueOf(const TNameValueList& list, const QString& name);

private:
    QString FRestoID;
};
