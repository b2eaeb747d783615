/*
 * Reads, adds and changes the menu categories of one restaurant. Each request first has its
 * restaurant settled by RequireRestaurant, and that id then filters the reads and names the lock
 * of the writes. The queries that return categories share one column list, so lists and single
 * rows have the same shape. Both writes commit first and then answer with the row as RowById reads
 * it back.
 */
#include "CategoryApi.h"

#include "ApiError.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

namespace backoffice
{

namespace
{
// Placeholder ?9 belongs to this shared text, so each query built on it must bind 9 as well as its
// own lower numbers. With 1, total_item counts only available items; with 0, it counts every
// active item.
const char* const SelectColumns = R"SQL(
    SELECT c.category_id, c.resto_id, c.category_name, c.category_index,
           (SELECT COUNT(*) FROM items i WHERE i.category_id = c.category_id AND i.active = 1
                AND (?9 = 0 OR i.available = 1)) AS total_item,
           c.cdt, c.active
    FROM categories c)SQL";

bool IsListRequest(const RequestBody& body)
{
    return body.Has("keyword") || body.Has("page") || body.Has("limit") || body.Has("order") ||
           body.Has("only_item_not_null");
}

void CheckName(const std::string& name)
{
    RequestBody::CheckNotEmpty("category_name", name);
    RequestBody::CheckLength("category_name", name, 100);
}
} // namespace

ApiData CategoryApi::GetData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    if (!IsListRequest(body)) {
        auto st = ctx.Db().Prepare(std::string(SelectColumns) + R"SQL(
            WHERE c.resto_id = ?1 AND c.active = 1
            ORDER BY c.category_index, c.category_name)SQL");
        st.Bind(1, restoId).Bind(9, 1);
        return ApiData::RowsOf(st);
    }
    const ListQuery q = ListQuery::From(body);
    // The keyword is compared with the lower-cased name, so it matches only when it is in lower
    // case itself. The sort direction is joined into the text because a placeholder cannot stand
    // for an SQL keyword. Ordering by rowid as well keeps categories with equal cdt in a fixed
    // order, so that pages neither repeat nor skip them.
    auto st = ctx.Db().Prepare(std::string(SelectColumns) + R"SQL(
        WHERE c.resto_id = ?1 AND c.active = 1
          AND (?2 = '' OR instr(lower(c.category_name), ?2) > 0)
          AND (?3 = 0 OR EXISTS (SELECT 1 FROM items i WHERE i.category_id = c.category_id AND i.active = 1))
        ORDER BY c.cdt )SQL" + q.Direction() +
                               ", c.rowid " + q.Direction() + " LIMIT ?4 OFFSET ?5");
    st.Bind(1, restoId)
        .Bind(2, q.Keyword)
        .Bind(3, q.OnlyItemNotNull ? 1 : 0)
        .Bind(4, q.Limit)
        .Bind(5, q.Offset());
    st.Bind(9, 0);
    return ApiData::RowsOf(st);
}

nlohmann::ordered_json CategoryApi::RowById(ApiContext& ctx, const std::string& categoryId)
{
    // There is no filter on restaurant or active, so a category that was just switched off is
    // still returned. Callers check the restaurant beforehand.
    auto st = ctx.Db().Prepare(std::string(SelectColumns) + " WHERE c.category_id = ?1");
    st.Bind(1, categoryId).Bind(9, 0);
    return ApiSupport::Rows(st);
}

nlohmann::ordered_json CategoryApi::InsertData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string name = body.Text("category_name");
    CheckName(name);
    const std::int64_t index = body.Integer("category_index");
    const bool active = body.Has("active") ? body.Flag("active") : true;

    const std::string id = ApiSupport::NewId("cat");
    TransactionScope tx(ctx.Db(), restoId);
    ctx.Db()
        .Prepare("INSERT INTO categories(category_id, resto_id, category_name, category_index, active, cdt) "
                 "VALUES (?, ?, ?, ?, ?, ?)")
        .BindAll(id, restoId, name, index, active ? 1 : 0, ApiSupport::NowText())
        .Run();
    tx.Commit();
    return RowById(ctx, id);
}

nlohmann::ordered_json CategoryApi::UpdateData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string id = body.Text("category_id");

    std::string name;
    std::int64_t index = 0;
    bool active = true;
    {
        // This lookup ties the category to the restaurant, since the UPDATE below names only
        // category_id. It also loads the current values, which stand for members the request
        // leaves out. The enclosing block ends the read statement before the transaction begins.
        auto st = ctx.Db().Prepare("SELECT category_name, category_index, active FROM categories WHERE "
                                   "category_id = ? AND resto_id = ?");
        st.BindAll(id, restoId);
        if (!st.Step())
            throw ApiError::BadRequest("Unknown category_id");
        name = st.Text(0);
        index = st.Integer(1);
        active = st.Integer(2) != 0;
    }
    if (body.Has("category_name")) {
        name = body.Text("category_name");
        CheckName(name);
    }
    if (body.Has("category_index"))
        index = body.Integer("category_index");
    if (body.Has("active"))
        active = body.Flag("active");

    TransactionScope tx(ctx.Db(), restoId);
    ctx.Db()
        .Prepare(
            "UPDATE categories SET category_name = ?, category_index = ?, active = ? WHERE category_id = ?")
        .BindAll(name, index, active ? 1 : 0, id)
        .Run();
    tx.Commit();
    return RowById(ctx, id);
}

} // namespace backoffice
