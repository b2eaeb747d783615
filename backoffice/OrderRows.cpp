/*
 * Moves orders between the database and the OrderHeader and OrderLine values, and keeps the dining
 * table in step with the order sitting at it. Header reads for the program go through one column
 * list and Read, while HeaderSelect builds the rows meant for answers. Lines are replaced as a
 * whole. The table functions look at the table's present status and invoice before they write, so
 * that one order does not release or take over another's table. Nothing here opens a transaction;
 * a caller that needs several of these steps to hold together must supply it.
 */
#include "OrderRows.h"

#include "Database.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace backoffice
{

namespace
{
// Read takes the columns by position, so this order and the arrays in Read must change together:
// sixteen texts, six amounts, then version.
const char* const HeaderFields =
    "transaction_id, resto_id, user_id, customer_id, customer_name, table_id, table_number, invoice, "
    "transaction_type, payment_method, status, order_type, order_progress, update_table, split_group, "
    "merged_into, total_amount, discount_amount, tax_amount, grand_amount, paid_amount, remaining_amount, "
    "version";

// Takes the first row only and gives nullopt when there is none. Callers whose query can match
// several rows choose one through ORDER BY.
std::optional<OrderHeader> Read(Statement& st)
{
    if (!st.Step())
        return std::nullopt;
    OrderHeader h;
    std::string* texts[] = {&h.TransactionId,   &h.RestoId,       &h.UserId,      &h.CustomerId,
                            &h.CustomerName,    &h.TableId,       &h.TableNumber, &h.Invoice,
                            &h.TransactionType, &h.PaymentMethod, &h.Status,      &h.OrderType,
                            &h.OrderProgress,   &h.UpdateTable,   &h.SplitGroup,  &h.MergedInto};
    int column = 0;
    for (std::string* text : texts)
        *text = st.Text(column++);
    double* amounts[] = {&h.Total, &h.Discount, &h.Tax, &h.Grand, &h.Paid, &h.Remaining};
    for (double* amount : amounts)
        *amount = st.Real(column++);
    // Column 22 by now, after 16 texts and 6 amounts.
    h.Version = st.Integer(column);
    return h;
}

// The table's status and the invoice it is held under, or nullopt for an unknown table.
std::optional<std::pair<std::string, std::string>> TableState(ApiContext& ctx, const std::string& tableId)
{
    auto st = ctx.Db().Prepare("SELECT status, invoice FROM dining_tables WHERE table_id = ?");
    st.Bind(1, tableId);
    if (!st.Step())
        return std::nullopt;
    return std::make_pair(st.Text(0), st.Text(1));
}

// Writes both values without any check, so its callers first decide whether the order may touch
// the table.
void SetTable(ApiContext& ctx, const std::string& tableId, const std::string& status,
              const std::string& invoice)
{
    ctx.Db()
        .Prepare("UPDATE dining_tables SET status = ?, invoice = ? WHERE table_id = ?")
        .BindAll(status, invoice, tableId)
        .Run();
}
} // namespace

std::string OrderRows::HeaderSelect()
{
    // total_item adds the quantities of MAIN lines and leaves modifiers out: 2 soups and 1 tea
    // with 3 extras make 3. COALESCE turns the NULL sum of an order without such lines into 0.
    return R"SQL(
    SELECT t.transaction_id, t.resto_id, t.user_id, t.customer_id, t.customer_name, t.cdt, t.invoice,
           t.table_id, t.table_number, t.transaction_type, t.payment_method, t.status, t.order_type,
           t.order_progress, t.total_amount, t.discount_amount, t.tax_amount, t.grand_amount, t.update_table,
           t.version, t.paid_amount, t.remaining_amount, t.split_group,
           COALESCE((SELECT SUM(l.quantity) FROM transaction_lines l
                     WHERE l.transaction_id = t.transaction_id AND l.item_type = 'MAIN'), 0) AS total_item
    FROM transactions t)SQL";
}

std::optional<OrderHeader> OrderRows::Load(ApiContext& ctx, const std::string& transactionId)
{
    auto st = ctx.Db().Prepare(std::string("SELECT ") + HeaderFields +
                               " FROM transactions WHERE transaction_id = ?");
    st.Bind(1, transactionId);
    return Read(st);
}

std::optional<OrderHeader> OrderRows::LoadByInvoice(ApiContext& ctx, const std::string& restoId,
                                                    const std::string& invoice)
{
    // Several orders can carry one invoice; the latest inserted wins. CountWithInvoice tells how
    // many there are.
    auto st = ctx.Db().Prepare(std::string("SELECT ") + HeaderFields +
                               " FROM transactions WHERE resto_id = ? AND invoice = ? ORDER BY rowid DESC");
    st.BindAll(restoId, invoice);
    return Read(st);
}

