#pragma once

// The paired devices of a BlueZ adapter (Linux), read from BlueZ's object tree: Qt lists no paired
// devices, QBluetoothLocalDevice only answers for one address at a time.

#include "printing/BluetoothPlatform.h"

#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// BlueZ's object tree as org.freedesktop.DBus.ObjectManager.GetManagedObjects gives it: object
// path -> interface -> property -> value.
using TBluezObjects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// The devices in `objects` paired with the adapter whose address is `adapterAddress`, in the
// order of their object paths, named by their alias (what the user called them) or name.
QList<TBluetoothDevice> BluezPairedDevices(const TBluezObjects& objects, const QString& adapterAddress);
