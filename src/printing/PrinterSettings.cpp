/*
 * Turns a printer's settings into text entries of one settings section and back, and parses the
 * text form of a network or serial target. Load rebuilds that text from its stored parts and
 * passes it through TPrinterTarget::Parse, so a stored target meets the same checks as any other;
 * the link then follows from what Parse accepted. Save writes the kind and its details through
 * SaveLink, then the options that don't depend on the link. Both directions name their entries
 * with Key, which keeps several printers apart in the one section.
 */
#include "printing/PrinterSettings.h"

#include "foundation/OrvGlobalFunc.h"
#include "printing/ReceiptDocument.h"

#include <QUrl>

namespace
{
const QString Section = QStringLiteral("config");

// The receipt printer's keys are the ones tills already have; another printer's carry its name.
QString Key(const QString& name, const QString& key)
{
    // "printer_kind" stays as it is for "receipt" and becomes "kitchen_printer_kind" for a printer
    // named "kitchen".
    return name == TPrinterSettings::ReceiptPrinter() ? key : name + QLatin1Char('_') + key;
}

QString LoadKey(const QString& name, const QString& key, const QString& fallback)
{
    return GlobalFunction::LoadSettingString(Section, Key(name, key), fallback);
}

bool StoreKey(const QString& name, const QString& key, const QString& value)
{
    return GlobalFunction::SaveSettingString(Section, Key(name, key), value);
}

// These words are stored and compared exactly by Load: with one changed, links saved earlier would
// no longer be recognised.
const QString KindNetwork = QStringLiteral("network");
const QString KindSerial = QStringLiteral("serial");
const QString KindBluetooth = QStringLiteral("bluetooth");

// The link alone: its kind and where it leads.
bool SaveLink(TPrinterSettings::TLink link, const TPrinterTarget& target, int bluetoothIndex,
              const QString& name)
{
    // `&=` does not short-circuit, so the remaining entries are still written after one fails, and
    // `ok` stays false. Details of the links not chosen keep their stored values.
    bool ok = true;
    switch (link) {
    case TPrinterSettings::TLink::Network:
        ok &= StoreKey(name, QStringLiteral("printer_kind"), KindNetwork);
        ok &= StoreKey(name, QStringLiteral("printer_host"), target.Host);
        ok &= StoreKey(name, QStringLiteral("printer_port"), QString::number(target.Port));
        break;
    case TPrinterSettings::TLink::Serial:
        ok &= StoreKey(name, QStringLiteral("printer_kind"), KindSerial);
        ok &= StoreKey(name, QStringLiteral("printer_device"), target.Device);
        ok &= StoreKey(name, QStringLiteral("printer_baud"), QString::number(target.BaudRate));
        break;
    case TPrinterSettings::TLink::Bluetooth:
        ok &= StoreKey(name, QStringLiteral("printer_kind"), KindBluetooth);
        ok &= StoreKey(name, QStringLiteral("indexprinter"), QString::number(bluetoothIndex));
        break;
    case TPrinterSettings::TLink::None:
        ok &= StoreKey(name, QStringLiteral("printer_kind"), QString());
        break;
    }
    return ok;
}
} // namespace

TPrinterTarget TPrinterTarget::Parse(const QString& text)
{
    TPrinterTarget target;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
        const QUrl url(trimmed);
        if (!url.isValid() || url.host().isEmpty())
            return {};
        // 9100 stands in for a missing port; an explicit 0 is refused below.
        const int port = url.port(9100);
        if (port <= 0 || port > 65535)
            return {};
        target.Kind = TKind::Network;
        target.Host = url.host();
        target.Port = quint16(port);
    } else if (trimmed.startsWith(QLatin1String("serial:"), Qt::CaseInsensitive)) {
        // The last '@' parts path and speed, so a path may hold an earlier one when a speed
        // follows. "serial:/dev/ttyUSB0@19200" loses its 7-character prefix, the '@' is then at
        // 12, and the result is 19200 baud on "/dev/ttyUSB0". Without an '@' the speed stays at
        // 9600.
        QString device = trimmed.mid(7);
        const int at = device.lastIndexOf(QLatin1Char('@'));
        if (at > 0) {
            bool ok = false;
            const int baud = device.mid(at + 1).toInt(&ok);
            // A speed that is no positive number rejects the whole text rather than falling back
            // to the default.
            if (!ok || baud <= 0)
                return {};
            target.BaudRate = baud;
            device.truncate(at);
        }
        if (device.isEmpty())
            return {};
        target.Kind = TKind::Serial;
        target.Device = device;
    }
    return target;
}

