// Receipt composition without a screen: item and total lines, the layout's header and footer,
// its file, the "%s" details and the test receipt.

#include "QtTestPrint.h"
#include "TestSupport.h"
#include "foundation/OrvGlobalFunc.h"
#include "printing/ReceiptComposer.h"
#include "printing/ReceiptLayoutEditor.h"
#include "printing/ReceiptPainter.h"
#include "printing/TestReceipt.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>

namespace
{
// Each test starts with its own empty document, a composer bound to it and an unread layout. What
// the composer adds is read back from Document, so the checks look at labels, kinds and positions
// instead of a rendered screen. The helpers below turn lines into strings that compare easily.
class ReceiptTest : public WorkDirTest
{
protected:
    // Runs ahead of every test body, before any layout, logo or cart file is written.
    void SetUp() override { GlobalFunction::CreateBaseDirectory(); }

    // Composer is initialised from Document, and members are initialised in the order they are
    // declared, so Document has to stay above it.
    TReceiptDocument Document;
    TReceiptComposer Composer{Document};
    TReceiptLayout Layout;

    // Needs at least one line: with an empty document the index would be -1.
    const TReceiptLine& LastLine() const { return Document.Line(Document.LineCount() - 1); }
    static QString LabelText(const TReceiptLine& line, const QString& name)
    {
        const TReceiptLabel* label = line.FindLabel(name);
        return label ? label->Text : QStringLiteral("<none>");
    }
    // The layout types of the lines, gaps as "gap", in order; hidden lines marked with "-".
    QStringList Outline() const
    {
        QStringList outline;
        for (int i = 1; i < Document.LineCount(); ++i) {
            const TReceiptLine& line = Document.Line(i);
            // A line that is neither gap nor item is named by its Detail, which for a line built
            // from a layout entry is the entry's type, such as "header-name".
            QString name = line.Kind == TReceiptLine::TKind::Gap    ? QStringLiteral("gap")
                           : line.Kind == TReceiptLine::TKind::Item ? QStringLiteral("item")
                                                                    : line.Detail;
            outline << (line.Hidden ? QStringLiteral("-") + name : name);
        }
        return outline;
    }
    // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not
    // the calling test. The file is closed when the QFile goes out of scope, so the text is on
    // disk when the caller goes on.
    void WriteFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A file that cannot be opened and an empty file both give an empty array, so callers compare
    // with the content they expect.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Writes a solid black picture under the given name; QImage takes the file format from the name's
// suffix. Call it before composing, because the logo file is looked for while the lines are built.
void SaveLogo(const QString& name)
{
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(GlobalFunction::LoadFile(name)));
}
} // namespace

TEST_F(ReceiptTest, ItemLinesShowQuantityPriceTotalAndDiscountInColumns)
{
    struct Case {
        double Price, Discount, Total;
        int Quantity;
        bool WithDiscount;
        QStringList Expected; // quantity, price, total, discount
    };
    // The total is passed in with the discount already taken off: 15 x 7,850 is 117,750, less 20%
    // is 94,200, and 2,500 less 12.5% is 2,187.5. The expected texts also fix that decimals appear
    // only where there are some: "7,850.5" but "15,000".
    const Case cases[] = {
        {5000, 0, 15000, 3, false, {"3 x", "5,000  =", "15,000", "<none>"}},
        {17500, 0, 175000, 10, false, {"10 x", "17,500  =", "175,000", "<none>"}},
        {7850.5, 0, 7850.5, 1, false, {"1 x", "7,850.5  =", "7,850.5", "<none>"}},
        {7850, 20, 94200, 15, true, {"15 x", "7,850  =", "94,200", "20%"}},
        {2500, 12.5, 2187.5, 1, true, {"1 x", "2,500  =", "2,187.5", "12.5%"}},
        // Money is a double: a line above 16,777,216 keeps its units.
        {16777217, 0, 16777217, 1, false, {"1 x", "16,777,217  =", "16,777,217", "<none>"}},
    };
    Document.SetWidth(600);
    for (const Case& c : cases) {
        if (c.WithDiscount)
            Composer.AddItem("0056645 Item", c.Quantity, c.Price, c.Discount, c.Total);
        else
            Composer.AddItem("0056645 Item", c.Quantity, c.Price, c.Total);
        const TReceiptLine& line = LastLine();
        EXPECT_EQ(LabelText(line, "AItemName"), "0056645 Item");
        EXPECT_EQ(QStringList({LabelText(line, "ATotalItem"), LabelText(line, "APrice"),
                               LabelText(line, "ATotalPrice"), LabelText(line, "ADiscount")}),
                  c.Expected);
        // Columns from the right edge: total, price, quantity, on the row below the name.
        const TReceiptLabel* total = line.FindLabel("ATotalPrice");
        const TReceiptLabel* price = line.FindLabel("APrice");
        const TReceiptLabel* quantity = line.FindLabel("ATotalItem");
        // The columns end 8 dots before the paper's edge, here at 592. The price must end before
        // the total starts, while quantity and price may touch.
        EXPECT_EQ(total->X + total->Width, 600 - 8);
        EXPECT_LT(price->X + price->Width, total->X);
        EXPECT_LE(quantity->X + quantity->Width, price->X);
        if (c.WithDiscount) { // at the end of the name's row: four columns do not fit 58 mm
            const TReceiptLabel* discount = line.FindLabel("ADiscount");
            EXPECT_EQ(discount->Y, line.FindLabel("AItemName")->Y);
            EXPECT_EQ(discount->X + discount->Width, 600 - 8);
            EXPECT_LE(line.FindLabel("AItemName")->X + line.FindLabel("AItemName")->Width, discount->X);
        }
        EXPECT_GT(total->Y, line.FindLabel("AItemName")->Y);
        // The line ends 8 dots below the quantity, the lower of its two rows, so the height
        // follows from the labels and is not a fixed number.
        EXPECT_EQ(line.Height, quantity->Y + quantity->Height + 8);
        // Detail names a layout entry's type; a sold item comes from no entry, so it stays empty
        // and LinesOf or SendDetail cannot mistake it for one.
        EXPECT_TRUE(line.Detail.isEmpty());
    }
    // The right-hand columns follow the width the receipt is shown at.
    Document.SetWidth(400);
    EXPECT_EQ(LastLine().FindLabel("ATotalPrice")->X + LastLine().FindLabel("ATotalPrice")->Width, 400 - 8);
}