int OrderRows::CountWithInvoice(ApiContext& ctx, const std::string& restoId, const std::string& invoice)
{
    auto st = ctx.Db().Prepare("SELECT COUNT(*) FROM transactions WHERE resto_id = ? AND invoice = ?");
    st.BindAll(restoId, invoice);
    return st.Step() ? static_cast<int>(st.Integer(0)) : 0;
}

nlohmann::ordered_json OrderRows::HeaderById(ApiContext& ctx, const std::string& transactionId)
{
    auto st = ctx.Db().Prepare(HeaderSelect() + " WHERE t.transaction_id = ?");
    st.Bind(1, transactionId);
    return ApiSupport::Rows(st);
}

void OrderRows::InsertHeader(ApiContext& ctx, const OrderHeader& h, const std::string& now)
{
    // Creation and update time start out equal. The version is not among the columns, so a new
    // order gets whatever the table gives by default, and h.Version is ignored.
    ctx.Db()
        .Prepare("INSERT INTO transactions(transaction_id, resto_id, user_id, customer_id, customer_name, "
                 "table_id, table_number, invoice, total_amount, discount_amount, tax_amount, grand_amount, "
                 "transaction_type, payment_method, status, order_type, order_progress, update_table, "
                 "split_group, merged_into, paid_amount, remaining_amount, cdt, udt) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .BindAll(h.TransactionId, h.RestoId, h.UserId, h.CustomerId, h.CustomerName, h.TableId, h.TableNumber,
                 h.Invoice, h.Total, h.Discount, h.Tax, h.Grand, h.TransactionType, h.PaymentMethod, h.Status,
                 h.OrderType, h.OrderProgress, h.UpdateTable, h.SplitGroup, h.MergedInto, h.Paid, h.Remaining,
                 now, now)
        .Run();
}

void OrderRows::UpdateHeader(ApiContext& ctx, const OrderHeader& h, const std::string& now)
{
    // The paid and remaining amounts are left out on purpose of the statement: changes to them in
    // h are not stored here, and OrderBill::Refresh works them out afterwards. The version is
    // raised in SQL, from the stored value, so h.Version stays at the number that was loaded and
    // must be read again if the new one is needed.
    ctx.Db()
        .Prepare("UPDATE transactions SET user_id = ?, customer_id = ?, customer_name = ?, table_id = ?, "
                 "table_number = ?, invoice = ?, total_amount = ?, discount_amount = ?, tax_amount = ?, "
                 "grand_amount = ?, transaction_type = ?, payment_method = ?, status = ?, order_type = ?, "
                 "order_progress = ?, update_table = ?, split_group = ?, merged_into = ?, udt = ?, "
                 "version = version + 1 WHERE transaction_id = ?")
        .BindAll(h.UserId, h.CustomerId, h.CustomerName, h.TableId, h.TableNumber, h.Invoice, h.Total,
                 h.Discount, h.Tax, h.Grand, h.TransactionType, h.PaymentMethod, h.Status, h.OrderType,
                 h.OrderProgress, h.UpdateTable, h.SplitGroup, h.MergedInto, now, h.TransactionId)
        .Run();
}

std::vector<OrderLine> OrderRows::Lines(ApiContext& ctx, const std::string& transactionId)
{
    // The columns stand in the order of OrderLine::Texts, since the loop below copies them by
    // index.
    auto st = ctx.Db().Prepare(
        "SELECT item_id, resto_id, item_name, description, small_description, price, description_modifier, "
        "item_type, parent_item_id, special_note, quantity, identifier, index_order, image_name "
        "FROM transaction_lines WHERE transaction_id = ? ORDER BY line_no");
    st.Bind(1, transactionId);
    std::vector<OrderLine> lines;
    while (st.Step()) {
        OrderLine l;
        for (int column = 0; column < 14; ++column)
            l.Texts[column] = st.Text(column);
        l.Price = st.Real(5);
        l.Quantity = st.Integer(10);
        // The numbers are held twice, as values and as texts. Quantity and index are written back
        // into Texts so that both forms agree; the price text stays as the database gave it.
        l.IndexOrder = st.Integer(12);
        // What a send of these lines would carry: the numbers as the line holds them.
        l.Texts[10] = std::to_string(l.Quantity);
        l.Texts[12] = std::to_string(l.IndexOrder);
        lines.push_back(std::move(l));
    }
    return lines;
}

