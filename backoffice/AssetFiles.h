#pragma once

// The picture and icon folders: uploads in, plain downloads out. Beside a SQLite database they are
// files under the assets folder; on PostgreSQL they live in the database itself, so that every
// back-office process of a group serves the same pictures whichever machine it runs on.

#include <filesystem>
#include <optional>
#include <string>

namespace backoffice
{

class Database;
class Storage;

class AssetFiles
{
public:
    static constexpr std::size_t MaxUploadBytes = 10 * 1024 * 1024;

    AssetFiles(std::filesystem::path assetsDir, Storage& store);
    bool InDatabase() const { return FInDatabase; }

    // "itemproducts" and "icons" are the only folders served.
    static bool IsServedFolder(const std::string& folder);
    // Replaces a picture of that name whole: a reader never sees half of one. Throws ApiError.
    // On PostgreSQL `db` is the connection the caller holds, if it holds one; else one is taken.
    void Store(const std::string& folder, const std::string& name, const std::string& content,
               Database* db = nullptr) const;
    std::optional<std::string> Read(const std::string& folder, const std::string& name,
                                    Database* db = nullptr) const;
    bool Exists(const std::string& folder, const std::string& name, Database* db = nullptr) const;
    void Remove(const std::string& folder, const std::string& name, Database* db = nullptr) const;
    static std::string ContentType(const std::string& name);

    struct ImportCount {
        int Copied = 0;
        int AlreadyThere = 0;
    };
    // Takes in the pictures of a folder laid out as an assets folder (itemproducts/, icons/); with
    // keepExisting a name already here is left as it is. Throws ApiError naming the file.
    ImportCount Import(const std::filesystem::path& from, bool keepExisting, Database* db = nullptr) const;

private:
    std::filesystem::path PathFor(const std::string& folder, const std::string& name) const;
    // Runs `use` on the caller's connection, or on one taken for it.
    template <typename Use> auto OnDatabase(Database* db, Use use) const;
    std::filesystem::path FDir;
    Storage& FStore;
    bool FInDatabase = false;
};

} // namespace backoffice
