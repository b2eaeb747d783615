// `karvel --test-print` as whoever installs a till runs it: the real program, started in a fresh
// folder without server or login, printing to a network printer on loopback, a pseudo-terminal
// standing in for a serial printer, and a picture file.

#include "EscPosDecoder.h"
#include "LoopbackPrinter.h"
#include "PrintCheck.h"
#include "PtyPrinter.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

namespace
{
struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

class TestPrintCommandTest : public WorkDirTest
{
protected:
    TRun Run(const QString& target)
    {
        QProcess program;
        program.setWorkingDirectory(WorkDir->Path());
        program.start(KARVEL_PROGRAM_PATH, {"--test-print", target});
        EXPECT_TRUE(program.waitForFinished(60000));
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardOutput()),
                QString::fromUtf8(program.readAllStandardError())};
    }
};
} // namespace

TEST_F(TestPrintCommandTest, PrintsTheSamePictureOnANetworkPrinterASerialDeviceAndAFile)
{
    const TRun picture = Run("png:" + WorkDir->File("receipt.png"));
    ASSERT_EQ(picture.ExitCode, 0) << picture.Err.toStdString();
    const QImage expected(WorkDir->File("receipt.png"));
    ASSERT_FALSE(expected.isNull());
    EXPECT_TRUE(picture.Out.startsWith("Wrote ")) << picture.Out.toStdString();

    TLoopbackPrinter network;
    const TRun tcp = Run(QString("tcp://127.0.0.1:%1").arg(network.Port()));
    ASSERT_EQ(tcp.ExitCode, 0) << tcp.Err.toStdString();
    const QByteArray sent = network.Received();
    EXPECT_EQ(tcp.Out.trimmed(),
              QString("Sent %1 bytes to 127.0.0.1:%2.").arg(sent.size()).arg(network.Port()));
    const TEscPosDecoded decoded = DecodeEscPosBitmap(sent);
    ASSERT_TRUE(decoded.Error.isEmpty()) << decoded.Error.toStdString();
    // A new till's paper is 58 mm: 384 dots. The job starts with ESC @ and ends with the cut, and the
    // picture file is the very picture that was encoded, dot for dot.
    EXPECT_EQ(decoded.Width, 384);
    EXPECT_EQ(expected.width(), 384);
    EXPECT_TRUE(decoded.Initialised);
    EXPECT_TRUE(decoded.Cut);
    EXPECT_EQ(DotsDifferent(sent, expected.convertToFormat(QImage::Format_RGB32), 384), 0);

    // A pseudo-terminal in raw mode takes the same bytes.
    TPtyPrinter pty;
    ASSERT_TRUE(pty.Ready());
    pty.StartReading();
    const TRun serial = Run("serial:" + pty.Path());
    pty.WaitForBytes(sent.size(), 5000);
    const QByteArray serialBytes = pty.Received();
    ASSERT_EQ(serial.ExitCode, 0) << serial.Err.toStdString();
    EXPECT_EQ(serialBytes, sent);
}

TEST_F(TestPrintCommandTest, FailuresSayWhyAndExitNonZero)
{
    struct Case {
        QString Target;
        int ExitCode;
        QString Says;
    };
    const quint16 unused = TLoopbackPrinter::UnusedPort();
    const Case cases[] = {
        {QString("tcp://127.0.0.1:%1").arg(unused), 1, "refused the connection"},
        {"serial:/dev/no-such-printer", 1, "No such device: /dev/no-such-printer"},
        {"lpt:1", 2, "Unknown printer target"},
        {"png:" + WorkDir->File("missing/folder/r.png"), 1, "could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        const TRun run = Run(c.Target);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    }

    // A printer that hangs up part-way: the bytes that did not leave are not counted as printed.
    TLoopbackPrinter dropping({0, 1000});
    const TRun dropped = Run(QString("tcp://127.0.0.1:%1").arg(dropping.Port()));
    EXPECT_EQ(dropped.ExitCode, 1);
    EXPECT_TRUE(dropped.Err.contains("Test print failed: ")) << dropped.Err.toStdString();
}