void OrderRows::WriteLines(ApiContext& ctx, const std::string& transactionId,
                           const std::vector<OrderLine>& lines)
{
    // The old lines go first, so an empty list leaves the order without lines. Without a
    // surrounding transaction, a failure in an insert would leave the old lines deleted.
    ctx.Db().Prepare("DELETE FROM transaction_lines WHERE transaction_id = ?").Bind(1, transactionId).Run();
    // Many rows a statement: on PostgreSQL every statement is a round trip to the server, and a
    // bill of thirty dishes would otherwise take thirty of them.
    constexpr std::size_t RowsPerStatement = 50;
    for (std::size_t first = 0; first < lines.size(); first += RowsPerStatement) {
        // 120 lines go out as 50, 50 and 20.
        const std::size_t count = std::min(RowsPerStatement, lines.size() - first);
        std::string sql = "INSERT INTO transaction_lines(transaction_id, line_no, item_id, resto_id, "
                          "item_name, description, "
                          "small_description, price, description_modifier, item_type, parent_item_id, "
                          "special_note, quantity, "
                          "identifier, index_order, image_name) VALUES ";
        // Sixteen placeholders a row: the order id, the line number and the fourteen fields. A
        // full statement thus binds 800 values, a number to keep in mind against the database's
        // parameter limit when RowsPerStatement is raised.
        for (std::size_t n = 0; n < count; ++n)
            sql += n ? ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                     : "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        auto insert = ctx.Db().Prepare(sql);
        int at = 0;
        for (std::size_t n = first; n < first + count; ++n) {
            const OrderLine& l = lines[n];
            insert.Bind(++at, transactionId);
            insert.Bind(++at, static_cast<std::int64_t>(n + 1));
            // Price, quantity and index are bound from the numeric members, so a caller that
            // changes a line must change those; their texts are not stored.
            for (int field = 0; field < 14; ++field) {
                if (field == 5)
                    insert.Bind(++at, l.Price);
                else if (field == 10)
                    insert.Bind(++at, l.Quantity);
                else if (field == 12)
                    insert.Bind(++at, l.IndexOrder);
                else
                    insert.Bind(++at, l.Texts[field]);
            }
        }
        insert.Run();
    }
}

bool OrderRows::HeldBy(const std::string& tableInvoice, const std::string& invoice,
                       const std::string& previousInvoice)
{
    // An occupied table without an invoice counts as held by whichever order asks. The previous
    // invoice covers an order whose number has changed while the table still shows the old one.
    return tableInvoice.empty() || tableInvoice == invoice ||
           (!previousInvoice.empty() && tableInvoice == previousInvoice);
}

void OrderRows::FreeTableOf(ApiContext& ctx, const OrderHeader& order, const std::string& tableId,
                            const std::string& previousInvoice)
{
    if (tableId.empty())
        return;
    // A table that is not Occupied, or is held under another order's invoice, is left alone. The
    // table id is an argument of its own, so a table other than the one in the order's header can
    // be freed.
    auto state = TableState(ctx, tableId);
    if (!state || state->first != "Occupied" || !HeldBy(state->second, order.Invoice, previousInvoice))
        return;
    // Other parts of a split may still be open at this table. The earliest inserted of them takes
    // it over: when the part with invoice 71 closes while 72 is Unpaid there, the table stays
    // Occupied under 72. The closing order is excluded by id, so its own status need not have been
    // changed yet.
    if (!order.SplitGroup.empty()) {
        auto open = ctx.Db().Prepare(
            "SELECT invoice FROM transactions WHERE split_group = ? AND transaction_id <> ? AND table_id = ? "
            "AND status IN ('Pending', 'Unpaid') ORDER BY rowid LIMIT 1");
        open.BindAll(order.SplitGroup, order.TransactionId, tableId);
        if (open.Step()) {
            SetTable(ctx, tableId, "Occupied", open.Text(0));
            return;
        }
    }
    SetTable(ctx, tableId, "Available", "");
}

void OrderRows::OccupyTableFor(ApiContext& ctx, const std::string& tableId, const std::string& invoice,
                               const std::string& previousInvoice)
{
    // An unknown or empty table id finds no row and is passed over without an error.
    auto state = TableState(ctx, tableId);
    if (!state)
        return;
    // A table taken by another order, or disabled meanwhile, is left as it is.
    if (state->first == "Available" ||
        (state->first == "Occupied" && HeldBy(state->second, invoice, previousInvoice)))
        SetTable(ctx, tableId, "Occupied", invoice);
}

void OrderRows::PassTable(ApiContext& ctx, const std::string& tableId, const std::string& fromInvoice,
                          const std::string& toInvoice)
{
    if (tableId.empty())
        return;
    // Stricter than HeldBy: the table must show exactly fromInvoice, so a blank invoice is not
    // taken as a match for a numbered order. Otherwise nothing changes and the caller is not told.
    auto state = TableState(ctx, tableId);
    if (state && state->first == "Occupied" && state->second == fromInvoice)
        SetTable(ctx, tableId, "Occupied", toInvoice);
}

} // namespace backoffice
