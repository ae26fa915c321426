/*
 * Decodes UTF-8 one sequence at a time and converts between code points and Windows-1252 bytes.
 * Validation and rendering let asciiRun skip ahead and decode only where it stops; repair
 * validates first and rebuilds the text only when that fails. No state is kept between calls. A
 * decoding position must lie inside the text, because the lead byte is read before the remaining
 * length is checked.
 */
#include "platform/TextEncoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// The characters of the bytes 0x80-0x9F; 0 marks the five bytes the code page leaves undefined.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// Decodes one well-formed sequence at pos; returns its length, or 0 when the bytes there do not
// start one.
std::size_t decodeUtf8(std::string_view text, std::size_t pos, char32_t& cp)
{
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t length;
    char32_t min;
    // C0 and C1 could only start overlong two-byte forms, and F5 upwards would exceed U+10FFFF, so
    // they end in the last branch, as does a continuation byte without a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    // Keeps the loop below from reading past the view when a sequence is cut off.
    if (text.size() - pos < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0,
    // below 0x800. Likewise F4 90 80 80 gives 0x110000, above the limit.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Three bytes are enough because the caller passes only table entries or single byte values, all
// below 0x10000; 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char cp1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    // The index is the byte's offset from 0x80, so U+0153 at index 28 gives 0x9C. U+0081 has no
    // entry and becomes '?'.
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

namespace detail {

// The length of the run of ASCII bytes at pos, 32 and then eight bytes at a time: configuration
// texts are nearly all ASCII, and the per-byte decoding would cost more than parsing them.
std::size_t asciiRun(std::string_view text, std::size_t pos)
{
    const std::size_t start = pos;
    while (text.size() - pos >= 32) {
        uint64_t words[4];
        std::memcpy(words, text.data() + pos, 32);
        // The OR has a top bit set if any of the 32 bytes is non-ASCII. pos then stays at the
        // block's start, and the narrower loops find the exact byte.
        if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u)
            break;
        pos += 32;
    }
    while (text.size() - pos >= 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        if (word & 0x8080808080808080u)
            break;
        pos += 8;
    }
    while (pos < text.size() && static_cast<uint8_t>(text[pos]) < 0x80)
        ++pos;
    return pos - start;
}

std::size_t cp1252Character(std::string_view utf8, std::size_t pos, char (&out)[2], std::size_t& outLength)
{
    char32_t cp;
    const std::size_t length = decodeUtf8(utf8, pos, cp);
    if (length == 0) {  // a stray byte counts as one unrepresentable character
        out[0] = '?';
        outLength = 1;
        return 1;
    }
    if (cp >= 0x10000) {  // a surrogate pair: two UTF-16 units, neither representable
        out[0] = out[1] = '?';
        outLength = 2;
    } else {
        out[0] = cp1252Byte(cp);
        outLength = 1;
    }
    return length;
}

}  // namespace detail

using detail::asciiRun;

bool isValidUtf8(std::string_view bytes)
{
    char32_t cp;
    // The step runs after pos has passed a sequence, so decodeUtf8 sees only a non-ASCII byte,
    // never the end.
    for (std::size_t pos = asciiRun(bytes, 0); pos < bytes.size(); pos += asciiRun(bytes, pos)) {
        const std::size_t length = decodeUtf8(bytes, pos, cp);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::string toValidUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char32_t cp;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = decodeUtf8(bytes, pos, cp);
        if (length > 0) {
            out.append(bytes.substr(pos, length));
            pos += length;
            continue;
        }
        // Just one byte is consumed, so decoding resumes at the next: E2 41 becomes U+00E2
        // followed by 'A'.
        const uint8_t stray = static_cast<uint8_t>(bytes[pos++]);
        const bool highBlock = stray >= 0x80 && stray <= 0x9F;
        const char32_t mapped = highBlock ? kCp1252High[stray - 0x80] : 0;
        appendUtf8(out, mapped != 0 ? mapped : stray);
    }
    return out;
}

std::string utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    // Enough for the whole result, as no sequence renders to more bytes than it occupies.
    out.reserve(utf8.size());
    // Each piece is copied at once, since a non-ASCII one views a buffer that the next overwrites.
    utf8ToCp1252Pieces(utf8, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

}  // namespace platform
