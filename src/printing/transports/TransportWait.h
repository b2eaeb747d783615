#pragma once

// Waiting inside a transport. Every wait is cut into short steps so that a stalled link notices
// an interrupt (the port being destroyed) within a few milliseconds instead of at its time-out.

#include <QString>

#include <atomic>
#include <functional>

enum class TWaitEnd { Done, TimedOut, Interrupted };

// Runs this thread's events until `done()` holds, `ms` milliseconds have passed or `stop` is set.
// For sockets that only move while their thread's events run (Qt's asynchronous connect,
// Bluetooth). `done` is asked first, so a state reached before the wait is not missed. Posted
// events run too: the printer port keeps its own queue for that reason (see PrinterPort.cpp).
TWaitEnd WaitWithEvents(const std::function<bool()>& done, int ms, const std::atomic_bool& stop);

// Asks `step` again and again, sleeping a few milliseconds in between (without running events),
// until it returns true, `ms` milliseconds have passed or `stop` is set. For kernel queues that
// drain on their own (ioctl counts), where running events would let Qt react to the socket first.
TWaitEnd WaitByPolling(const std::function<bool()>& step, int ms, const std::atomic_bool& stop);

// Waits on a device are cut into steps of this length so that an interrupt is seen quickly.
inline constexpr int WriteStepMs = 20;

// The transports' messages, in one translation context.
QString TransportTr(const char* text);

// "Printing to %1 was stopped.": the message of an interrupted transport.
QString TransportStoppedMessage(const QString& describe);
