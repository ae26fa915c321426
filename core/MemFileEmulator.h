#pragma once
// The memory block behind a memory archive: either a caller's fixed buffer (external: never
// grown, never freed) or an owned buffer that grows by 4096-byte pages with one spare page.
// Reads and writes are all or nothing; a transfer that does not fit moves no byte and leaves
// the position where it was. Sizes are 32-bit; the bounds are computed in 64 bits.
#include <cstdint>
#include <cstring>

class CMemFileEmulator {
public:
    static constexpr uint32_t PAGE = 4096;

    CMemFileEmulator() = default;
    virtual ~CMemFileEmulator();
    CMemFileEmulator(const CMemFileEmulator&) = delete;
    CMemFileEmulator& operator=(const CMemFileEmulator&) = delete;

    // Wraps a caller's buffer (size and capacity = size, position 0); refused for a null
    // buffer or size 0.
    bool wrap(void* buffer, uint32_t size);
    // Frees an owned block and forgets any block.
    void release();
    // Copies elementSize x count bytes from the position; answers count, or 0 (nothing read)
    // when the data do not hold them all.
    // Inline: the archive forms make many small transfers.
    uint32_t read(void* destination, uint32_t elementSize, uint32_t count)
    {
        // Both factors are below 2^32, so neither the product nor the end overflows 64 bits.
        const uint64_t bytes = static_cast<uint64_t>(elementSize) * count;
        if (m_nPosition + bytes > m_nSize)
            return 0;
        if (bytes > 0) {
            std::memcpy(destination, m_pData + m_nPosition, bytes);
            m_nPosition += static_cast<uint32_t>(bytes);
        }
        return count;
    }
    // Copies elementSize x count bytes to the position, growing an owned block as needed;
    // answers count, or 0 (nothing written) when they do not fit.
    uint32_t write(const void* source, uint32_t elementSize, uint32_t count)
    {
        const uint64_t bytes = static_cast<uint64_t>(elementSize) * count;
        if (bytes > 0) {
            uint8_t* room = reserve(bytes);
            if (!room)
                return 0;
            std::memcpy(room, source, bytes);
        }
        return count;
    }

    // In-place access, for records that are composed or parsed whole rather than copied field
    // by field. reserve hands out room for bytes more at the position (above 0, and at most
    // the product of two 32-bit sizes as in write), growing an owned block as needed, and
    // moves the position past it for the caller to fill; null, nothing moved, when they do not
    // fit. getCursor is the data from the position on (getRemaining bytes of it); skip moves
    // past bytes of it that were used, refusing (false, nothing moved) more than remains.
    uint8_t* reserve(uint64_t bytes)
    {
        // grow and a wrapped buffer's size refuse 4 GiB anyway; saying it here as well lets
        // the compiler see that no larger copy follows.
        const uint64_t end = m_nPosition + bytes;
        if (end > UINT32_MAX || (end > m_nSize && !grow(end)))
            return nullptr;
        uint8_t* room = m_pData + m_nPosition;
        m_nPosition = static_cast<uint32_t>(end);
        return room;
    }
    const uint8_t* getCursor() const { return m_pData + m_nPosition; }
    bool skip(uint64_t bytes)
    {
        if (bytes > getRemaining())
            return false;
        m_nPosition += static_cast<uint32_t>(bytes);
        return true;
    }
    // Refused for a position not below the size.
    bool seek(uint32_t position);

    uint32_t getPosition() const { return m_nPosition; }
    // Valid data (an owned block) or the whole length of a wrapped buffer.
    uint32_t getSize() const { return m_nSize; }
    uint32_t getCapacity() const { return m_nCapacity; }
    bool isExternal() const { return m_bExternal; }
    const uint8_t* getData() const { return m_pData; }
    uint64_t getRemaining() const { return m_nSize - m_nPosition; }

private:
    bool grow(uint64_t needed);

    uint8_t* m_pData = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nSize = 0;
    uint32_t m_nPosition = 0;
    bool m_bExternal = false;
};
