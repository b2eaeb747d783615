#pragma once

// Stalled connections held open while one normal terminal takes orders and reads: every request
// of the normal terminal must be answered, and its orders kept.

#include "DrillOptions.h"

namespace drill
{

class StallDrill
{
public:
    // Prints the connections held and the normal terminal's figures before and during the stall;
    // true when every normal request was answered and every order kept.
    static bool Run(const DrillOptions& options);
};

} // namespace drill
