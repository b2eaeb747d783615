#pragma once

// A kitchen ticket as the bytes an ESC/POS printer takes, in text mode: no prices, each dish in
// large print with its quantity, modifiers and note, cancellations in red where the printer has
// it, a cut at the end and the buzzer when the printer's profile has one.

#include "KitchenDelta.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace backoffice
{

struct TicketDocument {
    std::string StationName;
    std::string Heading; // "", "COPY n" or "DIVERTED FROM <station>"
    std::int64_t TicketNo = 0;
    std::string TableNumber, OrderType, CustomerName, Waiter, Time, Invoice;
    std::vector<TicketLine> Lines;
    std::string Buzzer; // "none", "escb" (ESC B) or "star" (ESC GS BEL)
};

class TicketEncoder
{
public:
    static bool IsBuzzer(const std::string& name);
    static std::string Encode(const TicketDocument& ticket);
    // The text as the printer's code page shows it: ASCII kept, control characters dropped, any
    // other character a '?' (text mode has no UTF-8).
    static std::string Printable(std::string_view utf8);
    // Characters on a line of 80 mm paper in normal and in large print.
    static constexpr int Columns = 42;
    static constexpr int LargeColumns = 21;
};

} // namespace backoffice
