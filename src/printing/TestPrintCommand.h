#pragma once

// `karvel --test-print TARGET`: for whoever installs the till. Composes the test receipt with the
// stored layout, sends it to TARGET and says how many bytes went out. Needs no server and no
// login.

#include <QString>

class QTextStream;

class TTestPrintCommand
{
public:
    // TARGET: "tcp://HOST:PORT", "serial:PATH" (optionally "@BAUD"), or "png:FILE". Returns the
    // exit code: 0 only when every byte left; 1 when the print failed; 2 for a target that is none
    // of these.
    static int Run(const QString& target, QTextStream& out, QTextStream& err);
};
