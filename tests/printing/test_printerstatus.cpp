// The printer's status where the link is two-way: the answers to DLE EOT read into a state and a
// sentence, and a print to a network printer (a TCP listener) or a serial one (a pseudo-terminal)
// that answers like a printer (on-line, out of paper, cover open) or not at all.

#include "LoopbackPrinter.h"
#include "PtyPrinter.h"
#include "StatusResponder.h"
#include "TestSupport.h"

#include "foundation/OrvGlobalFunc.h"
#include "printing/OrvHelperPrint.h"
#include "printing/PrinterPort.h"
#include "printing/PrinterStatus.h"
#include "printing/ReceiptComposer.h"
#include "printing/ReceiptDocument.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{

using TState = TPrinterStatus::TState;

const QByteArray Ask1 = TPrinterStatus::Request(1);
const QByteArray Ask2 = TPrinterStatus::Request(2);

// ---------------------------------------------------------------------------------------------
// Reading the answers

TEST(PrinterStatus, AnswersReadIntoAStateAndASentence)
{
    constexpr int None = -1; // the printer does not answer this request
    struct TCase {
        const char* Name;
        int Answers[4]; // status bits (without the fixed ones) for n = 1..4, or None
        QList<int> Asked;
        TState State;
        QString Message;
    };
    const TCase cases[] = {
        {"on-line", {0x00, 0x00, 0x00, 0x00}, {1}, TState::Ready, {}},
        {"on-line, paper nearly gone, drawer open", {0x04, 0x00, 0x00, 0x0C}, {1}, TState::Ready, {}},
        {"cover open", {0x08, 0x04, 0x00, 0x00}, {1, 2}, TState::CoverOpen, "The printer's cover is open."},
        {"stopped at the paper's end",
         {0x08, 0x20, 0x00, 0x60},
         {1, 2},
         TState::PaperOut,
         "The printer is out of paper."},
        {"paper gone, said by the sensor only",
         {0x08, 0x00, 0x00, 0x60},
         {1, 2, 4},
         TState::PaperOut,
         "The printer is out of paper."},
        {"cover open and no paper: the cover first",
         {0x08, 0x24, 0x00, 0x60},
         {1, 2},
         TState::CoverOpen,
         "The printer's cover is open."},
        {"cutter",
         {0x08, 0x40, 0x08, 0x00},
         {1, 2, 3},
         TState::CutterJammed,
         "The printer's paper cutter is jammed."},
        {"head too hot",
         {0x08, 0x40, 0x40, 0x00},
         {1, 2, 3},
         TState::Overheated,
         "The printer is too hot and has paused. Print again when it has cooled down."},
        {"unrecoverable",
         {0x08, 0x40, 0x60, 0x00},
         {1, 2, 3},
         TState::Failed,
         "The printer reports an error. Switch it off and on again."},
        {"an error it does not name",
         {0x08, 0x40, 0x00, 0x00},
         {1, 2, 3},
         TState::Failed,
         "The printer reports an error. Switch it off and on again."},
        {"paper fed by the button",
         {0x08, 0x08, 0x00, 0x00},
         {1, 2, 4},
         TState::Offline,
         "The printer is off-line."},
        {"off-line, answers nothing more",
         {0x08, None, None, None},
         {1, 2},
         TState::Offline,
         "The printer is off-line."},
        {"an error, its cause not answered",
         {0x08, 0x40, None, None},
         {1, 2, 3},
         TState::Failed,
         "The printer reports an error. Switch it off and on again."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Asked the way the printer port asks: one request at a time, until the state is known
        // or the printer stops answering.
        TPrinterStatus status;
        QList<int> asked;
        for (int n = status.NextRequest(); n != 0; n = status.NextRequest()) {
            asked << n;
            if (c.Answers[n - 1] == None)
                break;
            const char answer = char(0x12 | c.Answers[n - 1]);
            ASSERT_TRUE(TPrinterStatus::IsAnswer(answer));
            status.Take(n, answer);
        }
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(status.State(), c.State);
        EXPECT_EQ(status.Message(), c.Message);
    }
}

TEST(PrinterStatus, OnlyBytesWithTheFixedBitsAreAnswers)
{
    const struct {
        char Byte;
        bool Answer;
    } cases[] = {
        {0x12, true},        {0x1A, true},  {0x7E, true},  {0x00, false}, {0x13, false},
        {char(0x92), false}, {0x10, false}, {0x02, false}, {'A', false}, // 'A' = 0x41
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(uchar(c.Byte)));
        EXPECT_EQ(TPrinterStatus::IsAnswer(c.Byte), c.Answer);
    }
    EXPECT_EQ(TPrinterStatus::Request(4), QByteArray("\x10\x04\x04", 3));
}

