/*
 * Converts a station between a reply's row, the TStation that is edited and the name=value list
 * sent back, and puts its settings into words. Reading goes through FromRow, which takes the
 * printer text apart with ParsePrinter; Members puts it together again with PrinterText.
 * SettleOwner belongs before Check, which refuses owners that do not suit the printer. Check and
 * Members trim the station the same way, so the values tested are the values sent, but Members
 * tests nothing itself. Nothing is kept between calls.
 */
#include "kitchen/StationForm.h"

#include "foundation/RecordSet.h"
#include "shell/ReplyText.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("TStationForm", text);
}

QString Field(TRecordSet& row, const char* name)
{
    return ReplyText::Field(row, QString::fromLatin1(name));
}

// Empty text gives `otherwise`; "1" and "true" in either case are true, and other text, such as
// "yes", is false.
bool Flag(const QString& text, bool otherwise)
{
    if (text.isEmpty())
        return otherwise;
    return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// A whole number from `low` to `high` written in digits only.
bool InRange(const QString& text, int low, int high)
{
    // At most nine digits keeps toInt within an int: the largest, 999999999, is below 2147483647.
    // A sign does not match, so "-1" and "+80" are refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const int value = text.toInt();
    return value >= low && value <= high;
}

// A host name or an IPv4 or IPv6 address: nothing that could end the printer text or start a path.
bool IsHost(const QString& host)
{
    // These look at the characters and the length, not at whether an address is well formed or the
    // host exists. An IPv4 address passes as a name; only text with a colon needs the second
    // pattern.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]{1,190}$"));
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]{2,45}$"));
    return name.match(host).hasMatch() || (host.contains(QLatin1Char(':')) && v6.match(host).hasMatch());
}

bool IsBluetoothAddress(const QString& address)
{
    static const QRegularExpression form(QStringLiteral("^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$"));
    return form.match(address).hasMatch();
}

bool HasControl(const QString& text)
{
    // Line breaks and tabs belong to this category, so text of more than one line is caught too.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}
} // namespace

QString TStationForm::PrinterText(const TStation& station)
{
    switch (station.Kind) {
    case TStation::TPrinterKind::Network: {
        const QString host = station.Host.trimmed();
        // An IPv6 address keeps its colons apart from the port's.
        return QStringLiteral("tcp://%1:%2")
            .arg(host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host,
                 station.Port.trimmed());
    }
    case TStation::TPrinterKind::Serial:
        return QStringLiteral("serial:") + station.Device.trimmed();
    case TStation::TPrinterKind::Bluetooth:
        return QStringLiteral("bluetooth:") + station.Address.trimmed();
    case TStation::TPrinterKind::None:
        break;
    }
    return {};
}

// Empty text is a valid answer, no printer. On false the kind is None and the other printer fields
// keep what they had, because they are set only once the text has been accepted.
bool TStationForm::ParsePrinter(const QString& text, TStation& station)
{
    station.Kind = TStation::TPrinterKind::None;
    const QString printer = text.trimmed();
    if (printer.isEmpty())
        return true;
    if (printer.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
        QString rest = printer.mid(6);
        QString host = rest, port = QStringLiteral("9100");
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        const int bracket = rest.lastIndexOf(QLatin1Char(']'));
        if (colon > 0 && colon > bracket && (bracket >= 0 || rest.indexOf(QLatin1Char(':')) == colon)) {
            host = rest.left(colon);
            port = rest.mid(colon + 1);
        }
        // The host is stored without brackets; PrinterText adds them again.
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        if (!IsHost(host) || !InRange(port, 1, 65535))
            return false;
        station.Kind = TStation::TPrinterKind::Network;
        station.Host = host;
        station.Port = port;
        return true;
    }
    // 7 is the length of "serial:", so the bare prefix is refused, as is "bluetooth:" with its 10
    // below. What follows the prefix is taken as it stands; Check tests it on saving.
    if (printer.startsWith(QLatin1String("serial:"), Qt::CaseInsensitive) && printer.size() > 7) {
        station.Kind = TStation::TPrinterKind::Serial;
        station.Device = printer.mid(7);
        return true;
    }
    if (printer.startsWith(QLatin1String("bluetooth:"), Qt::CaseInsensitive) && printer.size() > 10) {
        station.Kind = TStation::TPrinterKind::Bluetooth;
        station.Address = printer.mid(10);
        return true;
    }
    return false;
}

