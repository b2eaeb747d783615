/*
 * Copies the rows of a SQLite back-office file into another store, then its pictures. Run opens
 * both stores and, in one transaction on the target, checks for clashes and copies table after
 * table, so a failure there leaves no rows behind. Pictures follow after the commit. Conflicting
 * rows are skipped and counted, which allows the copy to be repeated, and the counts end up in the
 * result that Summary turns into text.
 */
#include "DatabaseCopy.h"

#include "ApiError.h"
#include "AssetFiles.h"
#include "Storage.h"

#include <vector>

namespace backoffice
{

namespace fs = std::filesystem;

namespace
{
// Parents before the rows that name them.
constexpr const char* Tables[] = {"restaurants",
                                  "users",
                                  "menu_entries",
                                  "user_menu",
                                  "categories",
                                  "items",
                                  "modifier_classes",
                                  "modifier_choices",
                                  "item_modifier_classes",
                                  "dining_tables",
                                  "transactions",
                                  "transaction_lines",
                                  "payments",
                                  "order_splits",
                                  "stations",
                                  "kitchen_sent",
                                  "kitchen_tickets",
                                  "kitchen_ticket_lines",
                                  "print_jobs"};

// Stops before anything is written when the source would mix with another restaurant's rows.
void CheckNoClash(Database& source, Database& target)
{
    auto restaurants = source.Prepare("SELECT resto_id, resto_name FROM restaurants");
    while (restaurants.Step()) {
        auto there = target.Prepare("SELECT resto_name FROM restaurants WHERE resto_id = ?");
        there.Bind(1, restaurants.Text(0));
        // The same id with the same name is taken as the same restaurant, so a repeated run
        // passes. Only a different name stops the copy.
        if (there.Step() && there.Text(0) != restaurants.Text(1))
            throw DatabaseError("the restaurant id " + restaurants.Text(0) + " is already used by \"" +
                                there.Text(0) + "\" in the target database; nothing was copied");
    }
    auto users = source.Prepare("SELECT user_id, username FROM users");
    while (users.Step()) {
        auto there = target.Prepare("SELECT user_id FROM users WHERE username = ?");
        there.Bind(1, users.Text(1));
        // A user name may exist already if it belongs to the same user_id. Without this check the
        // insert could be skipped as a conflict, leaving the rows that refer to the source's
        // user_id without their user.
        if (there.Step() && there.Text(0) != users.Text(0))
            throw DatabaseError("the user name " + users.Text(1) +
                                " is taken by another user in the target database; rename it in the "
                                "source first; nothing was copied");
    }
}

void CopyTable(Database& source, Database& target, const std::string& table, DatabaseCopyResult& result)
{
    // In the order the rows were added, so that lists with ties keep their order in the target.
    auto rows = source.Prepare("SELECT * FROM " + table + " ORDER BY rowid");
    // The column list comes from the source, so each of its columns must exist under the same name
    // in the target. Three columns a, b, c give "a, b, c" and "?, ?, ?".
    const int columns = rows.ColumnCount();
    std::string names, marks;
    for (int c = 0; c < columns; ++c) {
        names += (c ? ", " : "") + rows.ColumnName(c);
        marks += c ? ", ?" : "?";
    }
    // One prepared insert serves the whole table. DO NOTHING applies to a conflict on any unique
    // key, not just the primary one, and the target's row is left unchanged.
    auto insert = target.Prepare("INSERT INTO " + table + " (" + names + ") VALUES (" + marks +
                                 ") ON CONFLICT DO NOTHING");
    std::int64_t copied = 0, there = 0;
    while (rows.Step()) {
        // A statement that has been stepped must be reset before SQLite accepts new values for it.
        insert.Reset();
        for (int c = 0; c < columns; ++c) {
            // The kind is read for each value rather than once per column, because SQLite lets the
            // rows of one column hold different types. Columns count from 0 and placeholders from
            // 1, hence c + 1.
            switch (rows.ColumnKind(c)) {
            case Statement::Kind::Integer:
                insert.Bind(c + 1, rows.Integer(c));
                break;
            case Statement::Kind::Real:
                insert.Bind(c + 1, rows.Real(c));
                break;
            case Statement::Kind::Null:
                insert.BindNull(c + 1);
                break;
            default:
                insert.Bind(c + 1, rows.Text(c));
            }
        }
        // Changes is read straight after the insert, before another statement can alter it: above
        // 0 the row was written, at 0 it was already there.
        insert.Run();
        (target.Changes() > 0 ? copied : there) += 1;
    }
    result.Copied[table] = copied;
    result.AlreadyThere[table] = there;
}
} // namespace

std::string DatabaseCopyResult::Summary() const
{
    std::string copied, there;
    // Tables with a count of 0 are left out, and the map yields names alphabetically, not in copy
    // order. With 12 items and 0 users the text starts "copied: 12 items".
    for (const auto& [table, count] : Copied)
        if (count)
            copied += (copied.empty() ? "" : ", ") + std::to_string(count) + " " + table;
    for (const auto& [table, count] : AlreadyThere)
        if (count)
            there += (there.empty() ? "" : ", ") + std::to_string(count) + " " + table;
    return "copied: " + (copied.empty() ? std::string("no rows") : copied) + "; " +
           std::to_string(PicturesCopied) + " pictures" +
           " · already there: " + (there.empty() ? std::string("no rows") : there) + "; " +
           std::to_string(PicturesAlreadyThere) + " pictures";
}

DatabaseCopyResult DatabaseCopy::Run(const std::string& sourceFile, Storage& target,
                                     const fs::path& sourceAssets, const fs::path& targetAssets)
{
    std::error_code ec;
    // Tested before opening, because opening a missing SQLite path would create an empty database.
    // The error_code form returns false instead of throwing when the path cannot be examined.
    if (!fs::is_regular_file(sourceFile, ec))
        throw DatabaseError("there is no database file " + sourceFile);
    // Opening brings a file of an older program up to date, as a start on it would.
    Storage sourceStore(sourceFile);
    // The leases must outlive the references taken from them and the transaction below, so they
    // are held until the function returns.
    auto sourceLease = sourceStore.Connect();
    auto targetLease = target.Connect();
    Database& source = sourceLease.Db();
    Database& to = targetLease.Db();

    DatabaseCopyResult result;
    {
        TransactionScope tx(to);
        // Must follow the start of the transaction, since the deferral lasts only for that
        // transaction. References between rows are then checked at commit.
        to.DeferForeignKeys();
        CheckNoClash(source, to);
        for (const char* table : Tables)
            CopyTable(source, to, table, result);
        tx.Commit();
    }
    // After the rows: a picture without its product is harmless, a product without its picture
    // only until this is run again.
    try {
        // The rows are already committed here, so a failure with the pictures does not undo them.
        // A later run skips those rows and tries the pictures again.
        const AssetFiles::ImportCount pictures =
            AssetFiles(targetAssets, target).Import(sourceAssets, true, &to);
        result.PicturesCopied = pictures.Copied;
        result.PicturesAlreadyThere = pictures.AlreadyThere;
    } catch (const ApiError& e) {
        // Turned into DatabaseError so that the caller gets the same error type as for the rows.
        throw DatabaseError(std::string("a picture cannot be copied: ") + e.what());
    }
    return result;
}

} // namespace backoffice
