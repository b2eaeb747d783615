#pragma once

// One printer's settings, kept by the printer object in the till's settings file rather than by a
// screen: where the printer is, its paper, whether it cuts, which payment methods open the cash
// drawer, and whether receipts are saved as pictures instead of printed. A new till prints on
// paper. The receipt printer keeps the keys it always had, so a till that was set up stays set up.

#include <QString>
#include <QStringList>
#include <QtGlobal>

enum class TSizePrint { a58, a80 };

// A receipt printer reached without Bluetooth.
struct TPrinterTarget {
    enum class TKind { None, Network, Serial };
    TKind Kind = TKind::None;
    QString Host;
    quint16 Port = 9100;
    QString Device;
    qint32 BaudRate = 9600;

    // "tcp://HOST:PORT" or "serial:PATH[@BAUD]"; None when the text is neither.
    static TPrinterTarget Parse(const QString& text);
    QString Describe() const;
    bool operator==(const TPrinterTarget&) const = default;
};

struct TPrinterSettings {
    // How the printer was last connected: a paired Bluetooth device, a network or a serial target.
    enum class TLink { None, Bluetooth, Network, Serial };

    TLink Link = TLink::None;
    TPrinterTarget Target;   // Network and Serial
    int BluetoothIndex = -1; // the paired device's place in the list
    TSizePrint Paper = TSizePrint::a58;
    bool Cutter = true;                                // feed and cut after each receipt
    QStringList DrawerMethods{QStringLiteral("Cash")}; // payment methods that open the drawer
    bool SaveImageOnly = false;                        // save the receipt's picture, print nothing

    // The printable width in dots of the paper.
    int PaperDots() const;
    int PaperMillimetres() const { return Paper == TSizePrint::a80 ? 80 : 58; }
    bool OpensDrawerFor(const QString& paymentMethod) const;

    // The stored settings of printer `name` ("receipt": the till's receipt printer).
    static TPrinterSettings Load(const QString& name = ReceiptPrinter());
    // False when the settings file could not be written.
    bool Save(const QString& name = ReceiptPrinter()) const;

    static QString ReceiptPrinter() { return QStringLiteral("receipt"); }
};