TStation TStationForm::FromRow(TRecordSet& row)
{
    TStation station;
    station.StationID = Field(row, "station_id");
    station.Name = Field(row, "station_name");
    // A printer text this form cannot read shows as none; the form then asks for one.
    ParsePrinter(Field(row, "printer"), station);
    // Blank entries are dropped and the rest trimmed: "3, ,7" gives 3 and 7. No ids at all is a
    // meaningful value, described as every dish no other station takes.
    for (const QString& id : Field(row, "category_ids").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!id.trimmed().isEmpty())
            station.CategoryIDs << id.trimmed();
    station.FallbackID = Field(row, "fallback_station_id");
    // Empty settings get a default here, each one a value that Check accepts for a station without
    // a printer, so a sparse row can still be edited and saved.
    const QString owner = Field(row, "print_owner");
    station.PrintOwner = owner.isEmpty() ? BackofficeOwner() : owner;
    const QString buzzer = Field(row, "buzzer");
    station.Buzzer = buzzer.isEmpty() ? QStringLiteral("none") : buzzer;
    station.CheckStatus = Flag(Field(row, "check_status"), true);
    const QString divert = Field(row, "divert_seconds");
    station.DivertSeconds = divert.isEmpty() ? QStringLiteral("120") : divert;
    station.Active = Flag(Field(row, "active"), true);
    station.Unprinted = Field(row, "unprinted").toInt();
    return station;
}

QList<TStation> TStationForm::FromRows(TRecordSet& rows)
{
    // Without a station_id column the rows are not stations, so the list is empty instead of full
    // of stations with blank ids. Reading leaves the record set's cursor at the end.
    QList<TStation> stations;
    if (!rows.Active() || !rows.HasField(QStringLiteral("station_id")))
        return stations;
    for (rows.First(); !rows.Eof(); rows.Next())
        stations << FromRow(rows);
    return stations;
}

TNameValueList TStationForm::Members(const TStation& given)
{
    const TStation station = Trimmed(given);
    TNameValueList members;
    // A new station has no id yet, and the member is then left out. The members below are sent
    // even when empty, so that clearing a printer or a fallback reaches the back-office.
    if (!station.StationID.isEmpty())
        members << QStringLiteral("station_id=") + station.StationID;
    members << QStringLiteral("station_name=") + station.Name
            << QStringLiteral("printer=") + PrinterText(station)
            << QStringLiteral("category_ids=") + station.CategoryIDs.join(QLatin1Char(','))
            << QStringLiteral("fallback_station_id=") + station.FallbackID
            << QStringLiteral("print_owner=") + station.PrintOwner
            << QStringLiteral("buzzer=") + station.Buzzer
            << QStringLiteral("check_status=") + QLatin1String(station.CheckStatus ? "1" : "0")
            << QStringLiteral("divert_seconds=") + station.DivertSeconds
            << QStringLiteral("active=") + QLatin1String(station.Active ? "1" : "0");
    return members;
}

// A serial or Bluetooth printer can be owned only by this till, so an earlier choice is
// overwritten. If the till has no id, the owner becomes empty and Check refuses the station. A
// network printer keeps its chosen owner, and only an empty one is filled in.
void TStationForm::SettleOwner(TStation& station, const QString& tillId)
{
    switch (station.Kind) {
    case TStation::TPrinterKind::None:
        station.PrintOwner = BackofficeOwner();
        break;
    case TStation::TPrinterKind::Serial:
    case TStation::TPrinterKind::Bluetooth:
        station.PrintOwner = tillId;
        break;
    case TStation::TPrinterKind::Network:
        if (station.PrintOwner.isEmpty())
            station.PrintOwner = BackofficeOwner();
        break;
    }
}

