#include "foundation/JsonDocument.h"

#include <simdjson.h>

#include <QString>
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
    ondemand::document Document; // of the TJsonDocument that holds this slot

    // Makes room for a text of `length` bytes and its padding.
    bool Start(size_t length)
    {
        Document = ondemand::document();
        Rows.Clear();
        const size_t needed = length + simdjson::SIMDJSON_PADDING;
        if (Capacity < needed) {
            Buffer.reset(new (std::nothrow) char[needed]);
            Capacity = Buffer ? needed : 0;
        }
        return Buffer != nullptr;
    }

    bool Parse(size_t length)
    {
        std::memset(Buffer.get() + length, 0, simdjson::SIMDJSON_PADDING);
        return !Parser.iterate(Buffer.get(), length, Capacity).get(Document);
    }

    // The root value's kind; false for a text with no value.
    bool RootType(json_type& type) { return !Document.type().get(type); }
    // After the root value has been read: true when only blanks follow it.
    bool AtEnd() { return Document.current_location().error() == simdjson::OUT_OF_BOUNDS; }
};

struct TJsonDocumentAccess {
    static TJsonParserSlot& Slot(TJsonDocument& document) { return *document.FSlot; }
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
    FSlot->Document = ondemand::document();
    --Stack.InUse;
    if (FSlot->Parser.capacity() > KeptBytes)
        Stack.Slots[Stack.InUse] = std::make_unique<TJsonParserSlot>();
}

bool TJsonDocument::Open(std::string_view utf8)
{
    if (utf8.size() >= 3 && std::memcmp(utf8.data(), "\xEF\xBB\xBF", 3) == 0)
        utf8.remove_prefix(3);
    if (!FSlot->Start(utf8.size()))
        return false;
    if (!utf8.empty())
        std::memcpy(FSlot->Buffer.get(), utf8.data(), utf8.size());
    return FSlot->Parse(utf8.size());
}

bool TJsonDocument::Open(QStringView text)
{
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        text = text.mid(1);
    // A lone surrogate becomes U+FFFD, as JsonText writes one.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    if (!FSlot->Start(size_t(encoder.requiredSpace(text.size()))))
        return false;
    char* const end = encoder.appendToBuffer(FSlot->Buffer.get(), text);
    return FSlot->Parse(size_t(end - FSlot->Buffer.get()));
}

void TJsonDocument::Rewind()
{
    FSlot->Document.rewind();
}

TJsonRows& TJsonDocument::Rows()
{
    return FSlot->Rows;
}

// ---------------------------------------------------------------------------------------------

namespace
{

// Reads a whole value; `depth` counts the containers around it. False on any error.
bool ReadNode(ondemand::value value, TJsonNode& out, int depth)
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
            if (std::move(element).get(item) || !ReadNode(item, out.Items.emplace_back(), depth + 1))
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
            if (!ReadNode(member.value(), out.Items.emplace_back(), depth + 1))
                return false;
        }
        return true;
    }
    return ReadScalar(value, type, out);
}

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
        if (!ReadNode(value, nested, depth))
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

// Reads an array or object (`depth` containers around it) into `out` as rows: one object is one
// row; an array gives one row per element. Appends to `out`.
bool ReadRows(ondemand::value container, TJsonRows& out, int depth)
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
            if (!ReadNode(item, skipped, depth + 1))
                return false;
        }
    }
    return true;
}

} // namespace

bool JsonRead::Node(TJsonDocument& document, TJsonNode& out)
{
    TJsonParserSlot& slot = TJsonDocumentAccess::Slot(document);
    json_type type;
    if (!slot.RootType(type))
        return false;
    if (type == json_type::array || type == json_type::object) {
        ondemand::value root;
        if (slot.Document.get_value().get(root) || !ReadNode(root, out, 0))
            return false;
    } else if (!ReadScalar(slot.Document, type, out)) {
        return false;
    }
    return slot.AtEnd();
}

bool JsonRead::Rows(TJsonDocument& document, TJsonRows& out)
{
    TJsonParserSlot& slot = TJsonDocumentAccess::Slot(document);
    json_type type;
    ondemand::value root;
    if (!slot.RootType(type) || (type != json_type::array && type != json_type::object) ||
        slot.Document.get_value().get(root))
        return false;
    return ReadRows(root, out, 0) && slot.AtEnd();
}

namespace
{
bool IsNamed(std::string_view name, QLatin1String wanted)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size())).compare(wanted, Qt::CaseInsensitive) == 0;
}
} // namespace

bool JsonRead::ObjectRow(TJsonDocument& document, TJsonRows& row, QLatin1String containerName,
                         TJsonRows* container, bool* containerRead)
{
    TJsonParserSlot& slot = TJsonDocumentAccess::Slot(document);
    json_type type;
    ondemand::object root;
    if (!slot.RootType(type) || type != json_type::object || slot.Document.get_object().get(root))
        return false;
    row.IsObject = true;
    row.BeginElement(true);
    for (auto field : root) {
        if (field.error())
            return false;
        ondemand::field& member = field.value_unsafe();
        std::string_view name;
        json_type valueType;
        if (member.unescaped_key().get(name) || member.value().type().get(valueType))
            return false;
        const bool nested = valueType == json_type::array || valueType == json_type::object;
        if (container && nested && IsNamed(name, containerName)) {
            if (!ReadRows(member.value(), *container, 1))
                return false;
            row.AddNested(name, valueType == json_type::array ? QStringLiteral("[]") : QStringLiteral("{}"));
            container = nullptr;
            if (containerRead)
                *containerRead = true;
        } else if (!ReadMember(name, member.value(), row, 1)) {
            return false;
        }
    }
    return slot.AtEnd();
}
