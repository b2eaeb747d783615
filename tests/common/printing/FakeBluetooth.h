#pragma once

// A Bluetooth adapter for tests: devices that are paired or were discovered, each one a printer
// that may be switched off, give no socket, drop the connection after some bytes, or take bytes
// slowly. Every byte a device takes is recorded. Sockets may be used on any thread (the printer
// port's); the settings and counters may be read and changed from the test's thread meanwhile.

#include "printing/BluetoothPlatform.h"

#include <QByteArray>

#include <memory>

class TFakeBluetoothPlatform : public IBluetoothPlatform
{
public:
    TFakeBluetoothPlatform();
    ~TFakeBluetoothPlatform() override;

    // Paired devices are in PairedDevices, discovered ones in DiscoveredDevices, both in the
    // order they were added.
    void AddDevice(const QString& name, const QString& address, bool paired, bool discovered = false);

    // Switched off: Open fails, and a connected socket fails its next write.
    void SetOffline(const QString& address, bool offline);
    // CreateSocket returns null for the device.
    void SetGivesNoSocket(const QString& address, bool none);
    // Each connection takes `bytes` bytes, then the device drops it (the write fails). -1: never.
    void SetCloseAfter(const QString& address, qint64 bytes);
    // Takes this many bytes a second, in small pieces, so that progress can be watched. 0: at once.
    void SetBytesPerSecond(const QString& address, qint64 rate);

    // Everything the device took, over all connections, in order.
    QByteArray Received(const QString& address) const;
    int SocketsCreated(const QString& address) const;
    int SocketsOpened(const QString& address) const; // successful opens
    int SocketsClosed(const QString& address) const; // Close after an open, once per open
    // What the last CreateSocket for the device asked for.
    QString LastServiceUuid(const QString& address) const;
    bool LastSecure(const QString& address) const;

    QList<TBluetoothDevice> PairedDevices() override;
    QList<TBluetoothDevice> DiscoveredDevices() override;
    std::unique_ptr<IPrinterTransport> CreateSocket(const TBluetoothDevice& device,
                                                    const QString& serviceUuid, bool secure) override;

    struct TShared; // shared with the sockets, which may outlive the platform

private:
    std::shared_ptr<TShared> FShared;
};
