/*
 * Turns the bytes of a BMP file into 32-bit pixels, 0xAARRGGBB with alpha always 255, stored top
 * row first. Header fields are read and checked first, then the channel masks or the palette are
 * prepared, and last each row is converted. Each read depends on an earlier size check, so the
 * checks must stay ahead of the reads they cover. A failed check leaves through refuse() with a
 * message.
 */
#include "ui/toolkit/BmpDecoder.h"

#include <bit>
#include <cstdio>

namespace ui {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Little-endian reads without a bounds check; the caller must have made sure that the bytes exist.
uint32_t u16(std::span<const uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t u32(std::span<const uint8_t> b, std::size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Returns false so that a failed check can set the message and leave in one statement. The formats
// must use %lld, as both values are passed as long long.
bool refuse(std::string& error, const char* format, long long a = 0, long long b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    error = text;
    return false;
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    bool set(uint32_t m)
    {
        mask = m;
        if (m == 0)
            return true;  // the channel reads as 0
        // For the mask 0x7C00 the shift is 10, the field 0x1F and the width 5 bits.
        shift = std::countr_zero(m);
        const uint32_t field = m >> shift;
        bits = std::popcount(field);
        // A run of ones plus one shares no bit with the run: 0x1F & 0x20 is 0. A field with a gap
        // does: 0x5 & 0x6 is 4.
        return (field & (field + 1)) == 0;  // contiguous bits only
    }
    uint8_t read(uint32_t pixel) const
    {
        if (mask == 0)
            return 0;
        const uint32_t value = (pixel & mask) >> shift;
        // Wider channels keep their top 8 bits; a 10-bit 1023 becomes 1023 >> 2 = 255.
        if (bits >= 8)
            return static_cast<uint8_t>(value >> (bits - 8));
        const uint32_t top = (1u << bits) - 1;
        // Scales with rounding so that the largest value reaches 255. For 5 bits top is 31, and 16
        // gives (4080 + 15) / 31 = 132.
        return static_cast<uint8_t>((value * 255 + top / 2) / top);
    }
};

} // namespace

bool decodeBmp(std::span<const uint8_t> bytes, BmpImage& image, std::string& error)
{
    const std::size_t size = bytes.size();
    // The 4 extra bytes cover the info header's size field, which is read before the rest of that
    // header is known to fit.
    if (size < kFileHeaderSize + 4)
        return refuse(error, "%lld bytes are too short for a bitmap", static_cast<long long>(size));
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return refuse(error, "not a bitmap (no \"BM\" signature)");
    const uint32_t fileSize = u32(bytes, 2);
    // A smaller value than the real size is accepted; later checks go by the real size.
    if (fileSize > size)
        return refuse(error, "the header gives %lld bytes, the member holds %lld", fileSize,
                      static_cast<long long>(size));
    const uint32_t pixelOffset = u32(bytes, 10);
    const uint32_t headerSize = u32(bytes, kFileHeaderSize);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return refuse(error, "unsupported info header of %lld bytes", headerSize);
    if (kFileHeaderSize + headerSize > size)
        return refuse(error, "the info header of %lld bytes runs past the member's end", headerSize);

    const std::size_t info = kFileHeaderSize;
    const int32_t width = static_cast<int32_t>(u32(bytes, info + 4));
    const int32_t rawHeight = static_cast<int32_t>(u32(bytes, info + 8));
    const uint32_t planes = u16(bytes, info + 12);
    const uint32_t depth = u16(bytes, info + 14);
    const uint32_t compression = u32(bytes, info + 16);
    const uint32_t coloursUsed = u32(bytes, info + 32);

    // INT32_MIN is refused because negating it below would overflow.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return refuse(error, "invalid size %lld x %lld", width, rawHeight);
    // A negative height means that the rows are stored from the top down.
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    // The product is taken in 64 bits so that it cannot overflow before it is compared.
    if (width > kMaxBmpDimension || height > kMaxBmpDimension ||
        static_cast<int64_t>(width) * height > kMaxBmpPixels)
        return refuse(error, "%lld x %lld pixels exceed the bound", width, height);
    if (planes != 1)
        return refuse(error, "%lld planes (1 expected)", planes);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return refuse(error, "unsupported depth of %lld bits", depth);
    const bool bitfields = compression == kBiBitfields;
    if (compression != kBiRgb && !(bitfields && (depth == 16 || depth == 32)))
        return refuse(error, "unsupported compression %lld at %lld bits", compression, depth);

    // Bit-field masks: inside the longer headers, after the 40-byte one.
    std::size_t tableStart = info + headerSize;
    Channel red, green, blue;
    bool masksValid = true;
    if (bitfields) {
        // The masks begin 40 bytes into the info header. With a 40-byte header they follow it as
        // 12 extra bytes and push the table back; the longer headers contain them.
        std::size_t masksAt = info + 40;
        if (headerSize == 40) {
            if (tableStart + 12 > size)
                return refuse(error, "the bit-field masks run past the member's end");
            tableStart += 12;
        }
        masksValid = red.set(u32(bytes, masksAt)) && green.set(u32(bytes, masksAt + 4)) &&
                     blue.set(u32(bytes, masksAt + 8));
    } else if (depth == 16) {
        // Without explicit masks, 16-bit pixels are 5-5-5 and the top bit is ignored.
        masksValid = red.set(0x7C00) && green.set(0x03E0) && blue.set(0x001F);
    } else if (depth == 32) {
        masksValid = red.set(0xFF0000) && green.set(0xFF00) && blue.set(0xFF);
    }
    if (!masksValid)
        return refuse(error, "bit-field masks with gaps");

    std::vector<uint32_t> palette;
    if (depth <= 8) {
        const uint32_t maximum = 1u << depth;
        // A count of 0 stands for the full palette, such as 16 entries at 4 bits.
        const uint32_t entries = coloursUsed == 0 ? maximum : coloursUsed;
        if (entries > maximum)
            return refuse(error, "a palette of %lld entries at %lld bits", entries, depth);
        if (tableStart + static_cast<uint64_t>(entries) * 4 > size)
            return refuse(error, "the palette of %lld entries runs past the member's end", entries);
        palette.reserve(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            const std::size_t at = tableStart + i * 4;
            // Entries are stored blue, green, red and a fourth byte, which is ignored.
            palette.push_back(0xFF000000u | (bytes[at + 2] << 16) | (bytes[at + 1] << 8) | bytes[at]);
        }
        tableStart += static_cast<std::size_t>(entries) * 4;
    }

    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(width) * depth + 31) / 32) * 4;
    if (pixelOffset < kFileHeaderSize + headerSize)
        return refuse(error, "the pixel offset %lld points into the header", pixelOffset);
    // Covers every row, last padding included, so the loops below need no bounds checks on the
    // pixel bytes.
    if (pixelOffset + stride * static_cast<uint64_t>(height) > size)
        return refuse(error, "the pixels end at %lld, past the member's %lld bytes",
                      static_cast<long long>(pixelOffset + stride * height), static_cast<long long>(size));

    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int32_t row = 0; row < height; ++row) {
        // Bottom-up files hold the last row first: with a height of 10, row 0 is read from stored
        // row 9.
        const std::size_t source = pixelOffset + stride * static_cast<uint64_t>(topDown ? row : height - 1 - row);
        uint32_t* target = &image.pixels[static_cast<std::size_t>(row) * width];
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel;
            if (depth <= 8) {
                const std::size_t bit = static_cast<std::size_t>(x) * depth;
                // The leftmost pixel is in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                const uint32_t index = (bytes[source + bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                // A palette may be shorter than the depth allows, so an index can miss it. The
                // image has its size and some pixels by then, so callers must go by the return
                // value.
                if (index >= palette.size())
                    return refuse(error, "palette index %lld past the palette's %lld entries", index,
                                  static_cast<long long>(palette.size()));
                pixel = palette[index];
            } else if (depth == 24) {
                const std::size_t at = source + static_cast<std::size_t>(x) * 3;
                pixel = 0xFF000000u | (bytes[at + 2] << 16) | (bytes[at + 1] << 8) | bytes[at];
            } else {
                const uint32_t raw = depth == 16 ? u16(bytes, source + x * 2u) : u32(bytes, source + x * 4u);
                pixel = 0xFF000000u | (red.read(raw) << 16) | (green.read(raw) << 8) | blue.read(raw);
            }
            target[x] = pixel;
        }
    }
    return true;
}

} // namespace ui