TEST_F(ReceiptTest, TotalsWithTaxCashAndChange)
{
    // PPN is a percentage: 11 on a subtotal of 100,000 gives 11,000 tax and 111,000 in total.
    Composer.PPN = 11;
    const TReceiptLine& taxed = Composer.SendTotal(100000, true);
    EXPECT_EQ(LabelText(taxed, "SubTotalText"), "Sub Total ");
    EXPECT_EQ(LabelText(taxed, "SubTotal"), "100,000");
    EXPECT_EQ(LabelText(taxed, "PPNText"), "PPN");
    EXPECT_EQ(LabelText(taxed, "PPN"), "11,000");
    EXPECT_EQ(LabelText(taxed, "Total"), "111,000");
    // Hint carries the amount due as plain digits without thousands separators: with the tax here,
    // and the bare subtotal when no tax is asked for.
    EXPECT_EQ(taxed.Hint, "111000");
    EXPECT_LT(taxed.FindLabel("SubTotal")->Y, taxed.FindLabel("PPN")->Y);
    EXPECT_LT(taxed.FindLabel("PPN")->Y, taxed.FindLabel("Total")->Y);

    // Without tax the subtotal is already the amount due, so the same SubTotalText and SubTotal
    // labels are captioned "Total " and no tax or second total label is added.
    const TReceiptLine& plain = Composer.SendTotal(100000, false);
    EXPECT_EQ(LabelText(plain, "SubTotalText"), "Total ");
    EXPECT_EQ(LabelText(plain, "SubTotal"), "100,000");
    EXPECT_EQ(plain.Labels.size(), 2);
    EXPECT_EQ(plain.Hint, "100000");

    struct Case {
        double Sub, Cash;
        bool Tax;
        const char* Change;
    };
    // The change is the cash less the total with tax: 150,000 - 111,000 = 39,000, then 5,000 -
    // 1,000 = 4,000 without tax, then 11,100.5 - 11,100 = 0.5, which must keep its fraction.
    for (const Case& c : {Case{100000, 150000, true, "39,000"}, Case{1000, 5000, false, "4,000"},
                          Case{10000, 11100.5, true, "0.5"}}) {
        // The count before the call is also the index of the first line it adds: totals at before,
        // the gap at before + 1. The call returns the last of the three, the cash line.
        const int before = Document.LineCount();
        const TReceiptLine& cash = Composer.SendTotal(c.Sub, c.Cash, c.Tax);
        // Totals, a gap, then cash and change.
        EXPECT_EQ(Document.LineCount(), before + 3);
        EXPECT_EQ(Document.Line(before + 1).Kind, TReceiptLine::TKind::Gap);
        EXPECT_EQ(LabelText(cash, "SubTotalText"), "Cash ");
        EXPECT_EQ(LabelText(cash, "Cash"), ReceiptNumber::Amount(c.Cash));
        EXPECT_EQ(LabelText(cash, "ChangeText"), "Change ");
        EXPECT_EQ(LabelText(cash, "Change"), c.Change);
    }
}

TEST_F(ReceiptTest, WithoutALayoutFileTheDefaultHeaderAndFooterPrint)
{
    // With no layout file AddHeader falls back to the built-in layout and still reports Built;
    // only a file that exists but cannot be read is an error.
    ASSERT_EQ(Composer.AddHeader(Layout), TReceiptComposer::TResult::Built);
    // No logo.png: the logo line is left out of the print.
    EXPECT_EQ(Outline(), QStringList({"-header-logo", "header-name", "header-address", "gap",
                                      "memo-invoice-detail", "gap"}));
    // A fresh till's name and address come from the restaurant's own, filled in at print time.
    EXPECT_EQ(Document.Line(2).Labels.front().Text, "%s");
    // The line of a missing logo stays in the document with a text of its own, so an editor could
    // show it, but it is hidden from the print.
    EXPECT_EQ(Document.Line(1).OwnText, "Image not found");

    ASSERT_EQ(Composer.AddFooter(Layout), TReceiptComposer::TResult::Built);
    // The header gave the first six outline entries, so the footer's start at index 6.
    EXPECT_EQ(Outline().mid(6),
              QStringList({"footer-employee-detail", "gap", "footer-note", "gap", "-footer-logo"}));
    // The printed picture leaves the hidden lines out.
    const QImage picture = TReceiptPainter::Render(Document);
    EXPECT_EQ(picture.width(), Document.Width());
    EXPECT_EQ(picture.height(), Document.ContentHeight(true));
    EXPECT_LT(Document.ContentHeight(true), Document.ContentHeight(false));
}

