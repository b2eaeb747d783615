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
    QString PaymentMethod; // empty while the order is not paid
    double Tendered = 0;   // cash handed over; 0 when not asked
    double Change = 0;
    QString Footer = QStringLiteral("Thank you for your visit."); // fills the layout's note left as "%s"
    bool Copy = false;                                            // a reprint
};
