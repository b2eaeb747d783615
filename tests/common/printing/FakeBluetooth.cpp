/*
 * Stands in for a Bluetooth stack with devices held in memory. A test adds devices and sets their
 * faults; the code under test lists them, asks CreateSocket for a transport and writes to it, and
 * the test then reads the received bytes and the counters. Platform and sockets share one TShared
 * through shared pointers, so a socket may outlive the platform. Its single mutex guards the
 * device list, which lets a test change a device while another thread is writing.
 */
#include "FakeBluetooth.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace
{

struct TFakeDevice {
    TBluetoothDevice Info;
    bool Discovered = false;
    bool Offline = false;
    bool NoSocket = false;
    // Bytes accepted per connection before the device hangs up; a negative value means no limit.
    qint64 CloseAfter = -1;
    // Zero means that writes are not slowed down.
    qint64 BytesPerSecond = 0;
    QByteArray Received;
    int Created = 0, Opened = 0, Closed = 0;
    QString LastUuid;
    bool LastSecure = false;
    // Bumped when the device is switched off, so that sockets opened before see it.
    int PowerCycle = 0;
};

} // namespace

struct TFakeBluetoothPlatform::TShared {
    mutable std::mutex Mutex;
    std::vector<TFakeDevice> Devices;

    // Call with Mutex held and drop the pointer before releasing it, since adding a device can
    // move the vector's elements. Case is ignored in addresses, and the first of several equal
    // ones wins.
    TFakeDevice* Find(const QString& address)
    {
        auto it = std::find_if(Devices.begin(), Devices.end(), [&](const TFakeDevice& d) {
            return d.Info.Address.compare(address, Qt::CaseInsensitive) == 0;
        });
        return it == Devices.end() ? nullptr : &*it;
    }
    const TFakeDevice* Find(const QString& address) const
    {
        // The cast only reuses the search above, which changes nothing.
        return const_cast<TShared*>(this)->Find(address);
    }
};

namespace
{

class TFakeSocket : public IPrinterTransport
{
public:
    TFakeSocket(std::shared_ptr<TFakeBluetoothPlatform::TShared> shared, TBluetoothDevice device)
        : FShared(std::move(shared)), FDevice(std::move(device))
    {
    }

    QString Describe() const override { return FDevice.Name; }

    bool IsOpen() const override
    {
        std::lock_guard lock(FShared->Mutex);
        return IsOpenLocked(FShared->Find(FDevice.Address));
    }

    bool Open(QString& error) override
    {
        // IsOpen() locks the mutex itself, so it has to be called before the lock below is taken.
        if (IsOpen())
            return true;
        std::lock_guard lock(FShared->Mutex);
        TFakeDevice* d = FShared->Find(FDevice.Address);
        // FStop is not cleared anywhere, so an interrupted socket cannot be opened again.
        if (FStop.load() || !d || d->Offline) {
            error = QStringLiteral("Printer %1 did not answer over Bluetooth.").arg(FDevice.Name);
            return false;
        }
        // FOpen can still be true here only when the link was lost without Close(). Counting it
        // keeps the opened and closed totals in step.
        if (FOpen)
            ++d->Closed; // a lost connection opened again counts as closed first
        FOpen = true;
        FLost = false;
        // Remembers the power cycle this connection belongs to, so that a later switch-off ends it
        // for good.
        FCycle = d->PowerCycle;
        FTaken = 0;
        ++d->Opened;
        return true;
    }

    // Sends in pieces, checking the connection before each one, so a device switched off or an
    // Interrupt() from another thread stops a long write midway. Pieces already sent remain in
    // Received. An empty array still makes one pass, which reports a lost connection.
    bool Write(const QByteArray& bytes, QString& error) override
    {
        qint64 done = 0;
        do {
            qint64 piece = bytes.size() - done;
            qint64 rate = 0;
            {
                std::lock_guard lock(FShared->Mutex);
                TFakeDevice* d = FShared->Find(FDevice.Address);
                if (FStop.load() || !IsOpenLocked(d)) {
                    FLost = true;
                    error =
                        QStringLiteral("The Bluetooth connection to printer %1 was lost.").arg(FDevice.Name);
                    return false;
                }
                rate = d->BytesPerSecond;
                // About a fiftieth of a second's worth: at 9600 bytes per second a piece is 192
                // bytes, followed by a sleep of 192 * 1000 / 9600 = 20 ms. The minimum of 1 keeps
                // very low rates moving.
                if (rate > 0)
                    piece = std::min(piece, std::max<qint64>(1, rate / 50));
                if (d->CloseAfter >= 0 && FTaken + piece > d->CloseAfter) {
                    // The device takes what fits, then hangs up.
                    const qint64 fits = d->CloseAfter - FTaken;
                    d->Received.append(bytes.constData() + done, fits);
                    FTaken += fits;
                    FLost = true;
                    error = QStringLiteral("Printer %1 closed the connection.").arg(FDevice.Name);
                    return false;
                }
                d->Received.append(bytes.constData() + done, piece);
                FTaken += piece;
            }
            done += piece;
            // Sleeps after the lock is released; otherwise the test could not reach the device
            // during a slow write.
            if (rate > 0)
                QThread::msleep(static_cast<unsigned long>(std::max<qint64>(1, piece * 1000 / rate)));
        } while (done < bytes.size());
        return true;
    }

    void Close() override
    {
        // A repeated Close() is not counted twice. A connection that was lost still counts here,
        // while a socket destroyed without Close() does not.
        if (!FOpen)
            return;
        FOpen = false;
        std::lock_guard lock(FShared->Mutex);
        if (TFakeDevice* d = FShared->Find(FDevice.Address))
            ++d->Closed;
    }

