#pragma once

// Terminals send orders and, at a random moment, the back-office is killed with SIGKILL. The
// database must pass its integrity check and hold every order acknowledged so far, once; then the
// back-office starts again on the same file, the tills send again what got no answer, and the
// next round begins.

#include "DrillOptions.h"

namespace drill
{

class KillDrill
{
public:
    // Prints each round and the totals; true when every round's database was intact and held
    // every acknowledged order once, and every send made again after a restart was taken.
    static bool Run(const DrillOptions& options);
};

} // namespace drill
