#pragma once

// A JSON object or array laid out as the rows of a record set: one object is one row, an array
// one row per element. Each member keeps its name, its kind and its text (string content, or a
// number's digits as written), so that the conversion needs no tree of the document. Names and
// texts are views into the parsed document, valid while it is open.

#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

class TJsonRows
{
public:
    enum class TKind : unsigned char { Null, False, True, Number, String, Container };

    struct TMember {
        std::string_view Name;
        std::string_view Text; // UTF-8 content of a string, the digits of a number
        TKind Kind = TKind::Null;
        int Nested = -1; // a container: index of its JSON text in NestedTexts
    };

    struct TElement {
        size_t First = 0; // index of its first member in Members
        size_t Count = 0;
        bool IsObject = true; // an array element that is no object has no members
    };

    bool IsObject = false; // the value was one object; otherwise an array
    std::vector<TElement> Elements;
    std::vector<TMember> Members;
    std::vector<QString> NestedTexts; // compact JSON text of nested containers (TJsonNode::ToJSON)

    void Clear();
    void BeginElement(bool isObject);
    // Appends a member to the last element.
    void Add(std::string_view name, TKind kind, std::string_view text = {});
    void AddNested(std::string_view name, QString json);

    const TMember* MembersOf(const TElement& element) const { return Members.data() + element.First; }
    // The value as a field takes it: string content, number digits, "true", "false", "null", a
    // container's JSON text.
    QString TextForm(const TMember& member) const;
    // The length in UTF-16 units that sizes a text field, without building the text. A container
    // counts as empty, which gives its field the size of a long text.
    int TextFormLength(const TMember& member) const;
};