    // Touches only the atomic flag, so another thread can call it without waiting for the mutex.
    void Interrupt() override { FStop.store(true); }

private:
    std::shared_ptr<TFakeBluetoothPlatform::TShared> FShared;
    TBluetoothDevice FDevice;
    bool IsOpenLocked(const TFakeDevice* d) const
    {
        // Expects the mutex to be held. The cycle comparison catches a device that went off and
        // came back: Offline is false again, yet the old connection stays dead.
        return FOpen && !FLost && d && !d->Offline && d->PowerCycle == FCycle;
    }

    // The socket's own thread only: opened and not closed yet; the link dropped meanwhile.
    bool FOpen = false;
    bool FLost = false;
    int FCycle = 0;
    qint64 FTaken = 0; // on this connection
    std::atomic_bool FStop{false};
};

} // namespace

TFakeBluetoothPlatform::TFakeBluetoothPlatform() : FShared(std::make_shared<TShared>()) {}

TFakeBluetoothPlatform::~TFakeBluetoothPlatform() = default;

void TFakeBluetoothPlatform::AddDevice(const QString& name, const QString& address, bool paired,
                                       bool discovered)
{
    std::lock_guard lock(FShared->Mutex);
    TFakeDevice device;
    device.Info = {name, address, paired};
    device.Discovered = discovered;
    FShared->Devices.push_back(device);
}

namespace
{
// An unknown address is ignored without any report.
template <typename F> void Change(TFakeBluetoothPlatform::TShared& shared, const QString& address, F change)
{
    std::lock_guard lock(shared.Mutex);
    if (TFakeDevice* d = shared.Find(address))
        change(*d);
}
template <typename T, typename F>
T Read(const TFakeBluetoothPlatform::TShared& shared, const QString& address, F read)
{
    std::lock_guard lock(shared.Mutex);
    const TFakeDevice* d = shared.Find(address);
    // An unknown address reads as 0, false or empty, the same as a device that was not used.
    return d ? read(*d) : T{};
}
} // namespace

void TFakeBluetoothPlatform::SetOffline(const QString& address, bool offline)
{
    Change(*FShared, address, [offline](TFakeDevice& d) {
        // Only the step from on to off counts, so switching off twice in a row adds one cycle.
        if (offline && !d.Offline)
            ++d.PowerCycle;
        d.Offline = offline;
    });
}

void TFakeBluetoothPlatform::SetGivesNoSocket(const QString& address, bool none)
{
    Change(*FShared, address, [none](TFakeDevice& d) { d.NoSocket = none; });
}

void TFakeBluetoothPlatform::SetCloseAfter(const QString& address, qint64 bytes)
{
    Change(*FShared, address, [bytes](TFakeDevice& d) { d.CloseAfter = bytes; });
}

void TFakeBluetoothPlatform::SetBytesPerSecond(const QString& address, qint64 rate)
{
    Change(*FShared, address, [rate](TFakeDevice& d) { d.BytesPerSecond = rate; });
}

QByteArray TFakeBluetoothPlatform::Received(const QString& address) const
{
    // Holds the bytes of all connections to the device in order; opening again does not clear
    // them.
    return Read<QByteArray>(*FShared, address, [](const TFakeDevice& d) { return d.Received; });
}

int TFakeBluetoothPlatform::SocketsCreated(const QString& address) const
{
    return Read<int>(*FShared, address, [](const TFakeDevice& d) { return d.Created; });
}

int TFakeBluetoothPlatform::SocketsOpened(const QString& address) const
{
    return Read<int>(*FShared, address, [](const TFakeDevice& d) { return d.Opened; });
}

int TFakeBluetoothPlatform::SocketsClosed(const QString& address) const
{
    return Read<int>(*FShared, address, [](const TFakeDevice& d) { return d.Closed; });
}

QString TFakeBluetoothPlatform::LastServiceUuid(const QString& address) const
{
    return Read<QString>(*FShared, address, [](const TFakeDevice& d) { return d.LastUuid; });
}

bool TFakeBluetoothPlatform::LastSecure(const QString& address) const
{
    return Read<bool>(*FShared, address, [](const TFakeDevice& d) { return d.LastSecure; });
}

QList<TBluetoothDevice> TFakeBluetoothPlatform::PairedDevices()
{
    std::lock_guard lock(FShared->Mutex);
    QList<TBluetoothDevice> list;
    for (const TFakeDevice& d : FShared->Devices)
        if (d.Info.Paired)
            list.append(d.Info);
    return list;
}

QList<TBluetoothDevice> TFakeBluetoothPlatform::DiscoveredDevices()
{
    std::lock_guard lock(FShared->Mutex);
    QList<TBluetoothDevice> list;
    for (const TFakeDevice& d : FShared->Devices)
        if (d.Discovered)
            list.append(d.Info);
    return list;
}

std::unique_ptr<IPrinterTransport>
TFakeBluetoothPlatform::CreateSocket(const TBluetoothDevice& device, const QString& serviceUuid, bool secure)
{
    std::lock_guard lock(FShared->Mutex);
    TFakeDevice* d = FShared->Find(device.Address);
    // An offline device still gives a socket, and the failure then comes from Open(). A null
    // result is reserved for unknown devices and for those set to give none.
    if (!d || d->NoSocket)
        return nullptr;
    ++d->Created;
    d->LastUuid = serviceUuid;
    d->LastSecure = secure;
    // The socket gets the registered device data, so its messages show the name given to
    // AddDevice, not the one the caller passed in.
    return std::make_unique<TFakeSocket>(FShared, d->Info);
}
