#include "TransactionApi.h"

#include "ApiError.h"
#include "BackofficeCrypto.h"
#include "BillRules.h"
#include "KitchenOutbox.h"
#include "OrderBill.h"
#include "OrderLines.h"
#include "OrderRows.h"
#include "OrderRules.h"
#include "PaymentApi.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace backoffice
{

namespace
{
const char* const LineColumns = R"SQL(
    SELECT item_id, resto_id, item_name, description, small_description, price, description_modifier,
           item_type, parent_item_id, special_note, quantity, identifier, index_order, image_name,
           (SELECT COALESCE(MAX(k.quantity), 0) FROM kitchen_sent k
            WHERE k.transaction_id = l.transaction_id AND k.index_order = l.index_order) AS sent_quantity
    FROM transaction_lines l WHERE l.transaction_id = ? ORDER BY l.line_no)SQL";

bool IsStatus(const std::string& s)
{
    return s == "Pending" || s == "Paid" || s == "Unpaid" || s == "Cancelled";
}

bool IsProgress(const std::string& s)
{
    return s == "Queue" || s == "In Progress" || s == "Cancelled" || s == "Ready" || s == "Complete";
}

bool IsOrderType(const std::string& s)
{
    return s.empty() || s == "Dine In" || s == "Take Away";
}

std::vector<PricedLine> Priced(const std::vector<OrderLine>& lines)
{
    std::vector<PricedLine> priced;
    priced.reserve(lines.size());
    for (const OrderLine& line : lines)
        priced.push_back({line.Price, line.Quantity});
    return priced;
}

// The stored order's lines carry exactly the sent prices and quantities, in order.
bool SameLines(const std::vector<OrderLine>& stored, const std::vector<OrderLine>& lines)
{
    if (stored.size() != lines.size())
        return false;
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (stored[n].Texts[0] != lines[n].Texts[0] || stored[n].Price != lines[n].Price ||
            stored[n].Quantity != lines[n].Quantity)
            return false;
    return true;
}

// Every stored line is the sent one, notes and modifiers included, in order.
bool SameLinesExactly(const std::vector<OrderLine>& stored, const std::vector<OrderLine>& lines)
{
    if (!SameLines(stored, lines))
        return false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        for (int column : {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 13})
            if (stored[n].Texts[column] != lines[n].Texts[column])
                return false;
        if (stored[n].IndexOrder != lines[n].IndexOrder)
            return false;
    }
    return true;
}

// The sent header is the stored one in everything a till decides (the kitchen's progress and
// the table flag aside).
bool SameHeader(const OrderHeader& stored, const OrderHeader& sent)
{
    return stored.Status == sent.Status && stored.Invoice == sent.Invoice && stored.UserId == sent.UserId &&
           stored.CustomerId == sent.CustomerId && stored.CustomerName == sent.CustomerName &&
           stored.TableId == sent.TableId && stored.TransactionType == sent.TransactionType &&
           stored.PaymentMethod == sent.PaymentMethod && stored.OrderType == sent.OrderType;
}

double Amount(const RequestBody& body, const char* name)
{
    const std::string text = body.TextOr(name);
    return text.empty() ? 0.0 : RequestBody::ParseNumber(name, text);
}

// The transaction history pays an order without its id and leaves customer, type and progress
// empty: such a send keeps what the stored order holds.
void Merge(std::string& stored, const std::string& sent)
{
    if (!sent.empty())
        stored = sent;
}

// Money already taken on an order is never lost by a send: it cannot cancel the order nor bring
// its total below what was paid.
void CheckPaymentsKept(const OrderHeader& h, double paid, int decimals)
{
    if (paid <= 0)
        return;
    if (h.Status == "Cancelled")
        throw ApiError(409, "This order has payments of " + BillRules::AmountText(paid) +
                                " and cannot be cancelled");
    if (BillRules::Overpaid(h.Grand, paid, decimals))
        throw ApiError(409, "This order has payments of " + BillRules::AmountText(paid) +
                                ": its grand_amount cannot be less than that");
}
} // namespace

nlohmann::ordered_json TransactionApi::HeaderById(ApiContext& ctx, const std::string& transactionId)
{
    return OrderRows::HeaderById(ctx, transactionId);
}

