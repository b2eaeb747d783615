/*
 * Tells the shared module loader which file to load, which function to call and which interface
 * version to expect.
 */
#include "server/HttpModule.h"

#include <QCoreApplication>

TModuleKind THttpModule::Kind()
{
    return {QCoreApplication::translate("HelperRest", "HTTP module"), FileName(),
            QStringLiteral(KARVEL_HTTP_MODULE_BUILT), KarvelHttp::EntryPoint, KarvelHttp::InterfaceVersion};
}

QString THttpModule::FileName()
{
    return QStringLiteral(KARVEL_HTTP_MODULE_NAME);
}
