#pragma once
// The number that identifies one physical device or bridge for the life of the process.
#include <compare>
#include <cstdint>

class CUniqueID {
public:
    CUniqueID() = default;
    explicit CUniqueID(uint32_t value) : m_nValue(value) {}
    virtual ~CUniqueID() = default;
    CUniqueID(const CUniqueID&) = default;
    CUniqueID& operator=(const CUniqueID&) = default;

    uint32_t getValue() const { return m_nValue; }
    // 0 stands for no identity: a configured device or bridge that is not bound.
    bool isEmpty() const { return m_nValue == 0; }

    friend bool operator==(const CUniqueID& a, const CUniqueID& b) { return a.m_nValue == b.m_nValue; }
    friend std::strong_ordering operator<=>(const CUniqueID& a, const CUniqueID& b)
    {
        return a.m_nValue <=> b.m_nValue;
    }

private:
    uint32_t m_nValue = 0;
};
