#pragma once
// The decoder of the Windows BMP members of skin archives. It takes 1, 4, 8, 16, 24 and 32 bits
// per pixel, uncompressed or with bit-field masks (16 and 32 bits), the 40-byte info header and
// its longer V4/V5 forms, bottom-up and top-down rows; it uses the pixel offset of the file
// header. Everything else is refused: compressed forms, a header, palette or pixel block that
// claims more than the member holds, a palette index past the palette, and sizes above
// kMaxBmpDimension per side or kMaxBmpPixels in all.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ui {

inline constexpr int kMaxBmpDimension = 8192;
inline constexpr int64_t kMaxBmpPixels = 16 * 1024 * 1024;

struct BmpImage {
    int width = 0;
    int height = 0;                // rows; a top-down bitmap's height is its absolute height
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB, top row first
};

// Decodes the member's bytes into image; false with the reason in error when refused.
bool decodeBmp(std::span<const uint8_t> bytes, BmpImage& image, std::string& error);

} // namespace ui
