/*
 * Reads a skin text line by line and hands the parsed values to a store. parseDescriptor cleans
 * each line, follows the current section, looks up the key and passes its id and value to
 * storeBitmapValue or storeColourValue. These read the value with the take functions, which
 * consume what they read from the front of the view they are given, so they must be called in text
 * order. A line that cannot be used is left out of the count and parsing goes on with the next
 * one.
 */
#include "ui/toolkit/SkinDescriptor.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

#include "core/Trace.h"
#include "ui/toolkit/NoCase.h"
#include "ui/toolkit/SkinKeys.h"

namespace ui {
namespace {

enum class Section { None, Bitmaps, Colours };

// The cast matters where char is signed: bytes from 128 up would be negative there and pass for
// blanks, cutting accented letters off the ends of a text.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips spaces only; prepareDescriptorLine has already turned tabs into spaces.
std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

std::string_view trimRight(std::string_view text)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A run of decimal digits at the front of text (consumed), saturating at INT_MAX.
int takeDigits(std::string_view& text)
{
    long long value = 0;
    while (!text.empty() && isDigit(text.front())) {
        value = value * 10 + (text.front() - '0');
        // Clamping after every digit keeps the next step at no more than ten times INT_MAX plus 9,
        // which long long holds, however many digits follow.
        if (value > INT_MAX)
            value = INT_MAX;
        text.remove_prefix(1);
    }
    return static_cast<int>(value);
}

// A decimal number with an optional sign after blanks, as scanf reads one; nothing when no
// digit follows.
std::optional<int> takeNumber(std::string_view& text)
{
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !isDigit(text.front()))
        return std::nullopt;
    const int magnitude = takeDigits(text);
    // The magnitude is at most INT_MAX, so the negation cannot overflow.
    return negative ? -magnitude : magnitude;
}

// A comma after blanks (consumed); false when there is none.
bool takeComma(std::string_view& text)
{
    text = skipBlanks(text);
    if (text.empty() || text.front() != ',')
        return false;
    text.remove_prefix(1);
    return true;
}

// Comma-separated numbers; nothing unless all count of them are there.
template <std::size_t count>
std::optional<std::array<int, count>> takeNumberList(std::string_view text)
{
    // Text after the last wanted number is not looked at: for a count of 3, "1, 2, 3, 4" gives 1,
    // 2, 3.
    std::array<int, count> numbers{};
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && !takeComma(text))
            return std::nullopt;
        const auto number = takeNumber(text);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    return numbers;
}

unsigned alignmentKeyword(std::string_view word)
{
    static constexpr std::pair<std::string_view, unsigned> kKeywords[] = {
        {"TA_BASELINE", 24}, {"TA_BOTTOM", 8}, {"TA_TOP", 0}, {"TA_CENTER", 6}, {"TA_LEFT", 0}, {"TA_RIGHT", 2},
        {"BASELINE", 24},    {"BOTTOM", 8},    {"TOP", 0},    {"CENTER", 6},    {"LEFT", 0},    {"RIGHT", 2},
    };
    word = trimRight(skipBlanks(word));
    for (const auto& [name, value] : kKeywords)
        if (equalsNoCase(word, name))
            return value;
    return 0;  // an unknown keyword adds nothing
}

std::optional<SkinFontInfo> parseFontInfo(std::string_view text)
{
    text = skipBlanks(text);
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    text.remove_prefix(1);
    text = skipBlanks(text);
    const std::size_t close = text.find('"');
    SkinFontInfo font;
    // An unclosed quote gives npos, the largest value, so the other two limits apply; the rest is
    // then empty and the comma test below rejects the font.
    font.face = std::string(text.substr(0, std::min({close, text.size(), kMaxFontFace})));
    text = close == std::string_view::npos ? std::string_view{} : text.substr(close + 1);
    int numbers[6];
    // Each of the six commas must be there, but a number may be missing and then reads as 0: after
    // the face, ",10,,0,1,2,3,LEFT" gives size 10 and weight 0.
    for (int& number : numbers) {
        if (!takeComma(text))
            return std::nullopt;
        number = takeNumber(text).value_or(0);
    }
    if (!takeComma(text))
        return std::nullopt;
    font.size = numbers[0];
    font.weight = numbers[1];
    font.angle = numbers[2];
    font.colour = RGB(numbers[3], numbers[4], numbers[5]);
    // Splits at the first bar only and joins the two values: "CENTER|BASELINE" gives 6 | 24 = 30.
    // Without a bar the whole rest is one keyword.
    const std::size_t bar = text.find('|');
    font.align = alignmentKeyword(text.substr(0, bar));
    if (bar != std::string_view::npos)
        font.align |= alignmentKeyword(text.substr(bar + 1));
    return font;
}

