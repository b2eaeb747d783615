// The JSON reader: which texts it takes (checked against nlohmann's strict parser) and what it keeps
// of them. Both ways of reading are checked: the tree, and the rows the record sets are filled from.

#include "TestSupport.h"

#include "foundation/JsonDocument.h"
#include "foundation/JsonTree.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <random>
#include <string>

namespace
{

bool Reads(std::string_view text)
{
    TJsonNode node;
    return TJsonNode::Parse(text, node);
}

bool ReferenceAccepts(std::string_view text)
{
    return nlohmann::json::accept(text.begin(), text.end());
}

bool ReadsAsRows(std::string_view text)
{
    TJsonDocument document;
    TJsonRows rows;
    return document.Open(text) && JsonRead::Rows(document, rows);
}

// Rows come only from an object or an array.
bool StartsAContainer(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string_view::npos && (text[first] == '[' || text[first] == '{');
}

} // namespace

TEST(JsonReader, AcceptsExactlyWhatAStrictParserAccepts)
{
    const struct {
        std::string Text;
        bool Valid;
    } cases[] = {
        // Structure
        {R"({"a":[1,{"b":null}],"c":true,"d":false})", true},
        {" \t\r\n[ ] \n", true},
        {"\xEF\xBB\xBF{}", true}, // a byte order mark before the value
        {"", false},
        {"   ", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"[1] [2]", false},
        {"[1", false},
        {"{\"a\":1", false},
        {"tru", false},
        {"nul", false},
        {"True", false},
        {"[\v1]", false},
        {"[1]\f", false},
        {"[1}", false},
        {"{\"a\":1]", false},
        {"[1]]", false},
        {"[[1]", false},
        {"{\"a\":1 \"b\":2}", false},
        {"[1 2]", false},
        {"{\"a\"}", false},
        {"{:1}", false},
        {"[true1]", false},
        {"[nullx]", false},
        {"1 2", false},
        {" -0.5e1 ", true},
        {"\"text\"", true},
        // Numbers
        {"[0,-0,1.5,-2.25e-3,1E+9,12345678901234567890123]", true},
        {"[01]", false},
        {"[+1]", false},
        {"[1.]", false},
        {"[.5]", false},
        {"[1e]", false},
        {"[1e+]", false},
        {"[-]", false},
        {"[0x10]", false},
        {"[NaN]", false},
        {"[Infinity]", false},
        {"[1e400]", false}, // no double holds it
        {"[-1e400]", false},
        {"[1e-400]", true}, // too small: zero
        {"[0.0000000000000000000000001e-300]", true},
        {"[" + std::string(400, '9') + "]", false},
        {"[" + std::string(300, '9') + "]", true},
        // Strings and escapes
        {R"(["\"\\\/\b\f\n\r\t\u0000\u00e9\uD83D\uDE00"])", true},
        {R"(["\x41"])", false},
        {R"(["\u12"])", false},
        {R"(["\uD83D"])", false},       // first half of a pair alone
        {R"(["\uDE00"])", false},       // second half alone
        {R"(["\uD83D\u0041"])", false}, // first half followed by no second half
        {R"(["\uD83D\uE000"])", false}, // ... or by a character above the second halves
        {R"({"\uDE00":1})", false},     // in a member name
        {"[\"a\tb\"]", false},          // raw control character
        {"[\"a\x7f\"]", true},
        {"[\"unterminated]", false},
        // UTF-8
        {"[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"]", true},
        {"[\"\xC3\"]", false},             // cut short
        {"[\"\xC0\xAF\"]", false},         // overlong
        {"[\"\xE0\x80\xAF\"]", false},     // overlong
        {"[\"\xED\xA0\x80\"]", false},     // an encoded surrogate
        {"[\"\xF4\x90\x80\x80\"]", false}, // above U+10FFFF
        {"[\"\xFF\"]", false},
        {"[\"\x80\"]", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Reads(c.Text), c.Valid) << c.Text;
        EXPECT_EQ(ReadsAsRows(c.Text), c.Valid && StartsAContainer(c.Text)) << c.Text;
        EXPECT_EQ(ReferenceAccepts(c.Text), c.Valid) << "reference disagrees with the table: " << c.Text;
    }
}

