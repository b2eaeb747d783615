/*
 * Turns a target string into one test print. The stored settings give the paper width, the test
 * receipt is composed into a document and painted, and the picture goes either into a PNG file or,
 * encoded as a list of writes, through a port to a network or serial printer. Layout, picture and
 * encoder must agree on the width in dots, so all three take it from the same settings. Each
 * failure is written to the error stream before its exit code is returned.
 */
#include "printing/TestPrintCommand.h"

#include "printing/EscPosEncoder.h"
#include "printing/OrvHelperPrint.h"
#include "printing/PrinterSettings.h"
#include "printing/ReceiptPainter.h"
#include "printing/TestReceipt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TTestPrintCommand", text);
}

} // namespace

int TTestPrintCommand::Run(const QString& target, QTextStream& out, QTextStream& err)
{
    // The prefix is tested apart from the parser and in any letter case, so PNG:out.png works too
    // and skips the check for an unknown printer.
    const bool toPicture = target.startsWith(QLatin1String("png:"), Qt::CaseInsensitive);
    const TPrinterTarget printer = TPrinterTarget::Parse(target);
    if (!toPicture && printer.Kind == TPrinterTarget::TKind::None) {
        err << Tr("Unknown printer target \"%1\". Use tcp://HOST:PORT, serial:PATH or png:FILE.").arg(target)
            << Qt::endl;
        return 2;
    }

    // Laid out at the stored paper's width in dots, as every receipt is, and framed for its cutter.
    const TPrinterSettings settings = TPrinterSettings::Load();
    TReceiptDocument document;
    document.SetFontFamily(QStringLiteral("Merchant Copy Doublesize"));
    document.SetWidth(settings.PaperDots());
    TReceiptComposer composer(document);
    TReceiptLayout layout;
    // A layout that cannot be read is reported but does not end the run: the rest of the receipt
    // still prints, and the exit code can still be 0.
    if (TTestReceipt::Compose(composer, layout, TTestReceipt::SampleCartPath()) !=
        TReceiptComposer::TResult::Built)
        err << Tr("The stored receipt layout (%1) is not valid JSON: printing without header and footer.")
                   .arg(TReceiptLayout::FilePath())
            << Qt::endl;
    // The picture that is encoded: gray, at the paper's width.
    const QImage picture =
        TEscPosEncoder::PaperPicture(TReceiptPainter::Render(document), settings.PaperDots());

    if (toPicture) {
        const QString file = target.mid(4);
        // "png:" alone leaves an empty name once the four characters are cut off. That counts as a
        // failed print (1), not as an unknown target (2).
        if (file.isEmpty() || !picture.save(file, "PNG")) {
            err << Tr("Test print failed: the picture could not be written to \"%1\".").arg(file) << Qt::endl;
            return 1;
        }
        out << Tr("Wrote %1 bytes to %2.").arg(QFileInfo(file).size()).arg(file) << Qt::endl;
        return 0;
    }

    QString error;
    TEscPosEncoder::TJobFraming framing;
    framing.Cut = settings.Cutter;
    const QList<QByteArray> writes =
        TOrvBluetoothPrint::EncodeBitmap(picture, settings.PaperDots(), error, framing);
    if (!error.isEmpty()) {
        err << Tr("Test print failed: %1").arg(error) << Qt::endl;
        return 1;
    }
    qint64 total = 0;
    for (const QByteArray& write : writes)
        total += write.size();
    TPrinterPort port;
    const TPortResult attached = port.Attach(
        [printer]() -> std::unique_ptr<IPrinterTransport> {
            if (printer.Kind == TPrinterTarget::TKind::Network)
                return CreateTcpTransport(printer.Host, printer.Port);
            return CreateSerialTransport(printer.Device, printer.BaudRate);
        },
        false);
    // A failed attach is carried on as the result, so nothing is sent and the one branch below
    // reports both kinds of failure.
    const TPortResult sent = attached.Ok ? port.Send(writes) : attached;
    if (!sent.Ok) {
        err << Tr("Test print failed: %1 (%2 of %3 bytes sent to %4).")
                   .arg(sent.Error)
                   .arg(sent.BytesSent)
                   .arg(total)
                   .arg(printer.Describe())
            << Qt::endl;
        return 1;
    }
    out << Tr("Sent %1 bytes to %2.").arg(sent.BytesSent).arg(printer.Describe()) << Qt::endl;
    return 0;
}
