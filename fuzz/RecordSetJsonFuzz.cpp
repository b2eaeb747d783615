// LoadFromJSON, the conversion every list and file passes through: any text becomes a record set
// or the error layout. A record set it loaded is written back as the program writes lists
// (ToJSONArray) and must load again with the same rows.

#include "FuzzRequire.h"
#include "RecordSetReading.h"

#include "foundation/OrvHelperMemoryTable.h"
#include "foundation/RecordSet.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QString json = QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(size));
    TRecordSet data;
    bool loaded = false;
    try {
        loaded = LoadFromJSON(data, json, true);
    } catch (const EJSONConversionError&) {
        // The one failure LoadFromJSON passes to its caller (two members with one name).
        return 0;
    }
    FuzzRequire(data.Active(), "the record set is open after any text");
    ReadEveryValue(data);
    if (!loaded)
        return 0;

    TRecordSet again;
    bool reloaded = false;
    try {
        reloaded = LoadFromJSON(again, ToJSONArray(data), true);
    } catch (const EJSONConversionError&) {
    }
    FuzzRequire(reloaded && again.RecordCount() == data.RecordCount() &&
                    again.FieldCount() == data.FieldCount(),
                "a loaded record set, written as JSON, loads again with the same rows and fields");
    return 0;
}
