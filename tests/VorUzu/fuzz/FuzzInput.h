#pragma once
// The driver's fuzz targets read their input as a script: shape bytes first, then records or
// replies, front to back. Past the end every read gives 0.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzdrv {

class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // count flags from the bits of one byte (repeated past bit 7).
    std::vector<bool> bits(unsigned count)
    {
        const uint8_t value = byte();
        std::vector<bool> result(count);
        for (unsigned i = 0; i < count; ++i)
            result[i] = (value >> (i % 8)) & 1u;
        return result;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace fuzzdrv
