/*
 * Reads and writes a restaurant's products and answers with database rows. The three request
 * methods first settle which restaurant the caller may reach, and that id then limits the queries
 * or is written into the row. Insert and update share the same checks and run them before their
 * transaction opens, so a refused request writes nothing. After the commit both read the row back
 * through the column list the catalogue uses, so their answers have the same shape as its rows.
 */
#include "ItemApi.h"

#include "ApiError.h"
#include "AssetFiles.h"
#include "RequestBody.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace backoffice
{

namespace
{
// Ends without a WHERE, so a caller appends its own, starting with a space or line break. The
// inner join leaves out a product whose category row does not exist.
const char* const SelectColumns = R"SQL(
    SELECT i.item_id, i.resto_id, i.item_name, i.description, i.small_description, i.price,
           i.category_id, c.category_name, i.image_name, i.available, i.udt_unix, i.cdt, i.active
    FROM items i JOIN categories c ON c.category_id = i.category_id)SQL";

// The cart keeps these in fixed-size fields.
void CheckTexts(const std::string& name, const std::string& description, const std::string& smallDescription)
{
    RequestBody::CheckNotEmpty("item_name", name);
    RequestBody::CheckLength("item_name", name, 100);
    RequestBody::CheckLength("description", description, 100);
    RequestBody::CheckLength("small_description", smallDescription, 100);
}

// An empty name passes and stands for no picture.
void CheckImageName(const std::string& imageName)
{
    if (!imageName.empty() && !RequestBody::IsPlainFileName(imageName))
        throw ApiError::BadRequest("image_name must be a plain file name");
}

// A product without a row gives an empty name, which DropUnusedPicture ignores.
std::string PreviousImage(ApiContext& ctx, const std::string& itemId)
{
    auto st = ctx.Db().Prepare("SELECT image_name FROM items WHERE item_id = ?");
    st.Bind(1, itemId);
    return st.Step() ? st.Text(0) : std::string();
}

// A picture replaced on a product is removed once nothing names it any more: no product, no
// modifier choice and no stored order line (an old order may still be shown with its picture).
void DropUnusedPicture(ApiContext& ctx, const std::string& imageName)
{
    if (imageName.empty() || !RequestBody::IsPlainFileName(imageName))
        return;
    // The numbered ?1 lets one bind serve all three lookups. None of them filters by restaurant or
    // by active, so a picture shared with another restaurant or with a withdrawn product is kept.
    // Run this after the product's own row has been updated, or that row still counts as a user.
    auto st = ctx.Db().Prepare("SELECT EXISTS (SELECT 1 FROM items WHERE image_name = ?1) "
                               "OR EXISTS (SELECT 1 FROM modifier_choices WHERE image_name = ?1) "
                               "OR EXISTS (SELECT 1 FROM transaction_lines WHERE image_name = ?1)");
    st.Bind(1, imageName);
    if (!st.Step() || st.Integer(0) != 0)
        return;
    ctx.Assets.Remove("itemproducts", imageName, &ctx.Db());
}

// Hands the price back so that it can wrap the read of the field; 0 is accepted.
double CheckPrice(double price)
{
    if (price < 0)
        throw ApiError::BadRequest("price must not be negative");
    return price;
}

// An unknown category, another restaurant's and an inactive one all get the same answer. In
// GetData this means a 400 for such a category, not an empty list.
void CheckCategory(ApiContext& ctx, const std::string& restoId, const std::string& categoryId)
{
    auto st =
        ctx.Db().Prepare("SELECT 1 FROM categories WHERE category_id = ? AND resto_id = ? AND active = 1");
    st.BindAll(categoryId, restoId);
    if (!st.Step())
        throw ApiError::BadRequest("Unknown category_id");
}
} // namespace

ApiData ItemApi::GetData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    if (body.Has("category_id")) {
        const std::string categoryId = body.Text("category_id");
        CheckCategory(ctx, restoId, categoryId);
        // This branch has no paging: the whole category comes back at once.
        auto st = ctx.Db().Prepare(std::string(SelectColumns) + R"SQL(
            WHERE i.resto_id = ?1 AND i.category_id = ?2 AND i.active = 1 AND i.available = 1
            ORDER BY i.item_name, i.rowid)SQL");
        st.BindAll(restoId, categoryId);
        return ApiData::RowsOf(st);
    }
    const ListQuery q = ListQuery::From(body);
    // Only the columns are lowered here, so the keyword must already be in lower case to match.
    // With instr, % and _ in a keyword are ordinary characters. The sort direction is joined into
    // the text because SQL cannot bind a keyword, so Direction() must yield nothing but a fixed
    // word. The rowid settles equal cdt values, which keeps rows from repeating or going missing
    // between pages.
    auto st = ctx.Db().Prepare(std::string(SelectColumns) + R"SQL(
        WHERE i.resto_id = ?1 AND i.active = 1
          AND (?2 = '' OR instr(lower(i.item_name), ?2) > 0
               OR instr(lower(i.description), ?2) > 0
               OR instr(lower(c.category_name), ?2) > 0)
        ORDER BY i.cdt )SQL" + q.Direction() +
                               ", i.rowid " + q.Direction() + " LIMIT ?3 OFFSET ?4");
    st.BindAll(restoId, q.Keyword, q.Limit, q.Offset());
    return ApiData::RowsOf(st);
}