// The tag at the front of the value picks the form: a rectangle, a font, or with neither tag a
// picture's member name with an optional position.
bool storeBitmapValue(int id, std::string_view value, ISkinStore& store, int lineNumber)
{
    static constexpr std::string_view kCoordinates = "[COORDINATES]";
    static constexpr std::string_view kFontInfo = "[FONTINFO]";
    if (startsWithNoCase(value, kCoordinates)) {
        const auto numbers = takeNumberList<4>(value.substr(kCoordinates.size()));
        if (!numbers) {
            trace("skin: descriptor line %d: [COORDINATES] needs four numbers", lineNumber);
            return false;
        }
        return store.storeCoordinates(id, Rect{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]});
    }
    if (startsWithNoCase(value, kFontInfo)) {
        const auto font = parseFontInfo(value.substr(kFontInfo.size()));
        if (!font) {
            trace("skin: descriptor line %d: [FONTINFO] needs \"face\", size, weight, angle, R, G, B, alignment",
                  lineNumber);
            return false;
        }
        return store.storeFont(id, *font);
    }
    const std::size_t comma = value.find(',');
    const std::string_view member = trimRight(value.substr(0, std::min(comma, value.size())).substr(0, kMaxMemberName));
    int position[2] = {0, 0};
    if (comma != std::string_view::npos) {
        std::string_view rest = value.substr(comma + 1);
        for (int& number : position) {
            // Skips everything up to the next digit, signs included, so "bar.bmp, x=12, y=30"
            // gives 12 and 30. A number that is missing stays 0.
            while (!rest.empty() && !isDigit(rest.front()))
                rest.remove_prefix(1);
            if (rest.empty())
                break;
            number = takeDigits(rest);
        }
    }
    // The member is a view into the caller's current line, which is gone after this turn of the
    // loop, so a store that keeps the name must copy it.
    return store.storeBitmap(id, member, position[0], position[1]);
}

bool storeColourValue(int id, std::string_view value, ISkinStore& store, int lineNumber)
{
    const auto rgb = takeNumberList<3>(value);
    if (!rgb) {
        trace("skin: descriptor line %d: a colour needs three numbers R, G, B", lineNumber);
        return false;
    }
    return store.storeColour(id, RGB((*rgb)[0], (*rgb)[1], (*rgb)[2]));
}

} // namespace

std::string prepareDescriptorLine(std::string_view raw)
{
    while (!raw.empty() && isBlank(raw.front()))
        raw.remove_prefix(1);
    // The explicit length 4 makes the NUL part of the set; without it the literal would end there.
    // The right trim comes after this cut, so "A = 5  ; note" becomes "A = 5".
    raw = raw.substr(0, std::min(raw.find_first_of(std::string_view("\r\n;\0", 4)), raw.size()));
    std::string line(trimRight(raw));
    for (char& c : line)
        if (c == '\t')
            c = ' ';
    return line;
}

std::size_t parseDescriptor(std::string_view text, ISkinStore& store)
{
    Section section = Section::None;
    std::size_t stored = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        // Splits at LF alone; the CR of a CRLF ending is removed by prepareDescriptorLine.
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (raw.size() > kMaxDescriptorLine) {
            trace("skin: descriptor line %d is longer than %zu characters; the rest is ignored", lineNumber,
                  kMaxDescriptorLine);
            raw = raw.substr(0, kMaxDescriptorLine);
        }
        const std::string line = prepareDescriptorLine(raw);
        if (line.empty() || line.front() == '/')
            continue;
        // Only the front of the line is compared, so text after the closing bracket does no harm.
        // An unknown section switches storing off until a known one begins.
        if (line.front() == '[') {
            if (startsWithNoCase(line, "[Views]") || startsWithNoCase(line, "[Bitmaps]"))
                section = Section::Bitmaps;
            else if (startsWithNoCase(line, "[Colors]"))
                section = Section::Colours;
            else
                section = Section::None;
            continue;
        }
        if (section == Section::None)
            continue;

        std::string_view rest = line;
        std::size_t keyLength = 0;
        // The key ends at a blank or at "=", so "Key=1" and "Key = 1" give the same token.
        while (keyLength < rest.size() && !isBlank(rest[keyLength]) && rest[keyLength] != '=')
            ++keyLength;
        const std::string_view token = rest.substr(0, keyLength);
        const auto table = section == Section::Bitmaps ? bitmapKeys() : colourKeys();
        const SkinKey* key = token.size() > kMaxKeyToken ? nullptr : findKey(table, token);
        if (!key)
            continue;  // a key of no table: ignored
        rest = skipBlanks(rest.substr(keyLength));
        if (rest.empty() || rest.front() != '=') {
            trace("skin: descriptor line %d: no \"=\" after the key %.*s", lineNumber, static_cast<int>(token.size()),
                  token.data());
            continue;
        }
        const std::string_view value = skipBlanks(rest.substr(1));
        const bool ok = section == Section::Bitmaps ? storeBitmapValue(key->id, value, store, lineNumber)
                                                    : storeColourValue(key->id, value, store, lineNumber);
        // Counts lines, not distinct keys: a repeated key goes to the store again and counts each
        // time the store accepts it.
        if (ok)
            ++stored;
    }
    return stored;
}

} // namespace ui
