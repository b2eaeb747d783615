/*
 * Reads a posted JSON object into a map from member name to text and hands that text out again as
 * integers, numbers, flags or raw JSON. Parse tests nesting, syntax and the object shape in that
 * order, then flattens each member through ValueText. The typed getters fetch through Text, which
 * refuses missing and structured members, and pass the result to the static Parse functions that
 * other endpoints can also call directly. Input these refuse is thrown as a BadRequest naming the
 * member, while the yes-or-no checks just return false. ListQuery::From sits on top and turns the
 * optional list members into bounded values.
 */
#include "RequestBody.h"

#include <cstdint>

#include "ApiError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace backoffice
{

using nlohmann::json;

// Counts open brackets in one pass without parsing, skipping those inside strings, so "[[[" as a
// text adds no depth. With maxDepth 2, [[1]] passes and [[[1]]] stops at the third bracket.
// Mismatched brackets are not noticed here; json::parse rejects them afterwards.
bool RequestBody::NestingWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

RequestBody RequestBody::Parse(std::string_view text)
{
    if (!NestingWithin(text))
        throw ApiError::BadRequest("The body nests too deeply");
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception&) {
        throw ApiError::BadRequest("Invalid JSON body");
    }
    if (!document.is_object())
        throw ApiError::BadRequest("The body must be a JSON object");

    RequestBody body;
    for (auto it = document.begin(); it != document.end(); ++it) {
        Value value;
        value.Text = ValueText(it.key(), it.value(), value.Structured);
        body.FValues[it.key()] = std::move(value);
    }
    return body;
}

std::string RequestBody::ValueText(const std::string& name, const json& v, bool& structured)
{
    structured = false;
    if (v.is_string())
        return v.get_ref<const std::string&>();
    if (v.is_boolean())
        return v.get<bool>() ? "1" : "0";
    if (v.is_number_integer() || v.is_number_unsigned())
        return v.dump();
    if (v.is_number_float()) {
        if (!std::isfinite(v.get<double>()))
            throw ApiError::BadRequest("Invalid number in " + name);
        return v.dump();
    }
    // Null becomes an empty text but the member still counts as present: Has is true and TextOr
    // does not use its fallback.
    if (v.is_null())
        return {};
    structured = true;
    // By default dump throws on bytes that are not UTF-8; with replace they come out as U+FFFD.
    // The -1 keeps the text on one line.
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

const RequestBody::Value* RequestBody::Find(const std::string& name) const
{
    auto it = FValues.find(name);
    return it == FValues.end() ? nullptr : &it->second;
}

bool RequestBody::Has(const std::string& name) const
{
    return Find(name) != nullptr;
}

std::string RequestBody::Text(const std::string& name) const
{
    const Value* v = Find(name);
    if (!v)
        throw ApiError::BadRequest("Missing member: " + name);
    if (v->Structured)
        throw ApiError::BadRequest("Member " + name + " must be a text");
    return v->Text;
}

// The fallback stands in for an absent member only. One sent empty or null gives an empty text,
// and an array or object still throws.
std::string RequestBody::TextOr(const std::string& name, const std::string& fallback) const
{
    return Has(name) ? Text(name) : fallback;
}

std::int64_t RequestBody::Integer(const std::string& name) const
{
    return ParseInteger(name, Text(name));
}

double RequestBody::Number(const std::string& name) const
{
    return ParseNumber(name, Text(name));
}

bool RequestBody::Flag(const std::string& name) const
{
    return ParseFlag(name, Text(name));
}

// Does not look at Structured, so an array and a string holding the same array are both accepted.
// The content of a string is not checked as JSON here; the caller has to parse it.
std::string RequestBody::JsonText(const std::string& name) const
{
    const Value* v = Find(name);
    if (!v)
        throw ApiError::BadRequest("Missing member: " + name);
    return v->Text;
}

namespace
{
// Strips spaces and tabs only, not line breaks. The result is a view into the caller's text and
// must not outlive it.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}
} // namespace

std::int64_t RequestBody::ParseInteger(const std::string& name, std::string_view text)
{
    text = Trimmed(text);
    // std::from_chars takes a minus sign but not a plus, so "+5" has to lose its sign first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        // A number written as 3.0 by a float field is still a whole number.
        double d = 0;
        // For "3.0" the integer read stops at the point, so the text is read again as a double and
        // accepted because it equals its floor; "1e3" gives 1000 and "3.5" is refused. The 9.0e15
        // limit lies just below 2^53, up to which a double holds every whole number exactly. An
        // integer too large for 64 bits also arrives here and fails on that limit.
        auto [dend, dec] = std::from_chars(text.data(), text.data() + text.size(), d);
        if (text.empty() || dec != std::errc() || dend != text.data() + text.size() || d != std::floor(d) ||
            std::fabs(d) > 9.0e15)
            throw ApiError::BadRequest(name + " must be a whole number");
        value = static_cast<std::int64_t>(d);
    }
    return value;
}

