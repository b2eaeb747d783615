#pragma once

// The body of one payment ("Payment/InsertData") as data: what the till took, on which order and
// version, under the till's own payment id. Written to the wire (and to the till's journal, when
// the back-office cannot be reached) as JSON and read back from it; the id makes a payment sent
// again answered as stored, never taken twice.

#include <QByteArray>
#include <QString>

#include <optional>

struct TPaymentBody {
    QString RestoID, TransactionID, Invoice, PaymentID, Method, TillID, UserID;
    double Amount = 0, Tendered = 0, Tip = 0;
    // The stored order's version the payment is built on; empty while the order is not stored yet
    // (kept on the till), filled in when the order reaches the back-office.
    QString Version;

    // One flat JSON object of strings; tendered_amount only for cash, tip_amount only when given.
    QByteArray ToJSON() const;
    static std::optional<TPaymentBody> FromJSON(const QByteArray& json, QString* error = nullptr);
};
