// Printers over Bluetooth on Qt Bluetooth: the adapter's paired devices and RFCOMM client
// sockets for the serial port profile.

#include "printing/transports/SocketTransport.h"
#include "printing/transports/Transports.h"

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QCoreApplication>

#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#define KARVEL_BLUEZ 1
#include "printing/transports/BluezDevices.h"
#endif

namespace
{

// An RFCOMM client socket. Qt's Bluetooth sockets have no blocking waits: every wait runs the
// port thread's events in short steps.
class TBluetoothTransport : public TSocketTransport<QBluetoothSocket>
{
public:
    TBluetoothTransport(const TBluetoothDevice& device, const QString& serviceUuid, bool secure,
                        TTransportTimeouts timeouts)
        : TSocketTransport(timeouts), FDevice(device), FServiceUuid(serviceUuid), FSecure(secure)
    {
    }

    QString Describe() const override { return FDevice.Name.isEmpty() ? FDevice.Address : FDevice.Name; }

protected:
    bool Connect(QString& error) override
    {
        const QBluetoothAddress address(FDevice.Address);
        if (address.isNull()) {
            error = TransportTr("\"%1\" is not a Bluetooth address.").arg(FDevice.Address);
            return false;
        }
        const QBluetoothUuid service(FServiceUuid);
        if (service.isNull()) {
            error = TransportTr("\"%1\" is not a Bluetooth service.").arg(FServiceUuid);
            return false;
        }
        if (!QBluetoothLocalDevice().isValid()) {
            error = TransportTr("There is no Bluetooth adapter, or it is switched off.");
            return false;
        }
        FSocket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
        // Android makes an "insecure" RFCOMM socket only for NoSecurity; printers that pair
        // without a PIN need it.
        FSocket->setPreferredSecurityFlags(
            FSecure ? (QBluetooth::Security::Authentication | QBluetooth::Security::Encryption)
                    : QBluetooth::SecurityFlags(QBluetooth::Security::NoSecurity));
        // connectToService may fail before it returns; the wait reads the state, not signals,
        // so such a failure is seen too.
        FSocket->connectToService(address, service);
        return AwaitSocket(
            TransportTr("Printer %1 did not answer over Bluetooth. Check that it is switched on and near.")
                .arg(Describe()),
            error);
    }

    TStep WriteStep(QString& error) override
    {
        WaitWithEvents([this] { return FSocket->bytesToWrite() == 0 || !IsOpen(); }, WriteStepMs,
                       StopRequested());
        if (!IsOpen()) {
            error = LostError();
            return TStep::Failed;
        }
        return FSocket->bytesToWrite() == 0 ? TStep::Done : TStep::Pending;
    }

    // FlushStep keeps the default: an RFCOMM socket shows no count of what the device has
    // acknowledged, and its flow control already holds Write back while the printer is busy.

    TStep ReadStep(QByteArray& into, int ms, QString& error) override
    {
        // The socket's buffer only fills while this thread's events run.
        if (ms > 0)
            WaitWithEvents([this] { return FSocket->bytesAvailable() > 0 || !IsOpen(); }, ms,
                           StopRequested());
        else
            QCoreApplication::processEvents();
        if (!IsOpen()) {
            error = LostError();
            return TStep::Failed;
        }
        into += FSocket->readAll();
        return TStep::Done;
    }

    QString NotOpenError() const override
    {
        return TransportTr("The Bluetooth connection to printer %1 is not open.").arg(Describe());
    }

    QString ConnectError() const override
    {
        switch (FSocket->error()) {
        case QBluetoothSocket::SocketError::HostNotFoundError:
            return TransportTr("Printer %1 was not found. Check that it is switched on and paired.")
                .arg(Describe());
        case QBluetoothSocket::SocketError::ServiceNotFoundError:
            return TransportTr("Printer %1 offers no serial port over Bluetooth.").arg(Describe());
        case QBluetoothSocket::SocketError::MissingPermissionsError:
            return TransportTr("Karvel may not use Bluetooth. Allow it in the system settings.");
        default:
            return TransportTr("Cannot connect to printer %1 over Bluetooth: %2")
                .arg(Describe(), FSocket->errorString());
        }
    }

    QString LostError() const override
    {
        return TransportTr("The Bluetooth connection to printer %1 was lost: %2")
            .arg(Describe(), FSocket->errorString());
    }

private:
    TBluetoothDevice FDevice;
    QString FServiceUuid;
    bool FSecure;
};

#ifdef KARVEL_BLUEZ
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
            devices.append({address.toString(), address.toString(), true});
        }
        return devices;
#endif
    }

    QList<TBluetoothDevice> DiscoveredDevices() override
    {
        return {};
    }

    std::unique_ptr<IPrinterTransport> CreateSocket(const TBluetoothDevice& device,
                                                    const QString& serviceUuid, bool secure) override
    {
        return std::make_unique<TBluetoothTransport>(device, serviceUuid, secure, TTransportTimeouts{});
    }
};

} // namespace

std::unique_ptr<IBluetoothPlatform> NewQtBluetoothPlatform()
{
    return std::make_unique<TQtBluetoothPlatform>();
}
