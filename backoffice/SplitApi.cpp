/*
 * Moves lines of an open order to a new order, and merges such a part back into another order of
 * the same bill. Both requests read their members first, then open a transaction in which they
 * look for a repeat of the same request, check state and versions, work out the new headers in
 * memory and write headers, lines, kitchen outbox and a log row. A split marks both orders with
 * one SplitGroup, and a merge accepts only orders that share it. The repeat test has to precede
 * the status and version checks, because the first run has already changed the orders.
 */
#include "SplitApi.h"

#include "ApiError.h"
#include "BackofficeCrypto.h"
#include "BillRules.h"
#include "KitchenOutbox.h"
#include "OrderBill.h"
#include "OrderRows.h"
#include "OrderRules.h"
#include "OrderSplit.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

namespace backoffice
{

namespace
{
// The rows come in the order of the arguments; an id without a row adds nothing.
nlohmann::ordered_json TwoRows(ApiContext& ctx, const std::string& first, const std::string& second)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const std::string& id : {first, second})
        for (auto& row : OrderRows::HeaderById(ctx, id))
            rows.push_back(std::move(row));
    return rows;
}

// An order of another restaurant gets the same answer as one that does not exist. `member` is the
// request member named in the message.
OrderHeader LoadOwn(ApiContext& ctx, const std::string& restoId, const std::string& id, const char* member)
{
    std::optional<OrderHeader> order = OrderRows::Load(ctx, id);
    if (!order || order->RestoId != restoId)
        throw ApiError::BadRequest(std::string("Unknown ") + member);
    return *order;
}

void CheckOpen(const OrderHeader& order)
{
    if (order.Status == "Paid")
        throw ApiError(409, "Order " + order.Invoice + " is paid already and cannot be split or merged");
    if (order.Status == "Cancelled")
        throw ApiError(409, "Order " + order.Invoice + " is cancelled and cannot be split or merged");
}

// For a split this row is also how SplitOrder recognises a repeated request, so the ids, kind and
// moves must be stored in the form its query compares.
void Log(ApiContext& ctx, const std::string& restoId, const char* kind, const std::string& from,
         const std::string& to, const std::string& moves, const std::string& userId, const std::string& now)
{
    ctx.Db()
        .Prepare("INSERT INTO order_splits(split_id, resto_id, kind, from_transaction_id, to_transaction_id, "
                 "moves, user_id, cdt) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .BindAll("spl-" + BackofficeCrypto::RandomUuid(), restoId, std::string(kind), from, to, moves, userId,
                 now)
        .Run();
}
} // namespace

