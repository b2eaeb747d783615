/*
 * Turns JSON text into a tree of TJsonNode values and the tree back into ASCII JSON text. Both
 * Parse overloads open a TJsonDocument and let JsonRead::Node fill the tree; ToJSON and
 * ToFormattedJSON share the recursive Write and differ only in the indent. Nodes hold strings as
 * UTF-8 while callers pass UTF-16, so there is one escaper for each encoding, and both end in
 * AppendUnit and AppendEscape to give the same output.
 */
#include "foundation/JsonTree.h"

#include "foundation/JsonDocument.h"

#include <cstdint>
#include <cstring>

namespace
{

const char HexDigits[] = "0123456789abcdef";

inline void AppendEscape(QString& out, char16_t unit)
{
    const QChar escape[6] = {QLatin1Char('\\'),
                             QLatin1Char('u'),
                             QLatin1Char(HexDigits[(unit >> 12) & 0xF]),
                             QLatin1Char(HexDigits[(unit >> 8) & 0xF]),
                             QLatin1Char(HexDigits[(unit >> 4) & 0xF]),
                             QLatin1Char(HexDigits[unit & 0xF])};
    out.append(escape, 6);
}

inline void AppendUnit(QString& out, char16_t unit)
{
    if (unit == u'"') {
        out += QLatin1String("\\\"");
    } else if (unit == u'\\') {
        out += QLatin1String("\\\\");
    } else if (unit < 32 || unit > 127) {
        AppendEscape(out, unit);
    } else {
        out += QChar(unit);
    }
}

// `utf8` is valid UTF-8 (the parser checked it).
void AppendUtf8String(QString& out, const std::string& utf8)
{
    out += QLatin1Char('"');
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            AppendUnit(out, char16_t(c));
            ++p;
            continue;
        }
        char32_t code = 0;
        int extra = 0;
        // The lead byte tells the length and holds the top bits; each further byte adds six. C3 A9
        // gives 3, then (3 << 6) | 0x29 = 0xE9. The last branch takes any other lead byte as the
        // start of four, which holds only because the input is valid.
        if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else {
            code = c & 0x07;
            extra = 3;
        }
        ++p;
        for (int i = 0; i < extra && p < end; ++i, ++p)
            code = (code << 6) | (*p & 0x3F);
        if (code > 0xFFFF) {
            code -= 0x10000;
            AppendEscape(out, char16_t(0xD800 + (code >> 10)));
            AppendEscape(out, char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            AppendEscape(out, char16_t(code));
        }
    }
    out += QLatin1Char('"');
}

// Calls itself for each child with level + 1, so the stack used grows with the nesting of the
// tree. An indent of 0 or less gives the compact form. For an object, Keys must be as long as
// Items, since both are read with the same index.
void Write(QString& out, const TJsonNode& node, int indent, int level)
{
    using K = TJsonNode::TKind;
    switch (node.Kind) {
    case K::Null:
        out += QLatin1String("null");
        return;
    case K::False:
        out += QLatin1String("false");
        return;
    case K::True:
        out += QLatin1String("true");
        return;
    case K::Number:
        out += QLatin1String(node.Text.data(), qsizetype(node.Text.size()));
        return;
    case K::String:
        AppendUtf8String(out, node.Text);
        return;
    case K::Object:
    case K::Array:
        break;
    }
    const bool object = node.Kind == K::Object;
    out += QLatin1Char(object ? '{' : '[');
    // An empty container is closed at once, so the indented form also gives {} or [] on one line.
    if (node.Items.empty()) {
        out += QLatin1Char(object ? '}' : ']');
        return;
    }
    for (size_t i = 0; i < node.Items.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        if (indent > 0) {
            out += QLatin1Char('\n');
            out += QString(qsizetype(indent) * (level + 1), QLatin1Char(' '));
        }
        if (object) {
            AppendUtf8String(out, node.Keys[i]);
            out += indent > 0 ? QLatin1String(": ") : QLatin1String(":");
        }
        Write(out, node.Items[i], indent, level + 1);
    }
    if (indent > 0) {
        out += QLatin1Char('\n');
        out += QString(qsizetype(indent) * level, QLatin1Char(' '));
    }
    out += QLatin1Char(object ? '}' : ']');
}

} // namespace

// Searches in member order, so a repeated name yields its first value. The pointer leads into
// Items and must not be used after that vector changes or the node is gone.
const TJsonNode* TJsonNode::Member(std::string_view key) const
{
    for (size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i] == key)
            return &Items[i];
    return nullptr;
}

