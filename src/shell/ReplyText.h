#pragma once

// Reading a reply the way every screen does: the text to tell the user when a request failed, and
// a field's text that is simply empty when the reply does not carry that field.

#include <QString>

class TRecordSet;

namespace ReplyText
{

// The reply's "messages", or the general failure text when it brings none.
QString Message(TRecordSet& reply);
// The current row's value of `field` as text; empty when there is no such field or no row.
QString Field(TRecordSet& data, const QString& field);

} // namespace ReplyText
