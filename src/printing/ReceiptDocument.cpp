#include "printing/ReceiptDocument.h"

#include "printing/ReceiptLayout.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace
{
// Sizes in printer dots (203 dpi): body text on the 24-dot rows of the printer's own Font A.
constexpr int MarginLineHeight = 24;
constexpr int GapLineHeight = 16;
constexpr int Inset = 8;
constexpr int ColumnGap = 6;
// The widest amount a column is made for; a wider one widens its column on that line.
const QString AmountColumnSample = QStringLiteral("000,000,000"); // item lines: price and total
const QString QuantityColumnSample = QStringLiteral("999");

// Height of `text` wrapped at `width`; an empty text still takes one row.
int TextHeight(const QFontMetrics& metrics, const QString& text, int width, Qt::Alignment align)
{
    if (text.isEmpty())
        return metrics.height();
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20),
                                              int(align) | Qt::TextWordWrap, TReceiptLabel::Shown(text));
    return std::max(metrics.height(), bounds.height());
}

// A column wide enough for `sample` and for the label's own text: amounts are never cut.
int ColumnWidth(const QFontMetrics& metrics, const QString& sample, const TReceiptLabel& label)
{
    return std::max(metrics.horizontalAdvance(sample), metrics.horizontalAdvance(label.Text)) + 2;
}

void Place(TReceiptLabel& label, const QFontMetrics& metrics, int x, int y, int width)
{
    label.X = x;
    label.Y = y;
    label.Width = std::max(1, width);
    label.Height = TextHeight(metrics, label.Text, label.Width, label.Align);
}
} // namespace

TReceiptLabel* TReceiptLine::FindLabel(const QString& name)
{
    for (TReceiptLabel& label : Labels)
        if (label.Name == name)
            return &label;
    return nullptr;
}

const TReceiptLabel* TReceiptLine::FindLabel(const QString& name) const
{
    return const_cast<TReceiptLine*>(this)->FindLabel(name);
}

TReceiptDocument::TReceiptDocument(QObject* parent) : QObject(parent) {}

void TReceiptDocument::SetWidth(int width)
{
    width = std::max(1, width);
    if (width == FWidth)
        return;
    FWidth = width;
    for (auto& line : FLines)
        Layout(*line);
    emit Relaid();
}

void TReceiptDocument::SetFontFamily(const QString& family)
{
    if (family == FFontFamily)
        return;
    FFontFamily = family;
    for (auto& line : FLines)
        Layout(*line);
    emit Relaid();
}

QFont TReceiptDocument::LabelFont() const
{
    QFont font;
    // A narrow face keeps a 58 mm line at about thirty characters at Font A's height.
    QStringList families{QStringLiteral("DejaVu Sans Condensed"), font.defaultFamily()};
    if (!FFontFamily.isEmpty())
        families.prepend(FFontFamily);
    font.setFamilies(families);
    font.setPixelSize(BodyDots);
    font.setBold(true);
    return font;
}

void TReceiptDocument::Clear()
{
    FLines.clear();
    emit Cleared();
}

TReceiptLine& TReceiptDocument::Append(TReceiptLine line)
{
    FLines.push_back(std::make_unique<TReceiptLine>(std::move(line)));
    Layout(*FLines.back());
    emit LineAdded(int(FLines.size()) - 1);
    return *FLines.back();
}

void TReceiptDocument::Changed(int index)
{
    if (index < 0 || index >= LineCount())
        return;
    Layout(*FLines[size_t(index)]);
    emit LineChanged(index);
}

int TReceiptDocument::IndexOf(const TReceiptLine& line) const
{
    for (size_t i = 0; i < FLines.size(); ++i)
        if (FLines[i].get() == &line)
            return int(i);
    return -1;
}

int TReceiptDocument::ContentHeight(bool printedOnly) const
{
    int height = 0;
    for (const auto& line : FLines)
        if (!printedOnly || !line->Hidden)
            height += line->Height;
    return height;
}

