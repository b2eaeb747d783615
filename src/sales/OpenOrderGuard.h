#pragma once

// One rule for every screen that puts another order in the open order's place (a new order, a
// table's "Place Order", a stored order opened from the dashboard or the history): dishes that
// were never sent are not thrown away without asking.

#include <functional>

class QWidget;
class TOpenOrder;

namespace OpenOrderGuard
{
// Runs `proceed` at once when the open order has nothing unsent; otherwise asks over `host`'s
// window and runs it only when the cashier confirms.
void Replace(QWidget* host, TOpenOrder& order, std::function<void()> proceed);
} // namespace OpenOrderGuard
