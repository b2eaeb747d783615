#pragma once

// What the dashboard shows, without widgets: the day's figures, the order list, the list of orders
// still to be paid, the popular dishes with their ranks and the dishes out of stock. A reload's
// reply is applied in place: a tile is made on the first sight of its order or dish and then
// updated, never removed; each tile counts its revisions so that the view redraws only the tiles
// that changed, and the lists say when their order changed.

#include "sales/PartPayment.h"
#include "shell/OrvColor.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TRecordSet;

struct TOrderTileState {
    QString Key; // "orderlist" + transaction_id
    QString TransactionID, Created, SearchText, Status;
    QDateTime CreatedAt; // Created read once
    QString Table, Customer, TotalItems, Progress, Description;
    TPartPayment Part; // what remains of a partly paid order
    quint32 Color = 0;
    bool Visible = true; // among the first 75
    int Revision = 0;    // moves on whenever something shown changes
};

struct TPaymentTileState {
    QString Key; // "payment" + transaction_id
    QString TransactionID, Created, SearchText, Status;
    QDateTime CreatedAt;
    QString Table, Customer, Invoice, Description;
    TPartPayment Part;
    quint32 Color = 0;
    bool Visible = true; // listed open by the last reply, among the first 75 such
    int Revision = 0;
};

struct TDishTileState {
    QString Key; // "popular" + item_id
    QString ItemID, ItemName, ImageName, TotalText, Rank;
    int TotalOrder = 0;
    bool Visible = true; // among the first 10
    int Revision = 0;
};

class TDashboardModel
{
public:
    static constexpr int MaxOrders = 75;
    static constexpr int MaxDishes = 10;

    // What one reply changed; the view redraws only these parts.
    struct TChanges {
        bool Figures = false;
        bool Orders = false, OrdersMoved = false;
        bool Payments = false, PaymentsMoved = false;
        bool Dishes = false, DishesMoved = false;
        bool OutOfStock = false;
    };

    // Applies a "Transaction/GetDashboard" reply positioned on its row: one JSON text per section.
    // A section that cannot be read leaves its figure or list as it was.
    TChanges Apply(TRecordSet& reply, const QDateTime& now = QDateTime::currentDateTime());

    QString NewOrders() const { return FNewOrders; }
    QString TotalOrders() const { return FTotalOrders; }
    QString ItemOrders() const { return FItemOrders; }
    const QList<TOrderTileState>& Orders() const { return FOrders; }
    const QList<TPaymentTileState>& Payments() const { return FPayments; }
    const QList<TDishTileState>& Dishes() const { return FDishes; }
    const QStringList& OutOfStock() const { return FOutOfStock; }
    const TListColor& TableColors() const { return FColors; }

    // "Unknown" for a blank customer name.
    static QString DisplayName(const QString& customerName);

private:
    QString FNewOrders = QStringLiteral("0"), FTotalOrders = QStringLiteral("0"),
            FItemOrders = QStringLiteral("0");
    QList<TOrderTileState> FOrders;
    QList<TPaymentTileState> FPayments;
    QList<TDishTileState> FDishes;
    QStringList FOutOfStock;
    TListColor FColors;

    bool ApplyFigure(const QString& json, QString& figure);
    void ApplyOrders(TRecordSet& rows, const QDateTime& now, TChanges& changes);
    void ApplyPayments(TRecordSet& rows, const QDateTime& now, TChanges& changes);
    void ApplyDishes(TRecordSet& rows, TChanges& changes);
    void ApplyOutOfStock(TRecordSet& rows, TChanges& changes);
    quint32 TableColor(const QString& table);
};
