/*
 * Reads and writes a restaurant's modifier classes and lists the choices a product offers through
 * them. Each request first settles the restaurant through RequireRestaurant, and the ids taken
 * from the body are then looked up together with that restaurant. Insert and update share
 * CheckClass for the limits, write inside a transaction, and answer with the row read back through
 * RowById, so the caller sees what the database holds.
 */
#include "ModifierApi.h"

#include "ApiError.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

namespace backoffice
{

namespace
{
// Shared by the list and RowById, so a class has the same columns in both. total_item counts
// active choices only, and callers append their own WHERE to the alias m.
const char* const SelectClassColumns = R"SQL(
    SELECT m.modifier_class_id, m.resto_id, m.description, m.min, m.max,
           (SELECT COUNT(*) FROM modifier_choices x WHERE x.modifier_class_id = m.modifier_class_id
                AND x.active = 1) AS total_item,
           m.cdt, m.active
    FROM modifier_classes m)SQL";

void CheckClass(const std::string& description, std::int64_t min, std::int64_t max)
{
    RequestBody::CheckNotEmpty("description", description);
    // The cart keeps the class name in a 20-character field.
    RequestBody::CheckLength("description", description, 20);
    // 0 and 1 pass, as do 2 and 2; 0 and 0 fail because max must be at least 1.
    if (min < 0 || max < 1 || min > max || max > 1000)
        throw ApiError::BadRequest("min and max must satisfy 0 <= min <= max, 1 <= max <= 1000");
}
} // namespace

nlohmann::ordered_json ModifierApi::GetData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string itemId = body.Text("item_id");
    {
        // The query below filters by item_id alone, so this check is what ties the product to the
        // restaurant.
        auto st = ctx.Db().Prepare("SELECT 1 FROM items WHERE item_id = ? AND resto_id = ?");
        st.BindAll(itemId, restoId);
        if (!st.Step())
            throw ApiError::BadRequest("Unknown item_id");
    }
    // Inner joins: a class that is inactive, or has no active choice, adds no row, so a product
    // with only such classes ends in NotFound like one with none attached.
    auto st = ctx.Db().Prepare(R"SQL(
        SELECT x.modifier_item_id AS item_id, m.resto_id, x.item_name, x.description, x.small_description,
               x.price, x.image_name, m.description AS description_modifier, m.min, m.max,
               m.modifier_class_id
        FROM item_modifier_classes a
        JOIN modifier_classes m ON m.modifier_class_id = a.modifier_class_id AND m.active = 1
        JOIN modifier_choices x ON x.modifier_class_id = m.modifier_class_id AND x.active = 1
        WHERE a.item_id = ?
        ORDER BY a.sort_index, m.modifier_class_id, x.sort_index, x.modifier_item_id)SQL");
    st.Bind(1, itemId);
    auto rows = ApiSupport::Rows(st);
    if (rows.empty())
        throw ApiError::NotFound(NoModifiers);
    return rows;
}

ApiData ModifierApi::GetDataModifier(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const ListQuery q = ListQuery::From(body);
    // Numbered parameters let ?2 be used twice; an empty keyword or a 0 in ?3 switches its filter
    // off. The description is lowercased here but the keyword is not, so it must arrive in lower
    // case. The sort direction cannot be bound and is joined in as SQL text, so it must be a plain
    // keyword. The rowid settles equal cdt values, which keeps rows from shifting between pages.
    auto st = ctx.Db().Prepare(std::string(SelectClassColumns) + R"SQL(
        WHERE m.resto_id = ?1 AND m.active = 1
          AND (?2 = '' OR instr(lower(m.description), ?2) > 0)
          AND (?3 = 0 OR EXISTS (SELECT 1 FROM modifier_choices x
                                 WHERE x.modifier_class_id = m.modifier_class_id AND x.active = 1))
        ORDER BY m.cdt )SQL" + q.Direction() +
                               ", m.rowid " + q.Direction() + " LIMIT ?4 OFFSET ?5");
    st.Bind(1, restoId)
        .Bind(2, q.Keyword)
        .Bind(3, q.OnlyItemNotNull ? 1 : 0)
        .Bind(4, q.Limit)
        .Bind(5, q.Offset());
    return ApiData::RowsOf(st);
}

nlohmann::ordered_json ModifierApi::RowById(ApiContext& ctx, const std::string& classId)
{
    // Looks up by id alone, without the restaurant; the callers here pass an id they have just
    // created or already checked. An unknown id gives no rows rather than an error.
    auto st = ctx.Db().Prepare(std::string(SelectClassColumns) + " WHERE m.modifier_class_id = ?1");
    st.Bind(1, classId);
    return ApiSupport::Rows(st);
}

nlohmann::ordered_json ModifierApi::InsertData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string description = body.Text("description");
    const std::int64_t min = body.Integer("min");
    const std::int64_t max = body.Integer("max");
    CheckClass(description, min, max);
    // A class is active unless the body says otherwise.
    const bool active = body.Has("active") ? body.Flag("active") : true;

    const std::string id = ApiSupport::NewId("mcl");
    TransactionScope tx(ctx.Db(), restoId);
    ctx.Db()
        .Prepare(
            "INSERT INTO modifier_classes(modifier_class_id, resto_id, description, min, max, active, cdt) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)")
        .BindAll(id, restoId, description, min, max, active ? 1 : 0, ApiSupport::NowText())
        .Run();
    tx.Commit();
    return RowById(ctx, id);
}

nlohmann::ordered_json ModifierApi::UpdateData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string id = body.Text("modifier_class_id");
    std::string description;
    std::int64_t min = 0, max = 1;
    bool active = true;
    {
        // A partial update: the stored values are loaded first and members present in the body
        // replace them. This lookup also proves that the class belongs to the restaurant, which
        // the UPDATE below relies on.
        auto st = ctx.Db().Prepare("SELECT description, min, max, active FROM modifier_classes "
                                   "WHERE modifier_class_id = ? AND resto_id = ?");
        st.BindAll(id, restoId);
        if (!st.Step())
            throw ApiError::BadRequest("Unknown modifier_class_id");
        description = st.Text(0);
        min = st.Integer(1);
        max = st.Integer(2);
        active = st.Integer(3) != 0;
    }
    description = body.TextOr("description", description);
    if (body.Has("min"))
        min = body.Integer("min");
    if (body.Has("max"))
        max = body.Integer("max");
    // Checked after merging, so a new min is measured against the stored max: with 0 and 2 stored,
    // a body holding only min 3 is refused.
    CheckClass(description, min, max);
    if (body.Has("active"))
        active = body.Flag("active");

    TransactionScope tx(ctx.Db(), restoId);
    ctx.Db()
        .Prepare("UPDATE modifier_classes SET description = ?, min = ?, max = ?, active = ? "
                 "WHERE modifier_class_id = ?")
        .BindAll(description, min, max, active ? 1 : 0, id)
        .Run();
    tx.Commit();
    return RowById(ctx, id);
}

} // namespace backoffice
