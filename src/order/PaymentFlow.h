#pragma once

// What the payment frame decides without widgets: the payment methods and the value each sends,
// and the receipt's entries made from an order's lines.

#include <QList>
#include <QPair>
#include <QString>

class TRecordSet;

struct TPaymentMethod {
    QString Label; // what the cashier reads
    QString Value; // what the server gets as payment_method
};

struct TReceiptEntry {
    int Number = 0; // the entry's index_order
    QString Quantity;
    QString Name;
    QString Price;                       // quantity x the product's own price, without the currency symbol
    QList<QPair<QString, QString>> Rows; // modifiers priced one by one, then the note
};

class TPaymentFlow
{
public:
    static const QList<TPaymentMethod>& Methods();
    // The label of the method sent as `value`; a value the till does not offer (an older or
    // another till's) is shown as it is.
    static QString MethodLabel(const QString& value);

    // The receipt's entries: each product line with its modifier lines and note, in cart order.
    static QList<TReceiptEntry> ReceiptEntries(TRecordSet& lines);
    // "Name : " + user + CR LF + "No. Cashier : " + position.
    static QString EmployeeDetail(const QString& username, const QString& position);
    // An order loaded for payment opens on the method page while it is not paid yet.
    static bool OpensOnMethodPage(const QString& status);
    // What a failed send says when the server said nothing.
    static QString SendFailed();
    // What the cashier is told when the server was not reached and the order was kept on the till.
    static QString KeptOnTill();
};
