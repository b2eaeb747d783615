#pragma once

// An order's bill on the database: the restaurant's money settings, the payments taken on the
// order, and the paid and remaining amounts every list shows, worked out again in the transaction
// of each change that touches them (a send, a payment, a split, a merge).

#include "ApiSupport.h"
#include "OrderRows.h"

#include <string>

namespace backoffice
{

// How a restaurant counts money.
struct MoneySettings {
    int Decimals = 2;        // of the currency's smallest unit
    double CashRounding = 0; // the smallest cash step the tills share bills in (0: the unit)
};

struct PaymentRow {
    std::string PaymentId, RestoId, TransactionId, Method, TillId, UserId;
    double Amount = 0, Tendered = 0, Change = 0, Tip = 0;
};

class OrderBill
{
public:
    static MoneySettings Money(ApiContext& ctx, const std::string& restoId);
    // The sum of the order's payments, rounded to the unit.
    static double PaidSum(ApiContext& ctx, const std::string& transactionId, int decimals);
    static void InsertPayment(ApiContext& ctx, const PaymentRow& payment, const std::string& now);
    // Works out the order's paid and remaining amounts from its payments and stores them; an open
    // order they cover becomes Paid, its payment_method the methods that paid it. Gives the order
    // as stored now. The caller has written the order's header first.
    static OrderHeader Refresh(ApiContext& ctx, const std::string& transactionId, int decimals);
};

} // namespace backoffice
