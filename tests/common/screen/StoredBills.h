#pragma once

// What the back-office holds of some bills, read through the client's own calls: a bill's header,
// how many of each dish the bills hold together (a split or merge loses and doubles none), and a
// bill's payments.

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "server/ServerApi.h"

#include <QMap>
#include <QStringList>

#include <nlohmann/json.hpp>

// The bill's header as Transaction/GetTransactionDetail gives it; null when there is none.
inline nlohmann::json StoredHeader(const ServerApi& api, const QString& transactionId)
{
    TRecordSet detail;
    if (!api.TransactionGetTransactionDetail(detail, transactionId) || detail.RecordCount() == 0)
        return {};
    return nlohmann::json::parse(detail.FieldByName("transaction").AsString().toStdString());
}

// The quantity of every item over the bills, by item id.
inline QMap<QString, int> StoredQuantities(const ServerApi& api, const QStringList& transactionIds)
{
    QMap<QString, int> quantities;
    for (const QString& id : transactionIds) {
        TRecordSet detail, lines;
        if (!api.TransactionGetTransactionDetail(detail, id) || detail.RecordCount() == 0)
            continue;
        LoadFromJSON(lines, detail.FieldByName("transaction_detail").AsString(), true);
        for (lines.First(); !lines.Eof(); lines.Next())
            quantities[lines.FieldByName("item_id").AsString()] += lines.FieldByName("quantity").AsInteger();
    }
    return quantities;
}

// A bill's payments, oldest first, as "method amount tendered change".
inline QStringList StoredPayments(const ServerApi& api, const QString& transactionId)
{
    TRecordSet payments;
    QStringList rows;
    if (!api.PaymentGetData(payments, transactionId))
        return {QStringLiteral("(Payment/GetData failed)")};
    for (payments.First(); !payments.Eof(); payments.Next())
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(payments.FieldByName(QStringLiteral("payment_method")).AsString())
                    .arg(payments.FieldByName(QStringLiteral("amount")).AsFloat())
                    .arg(payments.FieldByName(QStringLiteral("tendered_amount")).AsFloat())
                    .arg(payments.FieldByName(QStringLiteral("change_amount")).AsFloat());
    return rows;
}