TEST_F(ReceiptTest, EditingViewShowsEveryEntryAndSampleItems)
{
    // The logo has to exist before composing; otherwise both logo lines would come out hidden and
    // the outline would start with "-header-logo".
    SaveLogo("logo.png");
    ASSERT_EQ(Composer.CreateReceipt(Layout), TReceiptComposer::TResult::Built);
    EXPECT_EQ(Outline(), QStringList({"header-logo", "header-name", "header-address", "gap",
                                      "memo-invoice-detail", "gap", "item", "item", "item", "item", "gap",
                                      "footer-employee-detail", "gap", "footer-note", "gap", "footer-logo"}));
    // Only lines with a Detail come from layout entries and carry a tick; gaps and sample items
    // are passed over.
    for (int i = 0; i < Document.LineCount(); ++i)
        if (!Document.Line(i).Detail.isEmpty())
            EXPECT_TRUE(Document.Line(i).Checked) << Document.Line(i).Detail.toStdString();
    EXPECT_FALSE(Document.Line(1).Picture.isNull());
}

TEST_F(ReceiptTest, BrokenLayoutFilesBuildNothing)
{
    // The texts cover wrong shapes (an empty array, an object instead of an array), broken or
    // missing JSON, and member names that clash, such as "type" and "Type", which differ only in
    // case.
    for (const QByteArray& text :
         {QByteArray("[]"), QByteArray("{}"), QByteArray("not json"), QByteArray(""),
          QByteArray("[{\"type\": \"header-name\", "),
          // Member names that cannot all become fields: the file is unreadable, not fatal.
          QByteArray("{\"\":\"h\\ud83c\\udf5a48r-nam\xe5\",\"memo-invoice-details\":true}"),
          QByteArray("{\"type\": \"header-name\", \"Type\": \"footer-note\"}")}) {
        SCOPED_TRACE(text.toStdString());
        WriteFile(TReceiptLayout::FilePath(), text);
        // Cleared on each pass so that the count of 0 below proves that these three calls added
        // nothing, not even a first line before the header.
        Composer.ClearReceipt();
        EXPECT_EQ(Composer.AddHeader(Layout), TReceiptComposer::TResult::InvalidJson);
        EXPECT_EQ(Composer.AddFooter(Layout), TReceiptComposer::TResult::InvalidJson);
        EXPECT_EQ(Composer.LoadReceipt(Layout), TReceiptComposer::TResult::InvalidJson);
        EXPECT_EQ(Document.LineCount(), 0);
    }
    QFile::remove(TReceiptLayout::FilePath());
    // LoadReceipt reads only a stored layout for editing. It does not fall back to the default as
    // AddHeader does, but tells a missing file apart from an unreadable one.
    EXPECT_EQ(Composer.LoadReceipt(Layout), TReceiptComposer::TResult::NoStoredLayout);
}

TEST_F(ReceiptTest, SavingAnUntickedNameLeavesItOutOfLaterPrints)
{
    TReceiptLayoutEditor editor;
    // Composing with the editor's own layout is what fills it with entries. It has to come before
    // SetTicked and SetText, which find their entry by its type.
    ASSERT_EQ(Composer.CreateReceipt(editor.Layout()), TReceiptComposer::TResult::Built);
    editor.SetTicked("header-name", false);
    editor.SetText("header-name", "Warung Karvel");
    QString error;
    ASSERT_TRUE(editor.Save(TReceiptLayout::FilePath(), error)) << error.toStdString();

    const QByteArray stored = ReadFile(TReceiptLayout::FilePath());
    // The search text spans several lines, so it also fixes the order type, value, status and the
    // eight-space indent inside an entry. An unticked entry is stored with status "0", not
    // removed.
    EXPECT_TRUE(stored.contains("\"type\": \"header-name\",\n        \"value\": \"Warung Karvel\",\n        "
                                "\"status\": \"0\""))
        << stored.toStdString();
    // Every status is a string, indented four spaces per level.
    EXPECT_FALSE(stored.contains("\"status\": 1"));
    EXPECT_TRUE(stored.startsWith("[\n    {\n        \"type\""));

    // Clearing first makes LinesOf("header-name").front() point at the line just loaded and not at
    // one left from the earlier composition.
    Composer.ClearReceipt();
    ASSERT_EQ(Composer.LoadReceipt(Layout), TReceiptComposer::TResult::Built);
    const TReceiptLine& loaded = Document.Line(Composer.LinesOf("header-name").front());
    EXPECT_FALSE(loaded.Checked);
    EXPECT_FALSE(loaded.Hidden); // shown, unticked, for editing
    EXPECT_EQ(loaded.Labels.front().Text, "Warung Karvel");

    // The same stored entry gives a hidden line when composed for printing, where LoadReceipt
    // above showed it unticked. That difference lets a user tick it again later.
    Composer.ClearReceipt();
    ASSERT_EQ(Composer.AddHeader(Layout), TReceiptComposer::TResult::Built);
    EXPECT_TRUE(Document.Line(Composer.LinesOf("header-name").front()).Hidden);
}