QString TJsonNode::TextForm() const
{
    switch (Kind) {
    case TKind::Null:
        return QStringLiteral("null");
    case TKind::False:
        return QStringLiteral("false");
    case TKind::True:
        return QStringLiteral("true");
    case TKind::Number:
        return QString::fromLatin1(Text.data(), qsizetype(Text.size()));
    case TKind::String:
        return QString::fromUtf8(Text.data(), qsizetype(Text.size()));
    default:
        return QString();
    }
}

// Must match the length of what TextForm builds: a number is ASCII, one unit per byte, while a
// string needs its UTF-8 counted.
int TJsonNode::TextFormLength() const
{
    switch (Kind) {
    case TKind::Null:
    case TKind::True:
        return 4;
    case TKind::False:
        return 5;
    case TKind::Number:
        return int(Text.size());
    case TKind::String:
        return JsonText::Utf16Length(Text);
    default:
        return 0;
    }
}

QString TJsonNode::ToJSON() const
{
    QString out;
    Write(out, *this, 0, 0);
    return out;
}

QString TJsonNode::ToFormattedJSON(int indent) const
{
    QString out;
    Write(out, *this, indent, 0);
    return out;
}

bool TJsonNode::Parse(const QString& text, TJsonNode& out)
{
    out = TJsonNode();
    TJsonDocument document;
    return document.Open(QStringView(text)) && JsonRead::Node(document, out);
}

// `out` is cleared before the text is read, so `utf8` must not view a string held inside `out`.
// Nodes are read only after Open has succeeded.
bool TJsonNode::Parse(std::string_view utf8, TJsonNode& out)
{
    out = TJsonNode();
    TJsonDocument document;
    return document.Open(utf8) && JsonRead::Node(document, out);
}

namespace JsonText
{

void AppendString(QString& out, QStringView text)
{
    out.reserve(out.size() + text.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendEscape(out, unit);
            AppendEscape(out, text[++i].unicode());
        } else if (QChar::isSurrogate(unit)) {
            AppendEscape(out, 0xFFFD); // a lone half of a pair is not valid JSON text
        } else {
            AppendUnit(out, unit);
        }
    }
    out += QLatin1Char('"');
}

QString Quote(QStringView text)
{
    QString out;
    AppendString(out, text);
    return out;
}

int Utf16Length(std::string_view utf8)
{
    // Every byte but a continuation byte (10xxxxxx) starts a character; one of four bytes
    // (11110xxx) becomes a surrogate pair. Counted eight bytes at a time.
    constexpr std::uint64_t High = 0x8080808080808080ULL;
    // Bytes whose top bit is set in a mask of top bits (no popcount instruction to rely on).
    const auto bytes = [](std::uint64_t mask) { return int(((mask >> 7) * 0x0101010101010101ULL) >> 56); };
    // Judges eight bytes at once: a left shift brings a lower bit of each byte up to its top bit,
    // and High masks away what spills over from the neighbour. The total starts at the byte count,
    // loses one per continuation byte and gains one per four-byte lead: U+1F600 has 4 bytes, so 4
    // - 3 + 1 = 2 units.
    const auto count = [bytes](std::uint64_t word) {
        const std::uint64_t continuation = word & ~(word << 1) & High;
        const std::uint64_t fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & High;
        return bytes(fourByteLead) - bytes(continuation);
    };
    const char* p = utf8.data();
    const size_t size = utf8.size();
    long long length = static_cast<long long>(size);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        // Copied because p + i need not be aligned for a 64-bit read. Byte order does not matter,
        // nor does a character split between two words, since each byte is judged alone.
        std::memcpy(&word, p + i, 8);
        if (word & High)
            length += count(word);
    }
    std::uint64_t tail = 0; // the bytes after the last full eight; the missing ones read as ASCII
    switch (size - i) {
    case 7:
        tail |= std::uint64_t(static_cast<unsigned char>(p[i + 6])) << 48;
        [[fallthrough]];
    case 6:
        tail |= std::uint64_t(static_cast<unsigned char>(p[i + 5])) << 40;
        [[fallthrough]];
    case 5:
        tail |= std::uint64_t(static_cast<unsigned char>(p[i + 4])) << 32;
        [[fallthrough]];
    case 4:
        tail |= std::uint64_t(static_cast<unsigned char>(p[i + 3])) << 24;
        [[fallthrough]];
    case 3:
        tail |= std::uint64_t(static_cast<unsigned char>(p[i + 2])) << 16;
        [[fallthrough]];
    case 2:
        tail |= std::uint64_t(static_cast<unsigned char>(p[i + 1])) << 8;
        [[fallthrough]];
    case 1:
        tail |= std::uint64_t(static_cast<unsigned char>(p[i]));
        if (tail & High)
            length += count(tail);
        break;
    default:
        break;
    }
    return int(length);
}

} // namespace JsonText
