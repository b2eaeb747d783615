#pragma once

// Kitchen and bar stations: a name, a printer, the categories whose dishes go there, a fallback
// station whose printer takes its tickets when its own stays down, and who prints them.

#include "ApiSupport.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

class RequestBody;

struct StationRow {
    std::string StationId, RestoId, Name, Printer, CategoryIds, FallbackId, Owner = "backoffice",
                                                                            Buzzer = "none";
    bool CheckStatus = true;
    std::int64_t DivertSeconds = 120;
    bool Active = true;
};

class StationApi
{
public:
    static constexpr const char* BackofficeOwner = "backoffice";

    static nlohmann::ordered_json GetData(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json InsertData(ApiContext& ctx, const RequestBody& body);
    static nlohmann::ordered_json UpdateData(ApiContext& ctx, const RequestBody& body);

    // The restaurant's active stations, in the order they were made.
    static std::vector<StationRow> Active(Database& db, const std::string& restoId);
    static std::optional<StationRow> Load(Database& db, const std::string& stationId);
    // `--station NAME=tcp://HOST:PORT`: the station of that name of the database's first restaurant
    // gets that printer, made (taking every dish) when missing. Throws std::invalid_argument.
    static void Configure(Storage& store, const std::string& nameAndPrinter);
    // Throws ApiError 400 unless the printer is "", tcp://HOST:PORT, serial:DEVICE or bluetooth:ADDRESS.
    static void CheckPrinter(const std::string& printer);
};

} // namespace backoffice
