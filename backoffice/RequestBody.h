#pragma once

// Reading the flat JSON objects the client posts. Values normally arrive as JSON strings; numbers
// and Booleans are accepted too and read as their text ("1"/"0" for Booleans).

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace backoffice
{

class RequestBody
{
public:
    // Throws ApiError 400 when the text is not one JSON object.
    static RequestBody Parse(std::string_view text);
    // A member's value as its text: a string as it is, a Boolean as "1"/"0", a number as written,
    // null as empty, an array or object as its JSON text with `structured` set. Throws ApiError 400
    // naming `name` for a number that is not finite.
    static std::string ValueText(const std::string& name, const nlohmann::json& value, bool& structured);

    bool Has(const std::string& name) const;
    // Required members: a missing one, or an object/array where a value belongs, is a 400.
    std::string Text(const std::string& name) const;
    std::string TextOr(const std::string& name, const std::string& fallback = {}) const;
    std::int64_t Integer(const std::string& name) const;
    double Number(const std::string& name) const;
    // "1"/"0", "true"/"false" (any case).
    bool Flag(const std::string& name) const;
    // The JSON text of an array or object member, or the content of a string member.
    std::string JsonText(const std::string& name) const;

    // Whether arrays and objects nest at most `maxDepth` deep; checked before parsing, since the
    // JSON library recurses once per level when it writes or frees a value.
    static bool NestingWithin(std::string_view text, int maxDepth = MaxNesting);
    static constexpr int MaxNesting = 32;

    // Text helpers shared by the endpoints; `name` is used in the error message.
    static std::int64_t ParseInteger(const std::string& name, std::string_view text);
    static double ParseNumber(const std::string& name, std::string_view text);
    static bool ParseFlag(const std::string& name, std::string_view text);
    // Length in characters (UTF-8 code points), checked against `maxChars`.
    static void CheckLength(const std::string& name, const std::string& value, std::size_t maxChars);
    static void CheckNotEmpty(const std::string& name, const std::string& value);
    static std::size_t Utf8Length(std::string_view text);
    // One plain file name: no folder separator, no "..", no drive prefix, no control characters.
    static bool IsPlainFileName(std::string_view name, std::size_t maxChars = 200);
    // Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
    // past U+10FFFF.
    static bool IsValidUtf8(std::string_view text);

private:
    struct Value {
        bool Structured = false;
        std::string Text;
    };
    const Value* Find(const std::string& name) const;
    std::map<std::string, Value> FValues;
};

// "keyword", "page", "limit", "order" and "only_item_not_null" of a list request.
struct ListQuery {
    // Lowered here (ASCII letters only, as SQL's lower() does on both engines) rather than in the
    // statement, where PostgreSQL would lower it by the database's locale.
    std::string Keyword;
    std::int64_t Page = 0;
    std::int64_t Limit = 1000;
    bool Descending = true;
    bool OnlyItemNotNull = false;

    std::int64_t Offset() const { return Page * Limit; }
    const char* Direction() const { return Descending ? "DESC" : "ASC"; }
    static ListQuery From(const RequestBody& body);
    static constexpr std::int64_t MaxLimit = 1000;
};

} // namespace backoffice
