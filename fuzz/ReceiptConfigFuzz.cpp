// configreceipt.json, the receipt's header and footer layout, as TReceiptLayout reads it before
// every print and on the printer settings screen. Its callers expect no exception at all.

#include "FuzzRequire.h"

#include "printing/ReceiptLayout.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    TReceiptLayout layout;
    const bool read = layout.Read(QString::fromUtf8(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    FuzzRequire(read == layout.IsRead(), "Read and IsRead agree");
    FuzzRequire(read != layout.Entries().isEmpty(), "a layout read has entries, one not read has none");
    if (read)
        (void)layout.ToJson(); // what saving it writes
    return 0;
}
