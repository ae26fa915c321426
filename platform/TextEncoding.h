#pragma once
// Conversions between the program's UTF-8 texts and the 8-bit Windows-1252 code page in which
// the configuration file's checksum is computed and in which older 8-bit texts arrive.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view bytes);

// The text with every byte that is not part of a well-formed UTF-8 sequence read as a
// Windows-1252 character (the five bytes the code page leaves undefined become the control
// characters of the same value, as Windows converts them). Valid UTF-8 comes back unchanged.
std::string toValidUtf8(std::string_view bytes);

// A UTF-8 text rendered in Windows-1252, one byte per UTF-16 code unit: characters the code
// page lacks become '?', characters outside the Basic Multilingual Plane (two UTF-16 units) "??".
// The result is as long as the text is in UTF-16 units. A byte outside a well-formed sequence
// counts as one character the code page lacks.
std::string utf8ToCp1252(std::string_view utf8);

// The same rendering handed to a consumer piece by piece, in order: runs of ASCII as views of
// the text itself, every other character as a piece of its own. A consumer such as a checksum
// over the rendering then needs no copy of a text that is nearly all ASCII.
template <class TSink>
void utf8ToCp1252Pieces(std::string_view utf8, TSink&& sink);

namespace detail {
// The length of the run of ASCII bytes at pos.
std::size_t asciiRun(std::string_view text, std::size_t pos);
// The rendering of the character at pos (one or two bytes, in out) and the bytes it took.
std::size_t cp1252Character(std::string_view utf8, std::size_t pos, char (&out)[2], std::size_t& outLength);
}  // namespace detail

template <class TSink>
void utf8ToCp1252Pieces(std::string_view utf8, TSink&& sink)
{
    char rendered[2];
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t ascii = detail::asciiRun(utf8, pos);
        if (ascii > 0)
            sink(utf8.substr(pos, ascii));
        pos += ascii;
        if (pos == utf8.size())
            break;
        std::size_t length = 0;
        pos += detail::cp1252Character(utf8, pos, rendered, length);
        sink(std::string_view(rendered, length));
    }
}

}  // namespace platform
