/*
 * Builds a receipt as a list of lines in FDocument, either for the layout editor or from a
 * finished sale. BuildReceipt turns layout entries into lines tagged with their type, and
 * SendDetail later finds them by that tag and fills in those whose text is still "%s". Lines are
 * appended, so the order of calls is the order on paper: ComposeSale adds the header, the sale,
 * then the footer. Unwanted lines are hidden rather than removed, which keeps line indexes valid
 * during the last passes.
 */
#include "printing/ReceiptComposer.h"

#include "foundation/OrvGlobalFunc.h"
#include "foundation/ProcessFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace
{
// Goes into a logo line's OwnText when its picture cannot be loaded. BuildReceipt then takes any
// text there as the sign to hide the line in print.
const QString ImageNotFound = QStringLiteral("Image not found");

QString Tr(const char* text)
{
    return QCoreApplication::translate("TReceiptComposer", text);
}

// Callers give the horizontal side only; the top alignment is added here for every label.
TReceiptLabel MakeLabel(const QString& name, const QString& text, Qt::Alignment align)
{
    TReceiptLabel label;
    label.Name = name;
    label.Text = text;
    label.Align = align | Qt::AlignTop;
    return label;
}

TReceiptLabel Number(const QString& name, const QString& text)
{
    return MakeLabel(name, text, Qt::AlignRight);
}
} // namespace

namespace ReceiptNumber
{
// The mask asks for thousands groups and at most two decimals, while WholeAmount below asks for
// none.
QString Amount(double value)
{
    return ProcessFormat::FormatFloat(QStringLiteral("###,##0.##"), value);
}

QString WholeAmount(double value)
{
    return ProcessFormat::FormatFloat(QStringLiteral("###,##0"), value);
}

QString Plain(double value)
{
    return ProcessFormat::FloatToText(value);
}
} // namespace ReceiptNumber

// Builds the editing view from the default layout. Lines are added to whatever the document
// already holds, and a layout that cannot be read leaves it untouched.
TReceiptComposer::TResult TReceiptComposer::CreateReceipt(TReceiptLayout& layout)
{
    if (!layout.Read(TReceiptLayout::DefaultJson()))
        return TResult::InvalidJson;
    BuildReceipt(layout, true, true, true);
    return TResult::Built;
}

// The editing view of the stored layout. A missing file has its own result, so the caller can tell
// it from a layout that is there but cannot be read.
TReceiptComposer::TResult TReceiptComposer::LoadReceipt(TReceiptLayout& layout)
{
    QFile file(TReceiptLayout::FilePath());
    if (!file.exists())
        return TResult::NoStoredLayout;
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    if (!layout.Read(text))
        return TResult::InvalidJson;
    BuildReceipt(layout, true, true, true);
    return TResult::Built;
}

// The print form of the header alone: unticked entries are hidden and "%s" texts stay until
// SendDetail fills them.
TReceiptComposer::TResult TReceiptComposer::AddHeader(TReceiptLayout& layout)
{
    if (!layout.ReadStoredOrDefault())
        return TResult::InvalidJson;
    BuildReceipt(layout, false, true, false);
    return TResult::Built;
}

TReceiptComposer::TResult TReceiptComposer::AddFooter(TReceiptLayout& layout)
{
    if (!layout.ReadStoredOrDefault())
        return TResult::InvalidJson;
    BuildReceipt(layout, false, false, true);
    return TResult::Built;
}

