#pragma once

// The Bluetooth adapter as the receipt printer object needs it: paired devices, devices of the
// last discovery, and a client socket for a service. Qt Bluetooth on real adapters; tests use a
// fake (tests/common/printing).

#include "printing/PrinterTransport.h"

#include <QList>
#include <QString>

#include <memory>

struct TBluetoothDevice {
    QString Name;
    QString Address; // "00:11:22:33:44:55"
    bool Paired = false;
};

class IBluetoothPlatform
{
public:
    virtual ~IBluetoothPlatform() = default;
    // The current adapter's paired devices, in the platform's order (empty without an adapter).
    virtual QList<TBluetoothDevice> PairedDevices() = 0;
    // Devices found by the last discovery, in the platform's order. The program starts none.
    virtual QList<TBluetoothDevice> DiscoveredDevices() = 0;
    // A client socket to `device` for `serviceUuid` ("{00001101-...}"); not yet connected (its
    // Open connects). Null when the platform gives none.
    virtual std::unique_ptr<IPrinterTransport> CreateSocket(const TBluetoothDevice& device,
                                                            const QString& serviceUuid, bool secure) = 0;
};

// The serial port profile.
inline constexpr const char* SerialPortProfileUuid = "{00001101-0000-1000-8000-00805F9B34FB}";

// Qt Bluetooth, from the printer transport module (TransportModule.h): the module is loaded by the
// platform's first call, not when it is made.
std::unique_ptr<IBluetoothPlatform> CreateQtBluetoothPlatform();
