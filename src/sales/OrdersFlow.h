#pragma once

// The order screen's small rules that need no widgets: the invoice number of a new order, the
// name of a category page, the columns of a tile grid, and what a table's status allows.

#include <QDateTime>
#include <QString>

#include <memory>

class TRecordSet;
struct TTillIdentity;
class TOpenOrder;

class TOrdersFlow
{
public:
    // "INV." + yyyyMMdd + "." + hhmmss + "." + the first digit of the milliseconds written with at
    // least two digits: 14:05:09.045 gives INV.20250303.140509.4 (5 ms gives ".0").
    static QString InvoiceNumber(const QDateTime& now, const QString& terminal = QString());
    // This till's own code (six hex digits), made once and kept in the settings file: it ends every
    // invoice number, so that two tills never make the same one in the same tenth of a second.
    static QString TerminalCode();
    // This till's id on the payments it takes: a random 32-hex-digit id made at the first use and
    // kept in the settings file (a broken or missing entry gets a new one), so it survives restarts
    // and no two tills share it, even when their machines were cloned from one image.
    static QString TillID();
    // "tab_" + the category id trimmed, without "-".
    static QString CategoryPageName(const QString& categoryId);
    // How many tiles of `tileWidth` (plus their 8 px gap) fit in `width`; at least one, so that a
    // grid narrower than a tile still shows its tiles.
    static int ColumnCount(int width, int tileWidth);
    // Occupied and disabled tables cannot take a new order.
    static bool TableSelectable(const QString& status);
    // The text of a field of the current row; empty when the reply has no such field.
    static QString FieldText(TRecordSet& data, const char* field);
    // This till's restaurant, signed-in user, tax rate, money unit and id, from its configuration.
    static TTillIdentity ConfiguredIdentity();
    // An open order of a screen's own (tests, tools) that takes its identity from the configuration.
    static std::unique_ptr<TOpenOrder> OwnOrder(TOpenOrder* given);
    // The reply's "messages", or a fallback text: a failure is never reported with an empty toast.
    static QString ReplyMessage(TRecordSet& reply);
};
