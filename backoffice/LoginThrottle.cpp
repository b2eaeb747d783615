/*
 * Counts failed sign-ins per pair of user and address in one map and turns the count into a time
 * before which the pair must wait. WaitSeconds only reads; the count changes when the caller
 * reports an outcome through Failed or Succeeded. These three take the same mutex.
 */
#include "LoginThrottle.h"

#include <algorithm>
#include <cctype>

namespace backoffice
{

std::string LoginThrottle::Key(const std::string& username, const std::string& address)
{
    // Lowercased so that "Till1" and "till1" share one count; the cast to unsigned char keeps
    // bytes above 127 valid for tolower.
    std::string key = username;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key + '\n' + address;
}

int LoginThrottle::WaitSeconds(const std::string& username, const std::string& address, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(FMutex);
    const auto it = FEntries.find(Key(username, address));
    if (it == FEntries.end() || it->second.Until <= now)
        return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.Until - now).count();
    return int((left + 999) / 1000);
}

void LoginThrottle::Failed(const std::string& username, const std::string& address, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(FMutex);
    // Bounded: when full, the pairs quiet for longest go (a flood of made-up names cannot grow it).
    if (FEntries.size() >= MaxEntries) {
        // No entry dropped here still has a wait running, since Until lies at most MaxWaitSeconds
        // after Last.
        for (auto it = FEntries.begin(); it != FEntries.end();)
            it = now - it->second.Last > std::chrono::seconds(MaxWaitSeconds) ? FEntries.erase(it)
                                                                              : std::next(it);
        if (FEntries.size() >= MaxEntries)
            FEntries.erase(
                std::min_element(FEntries.begin(), FEntries.end(),
                                 [](const auto& a, const auto& b) { return a.second.Last < b.second.Last; }));
    }
    Entry& entry = FEntries[Key(username, address)];
    ++entry.Failures;
    entry.Last = now;
    if (entry.Failures >= FreeFailures) {
        // The third failure gives 1 second, the fourth 2, the eighth 32; the ninth would give 64
        // and is cut to 60. Capping the shift at 6 keeps it from overflowing.
        const int doublings = std::min(entry.Failures - FreeFailures, 6);
        entry.Until = now + std::chrono::seconds(std::min(1 << doublings, MaxWaitSeconds));
    }
}

void LoginThrottle::Succeeded(const std::string& username, const std::string& address)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FEntries.erase(Key(username, address));
}

} // namespace backoffice
