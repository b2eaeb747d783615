#pragma once

// What the printer transport module hands to the program. The module, libkarvel_transports.so,
// is the only part of the program that links Qt Network, Qt SerialPort and Qt Bluetooth: it is
// loaded by the first scan, connect or print (TransportModule.h), so starting the program does
// not pay for them. Both sides are built from this header and PrinterTransport.h /
// BluetoothPlatform.h; the module refuses a caller built with another InterfaceVersion.

#include "printing/BluetoothPlatform.h"
#include "printing/PrinterTransport.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace KarvelTransports
{

// Raised whenever anything below, or the transport and platform interfaces, change.
inline constexpr int InterfaceVersion = 1;

// The module's one exported function, extern "C":
//   const KarvelTransports::TLibrary* karvel_printer_transports(int interfaceVersion);
// It returns null when interfaceVersion is not its own.
inline constexpr char EntryPoint[] = "karvel_printer_transports";

class TLibrary
{
public:
    // The transports of PrinterTransport.h and the platform of BluetoothPlatform.h; any thread.
    virtual std::unique_ptr<IPrinterTransport> CreateTcp(const QString& host, quint16 port,
                                                         TTransportTimeouts timeouts) const = 0;
    virtual std::unique_ptr<IPrinterTransport> CreateSerial(const QString& devicePath, qint32 baudRate,
                                                            TTransportTimeouts timeouts) const = 0;
    virtual std::unique_ptr<IBluetoothPlatform> CreateBluetooth() const = 0;
    virtual QStringList SerialPorts() const = 0;

protected:
    ~TLibrary() = default;
};

} // namespace KarvelTransports