// ---------------------------------------------------------------------------------------------
// A print to a printer that answers, or not

// A network printer on 127.0.0.1 or a serial printer on a pseudo-terminal, answering `status`
// (StatusResponder.h; empty: never).
class TAnsweringPrinter
{
public:
    TAnsweringPrinter(bool serial, const QByteArray& status)
    {
        if (serial) {
            FPty.emplace();
            FPty->SetStatus(status);
            FPty->StartReading();
        } else {
            FNetwork = std::make_unique<TLoopbackPrinter>(TLoopbackPrinter::TOptions{.Status = status});
        }
    }
    bool Ready() const { return FPty ? FPty->Ready() : FNetwork->Listening(); }
    TPrinterPort::TTransportFactory Transport() const
    {
        if (FPty)
            return [path = FPty->Path()] { return CreateSerialTransport(path, 115200); };
        return [port = FNetwork->Port()] { return CreateTcpTransport(QStringLiteral("127.0.0.1"), port); };
    }
    TPrinterTarget Target() const
    {
        return TPrinterTarget::Parse(FPty ? QStringLiteral("serial:") + FPty->Path()
                                          : QStringLiteral("tcp://127.0.0.1:%1").arg(FNetwork->Port()));
    }
    void SetStatus(const QByteArray& status)
    {
        if (FPty)
            FPty->SetStatus(status);
        else
            FNetwork->SetStatus(status);
    }
    QByteArray Received() const { return FPty ? FPty->Received() : FNetwork->Received(); }
    bool WaitForBytes(qint64 bytes) const
    {
        return FPty ? FPty->WaitForBytes(bytes, 5000) : FNetwork->WaitForBytes(bytes, 5000);
    }

private:
    std::optional<TPtyPrinter> FPty;
    std::unique_ptr<TLoopbackPrinter> FNetwork;
};

QList<QByteArray> Receipt(char fill)
{
    return {QByteArray(300, fill), QByteArray(5000, fill)};
}

QByteArray Joined(const QList<QByteArray>& writes)
{
    return writes.join();
}

// On either link: a printer that answers is asked after each receipt and, once it is known to
// answer, before it too; one that says it cannot print fails the print with the reason and, when
// it says so before, gets none of the receipt. A printer that never answers prints as it always
// did and is asked only once.
TEST(PrinterStatusOnALink, ThePrintReportsWhatThePrinterSays)
{
    struct TCase {
        const char* Name;
        QByteArray Status;
        QString Error;            // empty: printed
        QByteArray FirstReceived; // bytes of the first print, ahead of the second's
        QByteArray SecondReceived;
    };
    const QList<QByteArray> first = Receipt('a'), second = Receipt('b');
    const TCase cases[] = {
        {"on-line", TStatusResponder::Online(), {}, Joined(first) + Ask1, Ask1 + Joined(second) + Ask1},
        {"out of paper", TStatusResponder::PaperOut(), "The printer is out of paper.",
         // Asked first after the first receipt; known to answer, it gets none of the second.
         Joined(first) + Ask1 + Ask2, Ask1 + Ask2},
        {"cover open", TStatusResponder::CoverOpen(), "The printer's cover is open.",
         Joined(first) + Ask1 + Ask2, Ask1 + Ask2},
        {"no answer", {}, {}, Joined(first) + Ask1, Joined(second)},
    };
    for (const bool serial : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(serial ? "serial, " : "network, ") + c.Name);
            TAnsweringPrinter printer(serial, c.Status);
            ASSERT_TRUE(printer.Ready());
            TPrinterPort port;
            ASSERT_TRUE(port.Attach(printer.Transport(), false).Ok);
            for (const QList<QByteArray>& receipt : {first, second}) {
                const TPortResult result = port.Send(receipt);
                EXPECT_EQ(result.Ok, c.Error.isEmpty()) << result.Error.toStdString();
                EXPECT_EQ(result.Error, c.Error);
            }
            const QByteArray expected = c.FirstReceived + c.SecondReceived;
            ASSERT_TRUE(printer.WaitForBytes(expected.size()));
            EXPECT_EQ(printer.Received(), expected);
        }
    }
}