TEST_F(ReceiptTest, ChosenLogosAreSavedNamedAfterTheirType)
{
    TReceiptLayoutEditor editor;
    ASSERT_EQ(Composer.CreateReceipt(editor.Layout()), TReceiptComposer::TResult::Built);
    QImage logo(60, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    // The same picture is given to both entries, yet each must get its own file, named "logo" plus
    // the type plus ".png". With a shared name, a later change of one logo would replace the
    // other.
    editor.SetLogo("header-logo", logo);
    editor.SetLogo("footer-logo", logo);
    QString error;
    ASSERT_TRUE(editor.Save(TReceiptLayout::FilePath(), error)) << error.toStdString();
    const QByteArray stored = ReadFile(TReceiptLayout::FilePath());
    EXPECT_TRUE(stored.contains("\"value\": \"logoheader-logo.png\""));
    EXPECT_TRUE(stored.contains("\"value\": \"logofooter-logo.png\""));
    EXPECT_TRUE(QFile::exists(GlobalFunction::LoadFile("logoheader-logo.png")));
    EXPECT_TRUE(QFile::exists(GlobalFunction::LoadFile("logofooter-logo.png")));
}

TEST_F(ReceiptTest, ALayoutIsNeverReplacedByOneThatCannotBeReadBack)
{
    // This stored layout is the one that must survive both failed saves below, byte for byte.
    const QByteArray good = "[{\"type\":\"header-name\",\"value\":\"Kept\",\"status\":\"1\"}]";
    WriteFile(TReceiptLayout::FilePath(), good);
    QString error;
    // Nothing read: nothing to save.
    EXPECT_FALSE(TReceiptLayout().Save(TReceiptLayout::FilePath(), error));
    EXPECT_FALSE(error.isEmpty());
    // A folder that cannot be written: the old file stays whole.
    TReceiptLayout layout;
    ASSERT_TRUE(layout.Read(TReceiptLayout::DefaultJson()));
    EXPECT_FALSE(layout.Save(WorkDir->File("missing/folder/configreceipt.json"), error));
    EXPECT_EQ(ReadFile(TReceiptLayout::FilePath()), good);
    // Texts outside ASCII are written as escapes and read back the same.
    layout.Entries()[1].Value = QString::fromUtf8("Café Ñandú – 東京");
    ASSERT_TRUE(layout.Save(TReceiptLayout::FilePath(), error)) << error.toStdString();
    const QByteArray stored = ReadFile(TReceiptLayout::FilePath());
    EXPECT_TRUE(stored.contains("Caf\\u00e9")) << stored.toStdString();
    TReceiptLayout reread;
    // ReadStoredOrDefault succeeds with the default too, so the comparison of the value is what
    // proves that the stored file was read.
    ASSERT_TRUE(reread.ReadStoredOrDefault());
    EXPECT_EQ(reread.Entries()[1].Value, QString::fromUtf8("Café Ñandú – 東京"));
}

TEST_F(ReceiptTest, LayoutOrderStatusAndUnknownTypes)
{
    // Status appears both as a number and as a string, and both forms must be understood. The
    // footer's logo stands before its note, the reverse of the default, to show that lines follow
    // the file's order.
    WriteFile(TReceiptLayout::FilePath(), R"([
        {"type": "footer-logo", "value": "logo.png", "status": 1},
        {"type": "footer-note", "value": "%s", "status": 2},
        {"type": "loyalty-points", "value": "x", "status": "1"},
        {"type": "header-name", "value": "Shop", "status": 0}
    ])");
    SaveLogo("logo.png");
    ASSERT_EQ(Composer.AddFooter(Layout), TReceiptComposer::TResult::Built);
    // AddFooter takes only the footer entries: the unknown type adds no line and the header entry
    // waits for AddHeader.
    EXPECT_EQ(Outline(), QStringList({"footer-logo", "gap", "footer-note", "gap"}));
    // Status other than "1" and "0": printed, without tick.
    EXPECT_FALSE(Document.Line(Composer.LinesOf("footer-note").front()).Checked);
    Composer.ClearReceipt();
    ASSERT_EQ(Composer.AddHeader(Layout), TReceiptComposer::TResult::Built);
    EXPECT_EQ(Outline(), QStringList({"-header-name"}));
    // An unknown type keeps its values when saved.
    QString error;
    // Layout still holds what AddHeader read, including the entry that no line was built for, so
    // saving it must not lose that entry.
    ASSERT_TRUE(Layout.Save(TReceiptLayout::FilePath(), error));
    EXPECT_TRUE(ReadFile(TReceiptLayout::FilePath()).contains("\"type\": \"loyalty-points\""));
}

TEST_F(ReceiptTest, DetailsFillOnlyTheirPlaceholders)
{
    ASSERT_EQ(Composer.CreateReceipt(Layout), TReceiptComposer::TResult::Built);
    // LinesOf gives line indexes. The index is kept here rather than a reference, and the line is
    // looked up again each time it is needed.
    const int invoice = Composer.LinesOf("memo-invoice-detail").front();
    // Replaces the "%s" with fixed text. SendDetail must then leave the text alone and still
    // return the label.
    Document.Line(invoice).Labels.front().Text = "Invoice";
    EXPECT_EQ(Composer.SendDetail("memo-invoice-detail", "INV.1")->Text, "Invoice");
    EXPECT_EQ(Composer.SendDetail("footer-note", "Thank you")->Text, "Thank you");
    // The first call used up the "%s", so a second detail finds nothing to replace and the earlier
    // text stays. To print another value the receipt has to be composed again.
    EXPECT_EQ(Composer.SendDetail("footer-note", "Again")->Text, "Thank you");
    EXPECT_EQ(Composer.SendDetail("no-such-type", "x"), nullptr);
    // A two-line detail makes its line taller.
    const int employee = Composer.LinesOf("footer-employee-detail").front();
    const int oneLine = Document.Line(employee).Height;
    // The line break inside the detail has to be measured again, so the line must grow without a
    // separate call to lay it out.
    Composer.SendDetail("footer-employee-detail", "Name : Ayu\r\nNo. Cashier : 00001");
    EXPECT_GT(Document.Line(employee).Height, oneLine);
}

