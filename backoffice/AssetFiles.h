#pragma once

// The picture and icon folders under the assets folder: uploads in, plain downloads out.

#include <filesystem>
#include <optional>
#include <string>

namespace backoffice
{

class AssetFiles
{
public:
    static constexpr std::size_t MaxUploadBytes = 10 * 1024 * 1024;

    // "itemproducts" and "icons" are the only folders served.
    static bool IsServedFolder(const std::string& folder);
    static std::filesystem::path PathFor(const std::filesystem::path& assetsDir, const std::string& folder,
                                         const std::string& name);
    // Writes through a temporary file so a reader never sees half a picture. Throws ApiError.
    static void Store(const std::filesystem::path& assetsDir, const std::string& folder,
                      const std::string& name, const std::string& content);
    static std::optional<std::string> Read(const std::filesystem::path& assetsDir, const std::string& folder,
                                           const std::string& name);
    static std::string ContentType(const std::string& name);
};

} // namespace backoffice