// Appends the layout's entries in their stored order. `header` and `footer` choose which entries
// take part; `showAll` keeps unprinted ones visible for editing. Ticked state is set in both
// cases, so the editor can show it.
void TReceiptComposer::BuildReceipt(const TReceiptLayout& layout, bool showAll, bool header, bool footer)
{
    // Only an empty document gets this opening line, so the footer pass of ComposeSale does not
    // put a second one in the middle of the receipt.
    if (FDocument.LineCount() == 0)
        FDocument.Append(TReceiptLine{});
    for (const TReceiptLayoutEntry& entry : layout.Entries()) {
        const bool isHeader = ReceiptType::IsHeader(entry.Type);
        if (!(ReceiptType::IsLogo(entry.Type) || ReceiptType::IsText(entry.Type)))
            continue;
        if ((isHeader && !header) || (!isHeader && !footer))
            continue;
        // Remembers where this entry's lines begin, so that the loop at the end touches only those
        // and not lines of the same type added earlier.
        const int first = FDocument.LineCount();
        const QString& type = entry.Type;
        if (ReceiptType::IsLogo(type)) {
            TReceiptLine line;
            line.Kind = TReceiptLine::TKind::Image;
            line.LogoHeight = type == ReceiptType::HeaderLogo ? 128 : 64; // dots
            const QString path = GlobalFunction::LoadFile(entry.Value);
            QImage picture;
            // load() can fail on a file that exists but is no readable picture; that case ends in
            // the same notice as a missing file.
            if (!entry.Value.isEmpty() && QFile::exists(path) && picture.load(path)) {
                line.ImageFile = path;
                line.Picture = picture;
            } else {
                line.OwnText = ImageNotFound;
            }
            line.Detail = type;
            FDocument.Append(std::move(line));
        } else if (type == ReceiptType::HeaderName || type == ReceiptType::HeaderAddress) {
            AddLayoutText(type, entry.Value, Qt::AlignHCenter);
        } else if (type == ReceiptType::InvoiceDetail || type == ReceiptType::FooterNote) {
            AddGap();
            AddLayoutText(type, entry.Value, Qt::AlignLeft);
            AddGap();
            // Both flags are true only for the editing views here; AddHeader, AddFooter and
            // ComposeSale pass at most one of them, so sample items cannot reach a printed
            // receipt.
            if (type == ReceiptType::InvoiceDetail && header && footer) {
                // The editing views show the layout around items.
                AddSampleItems();
                AddGap();
            }
        } else if (type == ReceiptType::EmployeeDetail) {
            AddLayoutText(type, entry.Value, Qt::AlignLeft);
        }
        // The entry's own lines (not the gaps and sample items around them) carry its type; a
        // missing logo is left out of the print but stays in the editing view, where a manager
        // can tap it and choose a picture.
        for (int i = first; i < FDocument.LineCount(); ++i) {
            TReceiptLine& line = FDocument.Line(i);
            // Gaps and sample items have no Detail, so they are passed over and stay visible even
            // when their entry is hidden.
            if (line.Detail != type)
                continue;
            line.Checked = entry.Ticked();
            line.Hidden = !showAll && (!entry.Printed() || !line.OwnText.isEmpty());
            FDocument.Changed(i);
        }
    }
}

