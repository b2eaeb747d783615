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
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    size_t length = 0;
    while (p < end) {
        // Plain ASCII eight bytes at a time: one unit per byte.
        if (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                length += 8;
                p += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(*p++);
        if ((c & 0xC0) != 0x80)
            ++length;
        if (c >= 0xF0)
            ++length; // four-byte sequences become a surrogate pair
    }
    return int(length);
}

} // namespace JsonText
