#pragma once

// Asks a printer on a two-way link how it is (DLE EOT, decoded by TPrinterStatus) and remembers
// whether it answers at all: many printers never do, and a print must not wait for them every
// time. One per printer, used on the printer port's thread.

#include "printing/PrinterTransport.h"

#include <QString>

class TStatusQuery
{
public:
    enum class TOutcome {
        Ready,    // on-line: it prints
        NotReady, // `error` says why it cannot print
        NoAnswer, // one-way link, a printer that does not answer, or one that stopped answering
        LinkBroke // `error` says what happened to the link
    };

    // Asks the printer behind `transport` (open); `asked` grows by the bytes of the requests. A
    // printer that does not answer the first time is not asked again; one that answered before
    // and stops is asked once more, as if for the first time.
    TOutcome Ask(IPrinterTransport& transport, qint64& asked, QString& error);

    // The printer has answered before: worth asking before a job, and waited for longer.
    bool Answers() const { return FAnswers == TAnswers::Yes; }
    // Not yet known whether it answers.
    bool Unknown() const { return FAnswers == TAnswers::Unknown; }
    // Another printer, or the same one set up again.
    void Forget() { FAnswers = TAnswers::Unknown; }

private:
    enum class TAnswers { Unknown, Yes, No };
    enum class TAnswer { Got, None, LinkBroke };

    static TAnswer ReadAnswer(IPrinterTransport& transport, int waitMs, char& answer, QString& error);

    TAnswers FAnswers = TAnswers::Unknown;
};
