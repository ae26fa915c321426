// An amplifier's reply frame as the bridge hands it back: parsed, its status and its memory data
// read, none of which may read past the reply.
#include "VorUzu/comm/SHIP.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    CSHIP frame;
    frame.getReply().resize(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(frame.getReply().data(), data, size);

    int32_t kind = 0;
    CSHIP::CBytes payload;
    if (frame.parseReply(kind, payload) && static_cast<size_t>(payload.size()) >= size)
        __builtin_trap(); // the payload is always within the reply, after its header
    int32_t status = 0;
    frame.getStatus(status);
    CSHIP::CBytes bytes;
    if (frame.getMemoryData(status, bytes) == CSHIP::MEMORY_OK && static_cast<size_t>(bytes.size()) + 5 > size)
        __builtin_trap();
    return 0;
}
