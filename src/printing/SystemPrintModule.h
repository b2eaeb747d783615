#pragma once

// Finds and loads the system-print module (libkarvel_systemprint.so, see SystemPrintLibrary.h) when
// the first print on the system printer or its set-up needs it. TPrintService goes through it.

#include "foundation/ProgramModule.h"
#include "printing/SystemPrintLibrary.h"

#include <QString>

class TSystemPrintModule : public TModuleHandle<TSystemPrintModule, KarvelSystemPrint::TLibrary>
{
public:
    // The module's file name.
    static QString FileName();
    static TModuleKind Kind();

    // Null when the module could not be loaded (Error() says why).
    const KarvelSystemPrint::TLibrary* Library() const { return Interface(); }

    // "System printers cannot be used: <Error()>".
    QString UnavailableMessage() const;
};
