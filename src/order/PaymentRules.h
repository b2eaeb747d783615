#pragma once

// How the till takes one payment on a bill, without widgets: amounts counted in the currency's
// smallest unit, what remains of the bill, cash tendered and the change it gives (too little is
// refused), the quick-tender buttons, and what another method pays. The back-office keeps the
// same rules; these let the cashier see the outcome before Confirm.

#include "foundation/MoneyUnits.h"

#include <QList>
#include <QString>

// How the restaurant counts money (the back-office's Restaurant/GetData).
struct TMoneyUnit {
    int Decimals = 2;        // of the currency's smallest unit: 2 by default, 0 for rupiah
    double CashRounding = 0; // the cash step shares of a bill are rounded to (e.g. 100 or 500 IDR)
};

// One payment as the cashier would confirm it, or why it cannot be.
struct TTender {
    bool Ok = false;
    QString Error;       // never empty when not Ok
    double Amount = 0;   // what pays the bill
    double Tendered = 0; // cash handed over; 0 for other methods
    double Change = 0;   // cash given back
    double Tip = 0;      // kept apart from the bill
};

class TPaymentRules
{
public:
    static constexpr int MaxDecimals = MoneyUnits::MaxDecimals;

    // Half away from zero, to the unit; a half the binary form keeps a hair below still rounds up.
    static double Round(double amount, int decimals);
    // What is still to pay: 0 once `paid` covers `grand` to the unit, never below.
    static double Remaining(double grand, double paid, int decimals);
    static bool IsCash(const QString& method);

    // Cash: `amountText` what this payment pays (blank: all that remains), `tenderedText` what the
    // guest hands over (blank: exactly amount and tip). Refused when the amount is not a number,
    // not above 0, more than remains, or when too little is tendered.
    static TTender Cash(double remaining, const QString& amountText, const QString& tenderedText,
                        int decimals, double tip = 0);
    // Another method pays what remains unless a smaller amount is typed; no tender, no change.
    static TTender Other(double remaining, const QString& amountText, int decimals, double tip = 0);

    // The quick-tender buttons for `due`: the exact amount, then the fewest notes of each step that
    // cover it (for rupiah 50,000 and 100,000: 161,280 gives 161,280 and 200,000; 120,000 gives
    // 120,000, 150,000 and 200,000), ascending, each once.
    static QList<double> QuickTenders(double due, const QList<double>& steps = {50000, 100000});
};
