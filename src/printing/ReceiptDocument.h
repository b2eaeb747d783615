#pragma once

// The receipt as a list of lines: layout lines (logo, shop name, address, invoice, employee,
// note), item lines, totals and gaps. Each line holds its labels (text, style name, alignment)
// and its geometry is computed for the width it is shown at, so the same document is drawn in the
// list on screen, captured for paper, and composed without any screen at all (the command-line
// test print). Views follow it through its signals.

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

struct TReceiptLabel {
    QString Name; // style name: "AItemName", "SubTotal", a layout type, ...
    QString Text;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignTop;
    // Geometry inside the line, set by the document's layout for its current width.
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    // The text as drawn: CR LF and lone CR break the line like LF.
    static QString Shown(const QString& text)
    {
        QString shown = text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return shown;
    }
};

struct TReceiptLine {
    enum class TKind {
        Margin,     // the empty line at the top of a receipt
        LayoutText, // a text entry of the layout
        Image,      // a logo entry of the layout
        Gap,        // a dash-dot-dot rule separating blocks
        Text,       // a free line of text
        Item,       // item name, then quantity, price and total (and discount) in columns
        Totals,     // caption and value rows
        Entry,      // an order's entry: quantity, "x", name and price, then its modifier and note rows
    };
    TKind Kind = TKind::Margin;
    QString Detail;       // the layout type for lines built from the layout, empty otherwise
    bool Checked = false; // the editing view's check mark
    bool Hidden = false;  // left out of the printed receipt (status "0", picture not found)
    QString Hint;         // the totals line carries its total as plain number text
    QString OwnText;      // "Image not found" on a logo line whose picture is missing
    QString ImageFile;    // logo: the picture's full path
    QImage Picture;       // logo: the picture shown
    int LogoHeight = 0;   // logo: the line's height
    QList<TReceiptLabel> Labels;
    int Height = 0; // set by the layout

    TReceiptLabel* FindLabel(const QString& name);
    const TReceiptLabel* FindLabel(const QString& name) const;
};

class TReceiptDocument : public QObject
{
    Q_OBJECT
public:
    explicit TReceiptDocument(QObject* parent = nullptr);

    // Text height in dots: the printer's own Font A is 24 dots high.
    static constexpr int BodyDots = 24;
    // The printable width in dots of a 58 mm and an 80 mm roll at 203 dpi.
    static constexpr int Paper58Dots = 384;
    static constexpr int Paper80Dots = 576;

    // Lines are laid out in printer dots for this width: the paper's. Screens show the document
    // scaled, so a receipt prints the same whichever screen drew it.
    int Width() const { return FWidth; }
    void SetWidth(int width);
    // Font of every label: BodyDots pixels, bold, a narrow face where the family is missing.
    QString FontFamily() const { return FFontFamily; }
    void SetFontFamily(const QString& family);
    QFont LabelFont() const;

    int LineCount() const { return int(FLines.size()); }
    TReceiptLine& Line(int index) { return *FLines[size_t(index)]; }
    const TReceiptLine& Line(int index) const { return *FLines[size_t(index)]; }

    void Clear();
    // Appends a line and lays it out; returns it (valid until Clear).
    TReceiptLine& Append(TReceiptLine line);
    // Call after changing a line's content (a label's text, its check mark, its picture): lays
    // it out again and tells the views.
    void Changed(int index);
    int IndexOf(const TReceiptLine& line) const;

    // Height of the lines a print shows (hidden lines left out), or all of them.
    int ContentHeight(bool printedOnly) const;

signals:
    void Cleared();
    void LineAdded(int index);
    void LineChanged(int index);
    void Relaid();

private:
    std::vector<std::unique_ptr<TReceiptLine>> FLines;
    int FWidth = Paper58Dots;
    QString FFontFamily;

    void Layout(TReceiptLine& line) const;
};
