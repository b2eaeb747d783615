// karvel-drill: runs the back-office drills against a real karvel-backoffice process and prints
// their figures. Exit code 0 only when every order was kept and every answer was the right one.

#include "DrillOptions.h"
#include "KillDrill.h"
#include "KitchenDrill.h"
#include "LifeDrill.h"
#include "StallDrill.h"
#include "TerminalsDrill.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>

using namespace drill;

int main(int argc, char** argv)
{
    DrillOptions options;
    try {
        options =
            DrillOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), KARVEL_BACKOFFICE_PROGRAM);
    } catch (const std::invalid_argument& e) {
        std::cerr << "karvel-drill: " << e.what() << "\n" << DrillOptions::Usage();
        return 2;
    }
    if (options.ShowHelp) {
        std::cout << DrillOptions::Usage();
        return 0;
    }
    // A peer that closes while a stalled connection writes must not end the drill.
    std::signal(SIGPIPE, SIG_IGN);

    struct Entry {
        const char* Name;
        bool (*Run)(const DrillOptions&);
    };
    const Entry drills[] = {{"life", LifeDrill::Run},
                            {"terminals", TerminalsDrill::Run},
                            {"stall", StallDrill::Run},
                            {"kill", KillDrill::Run},
                            {"kitchen", KitchenDrill::Run}};
    bool pass = true;
    for (const Entry& d : drills) {
        if (options.Drill != "all" && options.Drill != d.Name)
            continue;
        try {
            pass = d.Run(options) && pass;
        } catch (const std::exception& e) {
            std::printf("   FAIL: %s\n", e.what());
            pass = false;
        }
    }
    if (options.Drill == "all")
        std::printf("== all drills: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
