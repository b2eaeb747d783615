/*
 * Takes payments on an order and lists those taken. InsertData runs inside one transaction: it
 * first looks for the payment_id, so that a repeated send is answered from the stored row, then
 * checks the order's status, version and remaining amount, stores the payment and has OrderBill
 * bring the order up to date. The till's payment_id is what keeps a repeat from being taken twice.
 * GetData lists the payments of one order or of a span of days, and both methods build their rows
 * from the same column list.
 */
#include "PaymentApi.h"

#include "ApiError.h"
#include "BillRules.h"
#include "OrderBill.h"
#include "OrderRows.h"
#include "OrderRules.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

namespace backoffice
{

namespace
{
// Ends before FROM so that each query can add columns of its own; every query using it must name
// the payments table p.
const char* const PaymentColumns =
    "SELECT p.payment_id, p.transaction_id, p.resto_id, p.payment_method, p.amount, p.tendered_amount, "
    "p.change_amount, p.tip_amount, p.till_id, p.user_id, p.cdt";

// Tendered stays unset when the till sends none, which is different from a tendered amount of 0.
struct SentPayment {
    std::string PaymentId, TransactionId, Method, TillId, UserId;
    double Amount = 0, Tip = 0;
    std::optional<double> Tendered;
};

// Checks presence, length and number format. Whether the amounts suit the order is decided later
// by BillRules::CheckPayment, which needs the remaining amount.
SentPayment Read(const RequestBody& body)
{
    SentPayment p;
    p.PaymentId = body.Text("payment_id");
    p.TransactionId = body.Text("transaction_id");
    p.Method = body.Text("payment_method");
    p.TillId = body.TextOr("till_id");
    p.UserId = body.TextOr("user_id");
    RequestBody::CheckNotEmpty("payment_id", p.PaymentId);
    RequestBody::CheckLength("payment_id", p.PaymentId, 64);
    RequestBody::CheckNotEmpty("payment_method", p.Method);
    RequestBody::CheckLength("payment_method", p.Method, 50);
    RequestBody::CheckLength("till_id", p.TillId, 100);
    RequestBody::CheckLength("user_id", p.UserId, 64);
    p.Amount = RequestBody::ParseNumber("amount", body.Text("amount"));
    const std::string tip = body.TextOr("tip_amount");
    p.Tip = tip.empty() ? 0.0 : RequestBody::ParseNumber("tip_amount", tip);
    const std::string tendered = body.TextOr("tendered_amount");
    if (!tendered.empty())
        p.Tendered = RequestBody::ParseNumber("tendered_amount", tendered);
    return p;
}

// The stored payment is the sent one: the same order, method and amounts, to the unit.
bool SameAsStored(ApiContext& ctx, const SentPayment& sent, int decimals)
{
    auto st = ctx.Db().Prepare(
        "SELECT transaction_id, payment_method, amount, tendered_amount, tip_amount FROM payments "
        "WHERE payment_id = ?");
    st.Bind(1, sent.PaymentId);
    if (!st.Step())
        return false;
    // Both sides are rounded to the restaurant's decimals first, so differences too small to be a
    // unit of the currency do not make a repeat look like another payment.
    const auto same = [decimals](double a, double b) {
        return BillRules::Round(a, decimals) == BillRules::Round(b, decimals);
    };
    const bool cash = BillRules::IsCash(sent.Method);
    // Cash sent without a tendered amount is compared as if paid exactly: 20 with a tip of 2
    // counts as 22. Any other method is compared with 0, whatever the till sent.
    // BillRules::CheckPayment has to fill Tendered by the same rule, or true repeats would be
    // refused.
    const double tendered = cash ? sent.Tendered.value_or(sent.Amount + sent.Tip) : 0.0;
    return st.Text(0) == sent.TransactionId && st.Text(1) == sent.Method && same(st.Real(2), sent.Amount) &&
           same(st.Real(3), tendered) && same(st.Real(4), sent.Tip);
}

// The order's columns are read as they are now, so a repeated send gets the stored payment beside
// the order's present status, version and remaining amount.
nlohmann::ordered_json Answer(ApiContext& ctx, const std::string& paymentId)
{
    auto st =
        ctx.Db().Prepare(std::string(PaymentColumns) +
                         ", t.invoice, t.status, t.version, t.grand_amount, t.paid_amount, "
                         "t.remaining_amount FROM payments p "
                         "JOIN transactions t ON t.transaction_id = p.transaction_id WHERE p.payment_id = ?");
    st.Bind(1, paymentId);
    return ApiSupport::Rows(st);
}
} // namespace

nlohmann::ordered_json PaymentApi::InsertData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const SentPayment sent = Read(body);
    const std::int64_t version = RequestBody::ParseInteger("version", body.Text("version"));

