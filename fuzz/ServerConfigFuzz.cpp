// server.config as TConfigServer::LoadConfig reads it once the file is open. Its callers are ready
// for EConfigError only: any other exception would end the program at start-up.

#include "foundation/OrvGlobalVariable.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    TConfigServer server;
    try {
        server.ReadConfig(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    } catch (const EConfigError&) {
    }
    return 0;
}