nlohmann::ordered_json SplitApi::SplitOrder(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string sourceId = body.Text("transaction_id");
    const std::string newId = body.Text("new_transaction_id");
    const std::string invoice = body.Text("invoice");
    const std::string userId = body.TextOr("user_id");
    RequestBody::CheckNotEmpty("new_transaction_id", newId);
    RequestBody::CheckLength("new_transaction_id", newId, 64);
    RequestBody::CheckNotEmpty("invoice", invoice);
    RequestBody::CheckLength("invoice", invoice, 100);
    RequestBody::CheckLength("user_id", userId, 64);
    if (newId == sourceId)
        throw ApiError::BadRequest("new_transaction_id must not be the order's own");
    const std::int64_t version = RequestBody::ParseInteger("version", body.Text("version"));
    const std::vector<LineMove> moves = OrderSplit::ParseMoves(body.JsonText("moves"));
    // The lookup below compares this text for equality with the logged one, so both have to come
    // from Canonical rather than from the client's own JSON.
    const std::string movesText = OrderSplit::Canonical(moves);

    TransactionScope tx(ctx.Db(), restoId);
    if (OrderRows::Load(ctx, newId)) {
        // The very split sent again (its answer was lost): answered as stored.
        auto st = ctx.Db().Prepare("SELECT 1 FROM order_splits WHERE kind = 'split' AND resto_id = ? AND "
                                   "from_transaction_id = ? AND to_transaction_id = ? AND moves = ?");
        st.BindAll(restoId, sourceId, newId, movesText);
        if (st.Step())
            return TwoRows(ctx, sourceId, newId);
        throw ApiError(409, "new_transaction_id is used by another order: start the split again");
    }
    OrderHeader source = LoadOwn(ctx, restoId, sourceId, "transaction_id");
    CheckOpen(source);
    OrderRules::CheckVersion(version, source.Version);
    // The invoice is checked after the repeat test, since a repeated split would find its own
    // invoice in use.
    if (OrderRows::CountWithInvoice(ctx, restoId, invoice) > 0)
        throw ApiError(409, "Another order already has invoice " + invoice + ": start the split again");

    const MoneySettings money = OrderBill::Money(ctx, restoId);
    const std::vector<OrderLine> lines = OrderRows::Lines(ctx, sourceId);
    const SplitLines split = OrderSplit::Split(lines, moves);

    // The new bill takes its lines' share of the tax and the discount; the order keeps the rest, so
    // the two add up to what the order was.
    const double whole = OrderSplit::Total(lines);
    // Starts as a copy, so whatever is not set below, such as the table and the status, carries
    // over from the source.
    OrderHeader part = source;
    part.TransactionId = newId;
    part.Invoice = invoice;
    part.UserId = userId.empty() ? source.UserId : userId;
    part.PaymentMethod.clear();
    part.MergedInto.clear();
    // The first split names the group after the source order. Later splits of either part keep
    // that name, so parts of parts can still be merged with each other.
    part.SplitGroup = source.SplitGroup.empty() ? source.TransactionId : source.SplitGroup;
    part.Total = OrderSplit::Total(split.Moved);
    part.Tax = BillRules::ShareOf(source.Tax, part.Total, whole, money.Decimals);
    // Capped at total plus tax, so that rounding cannot push the part's Grand below zero.
    part.Discount = std::min(BillRules::ShareOf(source.Discount, part.Total, whole, money.Decimals),
                             part.Total + part.Tax);
    part.Grand = part.Total + part.Tax - part.Discount;
    part.Paid = 0;
    part.Remaining = part.Grand;

    // The rest is found by subtraction, not by a second rounding, so nothing is lost between the
    // two. With lines of 100, tax 10 and discount 20, moving lines worth 25 gives the part 2.50
    // tax, 5 discount and a Grand of 22.50; the order keeps 75, 7.50, 15 and 67.50, which add up
    // to the former 90.
    OrderHeader kept = source;
    kept.SplitGroup = part.SplitGroup;
    kept.Total = source.Total - part.Total;
    kept.Tax = source.Tax - part.Tax;
    kept.Discount = source.Discount - part.Discount;
    kept.Grand = source.Grand - part.Grand;
    // Payments stay with the source order, and the part starts with none. If 67.50 is left on the
    // order and 80 has been paid, the split is refused before anything is written.
    const double paid = OrderBill::PaidSum(ctx, sourceId, money.Decimals);
    if (BillRules::Overpaid(kept.Grand, paid, money.Decimals))
        throw ApiError(409, "Order " + source.Invoice + " has payments of " + BillRules::AmountText(paid) +
                                ": the lines left on it must be worth at least that");

    const std::string now = ApiSupport::NowText();
    OrderRows::UpdateHeader(ctx, kept, now);
    OrderRows::WriteLines(ctx, sourceId, split.Kept);
    OrderRows::InsertHeader(ctx, part, now);
    OrderRows::WriteLines(ctx, newId, split.Moved);
    // Gets the lines as they were before the split, since the stored ones have been replaced by
    // now.
    KitchenOutbox::CarrySplit(ctx.Db(), sourceId, newId, lines, moves);
    OrderBill::Refresh(ctx, sourceId, money.Decimals);
    OrderBill::Refresh(ctx, newId, money.Decimals);
    Log(ctx, restoId, "split", sourceId, newId, movesText, part.UserId, now);
    tx.Commit();
    return TwoRows(ctx, sourceId, newId);
}

