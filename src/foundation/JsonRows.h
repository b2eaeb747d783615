#pragma once

// A JSON object or array laid out as the rows of a record set: one object is one row, an array
// one row per element. Each member keeps its name, its kind and its text (string content, or a
// number's digits as written), so that the conversion needs no tree of the document. Names and
// texts are views into the parsed document, valid while it is open.

#include <QString>

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class TJsonRows
{
public:
    enum class TKind : unsigned char { Null, False, True, Number, String, Container };

    struct TMember {
        std::string_view Name;
        std::string_view Text; // UTF-8 content of a string, a number's digits, a container's JSON
        double Number = 0;     // a number's value, as simdjson read it
        // Length of the text form in UTF-16 units, which sizes a text field. A container counts as
        // empty, which gives its field the size of a long text.
        int Length = 0;
        TKind Kind = TKind::Null;
    };

    struct TElement {
        size_t First = 0; // index of its first member in Members
        size_t Count = 0;
        bool IsObject = true; // an array element that is no object has no members
    };

    bool IsObject = false; // the value was one object; otherwise an array
    std::vector<TElement> Elements;
    std::vector<TMember> Members;

    void Clear();
    void BeginElement(bool isObject) { Elements.push_back(TElement{Members.size(), 0, isObject}); }
    // Appends a member to the last element.
    void Add(std::string_view name, TKind kind, std::string_view text, int length, double number = 0)
    {
        Members.push_back(TMember{name, text, number, length, kind});
        ++Elements.back().Count;
    }
    void AddString(std::string_view name, std::string_view text);
    void AddNumber(std::string_view name, std::string_view digits, double number)
    {
        Add(name, TKind::Number, digits, int(digits.size()), number);
    }
    void AddWord(std::string_view name, TKind kind) { Add(name, kind, {}, kind == TKind::False ? 5 : 4); }
    // A container inside a row, kept as its compact JSON text (ASCII, TJsonNode::ToJSON).
    void AddNested(std::string_view name, const QString& json);

    const TMember* MembersOf(const TElement& element) const { return Members.data() + element.First; }
    // The value as a field takes it: string content, number digits, "true", "false", "null", a
    // container's JSON text.
    static QString TextForm(const TMember& member);

private:
    std::deque<std::string> FNestedTexts; // the texts of nested containers; a deque keeps them in place
};