// The sale's figures are printed as given; nothing is added up or checked against the total. The
// steps depend on their order: text is filled in only after its layout lines exist, and doubled
// gaps are removed last, once it is settled which lines are hidden.
TReceiptComposer::TResult TReceiptComposer::ComposeSale(TReceiptLayout& layout, const TSaleReceipt& sale)
{
    if (!layout.ReadStoredOrDefault())
        return TResult::InvalidJson;
    // Cleared only after the layout has been read, so a failure leaves the earlier receipt in
    // place.
    FDocument.Clear();
    if (sale.Copy)
        AddReceiptText(QStringLiteral("COPY"), Qt::AlignHCenter);
    BuildReceipt(layout, false, true, false);
    // Replaces the text only where the layout still says "%s"; a name or address typed into the
    // layout itself is kept.
    SendDetail(ReceiptType::HeaderName, sale.RestaurantName);
    SendDetail(ReceiptType::HeaderAddress, sale.Address);

    // Makes the two labels of one row: the name "Date" gives a caption label "DateText" on the
    // left and a value label "Date" on the right.
    const auto pair = [](const QString& name, const QString& caption, const QString& value) {
        return QList<TReceiptLabel>{MakeLabel(name + QStringLiteral("Text"), caption, Qt::AlignLeft),
                                    Number(name, value)};
    };
    const auto addRows = [this](const QList<TReceiptLabel>& labels) {
        TReceiptLine line;
        line.Kind = TReceiptLine::TKind::Totals;
        line.Labels = labels;
        FDocument.Append(std::move(line));
    };
    AddGap();
    QList<TReceiptLabel> details;
    // The C locale keeps digits and form the same whatever language the system uses.
    details << pair(QStringLiteral("Date"), QStringLiteral("Date"),
                    QLocale::c().toString(sale.When, QStringLiteral("dd/MM/yyyy HH:mm")));
    if (!sale.Invoice.isEmpty())
        details << pair(QStringLiteral("Invoice"), QStringLiteral("Invoice"), sale.Invoice);
    // The table's own text is the caption and the value stays empty, so no "Table" word is printed
    // before it.
    if (!sale.Table.isEmpty())
        details << pair(QStringLiteral("Table"), sale.Table, QString());
    if (!sale.Cashier.isEmpty())
        details << pair(QStringLiteral("Cashier"), QStringLiteral("Cashier"), sale.Cashier);
    if (!sale.Till.isEmpty())
        details << pair(QStringLiteral("Till"), QStringLiteral("Till"), sale.Till);
    addRows(details);
    AddGap();

    for (const TSaleReceiptLine& entry : sale.Lines)
        AddOrderEntry(entry.Quantity, entry.Name, entry.Amount, entry.Rows);
    AddGap();

    QList<TReceiptLabel> totals =
        pair(QStringLiteral("SubTotal"), QStringLiteral("Subtotal"), ReceiptNumber::Amount(sale.SubTotal));
    if (sale.Discount > 0)
        totals << pair(QStringLiteral("Discount"), QStringLiteral("Discount"),
                       QStringLiteral("-") + ReceiptNumber::Amount(sale.Discount));
    // A rate with no tax amount still gets its row, as does a tax amount with no rate. The last
    // percent sign in the pattern is printed as it stands.
    if (sale.TaxRate > 0 || sale.Tax > 0)
        totals << pair(QStringLiteral("PPN"),
                       QStringLiteral("%1 %2%").arg(sale.TaxName, ReceiptNumber::Plain(sale.TaxRate)),
                       ReceiptNumber::Amount(sale.Tax));
    totals << pair(QStringLiteral("Total"), QStringLiteral("Total"), ReceiptNumber::Amount(sale.Total));
    addRows(totals);

    // Every payment under the total, each with what belongs to it: its tip, and for cash handed
    // over beyond it the cash received and the change given back.
    const QList<TSalePayment> payments = sale.AllPayments();
    if (!payments.isEmpty())
        AddGap();
    // Each payment becomes a line of its own, so label names such as "Method" and "Tip" repeat
    // across lines but not within one.
    for (const TSalePayment& payment : payments) {
        QList<TReceiptLabel> rows =
            pair(QStringLiteral("Method"), payment.Label.isEmpty() ? payment.Method : payment.Label,
                 ReceiptNumber::Amount(payment.Amount));
        if (payment.Tip > 0)
            rows << pair(QStringLiteral("Tip"), QStringLiteral("Tip"), ReceiptNumber::Amount(payment.Tip));
        // Less than a millionth over is the binary form's noise, not cash handed back.
        if (payment.Tendered - payment.Amount - payment.Tip > 1e-6) {
            rows << pair(QStringLiteral("Cash"), QStringLiteral("Cash"),
                         ReceiptNumber::Amount(payment.Tendered));
            rows << pair(QStringLiteral("Change"), QStringLiteral("Change"),
                         ReceiptNumber::Amount(payment.Change));
        }
        addRows(rows);
    }
    // A part of a bill not settled: each part's receipt says where the bill stands.
    if (sale.Remaining > 0) {
        addRows(pair(QStringLiteral("PaidSoFar"), QStringLiteral("Paid so far"),
                     ReceiptNumber::Amount(sale.PaidSoFar)) +
                pair(QStringLiteral("Remaining"), QStringLiteral("Remaining"),
                     ReceiptNumber::Amount(sale.Remaining)));
    }

    // BuildReceipt appends at the end, so the footer has to wait until all sale lines are in.
    BuildReceipt(layout, false, false, true);
    // The invoice and the cashier are in the details above: a layout entry still waiting for
    // its "%s" would say them twice.
    for (const QString& type : {ReceiptType::InvoiceDetail, ReceiptType::EmployeeDetail})
        for (int index : LinesOf(type)) {
            TReceiptLine& line = FDocument.Line(index);
            // Only a text that is exactly "%s" counts as unfilled; an entry with wording of its
            // own is printed.
            if (!line.Labels.isEmpty() && line.Labels.front().Text == QLatin1String("%s")) {
                line.Hidden = true;
                FDocument.Changed(index);
            }
        }
    SendDetail(ReceiptType::FooterNote, sale.Footer);
    // A name or address still empty (the back-office does not know it) leaves no blank line.
    for (const QString& type : {ReceiptType::HeaderName, ReceiptType::HeaderAddress, ReceiptType::FooterNote})
        for (int index : LinesOf(type)) {
            TReceiptLine& line = FDocument.Line(index);
            if (!line.Labels.isEmpty() && (line.Labels.front().Text.trimmed().isEmpty() ||
                                           line.Labels.front().Text == QLatin1String("%s"))) {
                line.Hidden = true;
                FDocument.Changed(index);
            }
        }
    // Lines left out can leave two rules in a row: one is enough.
    bool afterGap = false;
    // Hidden lines and margins are skipped without resetting `afterGap`. For a gap, a hidden
    // footer note and another gap, the second gap therefore counts as following the first and is
    // hidden.
    for (int i = 0; i < FDocument.LineCount(); ++i) {
        TReceiptLine& line = FDocument.Line(i);
        if (line.Hidden || line.Kind == TReceiptLine::TKind::Margin)
            continue;
        const bool gap = line.Kind == TReceiptLine::TKind::Gap;
        if (gap && afterGap) {
            line.Hidden = true;
            FDocument.Changed(i);
        }
        afterGap = gap;
    }
    return TResult::Built;
}

