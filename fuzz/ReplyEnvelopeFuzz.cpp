// The reading half of a server request: a reply's HTTP status and body become the caller's record
// set, as HelperRest::DoRequest does once the transfer has ended (it turns the conversion errors
// into an error row). An input that starts with three digits and a line break gives the status
// ("404\n{...}"); any other input is a body answered with 200.

#include "FuzzRequire.h"
#include "RecordSetReading.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"
#include "server/ReplyEnvelope.h"

#include <QByteArray>

#include <cctype>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    int httpStatus = 200;
    if (size >= 4 && std::isdigit(bytes[0]) && std::isdigit(bytes[1]) && std::isdigit(bytes[2]) &&
        bytes[3] == '\n') {
        httpStatus = (bytes[0] - '0') * 100 + (bytes[1] - '0') * 10 + (bytes[2] - '0');
        text += 4;
        size -= 4;
    }
    // Replies from 500 up never reach the reader: the request raises first.
    if (httpStatus >= 500)
        return 0;
    const QByteArray body = QByteArray::fromRawData(text, qsizetype(size));

    TRecordSet data;
    bool succeeded = false;
    try {
        succeeded = ReplyEnvelope::Read(data, httpStatus, body);
    } catch (const EJSONConversionError& error) {
        HelperFunctionMemoryTable::FillErrorData(data, error.Message(), false);
    } catch (const ERecordSetError& error) {
        HelperFunctionMemoryTable::FillErrorData(data, error.Message(), false);
    }
    FuzzRequire(data.Active(), "the record set is open after any reply");
    if (!succeeded)
        FuzzRequire(!FirstMessage(data).trimmed().isEmpty(), "a failed request always says why");
    ReadEveryValue(data);
    return 0;
}
