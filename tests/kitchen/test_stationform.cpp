// The stations form's rules without widgets: the printer text built and read back, a station's
// row read and its members written, the checks a station must pass before it is sent, who prints
// which printer, and the fallback stations offered.

#include "QtTestPrint.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "kitchen/StationForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{

// Checks the rules of the stations form on plain station values, without a window or a
// back-office. Printer text is parsed into a station's fields and built from them again, rows
// become stations and stations become the members to send, and a station is checked against the
// stored ones before sending. SettleOwner and Check belong together: the first sets who prints,
// the second refuses what is still wrong and names the form field at fault. Tests start from a
// station that passes and alter what they are about; they share nothing but this till id.
const QString Till = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// With a name that is still free the result passes Check as it stands. The print owner, buzzer and
// divert time keep the defaults of TStation, and the default owner is the back-office.
TStation Network(const QString& name, const QString& host = QStringLiteral("192.168.1.50"),
                 const QString& port = QStringLiteral("9100"))
{
    TStation station;
    station.Name = name;
    station.Kind = TStation::TPrinterKind::Network;
    station.Host = host;
    station.Port = port;
    return station;
}

// The host and port of Network stay filled in whatever the kind, so a screen-only station made
// here still carries an address. The kind alone must decide what is printed or described.
TStation Stored(const QString& id, const QString& name,
                TStation::TPrinterKind kind = TStation::TPrinterKind::Network, bool active = true)
{
    TStation station = Network(name);
    station.StationID = id;
    station.Kind = kind;
    station.Active = active;
    return station;
}

