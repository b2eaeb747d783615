/*
 * Works out from a printer's status bytes what to ask next and why it does not print. The caller
 * sends Request(NextRequest()), hands the reply to Take and repeats until NextRequest gives 0;
 * State and Message then read the same stored answers. An answer of 0x12 to request 1 ends it at
 * once as Ready, while 0x1A has the off-line bit and leads to request 2, where 0x32 means
 * PaperOut.
 */
#include "printing/PrinterStatus.h"

#include <QCoreApplication>

namespace
{

constexpr int Printer = 1, OfflineCause = 2, ErrorCause = 3, PaperSensor = 4;

// Masks repeat between requests (0x08 is off-line for n = 1, cutter for n = 3), so each is valid
// only with its own n.
constexpr int OfflineBit = 0x08;                           // n = 1
constexpr int CoverOpenBit = 0x04, PaperEndStopBit = 0x20; // n = 2
constexpr int ErrorBit = 0x40;                             // n = 2
constexpr int CutterBit = 0x08, UnrecoverableBit = 0x20;   // n = 3
constexpr int AutoRecoverableBit = 0x40;                   // n = 3
constexpr int PaperGoneBits = 0x60;                        // n = 4

} // namespace

QByteArray TPrinterStatus::Request(int n)
{
    return QByteArray("\x10\x04", 2) + char(n);
}

bool TPrinterStatus::IsAnswer(char byte)
{
    // Flow-control bytes 0x11 and 0x13 fail this test.
    return (uchar(byte) & 0x93) == 0x12;
}

void TPrinterStatus::Take(int n, char answer)
{
    // The cast keeps stored answers at 0 or above, as a negative value means not answered.
    if (n >= Printer && n <= PaperSensor)
        FAnswers[n] = uchar(answer);
}

int TPrinterStatus::NextRequest() const
{
    if (!Has(Printer))
        return Printer;
    if (!Bit(Printer, OfflineBit))
        return 0;
    if (!Has(OfflineCause))
        return OfflineCause;
    if (Bit(OfflineCause, CoverOpenBit) || Bit(OfflineCause, PaperEndStopBit))
        return 0;
    if (Bit(OfflineCause, ErrorBit))
        return Has(ErrorCause) ? 0 : ErrorCause;
    // Some printers name a missing roll only on its sensor.
    return Has(PaperSensor) ? 0 : PaperSensor;
}

TPrinterStatus::TState TPrinterStatus::State() const
{
    // Bit is false for a missing answer, so with none at all this falls through to Offline.
    if (Has(Printer) && !Bit(Printer, OfflineBit))
        return TState::Ready;
    // With the cover open the paper sensor may read anything: the cover comes first.
    if (Bit(OfflineCause, CoverOpenBit))
        return TState::CoverOpen;
    if (Bit(OfflineCause, PaperEndStopBit) || Bit(PaperSensor, PaperGoneBits))
        return TState::PaperOut;
    if (Bit(OfflineCause, ErrorBit)) {
        if (Bit(ErrorCause, CutterBit))
            return TState::CutterJammed;
        // 0x52 gives Overheated; 0x72 also has the unrecoverable bit and gives Failed.
        if (Bit(ErrorCause, AutoRecoverableBit) && !Bit(ErrorCause, UnrecoverableBit))
            return TState::Overheated;
        return TState::Failed;
    }
    return TState::Offline;
}

QString TPrinterStatus::Message() const
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("PrinterStatus", text); };
    switch (State()) {
    case TState::Ready:
        return {};
    case TState::CoverOpen:
        return tr("The printer's cover is open.");
    case TState::PaperOut:
        return tr("The printer is out of paper.");
    case TState::CutterJammed:
        return tr("The printer's paper cutter is jammed.");
    case TState::Overheated:
        return tr("The printer is too hot and has paused. Print again when it has cooled down.");
    case TState::Failed:
        return tr("The printer reports an error. Switch it off and on again.");
    case TState::Offline:
        break;
    }
    return tr("The printer is off-line.");
}
