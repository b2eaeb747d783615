#pragma once

// Finds and loads the HTTP module (libkarvel_http.so, see HttpTransport.h) when the first request
// needs it, on whatever thread that is.

#include "foundation/ProgramModule.h"
#include "server/HttpTransport.h"

#include <QString>

class THttpModule : public TModuleHandle<THttpModule, KarvelHttp::TTransport>
{
public:
    // The module's file name.
    static QString FileName();
    static TModuleKind Kind();

    // Null when the module could not be loaded (Error() says why).
    const KarvelHttp::TTransport* Transport() const { return Interface(); }
};
