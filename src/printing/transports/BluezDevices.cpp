/*
 * Picks one adapter's paired devices out of BlueZ's object tree in two passes. The first collects
 * the paths of the adapters with the wanted address, because a device refers to its adapter by
 * path. The second keeps the paired devices that point to one of those paths, so an unknown
 * address gives an empty list.
 */
#include "printing/transports/BluezDevices.h"

QList<TBluetoothDevice> BluezPairedDevices(const TBluezObjects& objects, const QString& adapterAddress)
{
    const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
    const QString deviceInterface = QStringLiteral("org.bluez.Device1");
    QList<QDBusObjectPath> adapters;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QString address =
            it.value().value(adapterInterface).value(QStringLiteral("Address")).toString();
        // An object without the adapter interface reads as an empty address; without the contains
        // check it would match an empty adapterAddress.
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
