/*
 * Builds one ticket as a single byte string, mixing printer commands with text. Encode lays out
 * the header, the dishes and the footer, and DishLines prints each line of the order. Text from
 * the order goes through Printable before Wrapped, because wrapping counts bytes and needs one
 * byte per printed column. Size, alignment and colour stay in force until changed, so each switch
 * is paired with its return to normal.
 */
#include "TicketEncoder.h"

namespace backoffice
{

namespace
{
const std::string Init = "\x1b@";
const std::string Large = std::string("\x1d!\x11", 3);
// The explicit length keeps the trailing zero byte, which a plain C string conversion would drop.
const std::string Normal = std::string("\x1d!\x00", 3);
const std::string Red = std::string("\x1br\x01", 3);
const std::string Black = std::string("\x1br\x00", 3);
// The literal is split because "a" is a hex digit and would be read as part of the \x1b escape.
const std::string Center = std::string("\x1b"
                                       "a\x01",
                                       3);
const std::string Left = std::string("\x1b"
                                     "a\x00",
                                     3);
// Feed to the cutter and cut (partial), so the last line clears the blade.
const std::string FeedAndCut = std::string("\x1dV\x42\x00", 4);

// Long words and notes wrap at the paper's width rather than running off it.
std::string Wrapped(const std::string& text, int columns, const std::string& indent)
{
    std::string out;
    std::size_t at = 0;
    // The indent goes on each output line and must be shorter than columns, or this unsigned
    // subtraction wraps: 42 columns with an indent of 3 leave 39.
    const std::size_t width = std::size_t(columns) - indent.size();
    // Runs at least once, so empty text still gives one line.
    do {
        std::size_t take = std::min(width, text.size() - at);
        std::size_t skip = 0;
        if (at + take < text.size()) {
            // Broken at the last blank that fits; the blank itself is not printed.
            const std::size_t blank = text.rfind(' ', at + take);
            // At width 21, "12 x Grilled chicken salad" breaks at the blank at 20, leaving "salad"
            // for the next line. A word with no earlier blank is cut at the full width.
            if (blank != std::string::npos && blank > at) {
                take = blank - at;
                skip = 1;
            }
        }
        out += indent + text.substr(at, take) + "\n";
        at += take + skip;
    } while (at < text.size());
    return out;
}

std::string Buzz(const std::string& buzzer)
{
    if (buzzer == "escb")
        return std::string("\x1b\x42\x03\x02", 4); // three beeps of 100 ms
    if (buzzer == "star")
        return std::string("\x1b\x1d\x07\x01\x0a\x0a", 6); // 200 ms on, 200 ms off
    // "none" and unknown names add no bytes.
    return {};
}

std::string DishLines(const TicketLine& line)
{
    std::string out;
    const std::string quantity = std::to_string(line.Quantity) + " x ";
    const std::string title = line.Kind == "void"   ? "CANCEL " + quantity
                              : line.Kind == "note" ? "NOTE " + quantity
                                                    : quantity;
    if (line.Kind == "void")
        out += Red;
    out += Large + Wrapped(title + TicketEncoder::Printable(line.ItemName), TicketEncoder::LargeColumns, "") +
           Normal;
    std::size_t from = 0;
    // With "a\nb", from goes 0, 2, 4 and stops past size 3; the empty check avoids a bare "+"
    // line.
    while (!line.Modifiers.empty() && from <= line.Modifiers.size()) {
        const std::size_t end = std::min(line.Modifiers.find('\n', from), line.Modifiers.size());
        out += Wrapped("+ " + TicketEncoder::Printable(line.Modifiers.substr(from, end - from)),
                       TicketEncoder::Columns, "   ");
        from = end + 1;
    }
    if (!line.Note.empty())
        out += Wrapped("NOTE: " + TicketEncoder::Printable(line.Note), TicketEncoder::Columns, "   ");
    if (line.Kind == "void") {
        out += Wrapped("REASON: " + TicketEncoder::Printable(line.Reason), TicketEncoder::Columns, "   ");
        // Black comes after the reason, so the whole cancellation is red and the next dish is not.
        out += Black;
    }
    return out;
}
} // namespace

// Accepts the names Buzz handles, plus "none"; a new buzzer belongs in both.
bool TicketEncoder::IsBuzzer(const std::string& name)
{
    return name == "none" || name == "escb" || name == "star";
}

std::string TicketEncoder::Printable(std::string_view utf8)
{
    std::string out;
    // A two-byte "é" gives one "?". ESC and GS bytes are dropped, so order text cannot start a
    // printer command.
    for (std::size_t n = 0; n < utf8.size(); ++n) {
        const unsigned char c = static_cast<unsigned char>(utf8[n]);
        if (c >= 0x20 && c < 0x7f)
            out += char(c);
        else if (c == '\t' || c == '\n' || c == '\r')
            out += ' ';
        else if (c >= 0xc0)
            out += '?'; // the lead byte of a character; its continuation bytes are dropped
    }
    return out;
}

std::string TicketEncoder::Encode(const TicketDocument& t)
{
    const std::string rule(Columns, '-');
    // Init comes first, clearing modes left by earlier output.
    std::string out =
        Init + Buzz(t.Buzzer) + Center + Large + Wrapped(Printable(t.StationName), LargeColumns, "");
    if (!t.Heading.empty())
        out += Wrapped(Printable(t.Heading), LargeColumns, "");
    // Take Away wins even when a table number is present.
    out += Wrapped("#" + std::to_string(t.TicketNo) + "  " +
                       (t.OrderType == "Take Away" || t.TableNumber.empty()
                            ? std::string("Take Away")
                            : "Table " + Printable(t.TableNumber)),
                   LargeColumns, "");
    out += Normal + Left;
    if (!t.CustomerName.empty())
        out += Wrapped("Customer: " + Printable(t.CustomerName), Columns, "");
    out += Wrapped("Waiter: " + Printable(t.Waiter), Columns, "");
    out += "Time: " + Printable(t.Time) + "\n";
    out += Wrapped("Order: " + Printable(t.Invoice), Columns, "");
    out += rule + "\n";
    for (const TicketLine& line : t.Lines)
        out += DishLines(line);
    out += rule + "\n\n\n" + FeedAndCut;
    return out;
}

} // namespace backoffice
