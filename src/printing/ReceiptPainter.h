#pragma once

// Draws receipt lines: on screen in the list, and into the picture that goes to paper.

#include <QColor>
#include <QImage>

class QPainter;
class TReceiptDocument;
struct TReceiptLine;

class TReceiptPainter
{
public:
    // One line at the painter's origin, `width` wide, in black ink on whatever is behind it.
    static void PaintLine(QPainter& painter, const TReceiptDocument& document, const TReceiptLine& line,
                          int width);
    // The whole printed receipt (hidden lines left out) on white, at the document's width, one
    // pixel per unit, whatever part of it a list shows on screen.
    static QImage Render(const TReceiptDocument& document);
};
