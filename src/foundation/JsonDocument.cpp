#include "foundation/JsonDocument.h"

#include <QStringEncoder>

#include <cstring>
#include <memory>
#include <vector>

using simdjson::ondemand::json_type;
namespace ondemand = simdjson::ondemand;

struct TJsonParserSlot {
    ondemand::parser Parser;
    std::unique_ptr<char[]> Buffer;
    size_t Capacity = 0; // bytes of Buffer, padding included
    TJsonRows Rows;
};

namespace
{

// The slots of this thread, in use from the bottom up as documents open and close.
struct TSlotStack {
    std::vector<std::unique_ptr<TJsonParserSlot>> Slots;
    size_t InUse = 0;
};
thread_local TSlotStack Stack;

// A slot that has read a longer text than this gives its memory back afterwards: the parser
// keeps several times the text's size, per thread. A list of a thousand products is a third of it.
constexpr size_t KeptBytes = size_t(1) << 20;

using TKind = TJsonRows::TKind;

// A number's token runs up to the next structural character, blanks included.
std::string_view Trimmed(std::string_view token)
{
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
        token.remove_suffix(1);
    return token;
}

std::string_view TokenOf(ondemand::value& value)
{
    return Trimmed(value.raw_json_token());
}

std::string_view TokenOf(ondemand::document& document)
{
    std::string_view token;
    return document.raw_json_token().get(token) ? std::string_view() : Trimmed(token);
}

// A number is kept as written; parsing it as a double is what checks it (grammar and range).
template <class TValue> bool ReadNumber(TValue& value, std::string_view& text, double& number)
{
    text = TokenOf(value);
    return !value.get_double().get(number);
}

template <class TValue> bool ReadNull(TValue& value)
{
    bool isNull = false;
    return !value.is_null().get(isNull) && isNull;
}

template <class TValue> bool ReadScalar(TValue& value, json_type type, TJsonNode& out)
{
    using K = TJsonNode::TKind;
    switch (type) {
    case json_type::string: {
        std::string_view text;
        if (value.get_string().get(text))
            return false;
        out.Kind = K::String;
        out.Text.assign(text);
        return true;
    }
    case json_type::number: {
        std::string_view text;
        double number = 0;
        if (!ReadNumber(value, text, number))
            return false;
        out.Kind = K::Number;
        out.Text.assign(text);
        return true;
    }
    case json_type::boolean: {
        bool flag = false;
        if (value.get_bool().get(flag))
            return false;
        out.Kind = flag ? K::True : K::False;
        return true;
    }
    case json_type::null:
        out.Kind = K::Null;
        return ReadNull(value);
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

TJsonDocument::TJsonDocument()
{
    if (Stack.InUse == Stack.Slots.size())
        Stack.Slots.push_back(std::make_unique<TJsonParserSlot>());
    FSlot = Stack.Slots[Stack.InUse++].get();
}

TJsonDocument::~TJsonDocument()
{
    FDocument = ondemand::document();
    --Stack.InUse;
    if (FSlot->Parser.capacity() > KeptBytes)
        Stack.Slots[Stack.InUse] = std::make_unique<TJsonParserSlot>();
}

bool TJsonDocument::Open(std::string_view utf8)
{
    if (utf8.size() >= 3 && std::memcmp(utf8.data(), "\xEF\xBB\xBF", 3) == 0)
        utf8.remove_prefix(3);
    if (!Start(utf8.size()))
        return false;
    if (!utf8.empty())
        std::memcpy(FSlot->Buffer.get(), utf8.data(), utf8.size());
    return Parse(utf8.size());
}

bool TJsonDocument::Open(QStringView text)
{
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text = text.mid(1);
    // A lone surrogate becomes U+FFFD, as JsonText writes one.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    if (!Start(size_t(encoder.requiredSpace(text.size()))))
        return false;
    char* const end = encoder.appendToBuffer(FSlot->Buffer.get(), text);
    return Parse(size_t(end - FSlot->Buffer.get()));
}

TJsonRows& TJsonDocument::Rows()
{
    return FSlot->Rows;
}

bool TJsonDocument::Start(size_t length)
{
    FDocument = ondemand::document();
    FSlot->Rows.Clear();
    const size_t needed = length + simdjson::SIMDJSON_PADDING;
    if (FSlot->Capacity < needed) {
        FSlot->Buffer.reset(new (std::nothrow) char[needed]);
        FSlot->Capacity = FSlot->Buffer ? needed : 0;
    }
    return FSlot->Buffer != nullptr;
}

bool TJsonDocument::Parse(size_t length)
{
    std::memset(FSlot->Buffer.get() + length, 0, simdjson::SIMDJSON_PADDING);
    return !FSlot->Parser.iterate(FSlot->Buffer.get(), length, FSlot->Capacity).get(FDocument);
}

bool TJsonDocument::RootType(json_type& type)
{
    return !FDocument.type().get(type);
}

bool TJsonDocument::AtEnd()
{
    return FDocument.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// ---------------------------------------------------------------------------------------------

bool JsonRead::Node(ondemand::value value, TJsonNode& out, int depth)
{
    json_type type;
    if (value.type().get(type))
        return false;
    if (type == json_type::array) {
        ondemand::array array;
        if (depth >= TJsonNode::MaxDepth || value.get_array().get(array))
            return false;
        out.Kind = TJsonNode::TKind::Array;
        for (auto element : array) {
            ondemand::value item;
            if (std::move(element).get(item) || !Node(item, out.Items.emplace_back(), depth + 1))
                return false;
        }
        return true;
    }
    if (type == json_type::object) {
        ondemand::object object;
        if (depth >= TJsonNode::MaxDepth || value.get_object().get(object))
            return false;
        out.Kind = TJsonNode::TKind::Object;
        for (auto field : object) {
            if (field.error())
                return false;
            ondemand::field& member = field.value_unsafe();
            std::string_view name;
            if (member.unescaped_key().get(name))
                return false;
            out.Keys.emplace_back(name);
            if (!Node(member.value(), out.Items.emplace_back(), depth + 1))
                return false;
        }
        return true;
    }
    return ReadScalar(value, type, out);
}

bool JsonRead::Node(TJsonDocument& document, TJsonNode& out)
{
    json_type type;
    if (!document.RootType(type))
        return false;
    if (type == json_type::array || type == json_type::object) {
        ondemand::value root;
        if (document.Document().get_value().get(root) || !Node(root, out, 0))
            return false;
    } else if (!ReadScalar(document.Document(), type, out)) {
        return false;
    }
    return document.AtEnd();
}

namespace
{

// Reads one member value into the last row of `out`; inlined into the loops over a list's rows.
[[gnu::always_inline]] inline bool ReadMember(std::string_view name, ondemand::value& value, TJsonRows& out,
                                              int depth)
{
    json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case json_type::string: {
        std::string_view text;
        if (value.get_string().get(text))
            return false;
        out.AddString(name, text);
        return true;
    }
    case json_type::number: {
        std::string_view text;
        double number = 0;
        if (!ReadNumber(value, text, number))
            return false;
        out.AddNumber(name, text, number);
        return true;
    }
    case json_type::boolean: {
        bool flag = false;
        if (value.get_bool().get(flag))
            return false;
        out.AddWord(name, flag ? TKind::True : TKind::False);
        return true;
    }
    case json_type::null:
        out.AddWord(name, TKind::Null);
        return ReadNull(value);
    default: {
        // A container inside a row is kept as its JSON text.
        TJsonNode nested;
        if (!JsonRead::Node(value, nested, depth))
            return false;
        out.AddNested(name, nested.ToJSON());
        return true;
    }
    }
}

// Reads objects as rows. The rows of a list name their members alike: a name written exactly as
// in the row before is taken from there instead of being unescaped again.
class TRowReader
{
public:
    explicit TRowReader(TJsonRows& out) : FOut(out) {}

    bool Read(ondemand::object& object, int depth)
    {
        FOut.BeginElement(true);
        size_t position = 0;
        for (auto field : object) {
            if (field.error())
                return false;
            ondemand::field& member = field.value_unsafe();
            std::string_view name;
            if (position < FNames.size() && FNames[position].Plain &&
                member.key().unsafe_is_equal(FNames[position].Name)) {
                name = FNames[position].Name;
            } else {
                if (member.unescaped_key().get(name))
                    return false;
                if (position >= FNames.size())
                    FNames.resize(position + 1);
                FNames[position] = TName{name, IsPlain(name)};
            }
            if (!ReadMember(name, member.value(), FOut, depth + 1))
                return false;
            ++position;
        }
        return true;
    }

private:
    struct TName {
        std::string_view Name;
        bool Plain = false; // its JSON text is itself: no quote or backslash to escape
    };
    TJsonRows& FOut;
    std::vector<TName> FNames; // by position, as the last row had them

    static bool IsPlain(std::string_view name)
    {
        for (const char c : name)
            if (c == '"' || c == '\\')
                return false;
        return true;
    }
};

} // namespace

bool JsonRead::Member(std::string_view name, ondemand::value value, TJsonRows& out, int depth)
{
    return ReadMember(name, value, out, depth);
}

bool JsonRead::Rows(ondemand::value container, TJsonRows& out, int depth)
{
    json_type type;
    if (container.type().get(type) || depth >= TJsonNode::MaxDepth)
        return false;
    TRowReader reader(out);
    if (type == json_type::object) {
        ondemand::object object;
        out.IsObject = true;
        return !container.get_object().get(object) && reader.Read(object, depth);
    }
    ondemand::array array;
    if (type != json_type::array || container.get_array().get(array))
        return false;
    out.IsObject = false;
    for (auto element : array) {
        ondemand::value item;
        json_type itemType;
        if (std::move(element).get(item) || item.type().get(itemType))
            return false;
        if (itemType == json_type::object) {
            ondemand::object object;
            if (depth + 1 >= TJsonNode::MaxDepth || item.get_object().get(object) ||
                !reader.Read(object, depth + 1))
                return false;
        } else {
            // Such an element makes no row; it is still read, to check it.
            out.BeginElement(false);
            TJsonNode skipped;
            if (!Node(item, skipped, depth + 1))
                return false;
        }
    }
    return true;
}

bool JsonRead::Rows(TJsonDocument& document, TJsonRows& out)
{
    json_type type;
    ondemand::value root;
    if (!document.RootType(type) || (type != json_type::array && type != json_type::object) ||
        document.Document().get_value().get(root))
        return false;
    return Rows(root, out, 0) && document.AtEnd();
}
