/*
 * Gives the program its printer transports and Bluetooth platform without linking their libraries.
 * The free functions at the end go to the shared module object, which asks the loaded library to
 * make the real object. When there is no library, the same calls return objects of the same
 * interfaces that fail with a readable reason, so a caller handles a missing module like a printer
 * that does not answer. Bluetooth has one more layer, which puts the load off until a device list
 * or a socket is asked for.
 */
#include "printing/TransportModule.h"

#include <QCoreApplication>

#include <mutex>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("PrinterTransport", text);
}

// Stands in for a transport when the module is missing: every print fails with the reason.
class TUnavailableTransport : public IPrinterTransport
{
public:
    TUnavailableTransport(const QString& describe, const QString& reason)
        : FDescribe(describe), FReason(reason)
    {
    }
    QString Describe() const override { return FDescribe; }
    bool Open(QString& error) override
    {
        error = FReason;
        return false;
    }
    bool IsOpen() const override { return false; }
    bool Write(const QByteArray&, QString& error) override
    {
        error = FReason;
        return false;
    }
    void Close() override {}

private:
    QString FDescribe;
    QString FReason;
};

// Lists no devices, and its sockets are transports whose Open fails with the reason, so callers
// get an object here instead of null.
class TUnavailableBluetooth : public IBluetoothPlatform
{
public:
    explicit TUnavailableBluetooth(const QString& reason) : FReason(reason) {}
    QList<TBluetoothDevice> PairedDevices() override { return {}; }
    QList<TBluetoothDevice> DiscoveredDevices() override { return {}; }
    std::unique_ptr<IPrinterTransport> CreateSocket(const TBluetoothDevice& device, const QString&,
                                                    bool) override
    {
        // A device without a name is described by its address, so the description still tells
        // which one was meant.
        return std::make_unique<TUnavailableTransport>(device.Name.isEmpty() ? device.Address : device.Name,
                                                       FReason);
    }

private:
    QString FReason;
};

// The platform the printer object makes at start: the module (and Qt Bluetooth with it) is loaded
// by the first call, not by making it.
class TDeferredBluetooth : public IBluetoothPlatform
{
public:
    QList<TBluetoothDevice> PairedDevices() override { return Platform().PairedDevices(); }
    QList<TBluetoothDevice> DiscoveredDevices() override { return Platform().DiscoveredDevices(); }
    std::unique_ptr<IPrinterTransport> CreateSocket(const TBluetoothDevice& device,
                                                    const QString& serviceUuid, bool secure) override
    {
        return Platform().CreateSocket(device, serviceUuid, secure);
    }

private:
    // Makes the real platform on the first call and returns the same one afterwards. If the module
    // could not be loaded then, this object keeps the platform without devices for the rest of its
    // life. The once flag makes other threads wait until FPlatform is set, so none of them reads
    // it half made.
    IBluetoothPlatform& Platform()
    {
        // Scans run on the UI thread or in a task, sockets are made on the port's thread.
        std::call_once(FMade, [this] { FPlatform = TTransportModule::Shared().CreateBluetooth(); });
        return *FPlatform;
    }

    std::once_flag FMade;
    std::unique_ptr<IBluetoothPlatform> FPlatform;
};

} // namespace

TModuleKind TTransportModule::Kind()
{
    // The version goes to the module's entry point, which returns null when it differs from its
    // own; a mismatch therefore ends like a module that cannot be loaded.
    return {Tr("printer transport module"), FileName(), QStringLiteral(KARVEL_TRANSPORT_MODULE_BUILT),
            KarvelTransports::EntryPoint, KarvelTransports::InterfaceVersion};
}

QString TTransportModule::FileName()
{
    return QStringLiteral(KARVEL_TRANSPORT_MODULE_NAME);
}

QString TTransportModule::UnavailableMessage() const
{
    return Tr("Printers cannot be reached: %1").arg(Error());
}

std::unique_ptr<IPrinterTransport> TTransportModule::CreateTcp(const QString& host, quint16 port,
                                                               TTransportTimeouts timeouts) const
{
    if (const KarvelTransports::TLibrary* library = Library())
        return library->CreateTcp(host, port, timeouts);
    // Library() has been tried just above, so Error() can already say why the load failed when the
    // message is built.
    return std::make_unique<TUnavailableTransport>(NetworkPrinterName(host, port), UnavailableMessage());
}

std::unique_ptr<IPrinterTransport> TTransportModule::CreateSerial(const QString& devicePath, qint32 baudRate,
                                                                  TTransportTimeouts timeouts) const
{
    if (const KarvelTransports::TLibrary* library = Library())
        return library->CreateSerial(devicePath, baudRate, timeouts);
    return std::make_unique<TUnavailableTransport>(devicePath, UnavailableMessage());
}

std::unique_ptr<IBluetoothPlatform> TTransportModule::CreateBluetooth() const
{
    if (const KarvelTransports::TLibrary* library = Library())
        return library->CreateBluetooth();
    return std::make_unique<TUnavailableBluetooth>(UnavailableMessage());
}

QStringList TTransportModule::SerialPorts() const
{
    const KarvelTransports::TLibrary* library = Library();
    // Callers cannot tell a missing module from a machine without serial ports: both give an empty
    // list.
    return library ? library->SerialPorts() : QStringList();
}

// --- the program's way to the transports (PrinterTransport.h, BluetoothPlatform.h) ---

std::unique_ptr<IPrinterTransport> CreateTcpTransport(const QString& host, quint16 port,
                                                      TTransportTimeouts timeouts)
{
    return TTransportModule::Shared().CreateTcp(host, port, timeouts);
}

std::unique_ptr<IPrinterTransport> CreateSerialTransport(const QString& devicePath, qint32 baudRate,
                                                         TTransportTimeouts timeouts)
{
    return TTransportModule::Shared().CreateSerial(devicePath, baudRate, timeouts);
}

std::unique_ptr<IBluetoothPlatform> CreateQtBluetoothPlatform()
{
    // Makes just the wrapper and leaves the module alone, unlike the other three functions here,
    // which ask for it as soon as they are called.
    return std::make_unique<TDeferredBluetooth>();
}

QStringList SerialPortLocations()
{
    return TTransportModule::Shared().SerialPorts();
}