// Looks the product up by id alone, so the caller must already have tied the id to the restaurant.
nlohmann::ordered_json ItemApi::RowById(ApiContext& ctx, const std::string& itemId)
{
    auto st = ctx.Db().Prepare(std::string(SelectColumns) + " WHERE i.item_id = ?1");
    st.Bind(1, itemId);
    return ApiSupport::Rows(st);
}

nlohmann::ordered_json ItemApi::InsertData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string name = body.Text("item_name");
    const std::string description = body.TextOr("description");
    const std::string smallDescription = body.TextOr("small_description");
    CheckTexts(name, description, smallDescription);
    const double price = CheckPrice(body.Number("price"));
    const std::string categoryId = body.Text("category_id");
    CheckCategory(ctx, restoId, categoryId);
    const std::string imageName = body.TextOr("image_name");
    CheckImageName(imageName);
    // A product is active and available unless the request says otherwise.
    const bool active = body.Has("active") ? body.Flag("active") : true;
    const bool available = body.Has("available") ? body.Flag("available") : true;

    const std::string id = ApiSupport::NewId("itm");
    TransactionScope tx(ctx.Db(), restoId);
    ctx.Db()
        .Prepare(
            "INSERT INTO items(item_id, resto_id, category_id, item_name, description, small_description, "
            "price, image_name, available, active, udt_unix, cdt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?)")
        .BindAll(id, restoId, categoryId, name, description, smallDescription, price, imageName,
                 available ? 1 : 0, active ? 1 : 0, ApiSupport::NowUnix(), ApiSupport::NowText())
        .Run();
    tx.Commit();
    return RowById(ctx, id);
}

// Loads the stored row, lays the sent fields over it and writes the result back, so a field
// missing from the request keeps its value.
nlohmann::ordered_json ItemApi::UpdateData(ApiContext& ctx, const RequestBody& body)
{
    const std::string restoId = ApiSupport::RequireRestaurant(ctx, body);
    const std::string id = body.Text("item_id");

    std::string name, description, smallDescription, categoryId, imageName;
    double price = 0;
    bool available = true, active = true;
    {
        // The restaurant in the condition makes another restaurant's product look unknown. The
        // block ends the statement's life before the transaction starts.
        auto st =
            ctx.Db().Prepare("SELECT item_name, description, small_description, category_id, image_name, "
                             "price, available, active FROM items WHERE item_id = ? AND resto_id = ?");
        st.BindAll(id, restoId);
        if (!st.Step())
            throw ApiError::BadRequest("Unknown item_id");
        name = st.Text(0);
        description = st.Text(1);
        smallDescription = st.Text(2);
        categoryId = st.Text(3);
        imageName = st.Text(4);
        price = st.Real(5);
        available = st.Integer(6) != 0;
        active = st.Integer(7) != 0;
    }
    // The merged texts are checked, not just the sent ones, so a stored text over the limit must
    // be shortened before any other change is accepted.
    name = body.TextOr("item_name", name);
    description = body.TextOr("description", description);
    smallDescription = body.TextOr("small_description", smallDescription);
    CheckTexts(name, description, smallDescription);
    if (body.Has("price"))
        price = CheckPrice(body.Number("price"));
    // Checked only when it changes: a client sending the whole row back can still edit a product
    // whose category has since become inactive.
    if (body.Has("category_id") && body.Text("category_id") != categoryId) {
        categoryId = body.Text("category_id");
        CheckCategory(ctx, restoId, categoryId);
    }
    imageName = body.TextOr("image_name", imageName);
    CheckImageName(imageName);
    if (body.Has("available"))
        available = body.Flag("available");
    if (body.Has("active"))
        active = body.Flag("active");

    // The local imageName already holds the new value, so the old one is read from the table, and
    // before the UPDATE overwrites it.
    const std::string oldImageName = PreviousImage(ctx, id);
    TransactionScope tx(ctx.Db(), restoId);
    // The id alone is enough here, as the SELECT above matched it to the restaurant. cdt is left
    // as it was, so the product keeps its place in the catalogue order.
    ctx.Db()
        .Prepare("UPDATE items SET item_name = ?, description = ?, small_description = ?, price = ?, "
                 "category_id = ?, image_name = ?, available = ?, active = ?, udt_unix = ? WHERE item_id = ?")
        .BindAll(name, description, smallDescription, price, categoryId, imageName, available ? 1 : 0,
                 active ? 1 : 0, ApiSupport::NowUnix(), id)
        .Run();
    tx.Commit();
    // Done after the commit, so a failed update cannot cost the product its picture. Going from
    // a.png to b.png tries to drop a.png; an unchanged name skips this.
    if (oldImageName != imageName)
        DropUnusedPicture(ctx, oldImageName);
    return RowById(ctx, id);
}

} // namespace backoffice
