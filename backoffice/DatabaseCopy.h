#pragma once

// Copies a single restaurant's back-office (its SQLite file and its pictures) into another
// database, typically a group's PostgreSQL one. Rows the target already holds are left as they
// are, so a second run copies only what is new.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace backoffice
{

class Storage;

struct DatabaseCopyResult {
    // Rows written per table, and rows the target had already.
    std::map<std::string, std::int64_t> Copied;
    std::map<std::string, std::int64_t> AlreadyThere;
    int PicturesCopied = 0;
    int PicturesAlreadyThere = 0;
    // One line for the console.
    std::string Summary() const;
};

class DatabaseCopy
{
public:
    // Throws DatabaseError (nothing written) when the source is not a back-office database of a
    // known version, when one of its restaurant ids names another restaurant in the target, or
    // when one of its user names is taken by another user there.
    static DatabaseCopyResult Run(const std::string& sourceFile, Storage& target,
                                  const std::filesystem::path& sourceAssets,
                                  const std::filesystem::path& targetAssets);
};

} // namespace backoffice
