#pragma once

// The reply of a back-office API call taken apart: the envelope {"status", "messages", "data"}
// decides success, and its payload becomes the caller's record set.

#include <QByteArray>

class TRecordSet;

class ReplyEnvelope
{
public:
    // Puts the outcome of a reply (HTTP status and body) into `data` and says whether the call
    // succeeded:
    // - The body must be one JSON object with members, the envelope. Anything else (an HTML page
    //   from a wrong address, an empty body) fails with an error row saying the reply could not
    //   be read.
    // - The envelope is taken as one row whose fields are its members. Member names compare
    //   without regard to case, as field names do: "Status" is the status, and two members whose
    //   names differ only in case are a conversion error.
    // - Success is HTTP 200 with "status" 200 (a number, or a text of digits); "data" then becomes
    //   the rows of `data` (an empty payload leaves the "No data found" layout without rows).
    // - On failure `data` holds the envelope's row, so that the caller can show its "messages";
    //   when the server gave no message, one of ours says that it refused.
    // Raises the conversion errors (EJSONConversionError, ERecordSetError), among them an envelope
    // without "status" and a successful one without "data"; the caller turns them into an error row.
    static bool Read(TRecordSet& data, int httpStatus, const QByteArray& body);
};
