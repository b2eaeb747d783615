#pragma once

// Reading JSON replies with simdjson's On-Demand parser. Only sources that link simdjson include
// this header; the rest of the program sees TJsonNode and TJsonRows.
//
// Every read here is strict (RFC 8259): the caller reads every value it is given, and simdjson
// checks the UTF-8 of the whole text, the structure, escapes and surrogate pairs, control
// characters in strings and each number (one that no double can hold, 1e400, is refused).
// Nesting deeper than TJsonNode::MaxDepth containers is refused here.

#include "foundation/JsonRows.h"
#include "foundation/JsonTree.h"

#include <simdjson.h>

#include <QStringView>

#include <string_view>

struct TJsonParserSlot;

// One parsed text. Each object takes a parser and a padded input buffer of its own thread, kept
// for the next document, so that a large list does not allocate them again; documents may nest
// (one is opened while another is read), each gets its own pair.
class TJsonDocument
{
public:
    TJsonDocument();
    ~TJsonDocument();
    TJsonDocument(const TJsonDocument&) = delete;
    TJsonDocument& operator=(const TJsonDocument&) = delete;

    // Starts reading a copy of `utf8` (one leading byte order mark is skipped). False when the
    // text is not JSON at first sight (bad UTF-8, an unclosed string); the rest shows while reading.
    bool Open(std::string_view utf8);
    bool Open(QStringView text);

    simdjson::ondemand::document& Document() { return FDocument; }
    // The root value's kind; false for a text with no value.
    bool RootType(simdjson::ondemand::json_type& type);
    // After the root value has been read: true when only blanks follow it.
    bool AtEnd();
    // Rows to read this text into, emptied by Open: their buffers are kept for the next text.
    TJsonRows& Rows();

private:
    TJsonParserSlot* FSlot;
    simdjson::ondemand::document FDocument;

    bool Start(size_t length);
    bool Parse(size_t length);
};

namespace JsonRead
{
// Reads a whole value; `depth` counts the containers around it. False on any error.
bool Node(simdjson::ondemand::value value, TJsonNode& out, int depth);
// The whole document, the root may be a scalar; checks that nothing follows it.
bool Node(TJsonDocument& document, TJsonNode& out);

// Reads an array or object (`depth` containers around it) into `out` as rows: one object is one
// row; an array gives one row per element. Appends to `out`.
bool Rows(simdjson::ondemand::value container, TJsonRows& out, int depth);
// The same for the root container of a document, with the check that nothing follows.
bool Rows(TJsonDocument& document, TJsonRows& out);

// Appends one member `name` holding `value` to the last row of `out`.
bool Member(std::string_view name, simdjson::ondemand::value value, TJsonRows& out, int depth);
} // namespace JsonRead
