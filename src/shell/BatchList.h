#pragma once

// Long lists fill in batches as the user scrolls: a first batch when the rows arrive, a smaller one
// each time the list is scrolled to its end. The screens with such lists share these two rules.

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace BatchList
{

constexpr int FirstBatch = 15; // 16 rows after a load
constexpr int NextBatch = 5;   // 6 more at each scroll to the end

// How many rows to add now: at most `batch` + 1, never past the rows there are.
inline int RowsToAdd(int shown, int available, int batch)
{
    return std::clamp(available - shown, 0, batch + 1);
}

// The list is scrolled to its end (also when it cannot scroll at all).
inline bool AtEnd(const QAbstractScrollArea* list)
{
    const QScrollBar* bar = list->verticalScrollBar();
    return std::lround(bar->value() + 0.4999) >= bar->maximum();
}

} // namespace BatchList
