#pragma once

// What a customer's receipt says about one sale, filled by the screen that took the payment and
// composed by TReceiptComposer::ComposeSale around the stored layout. Amounts are in the
// currency's units; texts are printed as they are.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

struct TSaleReceiptLine {
    QString Quantity;
    QString Name;
    QString Amount;                      // the line's price times its quantity, formatted
    QList<QPair<QString, QString>> Rows; // modifiers (caption, amount) and the note
};

// One payment taken on the bill.
struct TSalePayment {
    QString Method;      // the method's value ("Cash", "QRIS"): decides whether the drawer opens
    QString Label;       // what is printed ("Scan QRIS"); the value when empty
    double Amount = 0;   // what it pays of the bill
    double Tendered = 0; // cash handed over; 0 when not asked
    double Change = 0;
    double Tip = 0; // kept apart from the bill
};

struct TSaleReceipt {
    QString RestaurantName; // fills the layout's name when it is left as "%s"
    QString Address;        // likewise the address
    QDateTime When;
    QString Cashier;
    QString Till;
    QString Invoice;
    QString Table; // "Table 5", or "Take Away"
    QList<TSaleReceiptLine> Lines;
    double SubTotal = 0;
    double Discount = 0;
    QString TaxName = QStringLiteral("Tax");
    double TaxRate = 0; // percent
    double Tax = 0;
    double Total = 0;
    // The payments taken on the bill, oldest first. A receipt that knows only one method (the
    // test receipt, callers before payments came in parts) sets PaymentMethod, Tendered and Change
    // instead: it reads as one payment of the total.
    QList<TSalePayment> Payments;
    QString PaymentMethod; // empty while the order is not paid
    double Tendered = 0;   // cash handed over; 0 when not asked
    double Change = 0;
    // A bill not settled yet (a part of it paid): what its payments paid so far and what is left.
    // Remaining 0: settled, or nothing paid.
    double PaidSoFar = 0;
    double Remaining = 0;
    QString Footer = QStringLiteral("Thank you for your visit."); // fills the layout's note left as "%s"
    bool Copy = false;                                            // a reprint

    // The payments printed: Payments, else the one-method fields as one payment of the total.
    QList<TSalePayment> AllPayments() const
    {
        if (!Payments.isEmpty() || PaymentMethod.isEmpty())
            return Payments;
        return {TSalePayment{PaymentMethod, PaymentMethod, Total, Tendered, Change, 0}};
    }
};
