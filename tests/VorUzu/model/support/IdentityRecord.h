#pragma once
// The fields of an amplifier's identity record (format F4) that name it: the serial number in
// bytes 1 to 3, the platform id and the model number each in the upper 11 bits of a 16-bit
// field. The caller sets any further bytes and then the checksum (byte 14).
#include <cstdint>

#include "VorUzu/model/DeviceInfoF4.h"

namespace modeltest {

inline void writeIdentity(uint8_t* bytes, uint32_t serial, uint16_t platform, uint16_t model)
{
    bytes[0] = CDeviceInfoF4::FORMAT;
    bytes[1] = static_cast<uint8_t>(serial >> 16);
    bytes[2] = static_cast<uint8_t>(serial >> 8);
    bytes[3] = static_cast<uint8_t>(serial);
    bytes[4] = static_cast<uint8_t>(platform >> 3);
    bytes[5] = static_cast<uint8_t>(platform << 5);
    bytes[6] = static_cast<uint8_t>(model >> 3);
    bytes[7] = static_cast<uint8_t>(model << 5);
}

} // namespace modeltest