    TransactionScope tx(ctx.Db(), restoId);
    const MoneySettings money = OrderBill::Money(ctx, restoId);
    {
        // Searched by payment_id alone, without the restaurant, so that an id already used by
        // another restaurant is found and refused here instead of reaching the insert.
        auto st = ctx.Db().Prepare("SELECT resto_id FROM payments WHERE payment_id = ?");
        st.Bind(1, sent.PaymentId);
        if (st.Step()) {
            // Taken already: the till sends it again because the answer was lost, or its journal
            // does after a restart. Answered as stored, whatever the order's version is now.
            if (st.Text(0) != restoId)
                throw ApiError::BadRequest("This payment_id cannot be used: take the payment again");
            if (!SameAsStored(ctx, sent, money.Decimals))
                throw ApiError(409, "This payment_id was used for another payment: take the payment again");
            return Answer(ctx, sent.PaymentId);
        }
    }
    const std::optional<OrderHeader> order = OrderRows::Load(ctx, sent.TransactionId);
    // An order of another restaurant gets the same answer as one that does not exist.
    if (!order || order->RestoId != restoId)
        throw ApiError::BadRequest("Unknown transaction_id");
    // The status is tested before the version, so a till with an old copy of a paid order hears
    // that it is paid rather than that it was changed.
    if (order->Status == "Paid")
        throw ApiError(409, "This order is paid already: nothing more can be paid on it");
    if (order->Status == "Cancelled")
        throw ApiError(409, "This order is cancelled and cannot be paid");
    OrderRules::CheckVersion(version, order->Version);
    // Worked out from the payment rows inside this transaction, not taken from the header's
    // Remaining.
    const double remaining = BillRules::Remaining(
        order->Grand, OrderBill::PaidSum(ctx, order->TransactionId, money.Decimals), money.Decimals);
    const BillRules::Payment checked =
        BillRules::CheckPayment(sent.Method, sent.Amount, sent.Tendered, sent.Tip, remaining, money.Decimals);

    const std::string now = ApiSupport::NowText();
    PaymentRow row;
    row.PaymentId = sent.PaymentId;
    row.RestoId = restoId;
    row.TransactionId = sent.TransactionId;
    row.Method = sent.Method;
    row.TillId = sent.TillId;
    row.UserId = sent.UserId;
    // The amounts stored are those CheckPayment returned, not those sent; the change exists only
    // there.
    row.Amount = checked.Amount;
    row.Tendered = checked.Tendered;
    row.Change = checked.Change;
    row.Tip = checked.Tip;
    OrderBill::InsertPayment(ctx, row, now);
    // Raising the version makes a payment count as a change to the order: after one taken at
    // version 7, another terminal still holding 7 is refused by CheckVersion. A repeat of this
    // same payment is not, since its payment_id is found before the version is looked at.
    ctx.Db()
        .Prepare("UPDATE transactions SET version = version + 1, udt = ? WHERE transaction_id = ?")
        .BindAll(now, sent.TransactionId)
        .Run();
    // Has to follow the insert, because the paid and remaining amounts come from the order's
    // payments. The status tested below is the one after this payment; `order` still holds the one
    // before.
    const OrderHeader after = OrderBill::Refresh(ctx, sent.TransactionId, money.Decimals);
    // A bill of a split table served before it was paid may hold the table for its group (handed
    // over when another bill was done): settling it hands the table on, or frees it when it was the
    // last open bill there.
    if (after.Status == "Paid" && !after.SplitGroup.empty() &&
        (after.OrderProgress == "Complete" || after.OrderProgress == "Cancelled"))
        OrderRows::FreeTableOf(ctx, after, after.TableId);
    tx.Commit();
    return Answer(ctx, sent.PaymentId);
}

ApiData PaymentApi::GetData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string id = body.TextOr("transaction_id");
    // A transaction_id takes precedence, and any dates sent with it are ignored. The restaurant is
    // checked here because RowsOf filters by order alone.
    if (!id.empty()) {
        const std::optional<OrderHeader> order = OrderRows::Load(ctx, id);
        if (!order || order->RestoId != restoId)
            throw ApiError::BadRequest("Unknown transaction_id");
        return RowsOf(ctx, id);
    }
    // Each bound has its own default, so a date_start alone lists from that day to the end of
    // today.
    const std::string start = body.TextOr("date_start").empty()
                                  ? ApiSupport::TodayText() + " 00:00:00"
                                  : ApiSupport::DayBound("date_start", body.Text("date_start"), false);
    const std::string end = body.TextOr("date_end").empty()
                                ? ApiSupport::TodayText() + " 23:59:59"
                                : ApiSupport::DayBound("date_end", body.Text("date_end"), true);
    // BETWEEN includes both ends, hence the bounds at 00:00:00 and 23:59:59. The rowid settles the
    // order of payments with the same cdt.
    auto st = ctx.Db().Prepare(std::string(PaymentColumns) +
                               ", t.invoice FROM payments p JOIN transactions t ON t.transaction_id = "
                               "p.transaction_id WHERE p.resto_id = ? AND p.cdt BETWEEN ? AND ? "
                               "ORDER BY p.cdt, p.rowid");
    st.BindAll(restoId, start, end);
    return ApiData::RowsOf(st);
}

nlohmann::ordered_json PaymentApi::RowsOf(ApiContext& ctx, const std::string& transactionId)
{
    auto st = ctx.Db().Prepare(std::string(PaymentColumns) +
                               " FROM payments p WHERE p.transaction_id = ? ORDER BY p.rowid");
    st.Bind(1, transactionId);
    return ApiSupport::Rows(st);
}

} // namespace backoffice