// The type is both the line's Detail, by which LinesOf finds it, and the name of its label.
TReceiptLine& TReceiptComposer::AddLayoutText(const QString& type, const QString& text, Qt::Alignment align)
{
    TReceiptLine line;
    line.Kind = TReceiptLine::TKind::LayoutText;
    line.Detail = type;
    line.Labels.append(MakeLabel(type, text, align));
    return FDocument.Append(std::move(line));
}

// Made-up rows whose sums agree: in the third, 15 x 7850 is 117750, and 20 percent off leaves
// 94200.
void TReceiptComposer::AddSampleItems()
{
    AddItem(QStringLiteral("0056565 Item Text Name 1"), 10, 17500, 175000);
    AddItem(QStringLiteral("0053265 Item Text Name 2"), 3, 5000, 15000);
    AddItem(QStringLiteral("0056645 Item Text Name 3"), 15, 7850, 20, 94200);
    AddItem(QStringLiteral("0051235 Item Text Name 4"), 2, 1785000, 3570000);
}

TReceiptLine& TReceiptComposer::AddGap()
{
    TReceiptLine line;
    line.Kind = TReceiptLine::TKind::Gap;
    return FDocument.Append(std::move(line));
}

// The line gets no Detail, so SendDetail and the layout passes do not touch it.
TReceiptLabel* TReceiptComposer::AddReceiptText(const QString& text, Qt::Alignment align)
{
    TReceiptLine line;
    line.Kind = TReceiptLine::TKind::Text;
    line.Labels.append(MakeLabel(QStringLiteral("custom"), text, align));
    return &FDocument.Append(std::move(line)).Labels.front();
}

void TReceiptComposer::AddItem(const QString& itemName, int totalItem, double price, double totalPrice)
{
    TReceiptLine line;
    line.Kind = TReceiptLine::TKind::Item;
    line.Labels = {MakeLabel(QStringLiteral("AItemName"), itemName, Qt::AlignLeft),
                   Number(QStringLiteral("ATotalPrice"), ReceiptNumber::Amount(totalPrice)),
                   Number(QStringLiteral("APrice"), ReceiptNumber::Amount(price) + QStringLiteral("  =")),
                   Number(QStringLiteral("ATotalItem"), QString::number(totalItem) + QStringLiteral(" x"))};
    FDocument.Append(std::move(line));
}

// `discount` is a percentage and is only printed; `totalPrice` must already have it taken off. The
// number of arguments alone tells this overload from the one above, where the fourth is the total.
void TReceiptComposer::AddItem(const QString& itemName, int totalItem, double price, double discount,
                               double totalPrice)
{
    TReceiptLine line;
    line.Kind = TReceiptLine::TKind::Item;
    line.Labels = {MakeLabel(QStringLiteral("AItemName"), itemName, Qt::AlignLeft),
                   Number(QStringLiteral("ATotalPrice"), ReceiptNumber::Amount(totalPrice)),
                   Number(QStringLiteral("APrice"), ReceiptNumber::Amount(price) + QStringLiteral("  =")),
                   Number(QStringLiteral("ATotalItem"), QString::number(totalItem) + QStringLiteral(" x")),
                   Number(QStringLiteral("ADiscount"), ReceiptNumber::Plain(discount) + QLatin1Char('%'))};
    FDocument.Append(std::move(line));
}

