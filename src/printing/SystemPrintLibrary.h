#pragma once

// What the system-print module hands to the program. The module, libkarvel_systemprint.so, is the
// only part of the program that links Qt PrintSupport (the system's printers and their dialog): it
// is loaded by the first print on the system printer or its set-up (SystemPrintModule.h), so
// starting the program does not pay for it. Both sides are built from this header; the module
// refuses a caller built with another InterfaceVersion.

#include <QString>

class QImage;
class QPrinter;
class QWidget;

namespace KarvelSystemPrint
{

// Raised whenever anything below changes.
inline constexpr int InterfaceVersion = 1;

// The module's one exported function, extern "C":
//   const KarvelSystemPrint::TLibrary* karvel_system_print(int interfaceVersion);
// It returns null when interfaceVersion is not its own.
inline constexpr char EntryPoint[] = "karvel_system_print";

// How a page on the system printer went.
enum class TOutcome { Printed, NotStarted, NotTaken };

class TLibrary
{
public:
    // The print system's default printer (asking for it is a connection of its own), or a printer
    // that names none where there is no default; freed by DestroyPrinter.
    virtual QPrinter* CreatePrinter() const = 0;
    virtual void DestroyPrinter(QPrinter* printer) const = 0;
    // It names a printer or prints into a file.
    virtual bool Ready(const QPrinter& printer) const = 0;
    virtual QString PrinterName(const QPrinter& printer) const = 0;
    // One page: `picture` when it is not null, laid `paperMillimetres` wide at the top left, else
    // `text` (in `fontFamily` when one is given) wrapped at that width. Any thread, one page at a
    // time per printer.
    virtual TOutcome PrintPage(QPrinter& printer, const QImage& picture, const QString& text,
                               const QString& fontFamily, double paperMillimetres) const = 0;
    // The print system's dialog for `printer`, over `parent`; UI thread.
    virtual void ShowDialog(QPrinter& printer, QWidget* parent) const = 0;

protected:
    ~TLibrary() = default;
};

} // namespace KarvelSystemPrint
