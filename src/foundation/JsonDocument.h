#pragma once

// Reading JSON texts with simdjson's On-Demand parser. The parser stays inside this unit's source:
// what includes this header sees TJsonNode and TJsonRows, never simdjson.
//
// Every read here is strict (RFC 8259): the caller reads every value it is given, and simdjson
// checks the UTF-8 of the whole text, the structure, escapes and surrogate pairs, control
// characters in strings and each number (one that no double can hold, 1e400, is refused).
// Nesting deeper than TJsonNode::MaxDepth containers is refused here.

#include "foundation/JsonRows.h"
#include "foundation/JsonTree.h"

#include <QLatin1String>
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
    // The next read starts at the root value again.
    void Rewind();
    // Rows to read this text into, emptied by Open: their buffers are kept for the next text.
    TJsonRows& Rows();

private:
    friend struct TJsonDocumentAccess;
    TJsonParserSlot* FSlot;
};

namespace JsonRead
{
// The whole document, the root may be a scalar; checks that nothing follows it.
bool Node(TJsonDocument& document, TJsonNode& out);

// Reads the root array or object into `out` as rows: one object is one row; an array gives one
// row per element. Appends to `out`; checks that nothing follows.
bool Rows(TJsonDocument& document, TJsonRows& out);

// Reads a root object as one row of `row`, checking that nothing follows. With `container`, the
// first member named `containerName` (without regard to case) that holds an array or object is
// read into `*container` as rows instead (`*containerRead` set) and stands in the row as an empty
// container, "[]" or "{}": the caller who wants that member as rows needs no second reading.
bool ObjectRow(TJsonDocument& document, TJsonRows& row, QLatin1String containerName = QLatin1String(),
               TJsonRows* container = nullptr, bool* containerRead = nullptr);
} // namespace JsonRead
