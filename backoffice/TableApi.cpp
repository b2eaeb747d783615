/*
 * Lists, adds and changes the dining tables of one restaurant, which ApiSupport::RequireRestaurant
 * settles first. Both writers keep the same order: check the fields, open a TransactionScope, make
 * sure the table number is free, write, commit, and answer with the row as RowById reads it back.
 * After an update only an Occupied table still holds an invoice.
 */
#include "TableApi.h"

#include "ApiError.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

namespace backoffice
{

namespace
{
const char* const SelectColumns =
    "SELECT table_id, resto_id, table_number, qr_code_data, status, invoice, cdt FROM dining_tables";

void CheckNumber(const std::string& number)
{
    RequestBody::CheckNotEmpty("table_number", number);
    RequestBody::CheckLength("table_number", number, 20);
}

void CheckStatus(const std::string& status)
{
    if (!TableApi::IsStatus(status))
        throw ApiError::BadRequest("status must be Available, Occupied or Disabled");
}

// selfId leaves the table itself out of the search, so an update that keeps "A2" as "A2" does not
// clash with its own row. Call it after the TransactionScope is opened, so that the check and the
// write that relies on it share one transaction.
void CheckNumberFree(ApiContext& ctx, const std::string& restoId, const std::string& number,
                     const std::string& selfId)
{
    auto st = ctx.Db().Prepare(
        "SELECT 1 FROM dining_tables WHERE resto_id = ? AND table_number = ? AND table_id <> ?");
    st.BindAll(restoId, number, selfId);
    if (st.Step())
        throw ApiError::BadRequest("Table number " + number + " already exists");
}
} // namespace

// The match is exact, so "available" in lower case is refused.
bool TableApi::IsStatus(const std::string& status)
{
    return status == "Available" || status == "Occupied" || status == "Disabled";
}

// Sorting by length first also puts "B1" before "A10"; rowid only settles ties.
ApiData TableApi::GetData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    // Shorter numbers first keeps "A2" before "A10".
    auto st = ctx.Db().Prepare(std::string(SelectColumns) +
                               " WHERE resto_id = ? ORDER BY length(table_number), table_number, rowid");
    st.Bind(1, restoId);
    return ApiData::RowsOf(st);
}

// Searches by table_id alone, without the restaurant, so a caller must have settled whose table it
// is.
nlohmann::ordered_json TableApi::RowById(ApiContext& ctx, const std::string& tableId)
{
    auto st = ctx.Db().Prepare(std::string(SelectColumns) + " WHERE table_id = ?");
    st.Bind(1, tableId);
    return ApiSupport::Rows(st);
}

nlohmann::ordered_json TableApi::InsertData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string number = body.Text("table_number");
    CheckNumber(number);
    const std::string qr = body.TextOr("qr_code_data");
    RequestBody::CheckLength("qr_code_data", qr, 1000);
    const std::string status = body.Text("status");
    CheckStatus(status);

    const std::string id = ApiSupport::NewId("tbl");
    TransactionScope tx(ctx.Db(), restoId);
    // The new id matches no stored row, so a table of this restaurant with the same number is
    // always a clash here.
    CheckNumberFree(ctx, restoId, number, id);
    ctx.Db()
        .Prepare(
            "INSERT INTO dining_tables(table_id, resto_id, table_number, qr_code_data, status, invoice, cdt) "
            "VALUES (?, ?, ?, ?, ?, '', ?)")
        .BindAll(id, restoId, number, qr, status, ApiSupport::NowText())
        .Run();
    tx.Commit();
    return RowById(ctx, id);
}

// Starts from the stored row and lays the sent fields over it, then checks the merged values. A
// body with only table_id and status "Available" keeps the number and the QR data, and empties the
// invoice.
nlohmann::ordered_json TableApi::UpdateData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string id = body.Text("table_id");
    std::string number, qr, status, invoice;
    {
        auto st = ctx.Db().Prepare("SELECT table_number, qr_code_data, status, invoice FROM dining_tables "
                                   "WHERE table_id = ? AND resto_id = ?");
        // Asking for both ids makes another restaurant's table look just like one that does not
        // exist.
        st.BindAll(id, restoId);
        if (!st.Step())
            throw ApiError::BadRequest("Unknown table_id");
        number = st.Text(0);
        qr = st.Text(1);
        status = st.Text(2);
        invoice = st.Text(3);
    }
    number = body.TextOr("table_number", number);
    CheckNumber(number);
    qr = body.TextOr("qr_code_data", qr);
    RequestBody::CheckLength("qr_code_data", qr, 1000);
    status = body.TextOr("status", status);
    CheckStatus(status);
    invoice = body.TextOr("invoice", invoice);
    RequestBody::CheckLength("invoice", invoice, 100);
    // Freeing or closing a table ends its link to the order that sat there.
    if (status != "Occupied")
        invoice.clear();

    TransactionScope tx(ctx.Db(), restoId);
    CheckNumberFree(ctx, restoId, number, id);
    ctx.Db()
        .Prepare("UPDATE dining_tables SET table_number = ?, qr_code_data = ?, status = ?, invoice = ? "
                 "WHERE table_id = ?")
        .BindAll(number, qr, status, invoice, id)
        .Run();
    tx.Commit();
    return RowById(ctx, id);
}

} // namespace backoffice