TEST_F(ReceiptTest, TestReceiptTakesTheSampleCartOrFourSampleItems)
{
    const QString cart = GlobalFunction::LoadFile("tempcart.json");
    QByteArray rows = "[";
    // Twelve rows with subtotals of 1,000 to 12,000, of which only the first ten are used: 1,000 +
    // 2,000 + ... + 10,000 = 55,000. Row 2 alone has a discount.
    for (int i = 1; i <= 12; ++i)
        rows += QByteArray(i > 1 ? "," : "") + "{\"id\":\"" + QByteArray::number(i) +
                "\",\"itemname\":\"Nasi\",\"qty\":\"2\",\"price\":\"1000\",\"discount\":\"" +
                (i == 2 ? "10" : "0") + "\",\"subtotal\":\"" + QByteArray::number(i * 1000) + "\"}";
    rows += "]";
    struct Case {
        QByteArray Text;
        int Items;
        double SubTotal;
    };
    // The second row's quantity and price are not numbers, yet the row still counts, and the sum
    // uses each row's own subtotal: 15,000 + 2,500.5 + 4,000 = 21,500.5. The third row shows that
    // plain numbers are read as well as strings.
    const QByteArray three =
        "[{\"id\":\"7\",\"itemname\":\"Teh\",\"qty\":\"3\",\"price\":\"5000\",\"discount\":\"0\","
        "\"subtotal\":\"15000\"},{\"id\":\"8\",\"itemname\":\"Kopi\",\"qty\":\"x\",\"price\":"
        "\"y\",\"discount\":\"0\",\"subtotal\":\"2500.5\"},{\"id\":\"9\",\"itemname\":\"Roti\","
        "\"qty\":1,\"price\":4000,\"discount\":\"0\",\"subtotal\":4000}]";
    // A cart whose member names are not distinct is no cart.
    const QByteArray twoNames = "{\"itemname\":\"Teh\",\"ItemName\":\"Kopi\"}";
    for (const Case& c : {Case{three, 3, 21500.5}, Case{rows, 10, 55000}, Case{QByteArray(), 4, 3854200},
                          Case{twoNames, 4, 3854200}}) {
        // The previous case's cart is removed first, so an empty Text really means that no file
        // exists, which gives the four sample items.
        QFile::remove(cart);
        if (!c.Text.isEmpty())
            WriteFile(cart, c.Text);
        // The same composer is used for every case and the item counts below are exact, so Compose
        // has to start from an empty document each time.
        ASSERT_EQ(TTestReceipt::Compose(Composer, Layout, cart), TReceiptComposer::TResult::Built);
        int items = 0;
        const TReceiptLine* totals = nullptr;
        const TReceiptLine* cash = nullptr;
        for (int i = 0; i < Document.LineCount(); ++i) {
            const TReceiptLine& line = Document.Line(i);
            items += line.Kind == TReceiptLine::TKind::Item;
            // The totals and cash lines are told apart by a label only they have. The pointers
            // refer to lines of this composition and are used up before the next one.
            if (line.FindLabel("PPN"))
                totals = &line;
            if (line.FindLabel("Cash"))
                cash = &line;
        }
        EXPECT_EQ(items, c.Items);
        ASSERT_TRUE(totals && cash);
        EXPECT_EQ(LabelText(*totals, "SubTotal"), ReceiptNumber::WholeAmount(c.SubTotal));
        EXPECT_EQ(LabelText(*totals, "PPN"), ReceiptNumber::WholeAmount(c.SubTotal * 0.11));
        // The cash handed over is the total with 11% tax plus 150,000. For 55,000 that is 61,050 +
        // 150,000 = 211,050, so the change is 150,000 whatever the cart holds.
        EXPECT_EQ(LabelText(*cash, "Cash"), ReceiptNumber::Amount(c.SubTotal * 1.11 + 150000));
        EXPECT_EQ(LabelText(*cash, "Change"), "150,000"); // never a negative change
        EXPECT_EQ(Document.Line(Composer.LinesOf("memo-invoice-detail").front()).Labels.front().Text,
                  "INV.982739702993");
    }
    // The cart's second row has a discount of 10.
    WriteFile(cart, rows);
    TTestReceipt::Compose(Composer, Layout, cart);
    QStringList discounts;
    for (int i = 0; i < Document.LineCount(); ++i)
        if (const TReceiptLabel* label = Document.Line(i).FindLabel("ADiscount"))
            discounts << label->Text;
    // One entry means that rows with a discount of "0" get no ADiscount label at all, not a "0%".
    EXPECT_EQ(discounts, QStringList({"10%"}));
}

