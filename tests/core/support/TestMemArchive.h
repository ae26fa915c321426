#pragma once
// A memory archive for tests of records composed or parsed in place: its typed 32-bit values
// are little-endian or, as in the network archive, big-endian; and it either hands out its
// block like every memory archive or keeps it to itself, so that the same records go field by
// field through the typed operators. Both ways must give the same bytes and the same results;
// it counts the 32-bit typed transfers, so a test sees which way a record went.
#include <cstdint>

#include "core/MemArchive.h"
#include "tests/core/support/ArchiveBytes.h"

namespace archivetest {

class CTestMemArchive : public CMemArchive {
public:
    CTestMemArchive(void* buffer, uint32_t size, int32_t mode, bool networkOrder, bool inPlace)
        : CMemArchive(buffer, size, mode, networkOrder)
    {
        if (!inPlace)
            setBlock(nullptr, networkOrder);
    }
    // Over the whole of a byte vector (an empty one gives an owned block).
    CTestMemArchive(Bytes& bytes, int32_t mode, bool networkOrder, bool inPlace)
        : CTestMemArchive(bytes.data(), uint32_t(bytes.size()), mode, networkOrder, inPlace)
    {
    }

    using CMemArchive::operator<<;
    using CMemArchive::operator>>;

    int typedTransfers() const { return m_nTyped; }

    int32_t operator<<(uint32_t value) override
    {
        ++m_nTyped;
        if (!isNetworkOrder())
            return CMemArchive::operator<<(value);
        const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                                  uint8_t(value)};
        return write(bytes, 1, 4);
    }

    int32_t operator>>(uint32_t& value) override
    {
        ++m_nTyped;
        if (!isNetworkOrder())
            return CMemArchive::operator>>(value);
        uint8_t bytes[4];
        const int32_t result = read(bytes, 1, 4);
        if (result == AR_OK)
            value = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        return result;
    }

private:
    int m_nTyped = 0;
};

} // namespace archivetest
