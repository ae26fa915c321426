/*
 * Manages the block under the class's inline transfers: wrapping, freeing, seeking and growing.
 * m_bExternal records the ownership, so only a block allocated here is ever freed or replaced.
 */
#include "core/MemFileEmulator.h"

#include <cstring>
#include <new>

CMemFileEmulator::~CMemFileEmulator()
{
    release();
}

bool CMemFileEmulator::wrap(void* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return false;
    // Frees an owned block first, so buffer must not point into it.
    release();
    m_pData = static_cast<uint8_t*>(buffer);
    m_bExternal = true;
    m_nSize = size;
    m_nCapacity = size;
    m_nPosition = 0;
    return true;
}

void CMemFileEmulator::release()
{
    if (m_pData && !m_bExternal)
        delete[] m_pData;
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nSize = 0;
    m_nPosition = 0;
    m_bExternal = false;
}

bool CMemFileEmulator::seek(uint32_t position)
{
    // The end itself is refused, so even position 0 fails on an empty block.
    if (position >= m_nSize)
        return false;
    m_nPosition = position;
    return true;
}

// A need of 4096 bytes asks for a capacity of 8192, and 4097 for 12288. On failure the block and
// its size stay unchanged.
bool CMemFileEmulator::grow(uint64_t needed)
{
    // One spare page at least, so a run of small writes reallocates once per page.
    const uint64_t capacity = ((needed + PAGE - 1) / PAGE + 1) * PAGE;
    if (m_bExternal || capacity > UINT32_MAX)
        return false;
    if (m_nCapacity < capacity) {
        auto* block = new (std::nothrow) uint8_t[capacity];
        if (!block)
            return false;
        if (m_nSize > 0)
            std::memcpy(block, m_pData, m_nSize);
        delete[] m_pData;
        m_pData = block;
        m_nCapacity = static_cast<uint32_t>(capacity);
    }
    m_nSize = static_cast<uint32_t>(needed);
    return true;
}
