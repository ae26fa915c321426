/*
 * Takes in an identity record only when its length, format and checksum are right, and decodes
 * fields from the stored bytes on request. Both setRaw forms end in the vector one, so the check
 * is made in one place; the getters do not repeat it.
 */
#include "VorUzu/model/DeviceInfoF4.h"

#include <algorithm>

#include "core/STLString.h"

namespace {
constexpr size_t CHECKED_BYTES = 14;
constexpr size_t CHECKSUM_BYTE = 14;
} // namespace

CDeviceInfoF4::CDeviceInfoF4()
{
    // The checksum byte stays 0 while the sum over these bytes is 14 x 4 = 56, so isValid is false
    // until a record is taken.
    m_bytes[0] = FORMAT;
}

CDeviceInfoF4& CDeviceInfoF4::operator=(const CDeviceInfoF4& other)
{
    m_bytes = other.m_bytes;
    return *this;
}

bool CDeviceInfoF4::setRaw(const uint8_t* buffer, size_t count)
{
    if (!buffer)
        return false;
    // A short buffer gives a short vector, which the other form refuses.
    return setRaw(std::vector<uint8_t>(buffer, buffer + std::min<size_t>(count, RECORD_LENGTH)));
}

bool CDeviceInfoF4::setRaw(const std::vector<uint8_t>& bytes)
{
    // The size test comes first because the others index into the vector.
    if (bytes.size() != RECORD_LENGTH || bytes[0] != FORMAT ||
        bytes[CHECKSUM_BYTE] != computeChecksum(bytes.data()))
        return false;
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
    return true;
}

bool CDeviceInfoF4::isValid() const
{
    return m_bytes[0] == FORMAT && m_bytes[CHECKSUM_BYTE] == computeChecksum(m_bytes.data());
}

uint8_t CDeviceInfoF4::computeChecksum(const uint8_t* bytes)
{
    unsigned s1 = 0;
    unsigned s2 = 0;
    for (size_t i = 0; i < CHECKED_BYTES; ++i) {
        s1 = (s1 + bytes[i]) % 255;
        s2 = (s2 + s1) % 255;
    }
    return static_cast<uint8_t>(s2);
}

uint32_t CDeviceInfoF4::getSerialNumber() const
{
    return (uint32_t{m_bytes[1]} << 16) | (uint32_t{m_bytes[2]} << 8) | m_bytes[3];
}

// With bytes 4 and 5 as 0x00 and 0xA3 (163), the platform is 0 x 8 + 5 = 5 and the variant 3.
int32_t CDeviceInfoF4::getPlatformId() const { return m_bytes[4] * 8 + m_bytes[5] / 32; }
int32_t CDeviceInfoF4::getVariant() const { return m_bytes[5] % 32; }
int32_t CDeviceInfoF4::getModelNumber() const { return m_bytes[6] * 8 + m_bytes[7] / 32; }
int32_t CDeviceInfoF4::getModelSubField() const { return m_bytes[7] % 32; }
uint32_t CDeviceInfoF4::getMemoryLength() const { return m_bytes[11]; }
uint32_t CDeviceInfoF4::getMemoryAddress() const { return m_bytes[12] * 256u + m_bytes[13]; }

void CDeviceInfoF4::getVersion(int& major, int& minor) const
{
    major = m_bytes[16] / 16;
    minor = m_bytes[16] % 16;
}

void convertDeviceMemoryText(IString& text)
{
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        char& c = text.elementAt(i);
        const auto byte = static_cast<uint8_t>(c);
        // Compared as unsigned, since a signed char would be negative here. 0xB5 becomes 0x25.
        if (byte >= 0xB0 && byte <= 0xBF)
            c = static_cast<char>(byte - 0x90);
    }
}
