#pragma once

// A table of what an order may go through and which sums it may carry, each row sent to the
// running back-office over HTTP: the answer it must give, and what it must have stored after.

#include "DrillOptions.h"

namespace drill
{

class LifeDrill
{
public:
    // Prints each row as PASS or FAIL; true when every row held.
    static bool Run(const DrillOptions& options);
};

} // namespace drill
