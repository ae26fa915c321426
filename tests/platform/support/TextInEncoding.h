#pragma once
// A UTF-8 text written in another of the encodings the general XML parser detects by itself
// (UTF-16 and UTF-32 in either byte order, with or without a byte order mark), so that tests and
// benchmarks can hand the same document to it in each of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace test_support {

enum class Encoding { kUtf8, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

struct EncodingOfText {
    Encoding encoding;
    bool byteOrderMark;
    const char* name;
};

// Every way of writing a text that the parser detects, UTF-8 first.
inline constexpr EncodingOfText kDetectedEncodings[] = {
    {Encoding::kUtf8, false, "UTF-8"},
    {Encoding::kUtf16Le, true, "UTF-16 LE with a byte order mark"},
    {Encoding::kUtf16Le, false, "UTF-16 LE"},
    {Encoding::kUtf16Be, true, "UTF-16 BE with a byte order mark"},
    {Encoding::kUtf16Be, false, "UTF-16 BE"},
    {Encoding::kUtf32Le, true, "UTF-32 LE with a byte order mark"},
    {Encoding::kUtf32Le, false, "UTF-32 LE"},
    {Encoding::kUtf32Be, true, "UTF-32 BE with a byte order mark"},
    {Encoding::kUtf32Be, false, "UTF-32 BE"},
};

namespace detail {

// One code unit of `width` bytes at `out`, in the byte order asked for; past it.
inline char* putUnit(char* out, uint32_t unit, std::size_t width, bool bigEndian)
{
    for (std::size_t i = 0; i < width; ++i)
        *out++ = static_cast<char>(unit >> (8 * (bigEndian ? width - 1 - i : i)) & 0xFF);
    return out;
}

}  // namespace detail

// `utf8` (valid UTF-8) in the encoding; a byte order mark first when asked for. Tests write texts
// of megabytes, so the units go straight into a buffer of the longest length.
inline std::string inEncoding(std::string_view utf8, Encoding encoding, bool byteOrderMark = false)
{
    if (encoding == Encoding::kUtf8)
        return (byteOrderMark ? "\xEF\xBB\xBF" : "") + std::string(utf8);
    const bool bigEndian = encoding == Encoding::kUtf16Be || encoding == Encoding::kUtf32Be;
    const std::size_t width = encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be ? 2 : 4;
    // No character takes more units than UTF-8 bytes.
    std::string out((utf8.size() + 1) * width, '\0');
    char* at = out.data();
    if (byteOrderMark)
        at = detail::putUnit(at, 0xFEFF, width, bigEndian);
    for (std::size_t next = 0; next < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[next]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i)
            codePoint = codePoint << 6 | (static_cast<unsigned char>(utf8[next + i]) & 0x3F);
        next += length;
        if (width == 2 && codePoint > 0xFFFF) {
            at = detail::putUnit(at, 0xD800 + ((codePoint - 0x10000) >> 10), width, bigEndian);
            at = detail::putUnit(at, 0xDC00 + ((codePoint - 0x10000) & 0x3FF), width, bigEndian);
        } else {
            at = detail::putUnit(at, codePoint, width, bigEndian);
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

}  // namespace test_support
