/*
 * Supplies what identifies the system-print module to its loader, and the message for when it
 * cannot be used.
 */
#include "printing/SystemPrintModule.h"

#include <QCoreApplication>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("SystemPrint", text);
}

} // namespace

TModuleKind TSystemPrintModule::Kind()
{
    // The file name and the third value are fixed when the program is built.
    return {Tr("system-print module"), FileName(), QStringLiteral(KARVEL_SYSTEMPRINT_MODULE_BUILT),
            KarvelSystemPrint::EntryPoint, KarvelSystemPrint::InterfaceVersion};
}

QString TSystemPrintModule::FileName()
{
    return QStringLiteral(KARVEL_SYSTEMPRINT_MODULE_NAME);
}

QString TSystemPrintModule::UnavailableMessage() const
{
    return Tr("System printers cannot be used: %1").arg(Error());
}
