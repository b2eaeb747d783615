#pragma once

// Builds receipts into a document: the layout's header and footer, item lines, the totals block,
// gaps, and the "%s" details filled at print time. No screen and no message box: results say what
// happened and the printer object (or the command-line test print) tells the user.

#include "printing/ReceiptDocument.h"
#include "printing/ReceiptLayout.h"
#include "printing/SaleReceipt.h"

#include <QList>
#include <QPair>
#include <QString>

class TReceiptComposer
{
public:
    enum class TResult { Built, InvalidJson, NoStoredLayout };

    explicit TReceiptComposer(TReceiptDocument& document) : FDocument(document) {}

    // Tax percentage printed in the totals.
    double PPN = 0;

    // The default layout in the editing view (check marks, every entry, sample items).
    TResult CreateReceipt(TReceiptLayout& layout);
    // The stored layout in the editing view.
    TResult LoadReceipt(TReceiptLayout& layout);
    // The printable header / footer of the stored (else default) layout, read anew each time.
    TResult AddHeader(TReceiptLayout& layout);
    TResult AddFooter(TReceiptLayout& layout);
    // Lines of the entries that the flags take, in the layout's order. `showAll`: the editing
    // view (entries with status "0" shown unticked); otherwise they are hidden.
    void BuildReceipt(const TReceiptLayout& layout, bool showAll, bool header, bool footer);
    // A customer's receipt of `sale`: "COPY" on a reprint, the layout's header (logo, name,
    // address), date and time, invoice, table or take-away, cashier and till, each line with its
    // modifiers and note, the totals (subtotal, discount, tax by name and rate, total), every
    // payment (method and amount, its tip, cash received and change), what was paid so far and
    // what remains of a bill not settled, then the layout's footer. The layout's invoice and
    // employee entries left as "%s" are not printed again.
    TResult ComposeSale(TReceiptLayout& layout, const TSaleReceipt& sale);

    void ClearReceipt() { FDocument.Clear(); }
    TReceiptLine& AddGap();
    TReceiptLabel* AddReceiptText(const QString& text, Qt::Alignment align);
    void AddItem(const QString& itemName, int totalItem, double price, double totalPrice);
    void AddItem(const QString& itemName, int totalItem, double price, double discount, double totalPrice);
    // One entry of an order: quantity, name and price, then (caption, value) rows for its
    // modifiers and note.
    TReceiptLine& AddOrderEntry(const QString& quantity, const QString& itemName, const QString& price,
                                const QList<QPair<QString, QString>>& rows);
    TReceiptLine& SendTotal(double subTotal, bool isPPN);
    TReceiptLine& SendTotal(double subTotal, double cash, bool isPPN);
    // Fills the "%s" label of every line of `type`; a label edited to another text keeps it.
    // Returns the label of the last such line.
    const TReceiptLabel* SendDetail(const QString& type, const QString& text);

    // Lines of `type` (the layout's lines), last one last.
    QList<int> LinesOf(const QString& type) const;

private:
    TReceiptDocument& FDocument;

    TReceiptLine& AddLayoutText(const QString& type, const QString& text, Qt::Alignment align);
    void AddSampleItems();
};

// Number texts of the receipt.
namespace ReceiptNumber
{
QString Amount(double value);      // "###,##0.##": 17,500 and 7,850.5
QString WholeAmount(double value); // "###,##0"
QString Plain(double value);       // shortest decimal form: "111000", "12.5"
} // namespace ReceiptNumber
