/*
 * Turns the words of the command line into a DrillOptions, or throws std::invalid_argument with a
 * message to show. Parse() walks the words once, splitting --flag=value and handing numbers to
 * Number() with the flag's range, and checks the drill's name and the program's path after the
 * walk. The optional counts and times stay unset when not given, so that a drill can put in its
 * own default through Pick().
 */
#include "DrillOptions.h"

#include <charconv>
#include <random>
#include <stdexcept>

namespace drill
{

namespace
{
// The whole text must be one number in the range: "20s" stops from_chars before the end, "" and
// "+5" give no number, and a value too large for an int sets ec; each ends in the same message.
int Number(const std::string& flag, const std::string& text, int low, int high)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw std::invalid_argument(flag + " must be a number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
    return value;
}
} // namespace

DrillOptions DrillOptions::Parse(const std::vector<std::string>& args, std::filesystem::path backoffice)
{
    DrillOptions o;
    // At most 999999, which lies within what --seed takes, so a seed printed by a run can be given
    // again.
    o.Seed = std::random_device{}() % 1000000;
    o.Backoffice = std::move(backoffice);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // Split at the first equals sign, so --backoffice=/a=b names the path /a=b.
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        // Takes the text after the equals sign, else the next word, and then moves the loop's own
        // i past it. It must run at most once per option, and it takes the next word even when
        // that looks like an option: --seed --short fails in Number().
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw std::invalid_argument(flag + " needs a value");
            return args[++i];
        };
        if (flag == "--help" || flag == "-h")
            o.ShowHelp = true;
        else if (flag == "--short")
            o.Short = true;
        else if (flag == "--keep")
            o.Keep = true;
        else if (flag == "--backoffice")
            o.Backoffice = value();
        else if (flag == "--terminals")
            o.Terminals = Number(flag, value(), 1, 50);
        else if (flag == "--orders")
            o.Orders = Number(flag, value(), 1, 100000);
        else if (flag == "--readers")
            o.Readers = Number(flag, value(), 0, 50);
        else if (flag == "--rounds")
            o.Rounds = Number(flag, value(), 1, 1000);
        else if (flag == "--stalled")
            o.Stalled = Number(flag, value(), 1, 900);
        else if (flag == "--seconds")
            o.Seconds = Number(flag, value(), 1, 600);
        else if (flag == "--offline")
            o.Offline = Number(flag, value(), 1, 3600);
        else if (flag == "--outage")
            o.Outage = Number(flag, value(), 1, 600);
        else if (flag == "--repeats")
            o.Repeats = Number(flag, value(), 0, 100000);
        else if (flag == "--stall") {
            o.StallKind = value();
            if (o.StallKind != "mix" && o.StallKind != "header" && o.StallKind != "body" &&
                o.StallKind != "silent")
                throw std::invalid_argument("--stall is one of mix, header, body, silent");
        } else if (flag == "--seed")
            o.Seed = unsigned(Number(flag, value(), 0, 999999999));
        else if (flag.rfind("-", 0) != 0 && o.Drill.empty())
            o.Drill = flag;
        else
            throw std::invalid_argument("unknown option " + args[i]);
    }
    // Help returns before the checks below, so it works with no program path; a bad word elsewhere
    // on the line, before or after --help, has thrown already.
    if (o.ShowHelp)
        return o;
    if (o.Drill.empty())
        o.Drill = "all";
    if (o.Drill != "terminals" && o.Drill != "kill" && o.Drill != "stall" && o.Drill != "life" &&
        o.Drill != "kitchen" && o.Drill != "all")
        throw std::invalid_argument("the drill is one of terminals, kill, stall, life, kitchen, all");
    // Empty when the caller passed no default and the option is absent, or when it was given as
    // --backoffice= with nothing after it.
    if (o.Backoffice.empty())
        throw std::invalid_argument("--backoffice must name the karvel-backoffice program");
    return o;
}

std::string DrillOptions::Usage()
{
    // The defaults in brackets are plain text: the numbers in force are those the drills pass to
    // Pick(), such as 6 for --rounds in KillDrill::Run, so a change there needs one here.
    return "usage: karvel-drill [terminals|kill|stall|life|kitchen|all] [options]\n"
           "  --backoffice PATH  the karvel-backoffice program to run (default: the one of this build)\n"
           "  --short            the CI form of each drill: a few seconds\n"
           "  --terminals N      terminals sending orders (terminals: 20, at most 50; kill: 8; kitchen: 3)\n"
           "  --orders N         orders per terminal (terminals: 50); kitchen: orders in all (200)\n"
           "  --readers N        terminals reading the dashboard, history and menu meanwhile (4)\n"
           "  --rounds N         kill -9 rounds (6)\n"
           "  --stalled N        stalled connections held open (64)\n"
           "  --seconds N        how long the stalled connections are held (30); kitchen: how long\n"
           "                     the evening's sends take (240)\n"
           "  --offline N        kitchen: seconds the last terminal is offline, keeping its sends (120)\n"
           "  --outage N         kitchen: seconds the kitchen printer refuses, twice (30)\n"
           "  --repeats N        kitchen: sends repeated at once, as a double tap or a retry (50)\n"
           "  --stall KIND       mix (half trickle a header, a quarter a body, a quarter silent), or\n"
           "                     only header, body or silent connections\n"
           "  --seed N           seed of the random moments and orders (printed when not given)\n"
           "  --keep             keep the temporary folder (database, key file, log)\n"
           "Exit code 0 when every order was kept, every row of the order table held and every\n"
           "request of the normal terminal was answered; 1 otherwise; 2 for a bad command line.\n";
}

} // namespace drill
