/*
 * Lists paired Bluetooth devices and sends receipt bytes to one of them over an RFCOMM socket. The
 * platform object holds no state: a device from its list goes into CreateSocket with a service
 * UUID, and the transport that comes back connects only when Open is called. Open builds a new
 * socket, and Write queues bytes on it and waits until they have drained. Interrupt shares one
 * stop flag with those waits and is the one call meant for another thread. On Linux the list is
 * filtered from BlueZ's object tree, elsewhere from the adapter's connected devices.
 */
#include "printing/QtBluetoothPlatform.h"

#include "printing/TransportWait.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QElapsedTimer>

#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
// The condition must stay the same as the one in the header that declares TBluezObjects and
// BluezPairedDevices, since everything under this macro uses them.
#define KARVEL_BLUEZ 1
#endif

namespace
{

QString Tr(const char* text)
{
    return TransportTr(text);
}

// An RFCOMM client socket. Qt's Bluetooth sockets have no blocking waits: every wait runs the
// port thread's events in short steps.
class TBluetoothTransport : public IPrinterTransport
{
public:
    // Keeps copies and touches no Bluetooth, so a bad address or service UUID is reported by Open,
    // not here.
    TBluetoothTransport(const TBluetoothDevice& device, const QString& serviceUuid, bool secure,
                        TTransportTimeouts timeouts)
        : FDevice(device), FServiceUuid(serviceUuid), FSecure(secure), FTimeouts(timeouts)
    {
    }
    // Close is virtual, but called from a destructor it resolves to this class's own version.
    ~TBluetoothTransport() override { Close(); }

    QString Describe() const override { return FDevice.Name.isEmpty() ? FDevice.Address : FDevice.Name; }

    bool IsOpen() const override
    {
        return FSocket && FSocket->state() == QBluetoothSocket::SocketState::ConnectedState;
    }

    bool Open(QString& error) override
    {
        if (IsOpen())
            return true;
        // A socket whose link was lost is still held here although IsOpen is false; it has to go
        // before a new one is made.
        Close();
        // Nothing sets the flag back to false, so a transport interrupted before it connects
        // cannot be opened later; a new one is needed.
        if (FStop.load()) {
            error = TransportStoppedMessage(Describe());
            return false;
        }
        // Both strings are parsed before the adapter is asked, so a wrong setting gets its own
        // message even when Bluetooth is off.
        const QBluetoothAddress address(FDevice.Address);
        if (address.isNull()) {
            error = Tr("\"%1\" is not a Bluetooth address.").arg(FDevice.Address);
            return false;
        }
        const QBluetoothUuid service(FServiceUuid);
        if (service.isNull()) {
            error = Tr("\"%1\" is not a Bluetooth service.").arg(FServiceUuid);
            return false;
        }
        if (!QBluetoothLocalDevice().isValid()) {
            error = Tr("There is no Bluetooth adapter, or it is switched off.");
            return false;
        }
        // The security flags must be set between making the socket and connectToService, because
        // they apply to the connection being made.
        FSocket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
        // Android makes an "insecure" RFCOMM socket only for NoSecurity; printers that pair
        // without a PIN need it.
        FSocket->setPreferredSecurityFlags(
            FSecure ? (QBluetooth::Security::Authentication | QBluetooth::Security::Encryption)
                    : QBluetooth::SecurityFlags(QBluetooth::Security::NoSecurity));
        // connectToService may fail before it returns; the wait reads the state, not signals,
        // so such a failure is seen too.
        FSocket->connectToService(address, service);
        // The wait ends on success and on failure alike, so a printer that refuses after one
        // second is reported then, not after the full 5000 ms of the default time-out. States in
        // between, such as service lookup and connecting, keep it waiting.
        const TWaitEnd end = WaitWithEvents(
            [this] {
                const auto state = FSocket->state();
                return state == QBluetoothSocket::SocketState::ConnectedState ||
                       state == QBluetoothSocket::SocketState::UnconnectedState;
            },
            FTimeouts.ConnectMs, FStop);
        // Done alone does not mean connected: it also covers a socket that fell back to
        // unconnected, which ends in ConnectError below.
        if (end == TWaitEnd::Done && IsOpen())
            return true;
        if (end == TWaitEnd::Interrupted)
            error = TransportStoppedMessage(Describe());
        else if (end == TWaitEnd::TimedOut)
            error = Tr("Printer %1 did not answer over Bluetooth. Check that it is switched on and near.")
                        .arg(Describe());
        else
            error = ConnectError();
        // Must come after the message is chosen: ConnectError reads the socket, and Abort destroys
        // it.
        Abort();
        return false;
    }

