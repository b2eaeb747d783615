#pragma once

// A kitchen or bar station as its form has it, without widgets: read from a Station/GetData row,
// checked, and written back as the members Station/InsertData and Station/UpdateData take. On the
// wire the printer is one text ("tcp://HOST:PORT", "serial:DEVICE", "bluetooth:ADDRESS", or empty
// for a kitchen screen without a printer); the form shows it as a kind and its parts.

#include "foundation/OrvHelperMemoryTable.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class TRecordSet;

struct TStation {
    enum class TPrinterKind { None, Network, Serial, Bluetooth };

    QString StationID; // empty until the back-office stored it
    QString Name;
    TPrinterKind Kind = TPrinterKind::None;
    QString Host;
    QString Port = QStringLiteral("9100");
    QString Device;
    QString Address;         // a Bluetooth printer's
    QStringList CategoryIDs; // none: every dish no other station takes
    QString FallbackID;
    QString PrintOwner = QStringLiteral("backoffice"); // or a till's id
    QString Buzzer = QStringLiteral("none");           // none, escb, star
    bool CheckStatus = true;
    QString DivertSeconds = QStringLiteral("120");
    bool Active = true;
    int Unprinted = 0; // its print jobs not printed yet, as the list last said
};

// Why a station cannot be saved as it is, and the control to look at.
struct TStationRefusal {
    QString Message;
    QString Field; // object name of the control; empty when none
};

// A restaurant's category, as the form lists them.
using TCategoryName = QPair<QString, QString>; // id, name

class TStationForm
{
public:
    static constexpr int MaxName = 40;
    static QString BackofficeOwner() { return QStringLiteral("backoffice"); }

    // --- the printer text ---
    static QString PrinterText(const TStation& station);
    // Sets the kind and its part from `text`; false (kind None) when it is none of the forms.
    static bool ParsePrinter(const QString& text, TStation& station);

    // --- the station's JSON in and out ---
    // The current row of a Station/GetData (or insert/update) reply.
    static TStation FromRow(TRecordSet& row);
    static QList<TStation> FromRows(TRecordSet& rows);
    // The members to send: every member of the station, with station_id when it has one.
    static TNameValueList Members(const TStation& station);

    // --- the form's rules ---
    // A printer only this till reaches (serial, Bluetooth) is printed by this till; the
    // back-office prints network printers unless this till is chosen; a station without a printer
    // prints nothing, so the back-office keeps it.
    static bool OwnerChoosable(TStation::TPrinterKind kind)
    {
        return kind == TStation::TPrinterKind::Network;
    }
    static void SettleOwner(TStation& station, const QString& tillId);
    // The first refusal of `station` among `stations` (the restaurant's, as listed), or nothing
    // when it may be saved. Values are read as typed: surrounding blanks do not count.
    static std::optional<TStationRefusal> Check(const TStation& station, const QList<TStation>& stations,
                                                const QString& tillId);
    // `station` with its typed texts trimmed, as it is checked and sent.
    static TStation Trimmed(const TStation& station);
    // The stations `station` may fall back to: the others that are active and print, plus the one
    // it names now (so that an edit shows it).
    static QList<TStation> FallbackChoices(const QList<TStation>& stations, const TStation& station);

    // --- what the list shows ---
    static QString PrinterDescription(const TStation& station);
    static QString CategoriesDescription(const TStation& station, const QList<TCategoryName>& categories);
    static QString FallbackDescription(const TStation& station, const QList<TStation>& stations);
    static QString OwnerDescription(const TStation& station, const QString& tillId);
    // "every dish no other station takes"
    static QString EveryOtherDish();
};