TEST(StationFormTest, PrinterTextIsBuiltAndReadBack)
{
    struct Case {
        const char* Name;
        TStation::TPrinterKind Kind;
        QString Host, Port, Device, Address;
        QString Text;
    };
    const Case cases[] = {
        {"network",
         TStation::TPrinterKind::Network,
         "192.168.1.50",
         "9100",
         {},
         {},
         "tcp://192.168.1.50:9100"},
        {"host name",
         TStation::TPrinterKind::Network,
         "kitchen-printer.local",
         "9101",
         {},
         {},
         "tcp://kitchen-printer.local:9101"},
        {"IPv6 in brackets",
         TStation::TPrinterKind::Network,
         "fe80::1",
         "9100",
         {},
         {},
         "tcp://[fe80::1]:9100"},
        {"serial", TStation::TPrinterKind::Serial, {}, {}, "/dev/ttyUSB0", {}, "serial:/dev/ttyUSB0"},
        {"windows serial", TStation::TPrinterKind::Serial, {}, {}, "COM3", {}, "serial:COM3"},
        {"bluetooth",
         TStation::TPrinterKind::Bluetooth,
         {},
         {},
         {},
         "00:11:22:AA:BB:CC",
         "bluetooth:00:11:22:AA:BB:CC"},
        {"kitchen screen only", TStation::TPrinterKind::None, {}, {}, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TStation station;
        station.Kind = c.Kind;
        station.Host = c.Host;
        station.Port = c.Port;
        station.Device = c.Device;
        station.Address = c.Address;
        EXPECT_EQ(TStationForm::PrinterText(station), c.Text);
        TStation read;
        ASSERT_TRUE(TStationForm::ParsePrinter(c.Text, read));
        // Reading back is judged by the kind and by building the text a second time. A host, port,
        // device or address lost on the way would give a different text.
        EXPECT_EQ(read.Kind, c.Kind);
        EXPECT_EQ(TStationForm::PrinterText(read), c.Text);
    }
}

TEST(StationFormTest, PrinterTextsThatAreNoneOfTheFormsLeaveNoPrinter)
{
    // Each text breaks one rule: an unknown form, nothing after the prefix, a port of 0 or above
    // 65535, a port with a letter in it, a blank inside the host.
    for (const char* text : {"lpt1", "tcp://", "tcp://host:0", "tcp://host:70000", "tcp://ho st:9100",
                             "tcp://host:91a0", "serial:", "bluetooth:", "http://printer"}) {
        SCOPED_TRACE(text);
        // Starts as a network printer on purpose. A failed parse must reset the kind to None, or
        // the station would keep its earlier printer as if the text had named it.
        TStation station = Network(QStringLiteral("Kitchen"));
        EXPECT_FALSE(TStationForm::ParsePrinter(QString::fromLatin1(text), station));
        EXPECT_EQ(station.Kind, TStation::TPrinterKind::None);
    }
    // A network printer written without its port is at the usual one.
    TStation station;
    ASSERT_TRUE(TStationForm::ParsePrinter(QStringLiteral("tcp://10.0.0.7"), station));
    EXPECT_EQ(station.Port, "9100");
}

TEST(StationFormTest, RowIsReadAndWrittenBackAsItsMembers)
{
    TRecordSet rows;
    ASSERT_TRUE(LoadFromJSON(
        rows,
        QStringLiteral(
            R"([{"station_id":"stn-1","resto_id":"r1","station_name":"Bar","printer":"tcp://10.0.0.9:9100",)"
            R"("category_ids":"cat-2, cat-5","fallback_station_id":"stn-0","print_owner":"backoffice",)"
            R"("buzzer":"escb","check_status":0,"divert_seconds":45,"active":1,"cdt":"2026-12-18 10:00:00",)"
            R"("unprinted":3}])"),
        false));
    const QList<TStation> stations = TStationForm::FromRows(rows);
    ASSERT_EQ(stations.size(), 1);
    const TStation& bar = stations.front();
    EXPECT_EQ(bar.StationID, "stn-1");
    EXPECT_EQ(bar.Kind, TStation::TPrinterKind::Network);
    EXPECT_EQ(bar.Host, "10.0.0.9");
    // The ids are split at the comma and freed of the blank after it, so "cat-2, cat-5" gives two
    // clean ids. They are written back below as "cat-2,cat-5".
    EXPECT_EQ(bar.CategoryIDs, QStringList({"cat-2", "cat-5"}));
    EXPECT_FALSE(bar.CheckStatus);
    EXPECT_TRUE(bar.Active);
    EXPECT_EQ(bar.Unprinted, 3);
    // Compares the whole list, so the order of the members counts too. The row's resto_id, cdt and
    // unprinted are read-only here and must not appear among what is sent.
    EXPECT_EQ(TStationForm::Members(bar),
              QStringList({"station_id=stn-1", "station_name=Bar", "printer=tcp://10.0.0.9:9100",
                           "category_ids=cat-2,cat-5", "fallback_station_id=stn-0", "print_owner=backoffice",
                           "buzzer=escb", "check_status=0", "divert_seconds=45", "active=1"}));

    // A new station has no id to send, and what was typed goes without surrounding blanks.
    TStation kitchen = Network(QStringLiteral("  Kitchen "), QStringLiteral(" 10.0.0.8 "));
    const TNameValueList members = TStationForm::Members(kitchen);
    // Searches all members by prefix, because the id has to be missing altogether. An empty
    // category list is treated otherwise: its name is still sent, with nothing after the equals
    // sign.
    EXPECT_FALSE(std::any_of(members.cbegin(), members.cend(),
                             [](const QString& member) { return member.startsWith("station_id="); }));
    EXPECT_TRUE(members.contains("station_name=Kitchen"));
    EXPECT_TRUE(members.contains("printer=tcp://10.0.0.8:9100"));
    EXPECT_TRUE(members.contains("category_ids="));
}

TEST(StationFormTest, ChecksRefuseWhatTheBackOfficeWouldAndSayWhere)
{
    // The stored stations the checks compare with: a name must not repeat one of theirs, and a
    // fallback must be one of them.
    const QList<TStation> stations = {Stored("stn-k", "Kitchen"), Stored("stn-b", "Bar")};
    struct Case {
        const char* Name;
        std::function<void(TStation&)> Change;
        const char* Field; // empty: accepted
    };
    // Limits are tried from both sides: a name of 40 characters passes and 41 does not, port 65535
    // passes and 0 and 65536 do not, a divert time of 86400 s passes and 0 and 86401 do not. Names
    // are compared without regard to case, so "bar" clashes with Bar, and a name of blanks counts
    // as none.
    const Case cases[] = {
        {"a network printer", [](TStation&) {}, ""},
        {"no name", [](TStation& s) { s.Name = QStringLiteral("   "); }, "edName"},
        {"a name too long", [](TStation& s) { s.Name = QString(41, QLatin1Char('x')); }, "edName"},
        {"a name of 40", [](TStation& s) { s.Name = QString(40, QLatin1Char('x')); }, ""},
        {"a name on two lines", [](TStation& s) { s.Name = QStringLiteral("Hot\nLine"); }, "edName"},
        {"another station's name", [](TStation& s) { s.Name = QStringLiteral("bar"); }, "edName"},
        {"its own name on an edit",
         [](TStation& s) {
             // The id makes this an edit of the stored Bar. Its own row is then left out of the
             // name comparison; without the id the same name would be refused.
             s.StationID = QStringLiteral("stn-b");
             s.Name = QStringLiteral("Bar");
         },
         ""},
        {"no host", [](TStation& s) { s.Host.clear(); }, "edHost"},
        {"a host with a slash", [](TStation& s) { s.Host = QStringLiteral("10.0.0.1/x"); }, "edHost"},
        {"port 0", [](TStation& s) { s.Port = QStringLiteral("0"); }, "edPort"},
        {"port 65536", [](TStation& s) { s.Port = QStringLiteral("65536"); }, "edPort"},
        {"port 65535", [](TStation& s) { s.Port = QStringLiteral("65535"); }, ""},
        {"no serial device",
         [](TStation& s) {
             // The owner is set to this till so that the missing device is the one thing wrong.
             // Left at the back-office, the station would break the owner rule as well.
             s.Kind = TStation::TPrinterKind::Serial;
             s.PrintOwner = Till;
         },
         "edDevice"},
        {"a serial device printed by this till",
         [](TStation& s) {
             s.Kind = TStation::TPrinterKind::Serial;
             s.Device = QStringLiteral("/dev/ttyUSB0");
             s.PrintOwner = Till;
         },
         ""},
        {"a serial device printed by the back-office",
         [](TStation& s) {
             // The owner is left at its default, the back-office, which cannot print on a device
             // attached to a till. The refusal points at the choice that would put it right.
             s.Kind = TStation::TPrinterKind::Serial;
             s.Device = QStringLiteral("/dev/ttyUSB0");
         },
         "rbOwnerTill"},
        {"a till without a Bluetooth printer",
         [](TStation& s) {
             s.Kind = TStation::TPrinterKind::Bluetooth;
             s.PrintOwner = Till;
         },
         "rbBluetooth"},
        {"this till's Bluetooth printer",
         [](TStation& s) {
             s.Kind = TStation::TPrinterKind::Bluetooth;
             s.Address = QStringLiteral("00:11:22:33:44:55");
             s.PrintOwner = Till;
         },
         ""},
        {"a kitchen screen only", [](TStation& s) { s.Kind = TStation::TPrinterKind::None; }, ""},
        {"no owner", [](TStation& s) { s.PrintOwner.clear(); }, "rbOwnerBackoffice"},
        {"a fallback", [](TStation& s) { s.FallbackID = QStringLiteral("stn-b"); }, ""},
        {"itself as fallback",
         [](TStation& s) {
             // Id and name are those of the stored Bar, so the name check passes and the refusal
             // can come from the fallback alone.
             s.StationID = QStringLiteral("stn-b");
             s.Name = QStringLiteral("Bar");
             s.FallbackID = QStringLiteral("stn-b");
         },
         "cbFallback"},
        {"a fallback that is gone", [](TStation& s) { s.FallbackID = QStringLiteral("stn-x"); },
         "cbFallback"},
        {"an unknown buzzer", [](TStation& s) { s.Buzzer = QStringLiteral("loud"); }, "cbBuzzer"},
        {"divert after 0 s", [](TStation& s) { s.DivertSeconds = QStringLiteral("0"); }, "edDivert"},
        {"divert after a day", [](TStation& s) { s.DivertSeconds = QStringLiteral("86400"); }, ""},
        {"divert after more than a day", [](TStation& s) { s.DivertSeconds = QStringLiteral("86401"); },
         "edDivert"},
        {"divert left empty", [](TStation& s) { s.DivertSeconds.clear(); }, "edDivert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each case under a name no stored station has, so one change cannot affect
        // the next case.
        TStation station = Network(QStringLiteral("Grill"));
        c.Change(station);
        const std::optional<TStationRefusal> refusal = TStationForm::Check(station, stations, Till);
        if (*c.Field == '\0') {
            // The message is read when the expectation fails, and a refusal exists in just that
            // case, so the empty optional is not dereferenced.
            EXPECT_FALSE(refusal) << refusal->Message.toStdString();
        } else {
            // Ends the test when there is no refusal, since the lines below dereference it.
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->Field, QString::fromLatin1(c.Field));
            // The wording is left free; it must merely not be blank.
            EXPECT_FALSE(refusal->Message.trimmed().isEmpty());
        }
    }
}

TEST(StationFormTest, PrinterOnlyThisTillReachesIsPrintedByThisTill)
{
    struct Case {
        TStation::TPrinterKind Kind;
        QString Chosen, TillId, Owner;
    };
    // A network printer can be reached from both sides, so the choice made is kept. A serial or
    // Bluetooth printer hangs on the till, which overrides a chosen back-office, and a station
    // without a printer goes to the back-office even when the till was chosen.
    const Case cases[] = {
        {TStation::TPrinterKind::Network, "backoffice", Till, "backoffice"},
        {TStation::TPrinterKind::Network, Till, Till, Till},
        {TStation::TPrinterKind::Network, "", Till, "backoffice"},
        {TStation::TPrinterKind::Serial, "backoffice", Till, Till},
        {TStation::TPrinterKind::Bluetooth, "backoffice", Till, Till},
        {TStation::TPrinterKind::None, Till, Till, "backoffice"},
        // Without an id this till cannot print; the check then says so.
        {TStation::TPrinterKind::Bluetooth, "backoffice", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TStation station;
        station.Kind = c.Kind;
        station.PrintOwner = c.Chosen;
        TStationForm::SettleOwner(station, c.TillId);
        EXPECT_EQ(station.PrintOwner, c.Owner);
        // The form may offer the choice of owner for a network printer alone; for the other kinds
        // SettleOwner has already decided.
        EXPECT_EQ(TStationForm::OwnerChoosable(c.Kind), c.Kind == TStation::TPrinterKind::Network);
    }
    TStation noId;
    noId.Name = QStringLiteral("Bar");
    noId.Kind = TStation::TPrinterKind::Serial;
    // The device is filled in so that the owner is what Check has to complain about.
    noId.Device = QStringLiteral("/dev/ttyS0");
    TStationForm::SettleOwner(noId, QString());
    const auto refusal = TStationForm::Check(noId, {}, QString());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Field, "rbOwnerTill");
}

TEST(StationFormTest, FallbackChoicesAreTheOtherStationsThatPrint)
{
    // Kitchen and Bar can stand in for others. Screen has no printer and Old is not active, so
    // neither is offered.
    const QList<TStation> stations = {Stored("stn-k", "Kitchen"), Stored("stn-b", "Bar"),
                                      Stored("stn-s", "Screen", TStation::TPrinterKind::None),
                                      Stored("stn-o", "Old", TStation::TPrinterKind::Network, false)};
    const auto names = [](const QList<TStation>& choices) {
        QStringList out;
        for (const TStation& s : choices)
            out << s.Name;
        return out;
    };
    EXPECT_EQ(names(TStationForm::FallbackChoices(stations, stations[0])), QStringList({"Bar"}));
    // A new station has no id and so matches none of the stored ones: both printing stations are
    // offered, whereas an edit of Kitchen leaves Kitchen itself out.
    EXPECT_EQ(names(TStationForm::FallbackChoices(stations, TStation())), QStringList({"Kitchen", "Bar"}));
    // The fallback an edit opens with stays offered even when it no longer prints.
    TStation kitchen = stations[0];
    // Set on a copy, so the stored list still has Kitchen without a fallback. Old takes its place
    // in list order, after Bar.
    kitchen.FallbackID = QStringLiteral("stn-o");
    EXPECT_EQ(names(TStationForm::FallbackChoices(stations, kitchen)), QStringList({"Bar", "Old"}));
}

TEST(StationFormTest, ListTextsSayWhatEachStationDoes)
{
    TStation kitchen = Stored("stn-k", "Kitchen");
    // Compared with the function's own text, so the wording can change without touching this test.
    EXPECT_EQ(TStationForm::CategoriesDescription(kitchen, {}), TStationForm::EveryOtherDish());
    kitchen.CategoryIDs = {"c1", "c3"};
    // The ids are looked up in the list of categories: c1 and c3 give "Grill, Soups", and c2,
    // which the station does not have, is left out.
    EXPECT_EQ(
        TStationForm::CategoriesDescription(kitchen, {{"c1", "Grill"}, {"c2", "Drinks"}, {"c3", "Soups"}}),
        "Grill, Soups");
    EXPECT_EQ(TStationForm::PrinterDescription(kitchen), "Network printer 192.168.1.50:9100");
    EXPECT_EQ(TStationForm::PrinterDescription(Stored("s", "S", TStation::TPrinterKind::None)),
              "Kitchen screen only");
    EXPECT_EQ(TStationForm::OwnerDescription(kitchen, Till), "Printed by the back-office");
    kitchen.PrintOwner = Till;
    EXPECT_EQ(TStationForm::OwnerDescription(kitchen, Till), "Printed by this till");
    // The same owner is seen here from a till with another id, so the text depends on who is
    // looking.
    EXPECT_EQ(TStationForm::OwnerDescription(kitchen, QStringLiteral("other")), "Printed by another till");
    kitchen.FallbackID = QStringLiteral("stn-b");
    // The station stores the id alone; the name comes from the list passed in.
    EXPECT_EQ(TStationForm::FallbackDescription(kitchen, {Stored("stn-b", "Bar")}), "Falls back to Bar");
}

} // namespace
