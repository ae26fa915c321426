#pragma once
// The hash by which the XML layer compares attribute names: from a name's length and its first
// and last eight bytes (all of it for the names the program writes). It is computed for every
// attribute set, parsed or searched, and only spares most name comparisons, so it must be cheap
// more than thorough.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

inline uint32_t xmlNameHash(std::string_view name)
{
    const char* text = name.data();
    const std::size_t length = name.size();
    uint64_t head = 0;
    uint64_t tail = 0;
    if (length >= 8) {
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + length - 8, 8);
    } else if (length >= 4) {
        uint32_t first, last;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + length - 4, 4);
        head = first;
        tail = last;
    } else if (length > 0) {
        head = static_cast<uint8_t>(text[0]) | static_cast<uint64_t>(static_cast<uint8_t>(text[length / 2])) << 8 |
               static_cast<uint64_t>(static_cast<uint8_t>(text[length - 1])) << 16;
    }
    const uint64_t mixed = (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ length;
    return static_cast<uint32_t>(mixed ^ (mixed >> 29) ^ (mixed >> 47));
}

}  // namespace platform