    bool Write(const QByteArray& bytes, QString& error) override
    {
        if (!CheckUsable(error))
            return false;
        // The socket only takes the bytes into its buffer here. A short count or -1 means it did
        // not accept them all, and is reported as a lost link.
        if (FSocket->write(bytes) != bytes.size()) {
            error = LostError();
            return false;
        }
        // A broken link ends the wait too, since its buffer might never drain. That is why IsOpen
        // is asked again before success is returned.
        const TWaitEnd end = WaitWithEvents([this] { return FSocket->bytesToWrite() == 0 || !IsOpen(); },
                                            FTimeouts.WriteMs, FStop);
        if (end == TWaitEnd::Interrupted) {
            error = TransportStoppedMessage(Describe());
            return false;
        }
        if (end == TWaitEnd::TimedOut) {
            error = Tr("Printer %1 stopped taking data.").arg(Describe());
            return false;
        }
        if (!IsOpen()) {
            error = LostError();
            return false;
        }
        return true;
    }

    // Flush keeps the default: an RFCOMM socket shows no count of what the device has
    // acknowledged, and its flow control already holds Write back while the printer is busy.

    void Close() override
    {
        if (!FSocket)
            return;
        FSocket->close();
        // With data still queued, close() can stay in the closing state to send it. abort() drops
        // that data, so a stalled printer cannot delay the reset.
        if (FSocket->state() != QBluetoothSocket::SocketState::UnconnectedState)
            FSocket->abort();
        FSocket.reset();
    }

    // Sets the flag and leaves FSocket alone, because the socket belongs to the port's thread. The
    // running wait sees the flag and returns Interrupted.
    void Interrupt() override { FStop.store(true); }

private:
    // The stop flag is tested first, so an interrupted job reads as stopped and not as a
    // connection that was never opened. When this returns true, FSocket is not null.
    bool CheckUsable(QString& error) const
    {
        if (FStop.load()) {
            error = TransportStoppedMessage(Describe());
            return false;
        }
        if (!IsOpen()) {
            error = Tr("The Bluetooth connection to printer %1 is not open.").arg(Describe());
            return false;
        }
        return true;
    }

    // Unlike Close, makes no attempt at an orderly end; used after a failed connection, where
    // there is nothing to send.
    void Abort()
    {
        if (FSocket)
            FSocket->abort();
        FSocket.reset();
    }

    // Needs FSocket to exist, so Open calls it before Abort. Errors with no sentence of their own
    // carry Qt's error text.
    QString ConnectError() const
    {
        switch (FSocket->error()) {
        case QBluetoothSocket::SocketError::HostNotFoundError:
            return Tr("Printer %1 was not found. Check that it is switched on and paired.").arg(Describe());
        case QBluetoothSocket::SocketError::ServiceNotFoundError:
            return Tr("Printer %1 offers no serial port over Bluetooth.").arg(Describe());
        case QBluetoothSocket::SocketError::MissingPermissionsError:
            return Tr("Karvel may not use Bluetooth. Allow it in the system settings.");
        default:
            return Tr("Cannot connect to printer %1 over Bluetooth: %2")
                .arg(Describe(), FSocket->errorString());
        }
    }

    QString LostError() const
    {
        return Tr("The Bluetooth connection to printer %1 was lost: %2")
            .arg(Describe(), FSocket->errorString());
    }

