#pragma once

// The demo restaurant that `--seed demo` puts into an empty database.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

class Storage;

struct DemoSeedResult {
    std::string RestoId;
    std::vector<std::string> Usernames;
    bool Seeded = false; // false: the database already held a restaurant
};

class DemoSeed
{
public:
    static constexpr const char* RestoId = "KRV0001";

    // Fills an empty database and copies the seed pictures and icons into the assets folder.
    // A database that already holds a restaurant is left as it is.
    static DemoSeedResult Run(Storage& store, const std::filesystem::path& assetsDir,
                              const std::filesystem::path& seedDir, const std::string& password);

    // The folder holding the seed pictures: "seed" beside the program, else the source tree's.
    static std::filesystem::path FindSeedDir(const std::filesystem::path& programPath);

    // Whether the demo users' stored hash matches this password.
    static bool PasswordMatches(Storage& store, const std::string& username, const std::string& password);
};

} // namespace backoffice
