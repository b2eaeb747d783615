#pragma once

// The order open on this till, without widgets: its header (transaction id, version, customer,
// table, order type, progress, invoice, created), its cart lines, its totals, and its payments.
// The program owns one and hands it to the order screen, the payment frames, the dashboard and the
// history; they show it and change it through it, and follow Changed(). A send is built from it
// (Body) and its outcome kept in it (Sent), so the version lives here and nowhere else.

#include "order/CartModel.h"
#include "order/OrderBody.h"
#include "order/OrderSender.h"
#include "order/PaymentBody.h"
#include "order/PaymentRules.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class TRecordSet;

// Who takes orders on this till: filled from the till's configuration by the program.
struct TTillIdentity {
    QString RestoID, UserID;
    double TaxPercent = 0;
    QString TillID;   // names this till on the payments it takes
    TMoneyUnit Money; // how the restaurant counts money (Restaurant/GetData)
    // The restaurant routes dishes to kitchen stations: what this till sends reaches a kitchen, and
    // taking it back afterwards is a void.
    bool KitchenStations = false;
};

struct TOrderHeader {
    QString TransactionID, Version;
    QString CustomerID, CustomerName, TableID, TableNumber;
    QString OrderType, OrderProgress, Invoice, Status, UserID;
    QString SplitGroup;  // a stored order split into bills: the id of the bill first split, on each
    QString CreatedText; // "cdt" as the server sent it, for a stored order
    QDateTime Created;
    QDateTime Changed; // a stored order's last change ("udt"): when a paid order was paid
};

// One payment taken on the order.
struct TOrderPayment {
    QString Method;
    double Amount = 0; // what it pays of the bill
    QString PaymentID;
    double Tendered = 0, Change = 0, Tip = 0;
    bool Kept = false; // taken while the back-office was away: on this till, sent later
};

class TOpenOrder : public QObject
{
    Q_OBJECT
public:
    explicit TOpenOrder(QObject* parent = nullptr);
    ~TOpenOrder() override;

    // The till's restaurant, user and tax rate, asked whenever an order is begun or totalled.
    void SetIdentity(std::function<TTillIdentity()> identity);

    TCartModel& Cart() const { return *FCart; }
    const TOrderHeader& Header() const { return FHeader; }
    // An order is begun (a customer and table chosen, or a stored order loaded); until then the
    // order screen shows its "New Order" cover and takes no dish.
    bool IsBegun() const { return FBegun; }
    // Stored on the back-office (it has a version), or kept on the till to be stored.
    bool IsStored() const { return FStored; }
    // Lines added, changed or removed since the order was begun, loaded or last sent.
    bool HasUnsentChanges() const;

    // A new, empty order: a new transaction id, no lines, progress "Queue". Whichever screen
    // begins an order, it begins here.
    void BeginNew(const QString& customerName, bool dineIn, const QString& tableNumber,
                  const QString& tableId, const QString& invoice, const QDateTime& now);
    // The customer or table of the order changed: lines, id and version stay; a new invoice and date.
    void ChangeCustomer(const QString& customerName, bool dineIn, const QString& tableNumber,
                        const QString& tableId, const QString& invoice, const QDateTime& now);
    // A stored order from a detail reply replaces the open one: `header` positioned on the order,
    // `lines` its lines, `payments` the payments taken on it (none from a back-office that does not
    // list them: a paid order then reads as paid by one payment). False with `error` (nothing
    // changed) when the reply holds no order or a line cannot be read.
    bool LoadStored(TRecordSet& header, TRecordSet& lines, QString& error, TRecordSet* payments = nullptr);
    // The same from a "Transaction/GetTransactionDetail" reply (its "transaction",
    // "transaction_detail" and "payments").
    bool LoadDetailReply(TRecordSet& reply, QString& error);
    // Clears the order when it is still `transactionId` and nothing was changed on it: an order a
    // screen opened only to be paid or printed does not stay open on the order screen.
    void ClearIfUnchanged(const QString& transactionId);
    // Nothing open: the next order gets a new transaction id.
    void Clear();

    // Subtotal, tax and total: as stored while a stored order's lines are unchanged (the tax rate
    // may have changed since), else from the lines at the till's rate.
    TCartTotals Totals() const;
    // The payments taken on the order, oldest first; those kept on this till come last.
    QList<TOrderPayment> Payments() const { return FPayments; }
    // What the payments pay of the bill, and what is still to pay, in the restaurant's unit.
    double PaidAmount() const;
    double Remaining() const;
    TMoneyUnit Money() const { return Identity().Money; }
    // The cashier signed in on this till: who splits, merges or takes a payment.
    QString SignedInUserID() const { return Identity().UserID; }

    // One payment on the order as the back-office takes it: a new payment id of this till, the
    // order's version, the cashier now signed in.
    TPaymentBody PaymentBody(const QString& method, const TTender& tender) const;
    // A payment of this order was stored (the order's version and status are the back-office's now)
    // or kept on this till. A payment of another order (the open one changed meanwhile) changes
    // nothing.
    void PaymentSent(const TPaymentBody& body, const TPaymentResult& result);

    // The send of this order with `status`; progress "" keeps the order's own.
    TOrderBody Body(const QString& status, const QString& paymentMethod, const QString& updateTable,
                    const QString& orderProgress = QString()) const;
    // A send of `body` was stored (or kept on the till): the order is now what it sent, built on
    // `version`; sent as Paid, one payment paid what remained. A send of another order (the open
    // one changed meanwhile) changes nothing.
    void Sent(const TOrderBody& body, const QString& version);

signals:
    // Anything shown changed (header, lines, totals).
    void Changed();
    // Another order took its place (begun, loaded or cleared): views draw it anew.
    void Replaced();

private:
    TTillIdentity Identity() const;
    void Reset();
    void Snapshot();

    std::unique_ptr<TCartModel> FCart;
    std::function<TTillIdentity()> FIdentity;
    TOrderHeader FHeader;
    bool FBegun = false;
    bool FStored = false;
    QString FSentLines = QStringLiteral("[]");
    std::optional<TCartTotals> FStoredTotals;
    QString FStoredLines;
    QList<TOrderPayment> FPayments;
};
