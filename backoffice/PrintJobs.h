#pragma once

// Each print of a kitchen ticket: the first, a copy, or a diversion to another station's printer.
// A job is pending until its printer took it; exactly one owner prints it, by claiming it in the
// database for a while (so that two back-office processes on one database never both print it),
// and marks it printed, or failed with the time of the next try.

#include "Database.h"
#include "TicketEncoder.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backoffice
{

struct PrintJob {
    std::string JobId, RestoId, TicketId, StationId, Heading, State;
    std::int64_t Attempts = 0;
};

class PrintJobs
{
public:
    static std::int64_t NowMs();

    // A new pending job; returns its id.
    static std::string Add(Database& db, const std::string& restoId, const std::string& ticketId,
                           const std::string& stationId, const std::string& heading, std::int64_t nowMs);
    static std::optional<PrintJob> Load(Database& db, const std::string& jobId);
    // The ticket as this job prints it: its station's buzzer, and the job's heading.
    static TicketDocument Document(Database& db, const std::string& jobId);

    // Jobs due now on stations the back-office prints (network printers), oldest first.
    static std::vector<std::string> DueForBackoffice(Database& db, std::int64_t nowMs, int limit);
    // Jobs due now on the stations a till prints.
    static std::vector<std::string> DueForTill(Database& db, const std::string& restoId,
                                               const std::string& tillId, std::int64_t nowMs, int limit);
    // Takes the job for `owner` until nowMs + leaseMs unless another owner holds it or it is done.
    static bool Claim(Database& db, const std::string& jobId, const std::string& owner, std::int64_t nowMs,
                      std::int64_t leaseMs);
    // Only the owner holding the claim reports; false when it holds none (the claim ran out).
    static bool Printed(Database& db, const std::string& jobId, const std::string& owner, std::int64_t nowMs);
    static bool Failed(Database& db, const std::string& jobId, const std::string& owner,
                       const std::string& error, std::int64_t nextMs);
    // Gives a claimed job back untried, due at once.
    static void Release(Database& db, const std::string& jobId, const std::string& owner);
    // The wait before the next try after `attempts` failed ones: doubling from `firstMs` up to `maxMs`.
    static std::int64_t Backoff(std::int64_t attempts, std::int64_t firstMs, std::int64_t maxMs);

    // Pending first prints past their station's divert time whose station has a fallback.
    static std::vector<PrintJob> DueForDivert(Database& db, std::int64_t nowMs);
    // Moves a pending job to another station's printer (its fallback when `toStationId` is empty),
    // headed "DIVERTED FROM <station>"; in the caller's transaction. Returns the new job. Throws
    // ApiError (400 no such station, 409 printed already or being printed now).
    static PrintJob Divert(Database& db, const PrintJob& job, const std::string& toStationId,
                           std::int64_t nowMs);
    // A copy of the ticket on its station's printer, headed "COPY n".
    static PrintJob Reprint(Database& db, const std::string& ticketId, std::int64_t nowMs);
};

} // namespace backoffice
