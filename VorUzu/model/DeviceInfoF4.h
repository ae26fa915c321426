#pragma once
// The 17-byte format-4 identity record that a device reports about itself:
//   0 format (4) | 1-3 serial number, 24-bit big-endian | 4-5 platform id (11 bits), variant
//   (5 bits) | 6-7 model number (11 bits), third value (5 bits) | 8-10 not interpreted |
//   11 label length in device memory | 12-13 label address, big-endian | 14 checksum of 0-13 |
//   15 not interpreted | 16 version, major in the high nibble
// A record comes from the network, so it is taken only whole and with a good checksum.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class IString;

class CDeviceInfoF4 {
public:
    static constexpr uint32_t RECORD_LENGTH = 17;
    static constexpr uint8_t FORMAT = 4;

    CDeviceInfoF4();
    virtual ~CDeviceInfoF4() = default;
    CDeviceInfoF4(const CDeviceInfoF4&) = default;
    CDeviceInfoF4& operator=(const CDeviceInfoF4& other);

    // Takes the first min(count, 17) bytes; false for a null buffer or a record that fails its
    // check. On false the record is unchanged.
    bool setRaw(const uint8_t* buffer, size_t count);
    // True and the record takes the bytes only when they are exactly 17, of format 4 and with
    // the right checksum in byte 14.
    bool setRaw(const std::vector<uint8_t>& bytes);
    // The record's own bytes pass the check (a freshly constructed record does not).
    bool isValid() const;

    // Fletcher-style sum over bytes 0 to 13, modulo 255; the second sum is the checksum.
    static uint8_t computeChecksum(const uint8_t* bytes);

    uint32_t getSerialNumber() const;
    int32_t getPlatformId() const;
    int32_t getVariant() const;
    int32_t getModelNumber() const;
    int32_t getModelSubField() const;
    uint32_t getMemoryLength() const;
    uint32_t getMemoryAddress() const;
    void getVersion(int& major, int& minor) const;

    const uint8_t* getRaw() const { return m_bytes.data(); }

private:
    std::array<uint8_t, RECORD_LENGTH> m_bytes{};
};

// Texts that a device keeps in its memory (its label, found through the record's memory address
// and length) write the characters 0x20 to 0x2F as 0xB0 to 0xBF; this turns them back in place.
void convertDeviceMemoryText(IString& text);
