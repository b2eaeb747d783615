#pragma once

// Splitting the open order's bill, without widgets: by its dishes into a new bill of the same
// table, merged back into another bill of its split group, or shared by its guests in payments.
// Nothing is sent while the cashier chooses. A split or merge is made on the UI thread from the
// open order (SplitRequest, MergeRequest), sent on a worker (Split, Merge) and its outcome put on
// the open order back on the UI thread (Apply); the bill that is to be paid then is open.

#include "order/OrderBody.h"
#include "order/SharePlan.h"
#include "order/SplitPlan.h"

#include <QString>

#include <memory>
#include <optional>

class ServerApi;
class TOpenOrder;
class TOrderSender;
class TRecordSet;

// A split by dishes, as sent.
struct TSplitRequest {
    // The bill as this till has it, stored first when the back-office does not hold it so.
    std::optional<TOrderBody> Store;
    QString TransactionID, Version, NewTransactionID, Invoice, Moves, UserID;
};

// A merge of the open bill into another open bill of its split group, as sent.
struct TMergeRequest {
    std::optional<TOrderBody> Store;
    QString TransactionID, Version, SplitGroup, UserID;
    QString Keyword; // narrows the search for the group's bills: the table, else the customer
};

// What a split or merge came to.
struct TSplitOutcome {
    bool Ok = false;
    bool Made = false; // the back-office split or merged (Ok unless the bill could not be read back)
    QString Message;   // why not; never empty when not Ok
    // The store that went first and was taken (kept in the open order whatever followed).
    std::optional<TOrderBody> Stored;
    QString StoredVersion;
    // Ok: the bill to open now (a Transaction/GetTransactionDetail reply), and the other bill's
    // invoice (the one left open by a split, the one merged away).
    std::shared_ptr<TRecordSet> Detail;
    QString OtherInvoice;
};

class TSplitFlow
{
public:
    explicit TSplitFlow(TOpenOrder* order);

    // The bill opened anew (or another one opened): a new plan of its dishes, its shares again
    // from what remains, nothing paid in shares yet.
    void Reset();
    TOpenOrder& Order() const { return *FOrder; }

    // By dishes.
    TSplitPlan& Plan() { return FPlan; }
    const TSplitPlan& Plan() const { return FPlan; }
    // A new plan of the bill's dishes, nothing moving (Back without a split, or the page opened).
    void Discard();
    // The bills' totals as the plan would make them: the new bill takes its dishes' share of the
    // tax, this bill keeps the rest, so that the two add up to the bill.
    double NewBillTotal() const;
    double ThisBillTotal() const;
    // Empty when "Confirm split" can be pressed, else what the cashier is told.
    QString CheckSplit() const;
    // `invoice` names the new bill. A split sent again with the same moves (its answer was lost)
    // goes with the same new id and invoice, so that the back-office answers it as made.
    TSplitRequest SplitRequest(const QString& invoice);
    // Worker: stores the bill first when asked, splits it, and reads the new bill back.
    static TSplitOutcome Split(const ServerApi& api, const TOrderSender& sender,
                               const TSplitRequest& request);

    // Merging back: the open bill is one of a split group and not paid.
    bool CanMerge() const;
    TMergeRequest MergeRequest() const;
    // Worker: stores the bill first when asked, finds the group's other open bill (the one first
    // split while it is open), merges into it, and reads that bill back.
    static TSplitOutcome Merge(const ServerApi& api, const TOrderSender& sender,
                               const TMergeRequest& request);
    // Of the rows of Transaction/GetData, the open bill of `group` other than `self` to merge into:
    // the bill first split when it is among them, else the newest. Empty when there is none.
    static QString MergeTarget(TRecordSet& rows, const QString& group, const QString& self);

    // UI thread: the outcome on the open order. A store that went first is kept in it; after a
    // split or merge the bill to pay is opened (the order is cleared when it was made but could not
    // be read back). False with `error` when no bill was opened.
    bool Apply(const TSplitOutcome& outcome, QString& error);

    // By shares.
    TSharePlan& Shares() { return FShares; }
    // Starts the payment of a share: the amount to preset, none when it cannot be paid.
    std::optional<double> PayShare(int index);
    // The open order changed: a payment taken for the share being paid marks it paid, and the
    // shares still to pay are worked out again from what remains.
    void Follow();

private:
    // The open order's send that stores it first, when the back-office does not hold it as it is.
    std::optional<TOrderBody> StoreFirst() const;

    TOpenOrder* FOrder;
    TSplitPlan FPlan;
    TSharePlan FShares;
    double FPaidSeen = 0; // paid on the order when a share's payment began
    // The new bill's id and invoice while its moves are the ones last sent.
    QString FSentMoves, FNewTransactionID, FNewInvoice;
};