    TBluetoothDevice FDevice;
    QString FServiceUuid;
    bool FSecure;
    TTransportTimeouts FTimeouts;
    std::unique_ptr<QBluetoothSocket> FSocket;
    // Written by Interrupt on one thread and read by the waits on another, hence atomic.
    std::atomic_bool FStop{false};
};

#ifdef KARVEL_BLUEZ
// An empty list can mean no system bus, a failed or timed-out call, or simply no paired devices;
// the caller cannot tell which.
QList<TBluetoothDevice> QueryBluezPaired(const QString& adapterAddress)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    // The user waits for this list in the printer settings: a hung BlueZ must not freeze them.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    TBluezObjects objects;
    // The nested dictionaries arrive still packed in a QDBusArgument, and the stream operator
    // unpacks them into the map. The filtering is a separate function that needs no bus.
    reply.arguments().constFirst().value<QDBusArgument>() >> objects;
    return BluezPairedDevices(objects, adapterAddress);
}
#endif

class TQtBluetoothPlatform : public IBluetoothPlatform
{
public:
    QList<TBluetoothDevice> PairedDevices() override
    {
        const QBluetoothLocalDevice local;
        if (!local.isValid())
            return {};
#ifdef KARVEL_BLUEZ
        return QueryBluezPaired(local.address().toString());
#else
        QList<TBluetoothDevice> devices;
        for (const QBluetoothAddress& address : local.connectedDevices()) {
            if (local.pairingStatus(address) == QBluetoothLocalDevice::Unpaired)
                continue;
            // connectedDevices gives addresses only, so the address also serves as the name.
            devices.append({address.toString(), address.toString(), true});
        }
        return devices;
#endif
    }

    QList<TBluetoothDevice> DiscoveredDevices() override
    {
        return {};
    }

    // Uses the default time-outs: 5000 ms to connect and 30000 ms for each write.
    std::unique_ptr<IPrinterTransport> CreateSocket(const TBluetoothDevice& device,
                                                    const QString& serviceUuid, bool secure) override
    {
        return std::make_unique<TBluetoothTransport>(device, serviceUuid, secure, TTransportTimeouts{});
    }
};

} // namespace

#ifdef KARVEL_BLUEZ
// Works in two passes, because a device names its adapter by object path and not by address. With
// the wanted adapter at /org/bluez/hci0, a paired device whose Adapter is that path is kept, and
// one that points to /org/bluez/hci1 is left out.
QList<TBluetoothDevice> BluezPairedDevices(const TBluezObjects& objects, const QString& adapterAddress)
{
    const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
    const QString deviceInterface = QStringLiteral("org.bluez.Device1");
    QList<QDBusObjectPath> adapters;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QString address =
            it.value().value(adapterInterface).value(QStringLiteral("Address")).toString();
        // The contains test keeps out objects that are no adapter: their address reads as empty,
        // and could otherwise match an empty adapterAddress.
        if (it.value().contains(adapterInterface) &&
            address.compare(adapterAddress, Qt::CaseInsensitive) == 0)
            adapters.append(it.key());
    }
    QList<TBluetoothDevice> devices;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it.value().contains(deviceInterface))
            continue;
        const QVariantMap properties = it.value().value(deviceInterface);
        const auto adapter = properties.value(QStringLiteral("Adapter")).value<QDBusObjectPath>();
        // A missing property reads as an empty path or as false, so a device without Adapter or
        // Paired is left out.
        if (!adapters.contains(adapter) || !properties.value(QStringLiteral("Paired")).toBool())
            continue;
        TBluetoothDevice device;
        device.Address = properties.value(QStringLiteral("Address")).toString();
        device.Name = properties.value(QStringLiteral("Alias")).toString();
        if (device.Name.isEmpty())
            device.Name = properties.value(QStringLiteral("Name")).toString();
        if (device.Name.isEmpty())
            device.Name = device.Address;
        device.Paired = true;
        devices.append(device);
    }
    return devices;
}
#endif

std::unique_ptr<IBluetoothPlatform> CreateQtBluetoothPlatform()
{
    return std::make_unique<TQtBluetoothPlatform>();
}