// Quantity and price come as finished text. Four fixed labels come first, then two for each extra
// row: the first row's caption and value are labels 4 and 5, the second's 6 and 7. The names
// repeat, so rows are told apart by position.
TReceiptLine& TReceiptComposer::AddOrderEntry(const QString& quantity, const QString& itemName,
                                              const QString& price,
                                              const QList<QPair<QString, QString>>& rows)
{
    TReceiptLine line;
    line.Kind = TReceiptLine::TKind::Entry;
    line.Labels = {MakeLabel(QStringLiteral("lblTCQuantity"), quantity, Qt::AlignLeft),
                   MakeLabel(QStringLiteral("lblTCX"), QStringLiteral("x"), Qt::AlignLeft),
                   MakeLabel(QStringLiteral("lblTCItemName"), itemName, Qt::AlignLeft),
                   Number(QStringLiteral("lblTCPrice"), price)};
    for (const auto& [caption, value] : rows)
        line.Labels << MakeLabel(QStringLiteral("lblTMName"), caption, Qt::AlignLeft)
                    << Number(QStringLiteral("lblTMValue"), value);
    return FDocument.Append(std::move(line));
}

// With `isPPN` the tax is added on top of `subTotal`, as PPN percent of it. Without it the only
// amount is captioned "Total" but keeps the label name "SubTotal". Hint carries the final total
// without the whole-number mask.
TReceiptLine& TReceiptComposer::SendTotal(double subTotal, bool isPPN)
{
    TReceiptLine line;
    line.Kind = TReceiptLine::TKind::Totals;
    const auto caption = [](const QString& name, const QString& text) {
        return MakeLabel(name, text, Qt::AlignLeft);
    };
    if (isPPN) {
        const double tax = subTotal * (PPN / 100.0);
        line.Labels = {caption(QStringLiteral("SubTotalText"), QStringLiteral("Sub Total ")),
                       Number(QStringLiteral("SubTotal"), ReceiptNumber::WholeAmount(subTotal)),
                       caption(QStringLiteral("PPNText"), QStringLiteral("PPN")),
                       Number(QStringLiteral("PPN"), ReceiptNumber::WholeAmount(tax)),
                       caption(QStringLiteral("TotalText"), QStringLiteral("Total")),
                       Number(QStringLiteral("Total"), ReceiptNumber::WholeAmount(subTotal + tax))};
        line.Hint = ReceiptNumber::Plain(subTotal + tax);
    } else {
        line.Labels = {caption(QStringLiteral("SubTotalText"), QStringLiteral("Total ")),
                       Number(QStringLiteral("SubTotal"), ReceiptNumber::WholeAmount(subTotal))};
        line.Hint = ReceiptNumber::Plain(subTotal);
    }
    return FDocument.Append(std::move(line));
}

// Adds three lines: the totals, a gap and the cash line, and returns the last. The total is worked
// out again with the same formula as above, so the two must change together. With no tax, 100000
// due and 150000 in cash give a change of 50000.
TReceiptLine& TReceiptComposer::SendTotal(double subTotal, double cash, bool isPPN)
{
    const double total = isPPN ? subTotal + subTotal * (PPN / 100.0) : subTotal;
    SendTotal(subTotal, isPPN);
    AddGap();
    TReceiptLine line;
    line.Kind = TReceiptLine::TKind::Totals;
    line.Labels = {MakeLabel(QStringLiteral("SubTotalText"), QStringLiteral("Cash "), Qt::AlignLeft),
                   Number(QStringLiteral("Cash"), ReceiptNumber::Amount(cash)),
                   MakeLabel(QStringLiteral("ChangeText"), QStringLiteral("Change "), Qt::AlignLeft),
                   Number(QStringLiteral("Change"), ReceiptNumber::Amount(cash - total))};
    return FDocument.Append(std::move(line));
}

// Looks only at the first label of each line tagged with `type`. Text that is not exactly "%s" is
// left alone, so a second call changes nothing already filled. Returns the last matching label,
// whether or not it was changed, or null when no line of that type has a label.
const TReceiptLabel* TReceiptComposer::SendDetail(const QString& type, const QString& text)
{
    const TReceiptLabel* found = nullptr;
    for (int index : LinesOf(type)) {
        TReceiptLine& line = FDocument.Line(index);
        if (line.Labels.isEmpty())
            continue;
        TReceiptLabel& label = line.Labels.front();
        if (label.Text == QLatin1String("%s")) {
            label.Text = text;
            FDocument.Changed(index);
        }
        found = &FDocument.Line(index).Labels.front();
    }
    return found;
}

// An empty type finds nothing; otherwise it would match every untagged line, such as gaps and
// totals. Callers loop over the returned indexes while changing or hiding lines, which is sound as
// long as they add or remove none.
QList<int> TReceiptComposer::LinesOf(const QString& type) const
{
    QList<int> lines;
    for (int i = 0; i < FDocument.LineCount(); ++i)
        if (!type.isEmpty() && FDocument.Line(i).Detail == type)
            lines.append(i);
    return lines;
}
