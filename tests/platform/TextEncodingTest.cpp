// UTF-8 checks and the Windows-1252 rendering that the configuration file's checksum is
// computed over.
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::isValidUtf8;
using platform::toValidUtf8;
using platform::utf8ToCp1252;

TEST(TextEncodingTest, TellsWellFormedUtf8)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},              // e acute
        {"\xF0\x9F\x98\x80", true},      // outside the BMP
        {"\xEF\xBF\xBF", true},          // U+FFFF
        {"\xC0\xAF", false},             // overlong '/'
        {"\xE0\x80\xAF", false},         // overlong, three bytes
        {"\xED\xA0\x80", false},         // a surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xE2\x82", false},             // truncated
        {"\x80", false},                 // a lone continuation byte
        {"\xE9t\xE9", false},            // Windows-1252 text
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isValidUtf8(text), valid) << text;
}

TEST(TextEncodingTest, RendersOneWindows1252BytePerUtf16Unit)
{
    const std::pair<const char*, std::string> cases[] = {
        {"Amp 1", "Amp 1"},
        {"\xC3\xA9", "\xE9"},                 // U+00E9 keeps its value
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},     // the ends of the Latin-1 block
        {"\xE2\x82\xAC", "\x80"},             // euro sign
        {"\xE2\x80\x9A", "\x82"},             // single low quote
        {"\xC5\xB8", "\x9F"},                 // Y with diaeresis
        {"\xC2\x81", "?"},                    // a C1 control: the code page has no such character
        {"\xCE\xA9", "?"},                    // omega
        {"\xF0\x9F\x98\x80", "??"},           // outside the BMP: two units
        {"a\xE2\x82\xAC" "b\xCE\xA9" "c", "a\x80" "b?c"},
    };
    for (const auto& [utf8, expected] : cases)
        EXPECT_EQ(utf8ToCp1252(utf8), expected) << utf8;

    // Long runs of ASCII are skipped many bytes at a time: a character anywhere in them, or
    // right after them, is still found.
    for (std::size_t at = 0; at <= 80; ++at) {
        const std::string ascii(at, 'x');
        const std::string tail(80 - at, 'y');
        EXPECT_EQ(utf8ToCp1252(ascii + "\xE2\x82\xAC" + tail), ascii + "\x80" + tail) << at;
        EXPECT_FALSE(platform::isValidUtf8(ascii + "\xE2\x82" + tail)) << at;
    }
}

TEST(TextEncodingTest, ReadsStrayBytesAsWindows1252)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Amp \xC3\xA9", "Amp \xC3\xA9"},                       // valid text stays as it is
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"\x80", "\xE2\x82\xAC"},                               // euro sign
        {"\x81", "\xC2\x81"},                                   // undefined: the control of that value
        {"\xE2\x82\xAC\x80", "\xE2\x82\xAC\xE2\x82\xAC"},       // a valid sequence next to a stray byte
        {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},                   // a truncated sequence: two stray bytes
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(toValidUtf8(bytes), expected) << bytes;

    // Every byte that the code page defines comes back as itself through both conversions.
    for (int value = 0x80; value <= 0xFF; ++value) {
        const std::string byte(1, static_cast<char>(value));
        const std::string utf8 = toValidUtf8(byte);
        EXPECT_TRUE(isValidUtf8(utf8)) << value;
        const bool undefined = value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
        EXPECT_EQ(utf8ToCp1252(utf8), undefined ? "?" : byte) << value;
    }
}

}  // namespace