namespace
{
// The text of every printed line, top to bottom, each line's labels joined by " | ".
QStringList PrintedText(const TReceiptDocument& document)
{
    QStringList lines;
    for (int i = 0; i < document.LineCount(); ++i) {
        const TReceiptLine& line = document.Line(i);
        if (line.Hidden)
            continue;
        // A gap becomes "---", so two gaps in a row show up as "---\n---" once the lines are
        // joined, which the tests search for.
        if (line.Kind == TReceiptLine::TKind::Gap) {
            lines << QStringLiteral("---");
            continue;
        }
        if (line.Kind == TReceiptLine::TKind::Totals) {
            // One printed row per caption and value.
            for (int i = 0; i + 1 < line.Labels.size(); i += 2)
                lines << line.Labels[i].Text + QStringLiteral(" | ") + line.Labels[i + 1].Text;
            continue;
        }
        QStringList texts;
        for (const TReceiptLabel& label : line.Labels)
            texts << label.Text;
        // A line without labels, such as one holding only a picture, adds no text here.
        if (!texts.isEmpty())
            lines << texts.join(QStringLiteral(" | "));
    }
    return lines;
}

// A paid sale whose figures agree: 70,000 + 10,000 + 8,000 = 88,000, 12% of it is 10,560, together
// 98,560. The prices in the lines are ready-made texts, while the sums are numbers the composer
// has to format. Payments stays empty and only PaymentMethod is set, so tests of the payment list
// must clear that field.
TSaleReceipt DinnerForTwo()
{
    TSaleReceipt sale;
    sale.RestaurantName = QStringLiteral("Warung Sari");
    sale.When = QDateTime(QDate(2026, 12, 16), QTime(19, 45));
    sale.Cashier = QStringLiteral("ayu (Cashier)");
    sale.Till = QStringLiteral("till-1");
    sale.Invoice = QStringLiteral("INV.20261216.0042");
    sale.Table = QStringLiteral("Table 5");
    sale.Lines = {{QStringLiteral("2"),
                   QStringLiteral("Nasi Goreng"),
                   QStringLiteral("70,000"),
                   {{QStringLiteral("\u2022 Extra egg"), QStringLiteral("10,000")},
                    {QStringLiteral("Note: no chilli"), QString()}}},
                  {QStringLiteral("1"), QStringLiteral("Es Teh"), QStringLiteral("8,000"), {}}};
    sale.SubTotal = 88000;
    sale.TaxName = QStringLiteral("PPN");
    sale.TaxRate = 12;
    sale.Tax = 10560;
    sale.Total = 98560;
    sale.PaymentMethod = QStringLiteral("Cash");
    return sale;
}
} // namespace

// What a restaurant hands over: who, where and when, every dish with its modifiers and note, the
// totals with the tax by name and rate, how it was paid, and "COPY" on a reprint. A fresh layout
// prints the restaurant's name and no sample text.
TEST_F(ReceiptTest, ASaleReceiptSaysWhatARestaurantReceiptSays)
{
    TSaleReceipt sale = DinnerForTwo();
    ASSERT_EQ(Composer.ComposeSale(Layout, sale), TReceiptComposer::TResult::Built);
    const QStringList printed = PrintedText(Document);
    const QString all = printed.join('\n');
    // Rows are compared whole, not as parts of the text. "Table 5 | " ends in a separator because
    // its value label is empty, and the dish, its modifier and its note share one row because they
    // are labels of one line.
    for (const char* expected : {"Warung Sari", "Date | 16/12/2026 19:45", "Invoice | INV.20261216.0042",
                                 "Table 5 | ", "Cashier | ayu (Cashier)", "Till | till-1",
                                 "2 | x | Nasi Goreng | 70,000 | \u2022 Extra egg | 10,000 | "
                                 "Note: no chilli | ",
                                 "Subtotal | 88,000", "PPN 12% | 10,560", "Total | 98,560", "Cash | 98,560",
                                 "Thank you for your visit."})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected << "\n" << all.toStdString();
    // A "%s" left in the text would mean that a placeholder of the layout was never filled.
    EXPECT_FALSE(all.contains("%s")) << all.toStdString();
    EXPECT_FALSE(all.contains("COPY"));
    EXPECT_FALSE(all.contains("Supermarket"));
    EXPECT_FALSE(all.contains("---\n---")) << "two rules in a row";
    // Tendered and change for cash, a discount when there is one, "Take Away" without a table.
    sale.Tendered = 100000;
    sale.Change = 1440;
    sale.Discount = 5000;
    sale.Table = QStringLiteral("Take Away");
    sale.Copy = true;
    ASSERT_EQ(Composer.ComposeSale(Layout, sale), TReceiptComposer::TResult::Built);
    const QStringList again = PrintedText(Document);
    // COPY has to be the very first printed row. Finding it there on a reused composer also shows
    // that the earlier receipt was cleared. value(0) gives an empty string for an empty list, so a
    // failure is reported without a crash.
    EXPECT_EQ(again.value(0), "COPY");
    for (const char* expected : {"Cash | 100,000", "Change | 1,440", "Discount | -5,000", "Take Away | "})
        EXPECT_TRUE(again.contains(QString::fromUtf8(expected))) << expected;
    // An unpaid order's receipt (a bill) has no payment block.
    sale.PaymentMethod.clear();
    ASSERT_EQ(Composer.ComposeSale(Layout, sale), TReceiptComposer::TResult::Built);
    EXPECT_FALSE(PrintedText(Document).join('\n').contains("Change"));
}

namespace
{
// The caption and value rows printed under the total: the payments and where the bill stands.
QStringList RowsAfterTotal(const TReceiptDocument& document)
{
    QStringList rows;
    bool afterTotal = false;
    for (int i = 0; i < document.LineCount(); ++i) {
        const TReceiptLine& line = document.Line(i);
        if (line.Hidden || line.Kind != TReceiptLine::TKind::Totals)
            continue;
        if (afterTotal)
            for (int l = 0; l + 1 < line.Labels.size(); l += 2)
                rows << line.Labels[l].Text + QStringLiteral(" | ") + line.Labels[l + 1].Text;
        // Set after the line has been handled, so the line holding the total does not report its
        // own rows.
        afterTotal = afterTotal || line.FindLabel(QStringLiteral("Total"));
    }
    return rows;
}
} // namespace

