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

uint32_t CMemFileEmulator::read(void* destination, uint32_t elementSize, uint32_t count)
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

uint32_t CMemFileEmulator::write(const void* source, uint32_t elementSize, uint32_t count)
{
    const uint64_t bytes = static_cast<uint64_t>(elementSize) * count;
    const uint64_t end = m_nPosition + bytes;
    if (end > m_nSize && !grow(end))
        return 0;
    if (bytes > 0) {
        std::memcpy(m_pData + m_nPosition, source, bytes);
        m_nPosition += static_cast<uint32_t>(bytes);
    }
    return count;
}

bool CMemFileEmulator::seek(uint32_t position)
{
    if (position >= m_nSize)
        return false;
    m_nPosition = position;
    return true;
}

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
