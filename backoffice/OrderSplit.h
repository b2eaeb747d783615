#pragma once

// Moving an order's lines to another bill of the same table and back. An entry is the lines that
// share an index_order (a dish and its modifiers, all of one quantity): it moves whole, or some of
// its quantity moves and every one of its lines is split alike, so no quantity is made or lost.

#include "OrderLines.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace backoffice
{

struct LineMove {
    std::int64_t IndexOrder = 0;
    std::int64_t Quantity = 0;
};

struct SplitLines {
    std::vector<OrderLine> Kept, Moved;
};

class OrderSplit
{
public:
    // "moves": a JSON array (or a string holding one) of {"index_order", "quantity"}. Throws
    // ApiError 400 naming the move that is not one.
    static std::vector<LineMove> ParseMoves(const std::string& jsonText);
    // One text per set of moves, whatever order they came in: what a retried split is known by.
    static std::string Canonical(std::vector<LineMove> moves);

    // Throws ApiError 400 when an entry is not on the order, is named twice, has less than the
    // quantity asked, cannot be divided (its lines differ in quantity), or when nothing would stay.
    static SplitLines Split(const std::vector<OrderLine>& lines, const std::vector<LineMove>& moves);
    // The lines of `part` joined to `into`: an entry equal to one of `into` with the same number (the
    // other half of a divided dish) adds its quantity there; any other keeps its number while the
    // order has no such entry, else takes the next free one. `numbers`, when given, receives each
    // of the part's entry numbers and the number it has in the result.
    static std::vector<OrderLine> Merge(const std::vector<OrderLine>& into,
                                        const std::vector<OrderLine>& part,
                                        std::map<std::int64_t, std::int64_t>* numbers = nullptr);

    // The sum of price × quantity.
    static double Total(const std::vector<OrderLine>& lines);
};

} // namespace backoffice
