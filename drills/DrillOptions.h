#pragma once

// The command line of karvel-drill. A value left unset takes the drill's own default (its short
// form's with --short).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace drill
{

struct DrillOptions {
    std::string Drill; // terminals, kill, stall, life, kitchen or all
    std::filesystem::path Backoffice;
    bool Short = false;
    std::optional<int> Terminals;
    std::optional<int> Orders;
    std::optional<int> Readers;
    std::optional<int> Rounds;
    std::optional<int> Stalled;
    std::optional<int> Seconds;
    std::optional<int> Offline;    // kitchen: how long a terminal is offline, in seconds
    std::optional<int> Outage;     // kitchen: how long the kitchen printer refuses, each time
    std::optional<int> Repeats;    // kitchen: sends repeated at once
    std::string StallKind = "mix"; // mix, header, body or silent
    unsigned Seed = 0;
    bool Keep = false;
    bool ShowHelp = false;

    // `backoffice`: the program run when --backoffice names none. Throws std::invalid_argument
    // with a message for the user.
    static DrillOptions Parse(const std::vector<std::string>& args, std::filesystem::path backoffice);
    static std::string Usage();
    // The option's value, else the default of the long or the short form.
    static int Pick(const std::optional<int>& value, bool isShort, int full, int shortForm)
    {
        return value ? *value : isShort ? shortForm : full;
    }
};

} // namespace drill
