// One request and how it went, on stdout: the HTTP module tests copy this program, with or
// without a module beside it, into the layouts the program is installed in.
//   karvel_http_probe URL  ->  "module: FILE" and "reply: ok" or "reply: MESSAGE"

#include "foundation/RecordSet.h"
#include "server/HttpModule.h"
#include "server/OrvControlRest.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    TRecordSet data;
    const bool ok = HelperRest::Request(data, QString::fromLocal8Bit(argv[1]), QStringLiteral("{}"));
    QTextStream out(stdout);
    out << "module: " << THttpModule::Shared().File() << '\n';
    data.First();
    out << "reply: " << (ok ? QStringLiteral("ok") : data.FieldByName(QStringLiteral("messages")).AsString())
        << '\n';
    return 0;
}
