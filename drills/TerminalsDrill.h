#pragma once

// Many terminals at once: each sends new orders and pays them (with the version sent back) while
// others read the dashboard, the history and the menu. Every acknowledged order must be on disk
// once, as acknowledged.

#include "DrillOptions.h"

namespace drill
{

class TerminalsDrill
{
public:
    // Prints the figures; true when no order was lost, doubled or refused and every read answered.
    static bool Run(const DrillOptions& options);
};

} // namespace drill