ApiData TransactionApi::GetData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const ListQuery q = ListQuery::From(body);
    const std::string start = body.TextOr("date_start").empty()
                                  ? std::string("0000-01-01 00:00:00")
                                  : ApiSupport::DayBound("date_start", body.Text("date_start"), false);
    const std::string end = body.TextOr("date_end").empty()
                                ? std::string("9999-12-31 23:59:59")
                                : ApiSupport::DayBound("date_end", body.Text("date_end"), true);
    // Each row also answers "fieldname", the one field the modifier item and list screens draw all
    // their labels from: the amount, which reads as money, as text and as a date alike.
    std::string columns = OrderRows::HeaderSelect();
    columns.insert(columns.rfind("FROM transactions t"), ", t.grand_amount AS fieldname\n    ");
    auto st = ctx.Db().Prepare(columns + R"SQL(
        WHERE t.resto_id = ?1 AND t.cdt BETWEEN ?2 AND ?3
          AND (?4 = '' OR instr(lower(t.invoice), ?4) > 0
               OR instr(lower(t.customer_name), ?4) > 0
               OR instr(lower(t.table_number), ?4) > 0)
        ORDER BY t.cdt )SQL" + q.Direction() +
                               ", t.rowid " + q.Direction() + " LIMIT ?5 OFFSET ?6");
    st.Bind(1, restoId).Bind(2, start).Bind(3, end).Bind(4, q.Keyword).Bind(5, q.Limit).Bind(6, q.Offset());
    return ApiData::RowsOf(st);
}

nlohmann::ordered_json TransactionApi::GetTransactionDetail(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string id = body.Text("transaction_id");
    auto header = HeaderById(ctx, id);
    // Another restaurant's order is answered as an unknown one.
    if (header.empty() || header[0]["resto_id"] != restoId)
        throw ApiError::BadRequest("Unknown transaction_id");
    auto st = ctx.Db().Prepare(LineColumns);
    st.Bind(1, id);
    nlohmann::ordered_json row;
    header[0].erase("total_item");
    row["transaction"] = header[0];
    row["transaction_detail"] = ApiSupport::Rows(st);
    row["payments"] = PaymentApi::RowsOf(ctx, id);
    return nlohmann::ordered_json::array({row});
}