TEST(JsonReader, AgreesWithTheReferenceOnDamagedTexts)
{
    // Damage a realistic reply byte by byte and compare verdicts; any disagreement is a fault of ours.
    const std::string reply =
        R"({"status":200,"messages":"Success","data":[{"item_id":"I-1","item_name":"Caf\u00e9 cr)"
        "\xC3\xA8me \xF0\x9F\x8D\xB0"
        R"(","price":15000.50,"available":true,"udt_unix":1765800000,"tags":[],"note":null,)"
        R"("e":-1.5E-3,"esc":"a\"b\\c\/d\n"}]})";
    ASSERT_TRUE(Reads(reply));
    const std::string alphabet = "{}[]\":,.-+eE0123456789 \\/ntfu\t\x01\x7f\xC3\xA9\xED\xF0";
    std::mt19937 random(20261215);
    for (int round = 0; round < 20000; ++round) {
        std::string text = reply;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = alphabet[random() % alphabet.size()];
                break;
            case 1:
                text.erase(at, 1);
                break;
            default:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            }
        }
        const bool valid = ReferenceAccepts(text);
        ASSERT_EQ(Reads(text), valid) << text;
        ASSERT_EQ(ReadsAsRows(text), valid && StartsAContainer(text)) << text;
    }
}

TEST(JsonReader, KeepsMemberOrderRepeatedNamesNumberTextAndDecodedStrings)
{
    TJsonNode root;
    ASSERT_TRUE(TJsonNode::Parse(
        std::string_view(
            R"({"b":1,"a":-0,"b": 1.50E3 ,"s":"\u00e9\uD83D\uDE00\n\u0000x","big":123456789012345678901234})"),
        root));
    ASSERT_TRUE(root.IsObject());
    EXPECT_EQ(root.Keys, (std::vector<std::string>{"b", "a", "b", "s", "big"}));
    EXPECT_EQ(root.Items[1].Text, "-0");
    EXPECT_EQ(root.Items[2].Text, "1.50E3");
    EXPECT_EQ(root.Items[3].Text, std::string("\xC3\xA9\xF0\x9F\x98\x80\n\0x", 9));
    EXPECT_EQ(root.Items[4].Text, "123456789012345678901234");
    EXPECT_EQ(root.Items[4].Kind, TJsonNode::TKind::Number);
}

TEST(JsonReader, NestingLimit)
{
    const auto arrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const auto objects = [](int depth) {
        std::string text;
        for (int i = 1; i < depth; ++i)
            text += "{\"a\":";
        return text + "{}" + std::string(depth - 1, '}');
    };
    for (const auto& nested :
         {std::function<std::string(int)>(arrays), std::function<std::string(int)>(objects)}) {
        EXPECT_TRUE(Reads(nested(TJsonNode::MaxDepth)));
        EXPECT_FALSE(Reads(nested(TJsonNode::MaxDepth + 1)));
        EXPECT_TRUE(ReadsAsRows(nested(TJsonNode::MaxDepth)));
        EXPECT_FALSE(ReadsAsRows(nested(TJsonNode::MaxDepth + 1)));
    }
    EXPECT_FALSE(Reads(arrays(1'000'000))); // refused, not a stack overflow
    EXPECT_FALSE(ReadsAsRows(arrays(1'000'000)));
}

TEST(JsonReader, Utf16LengthOfUtf8Texts)
{
    // Pieces of one to four bytes, in runs that end at every place of an eight-byte word.
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int count = int(random() % 24);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % 4];
        ASSERT_EQ(JsonText::Utf16Length(text), QString::fromUtf8(text.data(), qsizetype(text.size())).size())
            << text;
    }
}
