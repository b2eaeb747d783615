// The printer transport module: Qt Network, Qt SerialPort and Qt Bluetooth behind the library of
// printing/TransportLibrary.h, loaded by the first scan, connect or print (see
// printing/TransportModule.h) so that those libraries are not loaded while the program starts.

#include "printing/TransportLibrary.h"
#include "printing/transports/Transports.h"

namespace
{

class TQtTransports final : public KarvelTransports::TLibrary
{
public:
    std::unique_ptr<IPrinterTransport> CreateTcp(const QString& host, quint16 port,
                                                 TTransportTimeouts timeouts) const override
    {
        return NewTcpTransport(host, port, timeouts);
    }
    std::unique_ptr<IPrinterTransport> CreateSerial(const QString& devicePath, qint32 baudRate,
                                                    TTransportTimeouts timeouts) const override
    {
        return NewSerialTransport(devicePath, baudRate, timeouts);
    }
    std::unique_ptr<IBluetoothPlatform> CreateBluetooth() const override { return NewQtBluetoothPlatform(); }
    QStringList SerialPorts() const override { return AvailableSerialPorts(); }
};

} // namespace

extern "C" Q_DECL_EXPORT const KarvelTransports::TLibrary* karvel_printer_transports(int interfaceVersion)
{
    static const TQtTransports transports;
    return interfaceVersion == KarvelTransports::InterfaceVersion ? &transports : nullptr;
}