void TReceiptDocument::Layout(TReceiptLine& line) const
{
    const QFontMetrics metrics(LabelFont());
    const int width = FWidth;
    using TKind = TReceiptLine::TKind;
    switch (line.Kind) {
    case TKind::Margin:
        line.Height = MarginLineHeight;
        break;
    case TKind::Gap:
        line.Height = GapLineHeight;
        break;
    case TKind::Image:
        line.Height = line.LogoHeight;
        break;
    case TKind::LayoutText:
    case TKind::Text: {
        if (line.Labels.isEmpty())
            break;
        TReceiptLabel& label = line.Labels.front();
        // The address keeps a wider margin so that a long one wraps inside the name's width.
        const int margin = line.Detail == ReceiptType::HeaderAddress ? Inset + 24 : Inset;
        Place(label, metrics, margin, Inset, width - 2 * margin);
        line.Height = label.Y + label.Height + Inset;
        break;
    }
    case TKind::Item: {
        TReceiptLabel* name = line.FindLabel(QStringLiteral("AItemName"));
        TReceiptLabel* total = line.FindLabel(QStringLiteral("ATotalPrice"));
        TReceiptLabel* price = line.FindLabel(QStringLiteral("APrice"));
        TReceiptLabel* quantity = line.FindLabel(QStringLiteral("ATotalItem"));
        TReceiptLabel* discount = line.FindLabel(QStringLiteral("ADiscount"));
        if (!name || !total || !price || !quantity)
            break;
        // The name on its own row (a discount at its right end), then quantity, price and total
        // right-aligned below: four columns do not fit a 58 mm roll.
        int nameWidth = width - 2 * Inset;
        if (discount) {
            const int w = ColumnWidth(metrics, QStringLiteral("100%"), *discount);
            Place(*discount, metrics, width - Inset - w, Inset, w);
            nameWidth = std::max(1, nameWidth - w - ColumnGap);
        }
        Place(*name, metrics, Inset, Inset, nameWidth);
        const int row =
            std::max(name->Y + name->Height, discount ? discount->Y + discount->Height : 0) + ColumnGap;
        int right = width - Inset;
        for (TReceiptLabel* column : {total, price}) {
            const int w = ColumnWidth(metrics, AmountColumnSample, *column);
            right -= w;
            Place(*column, metrics, right, row, w);
            right -= ColumnGap;
        }
        const int quantityWidth = ColumnWidth(metrics, QuantityColumnSample, *quantity);
        right -= quantityWidth;
        Place(*quantity, metrics, std::max(Inset, right), row, quantityWidth);
        line.Height = row + quantity->Height + Inset;
        break;
    }
    case TKind::Entry: {
        // Quantity, "x", name and price on the first row; each further pair (caption, value)
        // below the name, its value under the price.
        if (line.Labels.size() < 4)
            break;
        // Amounts are right-aligned at the paper's edge, so the column is only as wide as this
        // entry's widest amount: the name keeps the rest.
        int priceWidth = 1;
        for (int i = 3; i < line.Labels.size(); i += 2)
            priceWidth = std::max(priceWidth, metrics.horizontalAdvance(line.Labels[i].Text) + 2);
        const int priceX = width - Inset - priceWidth;
        const int quantityWidth = ColumnWidth(metrics, QuantityColumnSample, line.Labels[0]);
        const int timesX = Inset + quantityWidth + ColumnGap / 2;
        const int timesWidth = metrics.horizontalAdvance(QLatin1Char('x')) + 2;
        const int nameX = timesX + timesWidth + ColumnGap;
        const int nameWidth = std::max(1, priceX - ColumnGap - nameX);
        Place(line.Labels[0], metrics, Inset, Inset, quantityWidth);
        Place(line.Labels[1], metrics, timesX, Inset, timesWidth);
        Place(line.Labels[2], metrics, nameX, Inset, nameWidth);
        Place(line.Labels[3], metrics, priceX, Inset, priceWidth);
        int bottom = Inset + std::max(line.Labels[2].Height, line.Labels[3].Height);
        for (int i = 4; i + 1 < line.Labels.size(); i += 2) {
            const int y = bottom + ColumnGap;
            Place(line.Labels[i], metrics, nameX, y, nameWidth);
            Place(line.Labels[i + 1], metrics, priceX, y, priceWidth);
            bottom = y + std::max(line.Labels[i].Height, line.Labels[i + 1].Height);
        }
        line.Height = bottom + Inset;
        break;
    }
    case TKind::Totals: {
        // Caption and value pairs share a row: caption on the left, value on the right.
        int y = Inset;
        int bottom = Inset;
        for (int i = 0; i + 1 < line.Labels.size(); i += 2) {
            // The value keeps its whole width on the right; the caption wraps in what is left.
            TReceiptLabel& caption = line.Labels[i];
            TReceiptLabel& value = line.Labels[i + 1];
            const int inner = width - 2 * Inset;
            const int valueWidth = std::min(inner, metrics.horizontalAdvance(value.Text) + 2);
            const int captionWidth = metrics.horizontalAdvance(caption.Text) + 2;
            if (captionWidth + ColumnGap + valueWidth <= inner || value.Text.isEmpty()) {
                Place(value, metrics, width - Inset - valueWidth, y, valueWidth);
                Place(caption, metrics, Inset, y, std::max(1, inner - valueWidth - ColumnGap));
                bottom = y + std::max(caption.Height, value.Height);
            } else {
                // A long value (an invoice number) goes under its caption rather than cutting it.
                Place(caption, metrics, Inset, y, inner);
                Place(value, metrics, width - Inset - valueWidth, caption.Y + caption.Height, valueWidth);
                bottom = value.Y + value.Height;
            }
            y = bottom + Inset;
        }
        line.Height = bottom + ColumnGap;
        break;
    }
    }
}
