#pragma once

// A chaos evening for the kitchen tickets: terminals take orders and add and void dishes, one
// terminal is offline for a while and then sends again all it kept, the kitchen printer refuses
// connections twice, and sends are repeated. Counted from the tickets the printers received:
// every dish reaches each of its stations exactly once, no ticket prints twice, and every ticket
// not yet printed is listed as unprinted.

#include "DrillOptions.h"

namespace drill
{

class KitchenDrill
{
public:
    // Prints the evening's figures; true when nothing was lost, doubled or unseen.
    static bool Run(const DrillOptions& options);
};

} // namespace drill
