#pragma once

// A strict JSON reader (RFC 8259) that builds a TJsonNode tree straight from UTF-8 text. It keeps
// every number's text as written and reads the large lists of the back-office several times
// faster than a general-purpose library driven through its event interface.

#include <string_view>

class TJsonNode;

namespace JsonReader
{
// The whole text must be one value, blanks around it allowed (and one leading byte order mark).
// Refuses invalid UTF-8, control characters in strings, lone surrogate escapes, numbers no double
// can hold, and nesting deeper than `maxDepth` containers. On false `out` is undefined.
bool Parse(std::string_view utf8, TJsonNode& out, int maxDepth);
} // namespace JsonReader
