#include "printing/ReceiptDocument.h"

#include "printing/ReceiptLayout.h"

#include <QFontMetrics>

#include <algorithm>

namespace
{
constexpr int LabelFontSize = 15;
constexpr int MarginLineHeight = 16;
constexpr int GapLineHeight = 10;
constexpr int Inset = 8;
constexpr int ColumnGap = 4;

// Height of `text` wrapped at `width`; an empty text still takes one row.
int TextHeight(const QFontMetrics& metrics, const QString& text, int width, Qt::Alignment align)
{
    if (text.isEmpty())
        return metrics.height();
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20),
                                              int(align) | Qt::TextWordWrap, TReceiptLabel::Shown(text));
    return std::max(metrics.height(), bounds.height());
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
    if (!FFontFamily.isEmpty())
        font.setFamilies({FFontFamily, font.defaultFamily()});
    font.setPixelSize(LabelFontSize);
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
        const int margin = line.Detail == ReceiptType::HeaderAddress ? Inset + 16 : Inset;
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
        Place(*name, metrics, Inset, Inset, width - 2 * Inset);
        const int row = name->Y + name->Height + ColumnGap;
        Place(*total, metrics, width - 145, row, 140);
        Place(*price, metrics, total->X - 145, row, 140);
        if (discount) {
            Place(*quantity, metrics, price->X - 55, row, 50);
            Place(*discount, metrics, quantity->X - 55, row, 50);
        } else {
            Place(*quantity, metrics, price->X - 70, row, 65);
        }
        line.Height = row + quantity->Height + Inset;
        break;
    }
    case TKind::Entry: {
        // Quantity, "x", name and price on the first row; each further pair (caption, value)
        // below the name, its value under the price.
        if (line.Labels.size() < 4)
            break;
        const int priceX = width - 128;
        const int nameX = 64;
        Place(line.Labels[0], metrics, Inset, Inset, 34);
        Place(line.Labels[1], metrics, 44, Inset, 16);
        Place(line.Labels[2], metrics, nameX, Inset, priceX - nameX - 8);
        Place(line.Labels[3], metrics, priceX, Inset, 120);
        int bottom = Inset + line.Labels[2].Height;
        for (int i = 4; i + 1 < line.Labels.size(); i += 2) {
            const int y = bottom + ColumnGap;
            Place(line.Labels[i], metrics, nameX, y, priceX - nameX - 8);
            Place(line.Labels[i + 1], metrics, priceX, y, 120);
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
            Place(line.Labels[i], metrics, Inset, y, width - 2 * Inset);
            Place(line.Labels[i + 1], metrics, Inset, y, width - 2 * Inset);
            bottom = y + line.Labels[i + 1].Height;
            y = bottom + Inset;
        }
        line.Height = bottom + ColumnGap;
        break;
    }
    }
}