// The payments of a bill, one row each with what it paid, then what belongs to it: its tip, and
// for cash handed over beyond it the cash received and the change; a bill paid in part says
// what was paid so far and what remains. A receipt that sets only the one method (the test
// receipt, older callers) prints as before.
TEST_F(ReceiptTest, EveryPaymentOfTheBillIsPrintedUnderTheTotal)
{
    // The defaults let a case leave out trailing values; Rows is the exact list expected, in print
    // order.
    struct Case {
        const char* Name;
        QList<TSalePayment> Payments;
        double PaidSoFar = 0, Remaining = 0;
        QStringList Rows;
    };
    const TSalePayment card{"MasterCard", "Master Card", 98560};
    // A payment lists method, label, amount, cash received, change and tip. In the tip case the
    // cash is split as 40,000 + 5,000 tip + 5,000 change = 50,000, and with the card's 58,560 the
    // bill of 98,560 is covered. As doubles 0.1 + 0.2 is slightly more than 0.3, which must not
    // count as cash beyond the bill and print extra rows.
    const Case cases[] = {
        {"one card payment", {card}, 0, 0, {"Master Card | 98,560"}},
        {"cash with change",
         {{"Cash", "Cash", 98560, 100000, 1440}},
         0,
         0,
         {"Cash | 98,560", "Cash | 100,000", "Change | 1,440"}},
        {"exact cash", {{"Cash", "Cash", 98560, 98560, 0}}, 0, 0, {"Cash | 98,560"}},
        {"exact cash a hair over in binary", {{"Cash", "Cash", 0.3, 0.1 + 0.2, 0}}, 0, 0, {"Cash | 0.3"}},
        {"card and cash",
         {{"Credit", "Credit", 50000}, {"Cash", "Cash", 48560, 50000, 1440}},
         0,
         0,
         {"Credit | 50,000", "Cash | 48,560", "Cash | 50,000", "Change | 1,440"}},
        {"a tip on the card and cash for it",
         {{"Credit", "Credit", 58560, 0, 0, 5000}, {"Cash", "Cash", 40000, 50000, 5000, 5000}},
         0,
         0,
         {"Credit | 58,560", "Tip | 5,000", "Cash | 40,000", "Tip | 5,000", "Cash | 50,000",
          "Change | 5,000"}},
        {"a part of the bill",
         {{"QRIS", "Scan QRIS", 40000.5}},
         40000.5,
         58559.5,
         {"Scan QRIS | 40,000.5", "Paid so far | 40,000.5", "Remaining | 58,559.5"}},
        {"a label left empty shows the method", {{"Voucher", "", 98560}}, 0, 0, {"Voucher | 98,560"}},
        {"nothing paid yet", {}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSaleReceipt sale = DinnerForTwo();
        // With the single method left set, "nothing paid yet" would still print a cash row.
        sale.PaymentMethod.clear();
        sale.Payments = c.Payments;
        sale.PaidSoFar = c.PaidSoFar;
        sale.Remaining = c.Remaining;
        ASSERT_EQ(Composer.ComposeSale(Layout, sale), TReceiptComposer::TResult::Built);
        EXPECT_EQ(RowsAfterTotal(Document), c.Rows) << RowsAfterTotal(Document).join('\n').toStdString();
        EXPECT_FALSE(PrintedText(Document).join('\n').contains("---\n---")) << "two rules in a row";
    }

    // The one-method fields, with and without the cash handed over.
    TSaleReceipt sale = DinnerForTwo();
    ASSERT_EQ(Composer.ComposeSale(Layout, sale), TReceiptComposer::TResult::Built);
    // No cash received is set here, so the method is printed with the whole total and without a
    // change row.
    EXPECT_EQ(RowsAfterTotal(Document), QStringList({"Cash | 98,560"}));
    sale.Tendered = 100000;
    sale.Change = 1440;
    ASSERT_EQ(Composer.ComposeSale(Layout, sale), TReceiptComposer::TResult::Built);
    EXPECT_EQ(RowsAfterTotal(Document), QStringList({"Cash | 98,560", "Cash | 100,000", "Change | 1,440"}));
    // Payments listed win over the one method.
    sale.Payments = {card};
    ASSERT_EQ(Composer.ComposeSale(Layout, sale), TReceiptComposer::TResult::Built);
    EXPECT_EQ(RowsAfterTotal(Document), QStringList({"Master Card | 98,560"}));
}

// On 58 and 80 mm paper every amount under the total ends at the same right edge, whole, beside
// its caption and never over it, however long the method's name.
TEST_F(ReceiptTest, PaymentAmountsStayWholeAndAlignedOnBothPapers)
{
    TSaleReceipt sale = DinnerForTwo();
    sale.PaymentMethod.clear();
    // Large figures test the width while still adding up: three payments of 1,161,280 make
    // 3,483,840, leaving 1,161,280 of 4,645,120. The cash 9,999,999.99 less 1,161,280 gives
    // 8,838,719.99 change, and the last label is far too long to share a row with its amount.
    sale.Total = 4645120;
    sale.Payments = {{"MasterCard", "Master Card", 1161280, 0, 0, 1161280},
                     {"Cash", "Cash", 1161280, 9999999.99, 8838719.99},
                     {"Voucher", "Voucher of the restaurant group's anniversary dinner", 1161280}};
    sale.PaidSoFar = 3483840;
    sale.Remaining = 1161280;
    for (const int paper : {TReceiptDocument::Paper58Dots, TReceiptDocument::Paper80Dots}) {
        SCOPED_TRACE(paper);
        // A document of its own for each paper, so no line or width carries over from the other.
        TReceiptDocument document;
        document.SetWidth(paper);
        TReceiptComposer composer(document);
        TReceiptLayout layout;
        ASSERT_EQ(composer.ComposeSale(layout, sale), TReceiptComposer::TResult::Built);
        const QFontMetrics metrics(document.LabelFont());
        // The edge is -1 until the first value sets it; every later value must then end at the
        // same place.
        int rightEdge = -1, values = 0;
        bool afterTotal = false;
        for (int i = 0; i < document.LineCount(); ++i) {
            const TReceiptLine& line = document.Line(i);
            if (line.Kind != TReceiptLine::TKind::Totals)
                continue;
            if (afterTotal)
                for (int l = 0; l + 1 < line.Labels.size(); l += 2) {
                    const TReceiptLabel& caption = line.Labels[l];
                    const TReceiptLabel& value = line.Labels[l + 1];
                    SCOPED_TRACE(caption.Text.toStdString() + " " + value.Text.toStdString());
                    // The label must be at least as wide as its text in the font the document
                    // prints with, or digits would be cut off.
                    EXPECT_GE(value.Width, metrics.horizontalAdvance(value.Text));
                    EXPECT_GE(caption.X, 0);
                    if (rightEdge < 0)
                        rightEdge = value.X + value.Width;
                    EXPECT_EQ(value.X + value.Width, rightEdge);
                    EXPECT_LE(rightEdge, paper);
                    // Side by side, or the value below its caption: never on top of it.
                    const bool sideBySide = caption.X + caption.Width <= value.X;
                    const bool below = value.Y >= caption.Y + caption.Height;
                    EXPECT_TRUE(sideBySide || below);
                    ++values;
                }
            afterTotal = afterTotal || line.FindLabel(QStringLiteral("Total"));
        }
        // Without this count the checks above would also pass if no row had been found after the
        // total.
        EXPECT_EQ(values, 8); // method, tip; method, cash, change; method; paid so far, remaining
        const QImage picture = TReceiptPainter::Render(document);
        EXPECT_EQ(picture.width(), paper);
    }
}

namespace
{
// Rows of ink of the first glyph drawn on a white picture.
int InkRows(const QImage& picture)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 127) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}
} // namespace

