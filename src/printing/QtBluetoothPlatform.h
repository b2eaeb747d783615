#pragma once

// The Bluetooth platform on Qt Bluetooth (CreateQtBluetoothPlatform in BluetoothPlatform.h).
//
// Qt lists no paired devices: QBluetoothLocalDevice only answers for one address at a time. On
// Linux the list comes from BlueZ over the system bus; elsewhere it is the adapter's connected
// devices that are paired. Nothing here starts a discovery (it takes seconds and the program has
// no screen for it yet), so DiscoveredDevices stays empty.

#include "printing/BluetoothPlatform.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
#include <QDBusObjectPath>

// BlueZ's object tree as org.freedesktop.DBus.ObjectManager.GetManagedObjects gives it: object
// path -> interface -> property -> value.
using TBluezObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// The devices in `objects` paired with the adapter whose address is `adapterAddress`, in the
// order of their object paths, named by their alias (what the user called them) or name.
QList<TBluetoothDevice> BluezPairedDevices(const TBluezObjects& objects, const QString& adapterAddress);
#endif