// The paper runs out while the receipt prints: the print that looked done is reported as not
// printed. A printer that stops answering is soon no longer waited for, and is asked again after a
// new Attach (its settings changed).
TEST(PrinterStatusOnALink, PaperThatRunsOutDuringTheReceiptFailsIt)
{
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "network");
        TAnsweringPrinter printer(serial, TStatusResponder::Online());
        ASSERT_TRUE(printer.Ready());
        TPrinterPort port;
        ASSERT_TRUE(port.Attach(printer.Transport(), false).Ok);
        ASSERT_TRUE(port.Send(Receipt('a')).Ok);

        const QList<QByteArray> receipt = Receipt('b');
        const TPortResult result = port.Send(receipt, [&](qint64 sent, qint64 total) {
            if (sent == total)
                printer.SetStatus(TStatusResponder::PaperOut());
        });
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, "The printer is out of paper.");
        // Every byte left: the request before, the receipt, and the two after.
        EXPECT_EQ(result.BytesSent, Joined(receipt).size() + 3 * Ask1.size());

        // Paper in, but the printer has stopped answering: asked before the next receipt and once
        // more after it, then no more; the receipts it took count as printed.
        printer.SetStatus({});
        const qsizetype before = printer.Received().size();
        EXPECT_TRUE(port.Send(Receipt('c')).Ok);
        EXPECT_TRUE(port.Send(Receipt('d')).Ok);
        const QByteArray asked = Ask1 + Joined(Receipt('c')) + Ask1 + Joined(Receipt('d'));
        ASSERT_TRUE(printer.WaitForBytes(before + asked.size()));
        EXPECT_EQ(printer.Received().mid(before), asked);

        // Set up again: asked once more.
        ASSERT_TRUE(port.Attach(printer.Transport(), false).Ok);
        printer.SetStatus(TStatusResponder::CoverOpen());
        const TPortResult reattached = port.Send(Receipt('e'));
        EXPECT_EQ(reattached.Error, "The printer's cover is open.");
    }
}

// A connect check learns whether the printer answers: a silent printer's first receipt does not
// wait for an answer, and one that answers is asked before its first receipt.
TEST(PrinterStatusOnALink, AConnectCheckLearnsWhetherThePrinterAnswers)
{
    for (const bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "answers" : "silent");
        TAnsweringPrinter printer(false, answers ? TStatusResponder::PaperOut() : QByteArray());
        TPrinterPort port;
        ASSERT_TRUE(port.Attach(printer.Transport(), false).Ok);
        // The connect check itself succeeds: the printer can be reached, paper or not.
        const TPortResult connected = port.Send({});
        EXPECT_TRUE(connected.Ok) << connected.Error.toStdString();
        const TPortResult printed = port.Send(Receipt('a'));
        EXPECT_EQ(printed.Ok, !answers);
        const QByteArray expected = answers ? Ask1 + Ask2 + Ask1 + Ask2 : Ask1 + Joined(Receipt('a'));
        ASSERT_TRUE(printer.WaitForBytes(expected.size()));
        EXPECT_EQ(printer.Received(), expected);
    }
}

// What the cashier hears: the print through the printer object fails with the printer's reason.
TEST(PrinterStatusOnALink, TheCashierHearsWhyTheReceiptDidNotPrint)
{
    ScopedWorkDir work;
    GlobalFunction::CreateBaseDirectory();
    MessageCapture capture;
    TAnsweringPrinter printer(false, TStatusResponder::Online());
    TOrvBluetoothPrint object;
    ASSERT_TRUE(object.TrySelectTarget(printer.Target(), true).Ok);
    object.SetIsBluetoothPrint(true);
    TReceiptDocument receipt;
    receipt.SetWidth(object.GetPaperWidth());
    TReceiptComposer(receipt).AddReceiptText("Table 5", Qt::AlignCenter);

    QSignalSpy finished(&object, &TOrvBluetoothPrint::PrintFinished);
    object.PrintDocument(receipt);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.front().at(0).toBool()) << finished.front().at(1).toString().toStdString();

    printer.SetStatus(TStatusResponder::PaperOut());
    finished.clear();
    object.PrintDocument(receipt);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.front().at(0).toBool());
    const QString said = "The receipt did not print: The printer is out of paper.";
    EXPECT_EQ(finished.front().at(1).toString(), said);
    EXPECT_EQ(capture.Toasts(), QStringList{said});
}

} // namespace