nlohmann::ordered_json TransactionApi::InsertData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    OrderHeader sent;
    sent.TransactionId = body.TextOr("transaction_id");
    sent.RestoId = restoId;
    sent.UserId = body.TextOr("user_id");
    sent.CustomerId = body.TextOr("customer_id");
    sent.CustomerName = body.TextOr("customer_name");
    sent.TableId = body.TextOr("table_id");
    sent.TableNumber = body.TextOr("table_number");
    sent.Invoice = body.Text("invoice");
    sent.TransactionType = body.TextOr("transaction_type");
    sent.PaymentMethod = body.TextOr("payment_method");
    sent.Status = body.Text("status");
    sent.OrderType = body.TextOr("order_type");
    sent.OrderProgress = body.TextOr("order_progress");
    sent.Total = Amount(body, "total_amount");
    sent.Discount = Amount(body, "discount_amount");
    sent.Tax = Amount(body, "tax_amount");
    sent.Grand = Amount(body, "grand_amount");
    sent.UpdateTable = body.TextOr("update_table");
    const bool updateTable =
        !sent.UpdateTable.empty() && RequestBody::ParseFlag("update_table", sent.UpdateTable);

    RequestBody::CheckLength("transaction_id", sent.TransactionId, 64);
    RequestBody::CheckNotEmpty("invoice", sent.Invoice);
    RequestBody::CheckLength("invoice", sent.Invoice, 100);
    RequestBody::CheckLength("customer_name", sent.CustomerName, 200);
    RequestBody::CheckLength("payment_method", sent.PaymentMethod, 50);
    if (!IsStatus(sent.Status))
        throw ApiError::BadRequest("status must be Pending, Paid, Unpaid or Cancelled");
    if (!sent.OrderProgress.empty() && !IsProgress(sent.OrderProgress))
        throw ApiError::BadRequest("order_progress must be Queue, In Progress, Cancelled, Ready or Complete");
    if (!IsOrderType(sent.OrderType))
        throw ApiError::BadRequest("order_type must be Dine In or Take Away");
    const std::vector<OrderLine> lines = OrderLines::Parse(body.JsonText("data"));
    const std::string voidReason = body.TextOr("void_reason");
    RequestBody::CheckLength("void_reason", voidReason, OrderLines::MaxVoidReason);
    OrderRules::CheckAmounts({sent.Total, sent.Discount, sent.Tax, sent.Grand}, Priced(lines));
    const std::string versionText = body.TextOr("version");
    const std::optional<std::int64_t> sentVersion =
        versionText.empty() ? std::nullopt
                            : std::optional<std::int64_t>(RequestBody::ParseInteger("version", versionText));

    TransactionScope tx(ctx.Db(), restoId);
    std::optional<OrderHeader> stored;
    if (!sent.TransactionId.empty())
        stored = OrderRows::Load(ctx, sent.TransactionId);
    else {
        // Sent without its id (a payment from an older client's history): the order is found by
        // its invoice, and only when no other order has the same one.
        if (OrderRows::CountWithInvoice(ctx, restoId, sent.Invoice) > 1)
            throw ApiError(409, "Several orders have this invoice: send the order's transaction_id");
        stored = OrderRows::LoadByInvoice(ctx, restoId, sent.Invoice);
    }
    // Ids are the tills' UUIDs, unique across the group: one of another branch cannot be taken,
    // and the answer does not say whose it is.
    if (stored && stored->RestoId != restoId)
        throw ApiError::BadRequest("This transaction_id cannot be used: start the order again");
    // A new order never takes an invoice number another order of the restaurant has.
    if (!stored && OrderRows::CountWithInvoice(ctx, restoId, sent.Invoice) > 0)
        throw ApiError(409, "Another order already has invoice " + sent.Invoice + ": start the order again");
    std::vector<OrderLine> storedLines;
    if (stored) {
        storedLines = OrderRows::Lines(ctx, stored->TransactionId);
        const bool sameContent = stored->Total == sent.Total && stored->Discount == sent.Discount &&
                                 stored->Tax == sent.Tax && stored->Grand == sent.Grand &&
                                 SameLines(storedLines, lines);
        // A send that carries exactly what is stored changes nothing. It is what a till sends again
        // when its first try arrived but the answer was lost (built on the version before): it is
        // answered as stored rather than refused as stale. The kitchen's progress is not compared.
        if (sameContent && SameHeader(*stored, sent) && SameLinesExactly(storedLines, lines))
            return HeaderById(ctx, stored->TransactionId);
        // A send without a version (an older client, or a till's first send of a new order sent
        // again) would put back lines that a split has since moved to another bill. One that
        // carries the lines as they are (the history paying a part) changes none.
        if (!sentVersion && !stored->SplitGroup.empty() && !sameContent)
            throw ApiError(409,
                           "This order was split on another terminal. Open it again and repeat the change");
        const OrderRules::Decision decision =
            OrderRules::CheckStatus(stored->Status, sent.Status, sameContent);
        OrderRules::CheckVersion(sentVersion, stored->Version, !decision.Write);
        if (!decision.Write)
            return HeaderById(ctx, stored->TransactionId); // a retry: the order already is so
        sent.Status = decision.Status;
    }

    OrderHeader h;
    const std::string previousTableId = stored ? stored->TableId : std::string();
    if (!stored) {
        h = sent;
        if (h.TransactionId.empty())
            h.TransactionId = BackofficeCrypto::RandomUuid();
    } else if (!sent.TransactionId.empty()) {
        // The order screen and the dashboard send the whole order as they hold it: the header
        // becomes what they sent. Only the kitchen's progress survives a send without one.
        h = sent;
        if (h.OrderProgress.empty())
            h.OrderProgress = stored->OrderProgress;
    } else {
        h = *stored;
        h.UpdateTable = sent.UpdateTable;
        Merge(h.UserId, sent.UserId);
        Merge(h.CustomerId, sent.CustomerId);
        Merge(h.CustomerName, sent.CustomerName);
        Merge(h.TableId, sent.TableId);
        Merge(h.TableNumber, sent.TableNumber);
        Merge(h.Invoice, sent.Invoice);
        Merge(h.TransactionType, sent.TransactionType);
        Merge(h.PaymentMethod, sent.PaymentMethod);
        Merge(h.OrderType, sent.OrderType);
        Merge(h.OrderProgress, sent.OrderProgress);
        h.Status = sent.Status;
        h.Total = sent.Total;
        h.Discount = sent.Discount;
        h.Tax = sent.Tax;
        h.Grand = sent.Grand;
    }
    if (stored) {
        // What a till does not send: the split group the order belongs to.
        h.SplitGroup = stored->SplitGroup;
        h.MergedInto = stored->MergedInto;
    }
    if (h.OrderProgress.empty())
        h.OrderProgress = "Queue";
    if (h.Status == "Cancelled")
        h.OrderProgress = "Cancelled";
    if (h.OrderType == "Take Away") {
        h.TableId.clear();
        h.TableNumber.clear();
    }
    if (!h.TableId.empty()) {
        auto st =
            ctx.Db().Prepare("SELECT table_number FROM dining_tables WHERE table_id = ? AND resto_id = ?");
        st.BindAll(h.TableId, restoId);
        if (!st.Step())
            throw ApiError::BadRequest("Unknown table_id");
        if (h.TableNumber.empty())
            h.TableNumber = st.Text(0);
    }
    const MoneySettings money = OrderBill::Money(ctx, restoId);
    const double paid = stored ? OrderBill::PaidSum(ctx, stored->TransactionId, money.Decimals) : 0.0;
    CheckPaymentsKept(h, paid, money.Decimals);

    const std::string now = ApiSupport::NowText();
    if (stored)
        OrderRows::UpdateHeader(ctx, h, now);
    else
        OrderRows::InsertHeader(ctx, h, now);
    OrderRows::WriteLines(ctx, h.TransactionId, lines);
    // The kitchen hears what this send changed, in the same transaction: a send that fails writes
    // no ticket, and one sent again finds nothing left to tell.
    KitchenOutbox::RecordSend(ctx.Db(), h, lines, voidReason);
    // "Paid" with one method, as a till sends it: one payment of what is still to pay.
    if (h.Status == "Paid") {
        PaymentRow payment;
        payment.Amount = BillRules::Remaining(h.Grand, paid, money.Decimals);
        if (payment.Amount > 0) {
            payment.PaymentId = "pay-" + BackofficeCrypto::RandomUuid();
            payment.RestoId = restoId;
            payment.TransactionId = h.TransactionId;
            payment.Method = h.PaymentMethod;
            payment.Tendered = BillRules::IsCash(h.PaymentMethod) ? payment.Amount : 0.0;
            payment.UserId = h.UserId;
            OrderBill::InsertPayment(ctx, payment, now);
        }
    }
    h = OrderBill::Refresh(ctx, h.TransactionId, money.Decimals);

    // Tables: a moved order leaves its old table; a cancelled one frees its table whatever
    // update_table says; otherwise update_table "1" seats the open order at its table. A payment
    // (Paid, Unpaid) never seats one: an old order paid late must not take a table that is free.
    const std::string previousInvoice = stored ? stored->Invoice : std::string();
    if (!previousTableId.empty() && previousTableId != h.TableId)
        OrderRows::FreeTableOf(ctx, h, previousTableId, previousInvoice);
    const bool closed =
        h.Status == "Cancelled" || h.OrderProgress == "Cancelled" || h.OrderProgress == "Complete";
    if (h.Status == "Cancelled")
        OrderRows::FreeTableOf(ctx, h, h.TableId, previousInvoice);
    else if (updateTable && !h.TableId.empty()) {
        if (closed)
            OrderRows::FreeTableOf(ctx, h, h.TableId, previousInvoice);
        else if (h.Status != "Paid" && h.Status != "Unpaid")
            OrderRows::OccupyTableFor(ctx, h.TableId, h.Invoice, previousInvoice);
    }
    tx.Commit();
    return HeaderById(ctx, h.TransactionId);
}

