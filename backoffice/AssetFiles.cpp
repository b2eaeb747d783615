/*
 * Keeps uploaded pictures in one of two places, chosen once in the constructor by the store's SQL
 * dialect: rows of asset_files on PostgreSQL, files under the assets folder otherwise. Store,
 * Read, Exists and Remove first check folder and name, then branch on that choice. Database work
 * goes through OnDatabase, which uses the caller's connection or leases one for the call. Import
 * is built on Exists and Store, so it follows the same rules in both places.
 */
#include "AssetFiles.h"

#include "ApiError.h"
#include "BackofficeCrypto.h"
#include "RequestBody.h"
#include "Storage.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace backoffice
{

namespace fs = std::filesystem;

namespace
{
// Content travels to and from PostgreSQL as hex text, since it is bound and read as text and
// picture bytes may include zeros. Each byte becomes two digits: 0x4a gives "4a".
std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string FromHex(const std::string& hex)
{
    // Understands lower-case digits, which is what PostgreSQL's encode writes. For "4a" the values
    // are 4 and 10, and 4 << 4 | 10 is 0x4a.
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out(hex.size() / 2, '\0');
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out[i / 2] = static_cast<char>(value(hex[i]) << 4 | value(hex[i + 1]));
    return out;
}

// Lets Read, Exists and Remove treat a bad folder or name as a picture that is not there, where
// Store throws. The name must be checked before PathFor, which joins its parts without looking at
// them.
bool Servable(const std::string& folder, const std::string& name)
{
    return AssetFiles::IsServedFolder(folder) && RequestBody::IsPlainFileName(name);
}
} // namespace

AssetFiles::AssetFiles(fs::path assetsDir, Storage& store)
    : FDir(std::move(assetsDir)), FStore(store), FInDatabase(store.Dialect() == SqlDialect::Postgres)
{
}

template <typename Use> auto AssetFiles::OnDatabase(Database* db, Use use) const
{
    // A caller that holds a connection should pass it: its work then stays on that connection, and
    // no second one is leased while the first is held.
    if (db)
        return use(*db);
    // The lease lives until `use` has returned, so `use` must return plain values and not a
    // statement or anything else tied to the connection.
    auto lease = FStore.Connect();
    return use(lease.Db());
}

bool AssetFiles::IsServedFolder(const std::string& folder)
{
    return folder == "itemproducts" || folder == "icons";
}

fs::path AssetFiles::PathFor(const std::string& folder, const std::string& name) const
{
    return FDir / folder / name;
}

void AssetFiles::Store(const std::string& folder, const std::string& name, const std::string& content,
                       Database* db) const
{
    // All checks come before the branch, so the limits are the same for files and database.
    // Content of exactly MaxUploadBytes is still accepted.
    if (!IsServedFolder(folder))
        throw ApiError::NotFound("Unknown folder");
    if (!RequestBody::IsPlainFileName(name))
        throw ApiError::BadRequest("The file name must be one plain name of at most 200 characters");
    if (content.size() > MaxUploadBytes)
        throw ApiError(413, "The file is larger than 10 MB");

    if (FInDatabase) {
        OnDatabase(db, [&](Database& d) {
            // One upsert statement replaces an existing picture, so a second upload of the same
            // name is not an error.
            d.Prepare("INSERT INTO asset_files(folder, name, content) VALUES (?, ?, decode(?, 'hex')) "
                      "ON CONFLICT (folder, name) DO UPDATE SET content = excluded.content")
                .BindAll(folder, name, Hex(content))
                .Run();
        });
        return;
    }
    std::error_code ec;
    // The error code is not looked at here: if the folder is missing, opening the temporary file
    // fails and gives the 500 below.
    fs::create_directories(FDir / folder, ec);
    const fs::path target = PathFor(folder, name);
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system. The random part keeps simultaneous uploads apart, and the leading dot makes Import
    // skip leftovers.
    const fs::path temp = FDir / folder / (".upload-" + BackofficeCrypto::RandomHex(8));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            throw ApiError(500, "The file could not be stored");
    }
    // The stream was closed at the end of the block above, so its buffer is written out before the
    // file takes its final name.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw ApiError(500, "The file could not be stored");
    }
}

std::optional<std::string> AssetFiles::Read(const std::string& folder, const std::string& name,
                                            Database* db) const
{
    if (!Servable(folder, name))
        return std::nullopt;
    // The return type is spelled out because the lambda returns both nullopt and a string.
    if (FInDatabase)
        return OnDatabase(db, [&](Database& d) -> std::optional<std::string> {
            auto st =
                d.Prepare("SELECT encode(content, 'hex') FROM asset_files WHERE folder = ? AND name = ?");
            st.BindAll(folder, name);
            if (!st.Step())
                return std::nullopt;
            return FromHex(st.Text(0));
        });
    const fs::path path = PathFor(folder, name);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool AssetFiles::Exists(const std::string& folder, const std::string& name, Database* db) const
{
    if (!Servable(folder, name))
        return false;
    if (FInDatabase)
        return OnDatabase(db, [&](Database& d) {
            auto st = d.Prepare("SELECT 1 FROM asset_files WHERE folder = ? AND name = ?");
            st.BindAll(folder, name);
            return st.Step();
        });
    std::error_code ec;
    return fs::is_regular_file(PathFor(folder, name), ec);
}

void AssetFiles::Remove(const std::string& folder, const std::string& name, Database* db) const
{
    if (!Servable(folder, name))
        return;
    if (FInDatabase) {
        OnDatabase(db, [&](Database& d) {
            d.Prepare("DELETE FROM asset_files WHERE folder = ? AND name = ?").BindAll(folder, name).Run();
        });
        return;
    }
    std::error_code ec;
    // A file that is already gone is not an error: the error code overload does not throw.
    fs::remove(PathFor(folder, name), ec);
}

AssetFiles::ImportCount AssetFiles::Import(const fs::path& from, bool keepExisting, Database* db) const
{
    ImportCount count;
    for (const char* folder : {"itemproducts", "icons"}) {
        std::error_code ec;
        // A source without one of the two folders is accepted, and the other is still imported.
        if (!fs::is_directory(from / folder, ec))
            continue;
        for (const auto& entry : fs::directory_iterator(from / folder, ec)) {
            const std::string name = entry.path().filename().string();
            // Hidden names are an upload's temporary file, never a picture.
            if (!entry.is_regular_file() || name.empty() || name[0] == '.')
                continue;
            // Without keepExisting, a picture of the same name is replaced and counted as copied.
            if (keepExisting && Exists(folder, name, db)) {
                ++count.AlreadyThere;
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            try {
                Store(folder, name, content.str(), db);
            } catch (const ApiError& e) {
                // The status is kept and the path put in front, so the message tells which file
                // stopped the import. Files stored before it are not undone here.
                throw ApiError(e.Status(), entry.path().string() + ": " + e.what());
            }
            ++count.Copied;
        }
    }
    return count;
}

std::string AssetFiles::ContentType(const std::string& name)
{
    std::string ext = fs::path(name).extension().string();
    // Lower-casing makes "photo.JPG" an image/jpeg. The parameter is unsigned because tolower is
    // undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".png")
        return "image/png";
    if (ext == ".svg")
        return "image/svg+xml";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".webp")
        return "image/webp";
    return "application/octet-stream";
}

} // namespace backoffice
