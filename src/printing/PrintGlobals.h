#pragma once

// The receipt printer object, one for the whole run, created and released by the start-up
// routine. Null before creation and after release; check before use.

class TOrvBluetoothPrint;

namespace Globals
{
inline TOrvBluetoothPrint* Printer = nullptr;
} // namespace Globals
