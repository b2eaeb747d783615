/*
 * Supplies the payment frame with its method list and fixed texts, and turns an order's rows into
 * receipt entries. The entries are made in two passes: the rows are first copied out of the record
 * set, then each product gathers the modifiers that share its number. Apart from the method table,
 * built once, nothing is kept between calls.
 */
#include "order/PaymentFlow.h"

#include "foundation/HelperFormat.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"

#include <QCoreApplication>

namespace
{
// One order row as plain values, so that the modifiers can be searched again for each product
// without moving the record set's cursor.
struct TLine {
    QString Type;
    int Number = 0;
    double Quantity = 0;
    double Price = 0;
    QString Name;
    QString Note;
};

// A missing column gives empty text, which Number turns into 0, so such a row still makes a line.
QString Text(TRecordSet& lines, const char* name)
{
    const QString field = QString::fromLatin1(name);
    return lines.HasField(field) ? lines.FieldByName(field).AsString() : QString();
}

double Number(const QString& text)
{
    double value = 0;
    return ProcessFormat::TextToFloat(text, value) ? value : 0;
}
} // namespace

const QList<TPaymentMethod>& TPaymentFlow::Methods()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QList<TPaymentMethod> methods = {
        {QStringLiteral("Scan QRIS"), QStringLiteral("QRIS")},
        {QStringLiteral("Master Card"), QStringLiteral("MasterCard")},
        {QStringLiteral("Credit"), QStringLiteral("Credit")},
        {QStringLiteral("Cash"), QStringLiteral("Cash")},
        {QStringLiteral("Other"), QStringLiteral("Other")},
    };
    return methods;
}

QString TPaymentFlow::MethodLabel(const QString& value)
{
    // Case does not matter: "qris" gives "Scan QRIS".
    for (const TPaymentMethod& method : Methods())
        if (method.Value.compare(value, Qt::CaseInsensitive) == 0)
            return method.Label;
    return value;
}

QList<TReceiptEntry> TPaymentFlow::ReceiptEntries(TRecordSet& lines)
{
    QList<TLine> all;
    // A closed record set gives no entries. An open one is left at its end, so a caller that reads
    // on must move it back.
    if (lines.Active())
        for (lines.First(); !lines.Eof(); lines.Next())
            all.append({Text(lines, "item_type"), int(Number(Text(lines, "index_order"))),
                        Number(Text(lines, "quantity")), Number(Text(lines, "price")),
                        Text(lines, "item_name"), Text(lines, "special_note")});
    QList<TReceiptEntry> entries;
    for (const TLine& product : all) {
        // The type is matched exactly, case included. A modifier whose number belongs to no MAIN
        // row appears nowhere on the receipt.
        if (product.Type != QLatin1String("MAIN"))
            continue;
        TReceiptEntry entry;
        entry.Number = product.Number;
        entry.Quantity = ProcessFormat::FloatToText(product.Quantity);
        entry.Name = product.Name;
        entry.Price = HelperFormat::Currency(product.Quantity * product.Price);
        // Modifiers are priced by the product's quantity, not their own: 2 of a product at 10,000
        // with a modifier at 1,500 print 20,000 and 3,000. Products sharing a number would each
        // list the same modifiers.
        for (const TLine& modifier : all)
            if (modifier.Type == QLatin1String("MODIFIER") && modifier.Number == product.Number)
                // A bullet marks a modifier; the text is printed as a picture, so any glyph works.
                entry.Rows.append({QStringLiteral("\u2022 ") + modifier.Name,
                                   HelperFormat::Currency(product.Quantity * modifier.Price)});
        // Trimming just tests for a blank note; the note is printed as typed, with no price beside
        // it.
        if (!product.Note.trimmed().isEmpty())
            entry.Rows.append({QStringLiteral("Note: ") + product.Note, QString()});
        entries.append(entry);
    }
    return entries;
}

QString TPaymentFlow::EmployeeDetail(const QString& username, const QString& position)
{
    return QStringLiteral("Name : ") + username + QStringLiteral("\r\nNo. Cashier : ") + position;
}

bool TPaymentFlow::OpensOnMethodPage(const QString& status)
{
    // An exact match: another status, an empty one included, does not open the method page.
    return status == QLatin1String("Unpaid") || status == QLatin1String("Pending");
}

QString TPaymentFlow::KeptOnTill()
{
    return QCoreApplication::translate(
        "TPaymentFlow", "The server cannot be reached. The order is kept on this till and sent as soon as "
                        "the server answers; the dashboard shows it as waiting to send.");
}

QString TPaymentFlow::SendFailed()
{
    return QCoreApplication::translate(
        "TPaymentFlow", "The order could not be sent. Check the connection to the server and try "
                        "again; the order is kept.");
}
