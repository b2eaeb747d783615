/*
 * Keeps an order's paid and remaining amounts in line with its payment rows. Payments adds the
 * rows for both PaidSum, which only reports, and Refresh, which also stores the result and may
 * turn the order to Paid. Refresh reads the header from the database, so a new payment or a
 * changed total must be written before it is called.
 */
#include "OrderBill.h"

#include "ApiError.h"
#include "BillRules.h"
#include "Database.h"

#include <vector>

namespace backoffice
{

MoneySettings OrderBill::Money(ApiContext& ctx, const std::string& restoId)
{
    auto st = ctx.Db().Prepare("SELECT currency_decimals, cash_rounding FROM restaurants WHERE resto_id = ?");
    st.Bind(1, restoId);
    // An unknown restaurant is no error: the defaults stand, two decimals and no cash step.
    MoneySettings money;
    if (st.Step()) {
        money.Decimals = static_cast<int>(st.Integer(0));
        money.CashRounding = st.Real(1);
    }
    return money;
}

namespace
{
// The order's payments: their methods in order, and their sum. Added here rather than by SUM():
// both stores then add in the same order, to the same sum.
double Payments(ApiContext& ctx, const std::string& transactionId,
                std::vector<std::string>* methods = nullptr)
{
    auto st = ctx.Db().Prepare(
        "SELECT payment_method, amount FROM payments WHERE transaction_id = ? ORDER BY rowid");
    st.Bind(1, transactionId);
    double paid = 0;
    while (st.Step()) {
        // One entry per payment, so two payments by the same method appear twice here.
        if (methods)
            methods->push_back(st.Text(0));
        paid += st.Real(1);
    }
    return paid;
}
} // namespace

double OrderBill::PaidSum(ApiContext& ctx, const std::string& transactionId, int decimals)
{
    // Rounded once, after adding, so rounding differences do not pile up from payment to payment.
    return BillRules::Round(Payments(ctx, transactionId), decimals);
}

void OrderBill::InsertPayment(ApiContext& ctx, const PaymentRow& p, const std::string& now)
{
    ctx.Db()
        .Prepare("INSERT INTO payments(payment_id, resto_id, transaction_id, payment_method, amount, "
                 "tendered_amount, change_amount, tip_amount, till_id, user_id, cdt) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .BindAll(p.PaymentId, p.RestoId, p.TransactionId, p.Method, p.Amount, p.Tendered, p.Change, p.Tip,
                 p.TillId, p.UserId, now)
        .Run();
}

OrderHeader OrderBill::Refresh(ApiContext& ctx, const std::string& transactionId, int decimals)
{
    std::optional<OrderHeader> h = OrderRows::Load(ctx, transactionId);
    if (!h)
        throw ApiError::BadRequest("Unknown transaction_id");
    std::vector<std::string> methods;
    h->Paid = BillRules::Round(Payments(ctx, transactionId, &methods), decimals);
    // A cancelled order owes nothing, whatever was paid on it.
    h->Remaining = h->Status == "Cancelled" ? 0.0 : BillRules::Remaining(h->Grand, h->Paid, decimals);
    // At least one payment is needed, so an order with a grand total of 0 does not become Paid
    // merely by being refreshed.
    if (!methods.empty() && h->Remaining == 0 && h->Status != "Cancelled") {
        // Covered to the unit: paid, by the methods that paid it.
        h->Status = "Paid";
        h->PaymentMethod = BillRules::JoinMethods(methods);
    }
    // Unlike OrderRows::UpdateHeader, this leaves version and udt as they are.
    ctx.Db()
        .Prepare(
            "UPDATE transactions SET paid_amount = ?, remaining_amount = ?, status = ?, payment_method = ? "
            "WHERE transaction_id = ?")
        .BindAll(h->Paid, h->Remaining, h->Status, h->PaymentMethod, transactionId)
        .Run();
    return *h;
}

} // namespace backoffice
