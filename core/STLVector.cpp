/*
 * Writes a vector's header, count and raw elements, but reads back only the header and count,
 * leaving the caller to size its storage and then read the elements itself.
 */
#include "core/STLVector.h"

namespace {
constexpr const char* VECTOR_CLASS_NAME = "CSTLVector";
constexpr uint32_t VECTOR_CLASS_VERSION = 1;
} // namespace

namespace persistence {

bool writeVectorBlock(IArchive& archive, const void* elements, uint32_t width, uint32_t count)
{
    auto* ext = archive.getExt();
    if (!ext || ext->writeClassAndVersion(VECTOR_CLASS_NAME, VECTOR_CLASS_VERSION) != IArchive::AR_OK
        || (archive << count) != IArchive::AR_OK)
        return false;
    // An empty vector ends at its count, so elements may be null then.
    return count == 0 || archive.write(elements, width, count) == IArchive::AR_OK;
}

// Width 4 and count 3 need 12 bytes remaining; count may have changed even when this returns
// false.
bool readVectorCount(IArchive& archive, uint32_t width, uint32_t& count)
{
    auto* ext = archive.getExt();
    uint32_t version = VECTOR_CLASS_VERSION;
    if (!ext || ext->readClassAndVersion(VECTOR_CLASS_NAME, version) != IArchive::AR_OK
        || (archive >> count) != IArchive::AR_OK)
        return false;
    // The stored count is untrusted: nothing is allocated for elements that are not there.
    return static_cast<uint64_t>(count) * width <= ext->getRemaining();
}

} // namespace persistence
