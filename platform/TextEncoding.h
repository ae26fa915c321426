#pragma once
// Conversions between the program's UTF-8 texts and the 8-bit Windows-1252 code page in which
// the configuration file's checksum is computed and in which older 8-bit texts arrive.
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

}  // namespace platform