double RequestBody::ParseNumber(const std::string& name, std::string_view text)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing characters such as "12a". The finite test is needed because
    // from_chars also reads "inf" and "nan".
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw ApiError::BadRequest(name + " must be a number");
    return value;
}

bool RequestBody::ParseFlag(const std::string& name, std::string_view text)
{
    std::string lower(Trimmed(text));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "1" || lower == "true")
        return true;
    if (lower == "0" || lower == "false")
        return false;
    throw ApiError::BadRequest(name + " must be 1 or 0");
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte letter counts once.
// It does not validate: malformed text gets a count too.
std::size_t RequestBody::Utf8Length(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void RequestBody::CheckLength(const std::string& name, const std::string& value, std::size_t maxChars)
{
    if (Utf8Length(value) > maxChars)
        throw ApiError::BadRequest(name + " is longer than " + std::to_string(maxChars) + " characters");
}

// A value of nothing but spaces and tabs counts as empty. The value itself is left untrimmed for
// the caller.
void RequestBody::CheckNotEmpty(const std::string& name, const std::string& value)
{
    if (Trimmed(value).empty())
        throw ApiError::BadRequest(name + " must not be empty");
}

// Takes the sequence length from the lead byte, gathers six bits from each following byte and then
// checks the range of the result. E2 82 AC starts as 0x2, becomes 0x82 and then 0x20AC, which is
// above the three-byte minimum of 0x800 and passes.
bool RequestBody::IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int more = 0;
        std::uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its `more` followers must all be left in the text, or the loop below
        // would read past its end.
        if (text.size() - i <= std::size_t(more))
            return false; // cut short
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by the number of following bytes: the lowest code point that needs that length.
        // C0 80 decodes to 0, below 0x80, and is refused as overlong.
        static constexpr std::uint32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
        if (point < Smallest[more] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += std::size_t(more) + 1;
    }
    return true;
}

// Looks for ".." anywhere, so "a..b" is refused as well. The encoding is checked before the
// length, so the count is of real characters.
bool RequestBody::IsPlainFileName(std::string_view name, std::size_t maxChars)
{
    if (name.empty() || !IsValidUtf8(name) || Utf8Length(name) > maxChars || name == "." ||
        name.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

// Page, limit and only_item_not_null keep their defaults when missing or empty; other values must
// parse or the request is refused.
ListQuery ListQuery::From(const RequestBody& body)
{
    ListQuery q;
    q.Keyword = body.TextOr("keyword");
    std::transform(q.Keyword.begin(), q.Keyword.end(), q.Keyword.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    if (body.Has("page") && !body.Text("page").empty())
        q.Page = body.Integer("page");
    // Pages count from 0. Together with the limit of 1000 set below, this bound keeps Offset() at
    // 10^12 or less, well inside 64 bits.
    if (q.Page < 0 || q.Page > 1000000000)
        throw ApiError::BadRequest("page must be between 0 and 1000000000");
    if (body.Has("limit") && !body.Text("limit").empty())
        q.Limit = body.Integer("limit");
    if (q.Limit < 0)
        throw ApiError::BadRequest("limit must not be negative");
    // A limit of 0 asks for the largest page, and a larger one is cut to it without an error.
    if (q.Limit == 0 || q.Limit > MaxLimit)
        q.Limit = MaxLimit;
    std::string order = body.TextOr("order", "DESC");
    std::transform(order.begin(), order.end(), order.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    // Only a Boolean is kept, so Direction() gives one of two fixed words and never the client's
    // own text.
    if (order == "DESC" || order.empty())
        q.Descending = true;
    else if (order == "ASC")
        q.Descending = false;
    else
        throw ApiError::BadRequest("order must be ASC or DESC");
    if (body.Has("only_item_not_null") && !body.Text("only_item_not_null").empty())
        q.OnlyItemNotNull = body.Flag("only_item_not_null");
    return q;
}

} // namespace backoffice
