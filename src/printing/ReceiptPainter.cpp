/*
 * Draws one receipt line onto a given painter, and builds the whole receipt as a picture by
 * calling that same routine line after line. Render takes the size from the document, fills it
 * white and moves the origin down by the height of each line it draws, so PaintLine works in the
 * line's own coordinates.
 */
#include "printing/ReceiptPainter.h"

#include "printing/ReceiptDocument.h"

#include <QPainter>

namespace
{
constexpr int ImageInset = 4;
} // namespace

void TReceiptPainter::PaintLine(QPainter& painter, const TReceiptDocument& document, const TReceiptLine& line,
                                int width)
{
    painter.save();
    const QColor ink(Qt::black);
    using TKind = TReceiptLine::TKind;
    // The pen is 4 wide and centred on y, so at Height 20 the rule runs along 18 and covers 16 to
    // 20, the bottom of the line.
    if (line.Kind == TKind::Gap) {
        QPen pen(ink, 4, Qt::DashDotDotLine, Qt::RoundCap);
        painter.setPen(pen);
        const int y = line.Height - 2;
        painter.drawLine(QPoint(2, y), QPoint(width - 2, y));
    } else if (line.Kind == TKind::Image) {
        const QRect area(ImageInset, ImageInset, width - 2 * ImageInset, line.Height - 2 * ImageInset);
        if (!line.Picture.isNull() && area.isValid()) {
            // A 200x100 picture in a 376x92 area becomes 184x92, starting at x = 4 + (376 - 184) /
            // 2 = 100.
            const QSize fitted = line.Picture.size().scaled(area.size(), Qt::KeepAspectRatio);
            const QRect target(area.x() + (area.width() - fitted.width()) / 2,
                               area.y() + (area.height() - fitted.height()) / 2, fitted.width(),
                               fitted.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, line.Picture);
        }
        if (!line.OwnText.isEmpty()) {
            painter.setPen(ink);
            painter.setFont(document.LabelFont());
            painter.drawText(QRect(0, 0, width, line.Height), Qt::AlignCenter, line.OwnText);
        }
    }
    // Labels are drawn for each kind of line, so pen and font are set again whatever the branches
    // above left.
    painter.setPen(ink);
    painter.setFont(document.LabelFont());
    for (const TReceiptLabel& label : line.Labels)
        painter.drawText(QRect(label.X, label.Y, label.Width, label.Height),
                         int(label.Align) | Qt::TextWordWrap, TReceiptLabel::Shown(label.Text));
    painter.restore();
}

QImage TReceiptPainter::Render(const TReceiptDocument& document)
{
    const int width = document.Width();
    const int height = document.ContentHeight(true);
    if (width <= 0 || height <= 0)
        return QImage();
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int y = 0;
    for (int i = 0; i < document.LineCount(); ++i) {
        const TReceiptLine& line = document.Line(i);
        if (line.Hidden)
            continue;
        painter.save();
        painter.translate(0, y);
        // Set after the move, so the clip is in line coordinates and keeps long wrapped text out
        // of the neighbouring lines.
        painter.setClipRect(QRect(0, 0, width, line.Height));
        PaintLine(painter, document, line, width);
        painter.restore();
        y += line.Height;
    }
    return picture;
}
