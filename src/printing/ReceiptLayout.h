#pragma once

// The header and footer of every receipt: an ordered list of entries (logo, shop name, address,
// invoice detail, employee detail, note, footer logo), each with a value and an on/off status,
// kept in configreceipt.json.

#include <QList>
#include <QString>

namespace ReceiptType
{
inline const QString HeaderLogo = QStringLiteral("header-logo");
inline const QString HeaderName = QStringLiteral("header-name");
inline const QString HeaderAddress = QStringLiteral("header-address");
inline const QString InvoiceDetail = QStringLiteral("memo-invoice-detail");
inline const QString EmployeeDetail = QStringLiteral("footer-employee-detail");
inline const QString FooterNote = QStringLiteral("footer-note");
inline const QString FooterLogo = QStringLiteral("footer-logo");

bool IsLogo(const QString& type);
bool IsText(const QString& type);
bool IsHeader(const QString& type);
} // namespace ReceiptType

struct TReceiptLayoutEntry {
    QString Type;
    QString Value;  // text ("%s" is filled at print time) or a picture's file name
    QString Status; // "1" printed and ticked, "0" left out, anything else printed unticked

    bool Printed() const { return Status != QLatin1String("0"); }
    bool Ticked() const { return Status == QLatin1String("1"); }
    bool operator==(const TReceiptLayoutEntry&) const = default;
};

class TReceiptLayout
{
public:
    // The layout used when none is stored, and by "Create".
    static QString DefaultJson();
    // Full path of configreceipt.json.
    static QString FilePath();

    // Reads a layout: a JSON array (or a single object) of entries with "type", "value",
    // "status". Values may be strings or numbers. False (and no entries) for empty text, text that
    // is not JSON, an object whose member names are not distinct, or no entry at all.
    bool Read(const QString& json);
    // The stored layout when the file exists, the default otherwise. False as Read.
    bool ReadStoredOrDefault();
    bool IsRead() const { return FRead; }

    QList<TReceiptLayoutEntry>& Entries() { return FEntries; }
    const QList<TReceiptLayoutEntry>& Entries() const { return FEntries; }

    // Every value a JSON string, members "type", "value", "status", four-space indent, non-ASCII
    // as \u escapes, the platform's line breaks.
    QString ToJson() const;
    // Writes ToJson to `path` through a temporary file renamed over the old one, after checking
    // that the text reads back as the same entries: a stored layout is never replaced by one that
    // cannot be read. `error` says why on failure.
    bool Save(const QString& path, QString& error) const;

private:
    QList<TReceiptLayoutEntry> FEntries;
    bool FRead = false;
};