nlohmann::ordered_json SplitApi::MergeOrder(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string partId = body.Text("transaction_id");
    const std::string intoId = body.Text("into_transaction_id");
    const std::int64_t version = RequestBody::ParseInteger("version", body.Text("version"));
    const std::int64_t intoVersion = RequestBody::ParseInteger("into_version", body.Text("into_version"));
    const std::string userId = body.TextOr("user_id");
    RequestBody::CheckLength("user_id", userId, 64);
    if (partId == intoId)
        throw ApiError::BadRequest("into_transaction_id must be another order");

    TransactionScope tx(ctx.Db(), restoId);
    OrderHeader part = LoadOwn(ctx, restoId, partId, "transaction_id");
    OrderHeader into = LoadOwn(ctx, restoId, intoId, "into_transaction_id");
    // Merged already (the answer was lost): answered as stored.
    if (part.Status == "Cancelled" && part.MergedInto == intoId)
        return TwoRows(ctx, intoId, partId);
    // Orders that were never split both have an empty group and would compare equal, hence the
    // separate test for empty.
    if (part.SplitGroup.empty() || part.SplitGroup != into.SplitGroup)
        throw ApiError(409, "Orders " + part.Invoice + " and " + into.Invoice + " are not parts of one bill");
    CheckOpen(part);
    CheckOpen(into);
    OrderRules::CheckVersion(version, part.Version);
    OrderRules::CheckVersion(intoVersion, into.Version);
    const MoneySettings money = OrderBill::Money(ctx, restoId);
    // Only the part being merged away must be free of payments; the order it goes into may have
    // some.
    if (OrderBill::PaidSum(ctx, partId, money.Decimals) > 0)
        throw ApiError(409, "Order " + part.Invoice + " has payments and cannot be merged");

    // Merge fills this map and CarryMerge reads it further down, so the lines must be merged
    // before the kitchen outbox is carried over.
    std::map<std::int64_t, std::int64_t> numbers;
    const std::vector<OrderLine> lines =
        OrderSplit::Merge(OrderRows::Lines(ctx, intoId), OrderRows::Lines(ctx, partId), &numbers);
    // The stored amounts are added up rather than worked out anew, so merging the 22.50 part into
    // the 67.50 order restores 90 exactly as it was divided.
    into.Total += part.Total;
    into.Tax += part.Tax;
    into.Discount += part.Discount;
    into.Grand += part.Grand;
    // Keeps the part's table and invoice as loaded, for the table step after the writes.
    const OrderHeader before = part;
    part.Total = part.Tax = part.Discount = part.Grand = 0;
    // The part stays as an empty, cancelled row. This status together with MergedInto is what the
    // repeat test above looks for, so the two must be set together.
    part.Status = "Cancelled";
    part.OrderProgress = "Cancelled";
    part.MergedInto = intoId;

    const std::string now = ApiSupport::NowText();
    OrderRows::UpdateHeader(ctx, into, now);
    OrderRows::WriteLines(ctx, intoId, lines);
    OrderRows::UpdateHeader(ctx, part, now);
    OrderRows::WriteLines(ctx, partId, {});
    KitchenOutbox::CarryMerge(ctx.Db(), partId, intoId, numbers);
    OrderBill::Refresh(ctx, intoId, money.Decimals);
    OrderBill::Refresh(ctx, partId, money.Decimals);
    // The part's table goes with its lines.
    if (before.TableId == into.TableId)
        OrderRows::PassTable(ctx, before.TableId, before.Invoice, into.Invoice);
    else
        OrderRows::FreeTableOf(ctx, part, before.TableId);
    // A merge takes the whole part, so no moves are logged. Its repeats are recognised by the
    // part's header and not by this row.
    Log(ctx, restoId, "merge", partId, intoId, "", userId, now);
    tx.Commit();
    return TwoRows(ctx, intoId, partId);
}

} // namespace backoffice