// Covers the typed fields only; ids, owner and buzzer stay as they are, so Check compares those
// exactly.
TStation TStationForm::Trimmed(const TStation& given)
{
    TStation station = given;
    station.Name = station.Name.trimmed();
    station.Host = station.Host.trimmed();
    station.Port = station.Port.trimmed();
    station.Device = station.Device.trimmed();
    station.Address = station.Address.trimmed();
    station.DivertSeconds = station.DivertSeconds.trimmed();
    return station;
}

// Returns the first refusal found, with the name of the control it concerns, or nullopt when the
// station can be saved. Empty fields are tested before malformed ones so that the message fits.
// `tillId` only selects a message here; the owner is not compared with it.
std::optional<TStationRefusal> TStationForm::Check(const TStation& given, const QList<TStation>& stations,
                                                   const QString& tillId)
{
    const TStation station = Trimmed(given);
    const auto refuse = [](const char* message, const char* field) {
        return TStationRefusal{Tr(message), QString::fromLatin1(field)};
    };
    if (station.Name.isEmpty())
        return refuse("Give the station a name, such as Kitchen or Bar.", "edName");
    if (station.Name.size() > MaxName)
        return TStationRefusal{Tr("A station's name has at most %1 characters.").arg(MaxName),
                               QStringLiteral("edName")};
    if (HasControl(station.Name))
        return refuse("A station's name is one line of text.", "edName");
    // The station's own entry is skipped by its id, or saving it under an unchanged name would be
    // refused. Case and outer spaces do not count: "bar " clashes with "Bar".
    for (const TStation& other : stations)
        if (other.StationID != station.StationID &&
            other.Name.trimmed().compare(station.Name, Qt::CaseInsensitive) == 0)
            return TStationRefusal{Tr("There is a station named %1 already.").arg(other.Name),
                                   QStringLiteral("edName")};
    switch (station.Kind) {
    case TStation::TPrinterKind::Network:
        if (station.Host.isEmpty())
            return refuse("Type the printer's network address (such as 192.168.1.50).", "edHost");
        if (!IsHost(station.Host))
            return refuse("The printer's address is a host name or an IP address, without spaces or slashes.",
                          "edHost");
        if (!InRange(station.Port, 1, 65535))
            return refuse("The printer's port is a number from 1 to 65535 (9100 for most printers).",
                          "edPort");
        break;
    case TStation::TPrinterKind::Serial:
        if (station.Device.isEmpty())
            return refuse("Type the printer's serial device (such as /dev/ttyUSB0 or COM3).", "edDevice");
        if (HasControl(station.Device) || station.Device.size() > 190)
            return refuse("The serial device is one short line of text.", "edDevice");
        break;
    case TStation::TPrinterKind::Bluetooth:
        if (station.Address.isEmpty())
            return refuse("This till has no Bluetooth printer yet: choose one on the Printer screen first.",
                          "rbBluetooth");
        if (!IsBluetoothAddress(station.Address))
            return refuse("The Bluetooth printer's address is not one this form can keep.", "rbBluetooth");
        break;
    case TStation::TPrinterKind::None:
        break;
    }
    // Has to come before the next test, which would catch the same empty owner with advice that
    // does not help a till without an id.
    if (station.PrintOwner.isEmpty() && tillId.isEmpty() && station.Kind != TStation::TPrinterKind::Network)
        return refuse("This till has no id yet: sign in again, then save.", "rbOwnerTill");
    if (station.PrintOwner.isEmpty() || station.PrintOwner.size() > 64)
        return refuse("Choose who prints this station's tickets.", "rbOwnerBackoffice");
    // Only serial and Bluetooth get this far: a station without a printer may keep the back-office
    // as owner, as SettleOwner gives it.
    if (station.PrintOwner == BackofficeOwner() && station.Kind != TStation::TPrinterKind::Network &&
        station.Kind != TStation::TPrinterKind::None)
        return refuse("The back-office prints only to network printers: this till prints a serial or "
                      "Bluetooth printer.",
                      "rbOwnerTill");

    if (!station.FallbackID.isEmpty()) {
        // Tested before the search below, because a saved station is itself in the list and would
        // count as known.
        if (!station.StationID.isEmpty() && station.FallbackID == station.StationID)
            return refuse("A station falls back to another station, not to itself.", "cbFallback");
        const bool known = std::any_of(stations.cbegin(), stations.cend(), [&](const TStation& other) {
            return other.StationID == station.FallbackID;
        });
        if (!known)
            return refuse("The fallback station is no longer there: choose another.", "cbFallback");
    }
    // The match is exact, case included: "Star" is refused.
    if (station.Buzzer != QLatin1String("none") && station.Buzzer != QLatin1String("escb") &&
        station.Buzzer != QLatin1String("star"))
        return refuse("Choose the printer's buzzer: none, ESC B or Star.", "cbBuzzer");
    if (!InRange(station.DivertSeconds, 1, 86400))
        return refuse("Divert after 1 to 86400 seconds (120 is two minutes).", "edDivert");
    return std::nullopt;
}

