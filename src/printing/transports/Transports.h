#pragma once

// The printer transport module's own makers, behind the library it hands to the program
// (printing/TransportLibrary.h).

#include "printing/BluetoothPlatform.h"
#include "printing/PrinterTransport.h"

#include <QStringList>

#include <memory>

std::unique_ptr<IPrinterTransport> NewTcpTransport(const QString& host, quint16 port,
                                                   TTransportTimeouts timeouts);
std::unique_ptr<IPrinterTransport> NewSerialTransport(const QString& devicePath, qint32 baudRate,
                                                      TTransportTimeouts timeouts);
// The Bluetooth platform on Qt Bluetooth. On Linux the paired devices come from BlueZ over the
// system bus; elsewhere they are the adapter's connected devices that are paired. Nothing here
// starts a discovery (it takes seconds and the program has no screen for it yet), so
// DiscoveredDevices stays empty.
std::unique_ptr<IBluetoothPlatform> NewQtBluetoothPlatform();
QStringList AvailableSerialPorts();
