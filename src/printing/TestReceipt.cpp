/*
 * Fills a receipt composer with a sample sale between the stored header and footer. The items come
 * from a saved cart file when it can be read as one, otherwise from four fixed items; either way
 * their line totals add up to the subtotal from which tax and cash are worked out. The small
 * helpers turn missing or unreadable cart fields into empty text or zero, so an incomplete cart
 * still gives a receipt.
 */
#include "printing/TestReceipt.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"

#include <QFile>

namespace
{
constexpr int MaxSampleRows = 10;
constexpr double SampleTax = 11;
constexpr double CashAboveTotal = 150000;

QString Text(TRecordSet& rows, const QString& name)
{
    return rows.HasField(name) ? rows.FieldByName(name).AsString() : QString();
}

double Number(TRecordSet& rows, const QString& name)
{
    double value = 0;
    return ProcessFormat::TextToFloat(Text(rows, name), value) ? value : 0;
}

int WholeNumber(TRecordSet& rows, const QString& name)
{
    int value = 0;
    return ProcessFormat::TextToInt(Text(rows, name), value) ? value : 0;
}

// The cart's rows, when the file holds rows with item names. One object whose member names are not
// distinct is no cart either: the sample items print instead.
bool ReadCart(TRecordSet& rows, const QByteArray& text)
{
    try {
        return LoadFromJSON(rows, QString::fromUtf8(text), true) && rows.HasField(QStringLiteral("itemname"));
    } catch (const EJSONConversionError&) {
        return false;
    }
}
} // namespace

QString TTestReceipt::SampleCartPath()
{
    return GlobalFunction::LoadFile(QStringLiteral("tempcart.json"));
}

TReceiptComposer::TResult TTestReceipt::Compose(TReceiptComposer& composer, TReceiptLayout& layout,
                                                const QString& sampleCartPath)
{
    // The total further down reads the rate back from the composer, so the tax in the cash sum and
    // the composer's own rate stay the same.
    composer.PPN = SampleTax;
    composer.ClearReceipt();
    const TReceiptComposer::TResult header = composer.AddHeader(layout);
    // A fresh layout leaves the name for the restaurant's own; a test print says what it is.
    composer.SendDetail(ReceiptType::HeaderName, QStringLiteral("Test print"));
    composer.SendDetail(ReceiptType::HeaderAddress, QString());

    double subTotal = 0;
    bool fromCart = false;
    QFile file(sampleCartPath);
    if (!sampleCartPath.isEmpty() && file.exists() && file.open(QIODevice::ReadOnly)) {
        TRecordSet rows;
        if (ReadCart(rows, file.readAll())) {
            // Set as soon as the file proves to be a cart, whatever the number of its rows, so the
            // fixed items are not mixed with it.
            fromCart = true;
            int taken = 0;
            for (rows.First(); !rows.Eof() && taken < MaxSampleRows; rows.Next(), ++taken) {
                const QString name = Text(rows, QStringLiteral("id")) + QLatin1Char(' ') +
                                     Text(rows, QStringLiteral("itemname"));
                const int quantity = WholeNumber(rows, QStringLiteral("qty"));
                const double price = Number(rows, QStringLiteral("price"));
                const double lineTotal = Number(rows, QStringLiteral("subtotal"));
                // Compared as text: "0" takes the form without a discount, while any other text is
                // turned into a number and passed as the discount.
                if (Text(rows, QStringLiteral("discount")) == QLatin1String("0"))
                    composer.AddItem(name, quantity, price, lineTotal);
                else
                    composer.AddItem(name, quantity, price, Number(rows, QStringLiteral("discount")),
                                     lineTotal);
                // Adds the line total as the cart stores it, not quantity times price, so a
                // discount already taken off in it is kept.
                subTotal += lineTotal;
            }
        }
    }
    if (!fromCart) {
        composer.AddItem(QStringLiteral("0056565 Item Text Name 1"), 10, 17500, 175000);
        composer.AddItem(QStringLiteral("0053265 Item Text Name 2"), 3, 5000, 15000);
        // The fourth number is a discount in percent: 15 x 7850 = 117750, less 20 % is 94200.
        composer.AddItem(QStringLiteral("0056645 Item Text Name 3"), 15, 7850, 20, 94200);
        composer.AddItem(QStringLiteral("0051235 Item Text Name 4"), 2, 1785000, 3570000);
        // Repeats the four line totals above and must change with them; they come to 3854200.
        subTotal = 175000 + 15000 + 94200 + 3570000;
    }
    composer.AddGap();
    // The cash handed over is a little more than the total with its tax: the change is positive.
    const double total = subTotal + subTotal * (composer.PPN / 100.0);
    // With the fixed items the tax is 423962 and the total 4278162, so the cash is 4428162 and the
    // change 150000.
    composer.SendTotal(subTotal, total + CashAboveTotal, true);
    composer.AddGap();
    const TReceiptComposer::TResult footer = composer.AddFooter(layout);
    composer.SendDetail(ReceiptType::InvoiceDetail, Invoice);
    composer.SendDetail(ReceiptType::EmployeeDetail,
                        QStringLiteral("Name : ") + Cashier + QStringLiteral("\r\nNo. Cashier : 00001"));
    composer.SendDetail(ReceiptType::FooterNote, QStringLiteral("Thank you for your visit."));
    // One unreadable part is enough for InvalidJson, although the receipt is fully composed by
    // then.
    return header == TReceiptComposer::TResult::Built && footer == TReceiptComposer::TResult::Built
               ? TReceiptComposer::TResult::Built
               : TReceiptComposer::TResult::InvalidJson;
}
