// The system-print module: Qt PrintSupport behind the library of printing/SystemPrintLibrary.h,
// loaded by the first print on the system printer or its set-up (printing/SystemPrintModule.h), so
// that Qt PrintSupport is not loaded while the program starts.

#include "printing/SystemPrintLibrary.h"

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace
{

// Holds no state, so the one shared instance serves every call. A printer from CreatePrinter goes
// back to DestroyPrinter, which deletes it on the side that allocated it.
class TQtSystemPrint final : public KarvelSystemPrint::TLibrary
{
public:
    QPrinter* CreatePrinter() const override
    {
        const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
        return standard.isNull() ? new QPrinter() : new QPrinter(standard);
    }

    void DestroyPrinter(QPrinter* printer) const override { delete printer; }

    bool Ready(const QPrinter& printer) const override
    {
        // Output to a file needs no printer name, so either one is enough.
        return !printer.outputFileName().isEmpty() || !printer.printerName().isEmpty();
    }

    QString PrinterName(const QPrinter& printer) const override { return printer.printerName(); }

    KarvelSystemPrint::TOutcome PrintPage(QPrinter& printer, const QImage& picture, const QString& text,
                                          const QString& fontFamily, double paperMillimetres) const override
    {
        QPainter painter;
        if (!painter.begin(&printer))
            return KarvelSystemPrint::TOutcome::NotStarted;
        // The receipt keeps its paper width on a page, whatever the resolution.
        const qreal width = paperMillimetres / 25.4 * printer.resolution();
        // A null picture selects the text path, which also keeps a zero width out of the division
        // below.
        if (picture.isNull()) {
            QFont font = painter.font();
            if (!fontFamily.isEmpty())
                font.setFamilies({fontFamily, font.defaultFamily()});
            // Turns 15 pixels at 96 dpi into points: 15 * 72 / 96 = 11.25.
            font.setPointSizeF(15 * 72.0 / 96.0);
            painter.setFont(font);
            const QRectF area(0, 0, width,
                              printer.pageLayout().paintRectPixels(printer.resolution()).height());
            painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        } else {
            // Keeps the proportions: 80 mm at 300 dpi is about 945 dots, so a 576 x 1152 picture
            // is drawn about 945 x 1890.
            const qreal height = picture.height() * width / picture.width();
            painter.drawImage(QRectF(0, 0, width, height), picture);
        }
        // Failure here is reported apart from NotStarted, because drawing had already begun.
        return painter.end() ? KarvelSystemPrint::TOutcome::Printed : KarvelSystemPrint::TOutcome::NotTaken;
    }

    void ShowDialog(QPrinter& printer, QWidget* parent) const override
    {
        QPrintDialog dialog(&printer, parent);
        dialog.exec();
    }
};

} // namespace

extern "C" Q_DECL_EXPORT const KarvelSystemPrint::TLibrary* karvel_system_print(int interfaceVersion)
{
    // Built on the first call and owned by this module; the caller must not delete it.
    static const TQtSystemPrint systemPrint;
    // A caller built against another interface version gets null instead of a mismatched vtable.
    return interfaceVersion == KarvelSystemPrint::InterfaceVersion ? &systemPrint : nullptr;
}