// Offers active stations that have a printer, but not the station itself. Its present fallback is
// kept in the list even when it is inactive or has no printer, so that the current choice can
// still be shown. A new station has an empty id and needs no exclusion.
QList<TStation> TStationForm::FallbackChoices(const QList<TStation>& stations, const TStation& station)
{
    QList<TStation> choices;
    for (const TStation& other : stations) {
        const bool self = !station.StationID.isEmpty() && other.StationID == station.StationID;
        const bool usable = other.Active && other.Kind != TStation::TPrinterKind::None;
        if (!self && (usable || other.StationID == station.FallbackID))
            choices << other;
    }
    return choices;
}

// Meant for reading only: an IPv6 host appears without brackets, so ParsePrinter could not be
// relied on to split the port off again.
QString TStationForm::PrinterDescription(const TStation& station)
{
    switch (station.Kind) {
    case TStation::TPrinterKind::Network:
        return Tr("Network printer %1:%2").arg(station.Host, station.Port);
    case TStation::TPrinterKind::Serial:
        return Tr("Serial printer %1").arg(station.Device);
    case TStation::TPrinterKind::Bluetooth:
        return Tr("Bluetooth printer %1").arg(station.Address);
    case TStation::TPrinterKind::None:
        break;
    }
    return Tr("Kitchen screen only");
}

QString TStationForm::EveryOtherDish()
{
    return Tr("Every dish no other station takes");
}

QString TStationForm::CategoriesDescription(const TStation& station, const QList<TCategoryName>& categories)
{
    if (station.CategoryIDs.isEmpty())
        return EveryOtherDish();
    QStringList names;
    for (const QString& id : station.CategoryIDs) {
        const auto found =
            std::find_if(categories.cbegin(), categories.cend(),
                         [&id](const TCategoryName& category) { return category.first == id; });
        // An id without a known category is shown as it is: for ids 3 and 9 with only 3 named
        // Soups, the text is "Soups, 9".
        names << (found != categories.cend() ? found->second : id);
    }
    return names.join(QStringLiteral(", "));
}

QString TStationForm::FallbackDescription(const TStation& station, const QList<TStation>& stations)
{
    if (station.FallbackID.isEmpty())
        return Tr("No fallback");
    for (const TStation& other : stations)
        if (other.StationID == station.FallbackID)
            return Tr("Falls back to %1").arg(other.Name);
    // Reached when the id is set but matches no listed station; Check refuses to save such a
    // fallback.
    return Tr("Falls back to a station no longer listed");
}

QString TStationForm::OwnerDescription(const TStation& station, const QString& tillId)
{
    // Tested first because SettleOwner gives a station without a printer the back-office as owner,
    // which would otherwise read as printed there.
    if (station.Kind == TStation::TPrinterKind::None)
        return Tr("Not printed");
    if (station.PrintOwner == BackofficeOwner())
        return Tr("Printed by the back-office");
    // The empty test keeps a till without an id from matching a station whose owner is empty too.
    if (!tillId.isEmpty() && station.PrintOwner == tillId)
        return Tr("Printed by this till");
    return Tr("Printed by another till");
}