QString TPrinterTarget::Describe() const
{
    switch (Kind) {
    case TKind::Network:
        return QStringLiteral("%1:%2").arg(Host).arg(Port);
    case TKind::Serial:
        return QStringLiteral("%1 (%2 baud)").arg(Device).arg(BaudRate);
    case TKind::None:
        break;
    }
    return {};
}

int TPrinterSettings::PaperDots() const
{
    return Paper == TSizePrint::a80 ? TReceiptDocument::Paper80Dots : TReceiptDocument::Paper58Dots;
}

bool TPrinterSettings::OpensDrawerFor(const QString& paymentMethod) const
{
    // Load can leave an empty entry when the stored list has a blank part; the first test keeps a
    // payment without a method from matching it.
    return !paymentMethod.isEmpty() && DrawerMethods.contains(paymentMethod, Qt::CaseInsensitive);
}

TPrinterSettings TPrinterSettings::Load(const QString& name)
{
    TPrinterSettings settings;
    const QString kind = LoadKey(name, QStringLiteral("printer_kind"), QString());
    if (kind == KindNetwork) {
        settings.Target = TPrinterTarget::Parse(
            QStringLiteral("tcp://%1:%2")
                .arg(LoadKey(name, QStringLiteral("printer_host"), QString()),
                     LoadKey(name, QStringLiteral("printer_port"), QStringLiteral("9100"))));
    } else if (kind == KindSerial) {
        settings.Target = TPrinterTarget::Parse(
            QStringLiteral("serial:%1@%2")
                .arg(LoadKey(name, QStringLiteral("printer_device"), QString()),
                     LoadKey(name, QStringLiteral("printer_baud"), QStringLiteral("9600"))));
    }
    // Link comes from the parsed target, not the stored kind: "network" without a host parses to
    // None and leaves the link at None.
    if (settings.Target.Kind == TPrinterTarget::TKind::Network)
        settings.Link = TLink::Network;
    else if (settings.Target.Kind == TPrinterTarget::TKind::Serial)
        settings.Link = TLink::Serial;
    bool ok = false;
    const int index =
        LoadKey(name, QStringLiteral("indexprinter"), QStringLiteral("-1")).trimmed().toInt(&ok);
    // Read whatever the link is, so a network printer keeps its Bluetooth index too. Text that is
    // no number counts as -1, no device.
    settings.BluetoothIndex = ok ? index : -1;
    // Tills set up before the kind was stored for Bluetooth left it empty with an index.
    if (settings.Link == TLink::None && (kind == KindBluetooth || kind.isEmpty()) &&
        settings.BluetoothIndex >= 0)
        settings.Link = TLink::Bluetooth;
    settings.Paper =
        LoadKey(name, QStringLiteral("printer_paper"), QStringLiteral("58")) == QLatin1String("80")
            ? TSizePrint::a80
            : TSizePrint::a58;
    // An unknown value leaves the cutter on, since only "0" turns it off; the picture-only switch
    // below is the reverse and needs exactly "1".
    settings.Cutter =
        LoadKey(name, QStringLiteral("printer_cutter"), QStringLiteral("1")) != QLatin1String("0");
    const QString drawer = LoadKey(name, QStringLiteral("printer_drawer_methods"), QStringLiteral("Cash"));
    // "Cash, Card" splits into "Cash" and " Card"; without the trimming below, the second would
    // never equal "Card" in OpensDrawerFor.
    settings.DrawerMethods = drawer.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& method : settings.DrawerMethods)
        method = method.trimmed();
    settings.SaveImageOnly =
        LoadKey(name, QStringLiteral("printer_print"), QStringLiteral("0")) == QLatin1String("1");
    return settings;
}

bool TPrinterSettings::Save(const QString& name) const
{
    // A failure here doesn't skip the options below; the result is true only if every entry was
    // stored.
    bool ok = SaveLink(Link, Target, BluetoothIndex, name);
    ok &= StoreKey(name, QStringLiteral("printer_paper"),
                   Paper == TSizePrint::a80 ? QStringLiteral("80") : QStringLiteral("58"));
    ok &=
        StoreKey(name, QStringLiteral("printer_cutter"), Cutter ? QStringLiteral("1") : QStringLiteral("0"));
    ok &= StoreKey(name, QStringLiteral("printer_drawer_methods"), DrawerMethods.join(QLatin1Char(',')));
    ok &= StoreKey(name, QStringLiteral("printer_print"),
                   SaveImageOnly ? QStringLiteral("1") : QStringLiteral("0"));
    return ok;
}
