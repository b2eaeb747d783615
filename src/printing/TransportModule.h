#pragma once

// Finds and loads the printer transport module (libkarvel_transports.so, see TransportLibrary.h)
// when the first scan, connect or print needs it, on whatever thread that is. CreateTcpTransport,
// CreateSerialTransport, CreateQtBluetoothPlatform and SerialPortLocations go through it.

#include "foundation/ProgramModule.h"
#include "printing/TransportLibrary.h"

#include <QString>
#include <QStringList>

#include <memory>

class TTransportModule : public TModuleHandle<TTransportModule, KarvelTransports::TLibrary>
{
public:
    // The module's file name.
    static QString FileName();
    static TModuleKind Kind();

    // Null when the module could not be loaded (Error() says why).
    const KarvelTransports::TLibrary* Library() const { return Interface(); }

    // The module's transports and platform. Without the module: transports that fail to open,
    // and a platform without devices whose sockets fail to open, saying why in a sentence for
    // the user.
    std::unique_ptr<IPrinterTransport> CreateTcp(const QString& host, quint16 port,
                                                 TTransportTimeouts timeouts) const;
    std::unique_ptr<IPrinterTransport> CreateSerial(const QString& devicePath, qint32 baudRate,
                                                    TTransportTimeouts timeouts) const;
    std::unique_ptr<IBluetoothPlatform> CreateBluetooth() const;
    // Empty without the module.
    QStringList SerialPorts() const;

    // "Printers cannot be reached: <Error()>".
    QString UnavailableMessage() const;
};
