#pragma once

// What a list row (the dashboard's orders, the history) says of an order's payments: an order that
// has payments but is not paid yet is partly paid, and the lists show what remains of it. Rows of a
// back-office that does not list payments (no paid_amount or remaining_amount) are never partly
// paid, so those lists look as they always did.

#include <QString>

class TRecordSet;

struct TPartPayment {
    bool PartlyPaid = false;
    double Paid = 0;      // what the payments paid so far
    double Remaining = 0; // what is still to pay

    // Read from the current row of `row`.
    static TPartPayment OfRow(TRecordSet& row);
    // Read from the row's texts (status, paid_amount, remaining_amount); an empty amount text is a
    // field the row does not have.
    static TPartPayment Of(const QString& status, const QString& paidText, const QString& remainingText);

    // "Remaining 61,280.00 IDR"; empty unless partly paid.
    QString RemainingText() const;
    // The mark beside a partly paid order.
    static QString MarkText();

    // An order opened from the history is paid on from the method page when it is unpaid or when
    // payments were taken on it and some remains; any other opens on its receipt.
    static bool PaysOnFromHistory(const QString& status, double paid, double remaining);

    bool operator==(const TPartPayment& other) const = default;
};
