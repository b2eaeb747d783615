/*
 * Builds a TJsonNode tree from UTF-8 text by recursive descent, in one forward pass. The reading
 * methods share the cursor FPos: on success each leaves it just past what it read, and blanks are
 * skipped by the callers around values. A failure returns false straight up through the recursion,
 * with the cursor and the half-built tree left as they are. Strings are checked and unescaped
 * while they are copied, whereas numbers keep their literal and are converted only when they might
 * not fit a double.
 */
#include "foundation/JsonReader.h"

#include "foundation/JsonTree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace
{

using TKind = TJsonNode::TKind;

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), 0 when there is none.
int Utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    // True when byte `i` exists and lies in the range. Callers chain these from byte 1 upwards, so
    // a sequence cut off by `end` stops the chain there.
    const auto follows = [p, end](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    const unsigned char c = p[0];
    // C0 and C1 could only begin overlong forms and 80 to BF only continue a sequence, so they
    // fall through to the final 0.
    if (c >= 0xC2 && c <= 0xDF)
        return follows(1) ? 2 : 0;
    // After E0, a second byte below A0 would spell a code under U+0800, which has a shorter form.
    if (c == 0xE0)
        return follows(1, 0xA0) && follows(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return follows(1) && follows(2) ? 3 : 0;
    // ED followed by A0 to BF would be the surrogates U+D800 to U+DFFF.
    if (c == 0xED)
        return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
    if (c == 0xF0)
        return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return follows(1) && follows(2) && follows(3) ? 4 : 0;
    // F4 90 would already be U+110000, past the last code point.
    if (c == 0xF4)
        return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
    return 0;
}

// `code` must be at most U+10FFFF and no surrogate, which ReadEscape ensures. U+20AC takes the
// third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The power of ten of a valid number literal's leading digit, roughly; only its sign is used, to
// tell a value too large for a double from one too small (which becomes zero).
long long DecimalMagnitude(std::string_view text)
{
    // Relies on a literal ReadNumber has accepted, so the indexing needs no further checks.
    // "123e400" gives 3 + 400 = 403, and "0.001e-400" gives -2 - 400 = -402.
    size_t i = text.front() == '-' ? 1 : 0;
    long long magnitude = 0;
    if (text[i] != '0') {
        while (i < text.size() && IsDigit(text[i])) {
            ++magnitude;
            ++i;
        }
    } else {
        ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && text[i] == '0') {
                --magnitude;
                ++i;
            }
        }
    }
    const size_t e = text.find_first_of("eE");
    if (e == std::string_view::npos)
        return magnitude;
    size_t j = e + 1;
    const bool negative = text[j] == '-';
    if (text[j] == '+' || text[j] == '-')
        ++j;
    long long exponent = 0;
    // Capping at every step keeps the sum far from overflow, however many digits the exponent has.
    for (; j < text.size(); ++j)
        exponent = std::min<long long>(exponent * 10 + (text[j] - '0'), 1'000'000'000LL);
    return magnitude + (negative ? -exponent : exponent);
}

// A number literal that no double can hold (1e400) is refused; one too small to tell from zero is not.
bool FitsDouble(std::string_view text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc())
        return std::isfinite(value);
    // from_chars reports too large and too small with the same error, so the magnitude decides:
    // 1e-400 gives -399 and passes, 1e400 gives 401 and is refused.
    return result.ec == std::errc::result_out_of_range && DecimalMagnitude(text) < 0;
}

class TReader
{
public:
    // Keeps pointers into `text`, not a copy, so the bytes must outlive the reader. No terminating
    // zero is needed, as reads are bounded by FEnd.
    TReader(std::string_view text, int maxDepth)
        : FPos(text.data()), FEnd(text.data() + text.size()), FMaxDepth(maxDepth)
    {
    }

    bool ReadDocument(TJsonNode& out)
    {
        if (FEnd - FPos >= 3 && std::memcmp(FPos, "\xEF\xBB\xBF", 3) == 0)
            FPos += 3;
        SkipBlanks();
        if (!ReadValue(out, 0))
            return false;
        SkipBlanks();
        // Anything left over refuses the text, as in "1 2".
        return FPos == FEnd;
    }

private:
    const char* FPos;
    const char* const FEnd;
    const int FMaxDepth;
    // Per depth, the size of the last container read there: the rows of a list are alike, so the
    // next one reserves its members at once.
    std::vector<size_t> FSizeHint;

    void SkipBlanks()
    {
        while (FPos < FEnd && IsBlank(*FPos))
            ++FPos;
    }

    bool At(char c) const { return FPos < FEnd && *FPos == c; }

    bool ReadValue(TJsonNode& node, int depth)
    {
        if (FPos >= FEnd)
            return false;
        switch (*FPos) {
        case '{':
            return ReadContainer(node, depth, TKind::Object);
        case '[':
            return ReadContainer(node, depth, TKind::Array);
        case '"':
            node.Kind = TKind::String;
            return ReadString(node.Text);
        case 't':
            return ReadWord("true", TKind::True, node);
        case 'f':
            return ReadWord("false", TKind::False, node);
        case 'n':
            return ReadWord("null", TKind::Null, node);
        default:
            // Any other character lands here too; ReadNumber refuses it unless it is a minus or a
            // digit.
            node.Kind = TKind::Number;
            return ReadNumber(node.Text);
        }
    }

    bool ReadWord(std::string_view word, TKind kind, TJsonNode& node)
    {
        // The length is compared first so that the view cannot reach past FEnd.
        if (size_t(FEnd - FPos) < word.size() || std::string_view(FPos, word.size()) != word)
            return false;
        FPos += word.size();
        node.Kind = kind;
        return true;
    }