// The receipt is laid out in the paper's dots: capitals stand as tall as the printer's own Font A
// (17 of its 24-dot rows) on 58 and 80 mm alike, and the widest amounts keep every digit.
TEST_F(ReceiptTest, TextIsSizedInPrinterDotsAndAmountsAreNeverCut)
{
    for (const int paper : {TReceiptDocument::Paper58Dots, TReceiptDocument::Paper80Dots}) {
        SCOPED_TRACE(paper);
        TReceiptDocument document;
        document.SetWidth(paper);
        TReceiptComposer composer(document);
        // A capital H has a flat top and foot and nothing below the baseline, so its rows of ink
        // are the height of the capitals. It must be rendered before the entry below is added,
        // which would add more ink.
        composer.AddReceiptText("H", Qt::AlignLeft);
        const QImage letter = TReceiptPainter::Render(document);
        ASSERT_EQ(letter.width(), paper);
        EXPECT_GE(InkRows(letter), 17);

        const TReceiptLine& entry = composer.AddOrderEntry(
            "9999", "Nasi Goreng Kampung Spesial Pedas", "449,955,000.00",
            {{QStringLiteral("\u2022 Extra telur mata sapi setengah matang"), QStringLiteral("99,990,000")}});
        const QFontMetrics metrics(document.LabelFont());
        for (const TReceiptLabel& label : entry.Labels) {
            EXPECT_GE(label.X, 0) << label.Text.toStdString();
            EXPECT_LE(label.X + label.Width, paper) << label.Text.toStdString();
            // Quantity and prices must fit on one row at full width. The name and modifier texts
            // are left out because they may wrap, and for them staying on the paper is enough.
            if (label.Name == "lblTCPrice" || label.Name == "lblTMValue" || label.Name == "lblTCQuantity")
                EXPECT_GE(label.Width, metrics.horizontalAdvance(label.Text)) << label.Text.toStdString();
        }
        // A caption and a value too long to share a row: the value goes below, neither is cut.
        TReceiptLine row;
        // The row is built by hand with texts only. Append has to work out positions and sizes,
        // and returns the line as stored in the document.
        row.Kind = TReceiptLine::TKind::Totals;
        row.Labels = {TReceiptLabel{"InvoiceText", "Invoice"},
                      TReceiptLabel{"Invoice", "INV.20261218.013731.9"}};
        const TReceiptLine& invoice = document.Append(row);
        for (const TReceiptLabel& label : invoice.Labels)
            EXPECT_GE(label.Width, metrics.horizontalAdvance(label.Text)) << label.Text.toStdString();
        // At 384 dots the factor is 1 and the value must start at or below the caption's lower
        // edge. On the wider paper the factor is 0, so it only must not start above the caption,
        // and sharing a row is allowed.
        EXPECT_GE(invoice.Labels[1].Y,
                  invoice.Labels[0].Y + invoice.Labels[0].Height * (paper == 384 ? 1 : 0));
        // The name wraps beside the price instead of running under it.
        const TReceiptLabel* name = entry.FindLabel("lblTCItemName");
        const TReceiptLabel* price = entry.FindLabel("lblTCPrice");
        EXPECT_LE(name->X + name->Width, price->X);
        // More than one text row high means that the name did wrap, so the width check above was
        // not met merely by a short name.
        EXPECT_GT(name->Height, metrics.height());
    }
}
