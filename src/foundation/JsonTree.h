#pragma once

// A parsed JSON value that keeps what a general DOM loses: member order, repeated member names,
// and every number's digits exactly as written. Written back, every character below 32 or above
// 127 becomes a \u escape (UTF-16 units), so the text is plain ASCII. Large lists do not come
// through here: the record-set conversion reads them as TJsonRows.

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

class TJsonNode
{
public:
    enum class TKind : unsigned char { Null, False, True, Number, String, Object, Array };

    TKind Kind = TKind::Null;
    std::string Text;              // UTF-8 content of a string; the digits of a number as written
    std::vector<std::string> Keys; // member names of an object, parallel to Items
    std::vector<TJsonNode> Items;  // member values of an object, elements of an array

    bool IsObject() const { return Kind == TKind::Object; }
    bool IsArray() const { return Kind == TKind::Array; }
    bool IsContainer() const { return IsObject() || IsArray(); }
    size_t Count() const { return Items.size(); }

    // The first member of that name (names compare exactly), or nullptr.
    const TJsonNode* Member(std::string_view key) const;

    // The value as text: string content, number digits, "true", "false", "null"; a container gives
    // the empty text.
    QString TextForm() const;
    // Length of TextForm() in UTF-16 units, without building it.
    int TextFormLength() const;

    // Compact JSON text with the escaping above.
    QString ToJSON() const;
    // Pretty-printed JSON text, `indent` spaces per level, same escaping.
    QString ToFormattedJSON(int indent = 4) const;

    // Strict parse of a whole text (RFC 8259; blanks around it and one leading byte order mark
    // allowed). False on any error, `out` then undefined. Nesting deeper than MaxDepth is refused
    // rather than risk the stack.
    static bool Parse(const QString& text, TJsonNode& out);
    static bool Parse(std::string_view utf8, TJsonNode& out);
    static constexpr int MaxDepth = 512;
};

namespace JsonText
{
// Appends `text` as a quoted JSON string with the escaping above.
void AppendString(QString& out, QStringView text);
QString Quote(QStringView text);
// Length in UTF-16 units of valid UTF-8 text.
int Utf16Length(std::string_view utf8);
} // namespace JsonText
