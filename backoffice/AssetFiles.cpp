#include "AssetFiles.h"

#include "ApiError.h"
#include "BackofficeCrypto.h"
#include "RequestBody.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace backoffice
{

namespace fs = std::filesystem;

bool AssetFiles::IsServedFolder(const std::string& folder)
{
    return folder == "itemproducts" || folder == "icons";
}

fs::path AssetFiles::PathFor(const fs::path& assetsDir, const std::string& folder, const std::string& name)
{
    return assetsDir / folder / name;
}

void AssetFiles::Store(const fs::path& assetsDir, const std::string& folder, const std::string& name,
                       const std::string& content)
{
    if (!IsServedFolder(folder))
        throw ApiError::NotFound("Unknown folder");
    if (!RequestBody::IsPlainFileName(name))
        throw ApiError::BadRequest("The file name must be one plain name of at most 200 characters");
    if (content.size() > MaxUploadBytes)
        throw ApiError(413, "The file is larger than 10 MB");

    std::error_code ec;
    fs::create_directories(assetsDir / folder, ec);
    const fs::path target = PathFor(assetsDir, folder, name);
    const fs::path temp = assetsDir / folder / (".upload-" + BackofficeCrypto::RandomHex(8));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            throw ApiError(500, "The file could not be stored");
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw ApiError(500, "The file could not be stored");
    }
}

std::optional<std::string> AssetFiles::Read(const fs::path& assetsDir, const std::string& folder,
                                            const std::string& name)
{
    if (!IsServedFolder(folder) || !RequestBody::IsPlainFileName(name))
        return std::nullopt;
    const fs::path path = PathFor(assetsDir, folder, name);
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

std::string AssetFiles::ContentType(const std::string& name)
{
    std::string ext = fs::path(name).extension().string();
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
