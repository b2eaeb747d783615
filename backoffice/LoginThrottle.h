#pragma once

// Slows down guessing passwords: after a few wrong sign-ins of one user from one address, that
// pair must wait before its next try, twice as long after each further failure (up to a minute).
// A try while it waits is refused at once, so no worker sleeps for it; other users and other
// addresses are not affected. Kept in memory; a restart forgets it.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backoffice
{

class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int FreeFailures = 3;
    static constexpr int MaxWaitSeconds = 60;
    static constexpr std::size_t MaxEntries = 10000;

    // Whole seconds the pair must still wait (rounded up); 0 when it may try now.
    int WaitSeconds(const std::string& username, const std::string& address, Clock::time_point now);
    void Failed(const std::string& username, const std::string& address, Clock::time_point now);
    void Succeeded(const std::string& username, const std::string& address);

private:
    struct Entry {
        int Failures = 0;
        Clock::time_point Until{};
        Clock::time_point Last{};
    };
    static std::string Key(const std::string& username, const std::string& address);

    std::mutex FMutex;
    std::unordered_map<std::string, Entry> FEntries;
};

} // namespace backoffice
