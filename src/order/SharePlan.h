#pragma once

// One bill paid by its guests in shares, without widgets: how many shares, the amounts typed for
// some of them, and which were paid while the bill is open here. The shares still to pay are
// always worked out from what remains on the bill (the back-office's figure), so a share paid
// with a little more or less moves the others, and nothing here can drift from the bill.

#include "order/BillShares.h"
#include "order/PaymentRules.h"

#include <QList>
#include <QString>

#include <optional>

struct TShare {
    double Amount = 0;  // to pay; for a paid share what it paid; 0 while it cannot be worked out
    bool Paid = false;  // paid here: the others were worked out again from what remained
    bool Typed = false; // the cashier typed Amount
};

class TSharePlan
{
public:
    TSharePlan() { Reset(); }

    // A bill opened anew: `count` shares, none typed or paid.
    void Reset(int count = TBillShares::MinShares);
    const QList<TShare>& Shares() const { return FShares; }
    int Count() const { return int(FShares.size()); }
    int PaidCount() const;
    // How many shares, kept within 2 to 20 and above the shares already paid; shares go or come at
    // the end, paid ones stay. Gives the count now.
    int SetCount(int count);
    // The amount typed for a share not paid yet; none gives it its part of the rest again.
    void Type(int index, std::optional<double> amount);
    // Works out the shares not paid yet from `remaining`: equal, or the typed ones and the rest
    // equally. Error() then says in words why they cannot be (their amounts are 0 then).
    void Refresh(double remaining, const TMoneyUnit& unit);
    QString Error() const { return FError; }

    // The share a payment is being taken for (the amount page opened for it), -1 for none.
    void StartPaying(int index);
    int Paying() const { return FPaying; }
    // The payment for that share was taken: it is paid with `amount`, whatever it was meant to be.
    void Taken(double amount);

private:
    QList<TShare> FShares;
    QString FError;
    int FPaying = -1;
};
