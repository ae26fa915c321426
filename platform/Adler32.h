#pragma once
// Adler-32 (RFC 1950), as zlib computes it, the configuration file's checksum. Loading and saving
// the largest configuration sum megabytes each time, which a vector unit does several times as
// fast as zlib's loop.
#include <cstddef>
#include <cstdint>

namespace platform {

// The initial value of a sum.
inline constexpr uint32_t kAdler32Start = 1;

// The sum of the bytes, continuing the sum `adler` of the bytes before them.
uint32_t adler32(uint32_t adler, const void* bytes, std::size_t length);

}  // namespace platform