    bool ReadContainer(TJsonNode& node, int depth, TKind kind)
    {
        // `depth` counts the containers around this one. With a limit of 2, [[1]] is read and
        // [[[1]]] is refused; scalars are not counted.
        if (depth >= FMaxDepth)
            return false;
        const bool object = kind == TKind::Object;
        const char close = object ? '}' : ']';
        node.Kind = kind;
        ++FPos;
        SkipBlanks();
        // Only here may a container close without a value. After a comma the loop demands another
        // member, so [1,] is refused.
        if (At(close)) {
            ++FPos;
            return true;
        }
        if (FSizeHint.size() <= size_t(depth))
            FSizeHint.resize(size_t(depth) + 1, 0);
        // The cap keeps one huge container from making each later one at its depth reserve as
        // much.
        const size_t hint = std::min<size_t>(FSizeHint[size_t(depth)], 4096);
        node.Items.reserve(hint);
        if (object)
            node.Keys.reserve(hint);
        for (;;) {
            if (object) {
                // Keys and Items grow in step, so a key and its value share an index. Duplicate
                // names are all kept, in text order.
                if (!At('"') || !ReadString(node.Keys.emplace_back()))
                    return false;
                SkipBlanks();
                if (!At(':'))
                    return false;
                ++FPos;
                SkipBlanks();
            }
            if (!ReadValue(node.Items.emplace_back(), depth + 1))
                return false;
            SkipBlanks();
            if (At(',')) {
                ++FPos;
                SkipBlanks();
                continue;
            }
            if (!At(close))
                return false;
            ++FPos;
            break;
        }
        // Indexed afresh because nested reads may have resized the vector.
        FSizeHint[size_t(depth)] = node.Items.size();
        return true;
    }

    // From the opening quote to just past the closing one; the content, unescaped, into `out`.
    bool ReadString(std::string& out)
    {
        ++FPos;
        for (;;) {
            // Copy plain runs (printable ASCII and well-formed UTF-8) in one go.
            const char* run = FPos;
            while (FPos < FEnd) {
                const auto c = static_cast<unsigned char>(*FPos);
                if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                    ++FPos;
                } else if (c >= 0x80) {
                    const int length = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(FPos),
                                                          reinterpret_cast<const unsigned char*>(FEnd));
                    if (length == 0)
                        return false;
                    // Moves by whole sequences, so a run cannot end inside a character.
                    FPos += length;
                } else {
                    break;
                }
            }
            // The run is stored before its stop character is handled, which keeps the text before
            // an escape ahead of it.
            out.append(run, size_t(FPos - run));
            if (FPos >= FEnd)
                return false;
            if (*FPos == '"') {
                ++FPos;
                return true;
            }
            if (*FPos != '\\' || !ReadEscape(out))
                return false; // a control character, or a bad escape
        }
    }

    bool ReadHex4(char32_t& code)
    {
        if (FEnd - FPos < 4)
            return false;
        // The length check above covers all four digits, so the loop needs none.
        code = 0;
        for (int i = 0; i < 4; ++i, ++FPos) {
            const char c = *FPos;
            int digit = 0;
            if (IsDigit(c))
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            code = (code << 4) | char32_t(digit);
        }
        return true;
    }

    bool ReadEscape(std::string& out)
    {
        ++FPos;
        if (FPos >= FEnd)
            return false;
        const char c = *FPos++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        char32_t code = 0;
        if (!ReadHex4(code))
            return false;
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false; // the second half of a pair without the first
        if (code >= 0xD800 && code <= 0xDBFF) {
            char32_t low = 0;
            if (FEnd - FPos < 2 || FPos[0] != '\\' || FPos[1] != 'u')
                return false;
            FPos += 2;
            if (!ReadHex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits: D83D and DE00 give 10000 + F400 + 200 = 1F600, all in
            // hex.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
        return true;
    }

    bool ReadDigits()
    {
        // At least one digit is required, which refuses "1." and "1e".
        if (FPos >= FEnd || !IsDigit(*FPos))
            return false;
        while (FPos < FEnd && IsDigit(*FPos))
            ++FPos;
        return true;
    }

    bool ReadNumber(std::string& out)
    {
        const char* start = FPos;
        if (At('-'))
            ++FPos;
        // A leading zero ends the integer part, so in "01" the 1 is left over and the caller
        // refuses it.
        if (At('0'))
            ++FPos;
        else if (FPos >= FEnd || *FPos < '1' || *FPos > '9' || !ReadDigits())
            return false;
        // Up to 300 characters of integer part stay below 1e300, well inside a double's range of
        // about 1.8e308, and a fraction cannot change that.
        const bool longInteger = FPos - start > 300;
        if (At('.')) {
            ++FPos;
            if (!ReadDigits())
                return false;
        }
        bool exponent = false;
        if (At('e') || At('E')) {
            exponent = true;
            ++FPos;
            if (At('+') || At('-'))
                ++FPos;
            if (!ReadDigits())
                return false;
        }
        // Stored before the range check, which reads this copy.
        out.assign(start, size_t(FPos - start));
        // Only an exponent or some three hundred digits can leave a double's range.
        return !(exponent || longInteger) || FitsDouble(out);
    }
};

} // namespace

bool JsonReader::Parse(std::string_view utf8, TJsonNode& out, int maxDepth)
{
    // A node used before must not carry old keys or items into the new tree.
    out = TJsonNode();
    try {
        return TReader(utf8, maxDepth).ReadDocument(out);
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading looks to the caller like malformed text.
        return false;
    }
}
