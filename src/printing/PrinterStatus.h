#pragma once

// What an ESC/POS printer says about itself when asked with DLE EOT n (real-time status): one
// byte for each request, answered at once, even while earlier data still waits in its buffer.
//   n = 1 printer:          bit 3 off-line
//   n = 2 off-line cause:   bit 2 cover open, bit 3 paper fed by the button, bit 5 stopped at the
//                           paper's end, bit 6 an error
//   n = 3 error cause:      bit 2 recoverable, bit 3 cutter, bit 5 unrecoverable, bit 6 recovers
//                           by itself (the head's temperature)
//   n = 4 paper roll sensor: bits 2-3 paper near its end, bits 5-6 paper gone
// Every answer has bits 1 and 4 set and bits 0 and 7 clear. The printer is asked one request at a
// time, so that each byte belongs to a known request; an on-line printer needs only the first.

#include <QByteArray>
#include <QString>

class TPrinterStatus
{
public:
    enum class TState {
        Ready,        // on-line: it prints
        CoverOpen,    //
        PaperOut,     //
        CutterJammed, //
        Overheated,   // recovers by itself
        Failed,       // another error
        Offline       // off-line for no cause it names (the feed button held, a cause it does not tell)
    };

    // DLE EOT n.
    static QByteArray Request(int n);
    // Whether `byte` can be an answer (the fixed bits are right).
    static bool IsAnswer(char byte);

    // Takes the answer to Request(n).
    void Take(int n, char answer);
    // The request to send next, or 0 once the state is known from the answers so far.
    int NextRequest() const;
    // What the answers so far say; Offline while the printer has not said why it is off-line.
    TState State() const;
    // Why the printer does not print, in a sentence for the user; empty when Ready.
    QString Message() const;

private:
    bool Has(int n) const { return FAnswers[n] >= 0; }
    bool Bit(int n, int mask) const { return Has(n) && (FAnswers[n] & mask) != 0; }

    int FAnswers[5] = {-1, -1, -1, -1, -1}; // by n; -1: not answered
};
