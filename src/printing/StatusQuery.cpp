#include "printing/StatusQuery.h"

#include "printing/PrinterStatus.h"

#include <QElapsedTimer>

#include <algorithm>

namespace
{
// How long a printer may take to answer a request: the first time (printers that answer do so
// within milliseconds), and once it has answered (a request may wait behind a full buffer).
constexpr int FirstAnswerMs = 300;
constexpr int AnswerMs = 1000;
} // namespace

TStatusQuery::TOutcome TStatusQuery::Ask(IPrinterTransport& transport, qint64& asked, QString& error)
{
    if (!transport.CanRead() || FAnswers == TAnswers::No)
        return TOutcome::NoAnswer;
    // Answers that came too late for an earlier request would be taken for this one's.
    QByteArray stale;
    if (!transport.Read(stale, 0, 0, error))
        return TOutcome::LinkBroke;
    const int waitMs = FAnswers == TAnswers::Yes ? AnswerMs : FirstAnswerMs;
    TPrinterStatus status;
    for (int n = status.NextRequest(); n != 0; n = status.NextRequest()) {
        const QByteArray request = TPrinterStatus::Request(n);
        if (!transport.Write(request, error))
            return TOutcome::LinkBroke;
        asked += request.size();
        char answer = 0;
        const TAnswer got = ReadAnswer(transport, waitMs, answer, error);
        if (got == TAnswer::LinkBroke)
            return TOutcome::LinkBroke;
        if (got == TAnswer::None) {
            if (n != 1)
                break; // it stopped answering part-way: what it said so far counts
            FAnswers = FAnswers == TAnswers::Yes ? TAnswers::Unknown : TAnswers::No;
            return TOutcome::NoAnswer;
        }
        FAnswers = TAnswers::Yes;
        status.Take(n, answer);
    }
    if (status.State() == TPrinterStatus::TState::Ready)
        return TOutcome::Ready;
    error = status.Message();
    return TOutcome::NotReady;
}

TStatusQuery::TAnswer TStatusQuery::ReadAnswer(IPrinterTransport& transport, int waitMs, char& answer,
                                               QString& error)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray bytes;
    for (;;) {
        const int left = int(std::max<qint64>(0, waitMs - clock.elapsed()));
        if (!transport.Read(bytes, bytes.size() + 1, left, error))
            return TAnswer::LinkBroke;
        // The first status byte, past any noise.
        const auto found = std::find_if(bytes.cbegin(), bytes.cend(), TPrinterStatus::IsAnswer);
        if (found != bytes.cend()) {
            answer = *found;
            return TAnswer::Got;
        }
        if (left == 0)
            return TAnswer::None;
    }
}
