#pragma once

// A network printer on its raw port (9100): a ticket is printed when the printer took every byte
// and, where it answers ESC/POS status requests (DLE EOT), it reports itself online with paper
// before and after the job.

#include <chrono>
#include <string>

namespace backoffice
{

struct PrintOutcome {
    bool Printed = false;
    std::string Error; // why not, for the list of unprinted tickets
};

class TcpPrinter
{
public:
    // "tcp://HOST:PORT"; false for anything else.
    static bool ParseAddress(const std::string& printer, std::string& host, int& port);
    // `timeout` bounds each step (connect, a status answer, taking a part of the job); `deadline`
    // the whole print: no byte of the job is sent after it.
    static PrintOutcome Print(const std::string& host, int port, const std::string& bytes, bool checkStatus,
                              std::chrono::milliseconds timeout,
                              std::chrono::steady_clock::time_point deadline);
};

} // namespace backoffice
