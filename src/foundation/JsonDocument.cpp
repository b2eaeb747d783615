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
};

namespace
{

// The slots of this thread, in use from the bottom up as documents open and close.
struct TSlotStack {
    std::vector<std::unique_ptr<TJsonParserSlot>> Slots;
    size_t InUse = 0;
};
thread_local TSlotStack Stack;

// A slot that has read a larger text than this gives its memory back afterwards.
constexpr size_t KeptBytes = size_t(16) << 20;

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
template <class TValue> bool ReadNumber(TValue& value, std::string_view& text)
{
    text = TokenOf(value);
    double parsed = 0;
    return !value.get_double().get(parsed);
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
        if (!ReadNumber(value, text))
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
    if (FSlot->Capacity > KeptBytes)
        Stack.Slots[Stack.InUse] = std::make_unique<TJsonParserSlot>();
}

bool TJsonDocument::Open(std::string_view utf8)
{
    if (utf8.size() >= 3 && std::memcmp(utf8.data(), "\xEF\xBB\xBF", 3) == 0)
        utf8.remove_prefix(3);
    if (!Start(utf8.size()))
        return false;
    std::memcpy(FSlot->Buffer.get(), utf8.data(), utf8.size());
    return Parse(utf8.size());
}

bool TJsonDocument::Open(QStringView text)
{
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text = text.mid(1);
    // Stateless: a lone surrogate becomes a replacement character, as in QString::toUtf8.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    if (!Start(size_t(encoder.requiredSpace(text.size()))))
        return false;
    char* const end = encoder.appendToBuffer(FSlot->Buffer.get(), text);
    return Parse(size_t(end - FSlot->Buffer.get()));
}

bool TJsonDocument::Start(size_t length)
{
    FDocument = ondemand::document();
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

bool JsonRead::Member(std::string_view name, ondemand::value value, TJsonRows& out, int depth)
{
    json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case json_type::string: {
        std::string_view text;
        if (value.get_string().get(text))
            return false;
        out.Add(name, TKind::String, text);
        return true;
    }
    case json_type::number: {
        std::string_view text;
        if (!ReadNumber(value, text))
            return false;
        out.Add(name, TKind::Number, text);
        return true;
    }
    case json_type::boolean: {
        bool flag = false;
        if (value.get_bool().get(flag))
            return false;
        out.Add(name, flag ? TKind::True : TKind::False);
        return true;
    }
    case json_type::null:
        out.Add(name, TKind::Null);
        return ReadNull(value);
    default: {
        // A container inside a row is kept as its JSON text.
        TJsonNode nested;
        if (!Node(value, nested, depth))
            return false;
        out.AddNested(name, nested.ToJSON());
        return true;
    }
    }
}

namespace
{

bool ReadObjectRow(ondemand::object& object, TJsonRows& out, int depth)
{
    out.BeginElement(true);
    for (auto field : object) {
        if (field.error())
            return false;
        ondemand::field& member = field.value_unsafe();
        std::string_view name;
        if (member.unescaped_key().get(name) || !JsonRead::Member(name, member.value(), out, depth + 1))
            return false;
    }
    return true;
}

} // namespace

bool JsonRead::Rows(ondemand::value container, TJsonRows& out, int depth)
{
    json_type type;
    if (container.type().get(type) || depth >= TJsonNode::MaxDepth)
        return false;
    if (type == json_type::object) {
        ondemand::object object;
        out.IsObject = true;
        return !container.get_object().get(object) && ReadObjectRow(object, out, depth);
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
                !ReadObjectRow(object, out, depth + 1))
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