nlohmann::ordered_json TransactionApi::UpdateOrderProgress(ApiContext& ctx, const RequestBody& body)
{
    const std::string id = body.Text("transaction_id");
    const std::string progress = body.Text("order_progress");
    if (!IsProgress(progress))
        throw ApiError::BadRequest("order_progress must be Queue, In Progress, Cancelled, Ready or Complete");
    const std::string updateTableText = body.TextOr("update_table");
    const bool updateTable =
        !updateTableText.empty() && RequestBody::ParseFlag("update_table", updateTableText);

    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    TransactionScope tx(ctx.Db(), restoId);
    auto stored = OrderRows::Load(ctx, id);
    if (!stored || stored->RestoId != restoId)
        throw ApiError::BadRequest("Unknown transaction_id");
    ctx.Db()
        .Prepare("UPDATE transactions SET order_progress = ?, udt = ? WHERE transaction_id = ?")
        .BindAll(progress, ApiSupport::NowText(), id)
        .Run();
    if (updateTable)
        OrderRows::FreeTableOf(ctx, *stored, stored->TableId);
    tx.Commit();
    return HeaderById(ctx, id);
}

nlohmann::ordered_json TransactionApi::GetDashboard(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    std::string day = body.TextOr("date");
    if (day.empty())
        day = ApiSupport::TodayText();
    const std::string startText = body.TextOr("date_start").empty() ? day : body.Text("date_start");
    const std::string endText = body.TextOr("date_end").empty() ? day : body.Text("date_end");
    const std::string start = ApiSupport::DayBound("date_start", startText, false);
    const std::string end = ApiSupport::DayBound("date_end", endText, true);
    ApiSupport::DayBound("date", day, false);

    auto count = [&](const char* sql) {
        auto st = ctx.Db().Prepare(sql);
        st.BindAll(restoId, start, end);
        st.Step();
        nlohmann::ordered_json o;
        o["total_data"] = st.Integer(0);
        return o;
    };
    auto list = [&](const std::string& sql) {
        auto st = ctx.Db().Prepare(sql);
        st.BindAll(restoId, start, end);
        return ApiSupport::Rows(st);
    };

    nlohmann::ordered_json row;
    // New orders are those not paid yet.
    row["total_new_order"] =
        count("SELECT COUNT(*) FROM transactions WHERE resto_id = ? AND cdt BETWEEN ? AND ? "
              "AND status IN ('Pending', 'Unpaid')");
    row["total_order"] =
        count("SELECT COUNT(*) FROM transactions WHERE resto_id = ? AND cdt BETWEEN ? AND ?");
    row["item_order"] = count(R"SQL(
        SELECT COALESCE(SUM(l.quantity), 0) FROM transaction_lines l
        JOIN transactions t ON t.transaction_id = l.transaction_id
        WHERE t.resto_id = ? AND t.cdt BETWEEN ? AND ? AND t.status <> 'Cancelled' AND l.item_type = 'MAIN')SQL");
    row["list_order"] = list(R"SQL(
        SELECT t.transaction_id, t.customer_name, t.cdt, t.invoice, t.table_number, t.order_progress,
               t.order_type, t.status, t.grand_amount, t.paid_amount, t.remaining_amount,
               COALESCE((SELECT SUM(l.quantity) FROM transaction_lines l
                         WHERE l.transaction_id = t.transaction_id AND l.item_type = 'MAIN'), 0) AS total_item
        FROM transactions t WHERE t.resto_id = ? AND t.cdt BETWEEN ? AND ?
        ORDER BY t.cdt DESC, t.rowid DESC LIMIT 100)SQL");
    // Paid and cancelled orders come along (after the unpaid ones, the last changed first) so that
    // the client hides the tiles it showed for them before; it shows only orders still to be paid.
    // Both lists are bounded: the client shows at most 75 tiles of each, and a busy day must not
    // make every reload carry thousands of orders.
    row["payment_order"] = list(R"SQL(
        SELECT t.transaction_id, t.customer_name, t.cdt, t.invoice, t.table_number, t.status, t.grand_amount,
               t.paid_amount, t.remaining_amount
        FROM transactions t WHERE t.resto_id = ? AND t.cdt BETWEEN ? AND ?
        ORDER BY t.status IN ('Pending', 'Unpaid') DESC, t.udt DESC, t.rowid DESC LIMIT 300)SQL");
    row["popular_order"] = list(R"SQL(
        SELECT l.item_id, COALESCE(MAX(i.item_name), MAX(l.item_name)) AS item_name,
               COALESCE(MAX(i.image_name), '') AS image_name, SUM(l.quantity) AS total_order
        FROM transaction_lines l
        JOIN transactions t ON t.transaction_id = l.transaction_id
        LEFT JOIN items i ON i.item_id = l.item_id
        WHERE t.resto_id = ? AND t.cdt BETWEEN ? AND ? AND t.status <> 'Cancelled' AND l.item_type = 'MAIN'
        GROUP BY l.item_id ORDER BY total_order DESC, item_name LIMIT 10)SQL");
    {
        auto st = ctx.Db().Prepare("SELECT item_name FROM items WHERE resto_id = ? AND active = 1 AND "
                                   "available = 0 ORDER BY item_name");
        st.Bind(1, restoId);
        row["out_of_stock"] = ApiSupport::Rows(st);
    }
    return nlohmann::ordered_json::array({row});
}

} // namespace backoffice
