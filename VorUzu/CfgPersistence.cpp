/*
 * Keeps named settings as text in one section of one of two settings files, both chosen by
 * setSection. Typed readers fetch the stored text through readStored or readValue, parse it and
 * fall back to the caller's default; typed writers format their value and pass it to writeValue.
 * An access opens the key, does one file read or update and closes the key again, so no contents
 * are cached between calls. Until setSection has succeeded, reads find nothing and writes return
 * false.
 */
#include "VorUzu/CfgPersistence.h"

#include "core/Trace.h"
#include "platform/SettingsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

namespace {

platform::SettingsFile fileOf(int hive)
{
    return platform::SettingsFile(platform::SettingsFile::pathOf(static_cast<platform::SettingsFile::Hive>(hive)));
}

const char* skipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return text;
}

// A floating-point number at the start of the text, read the same in every locale.
std::optional<double> leadingNumber(const char* text)
{
    // std::from_chars skips no blanks and takes no leading plus, so both are stepped over here.
    // Text after the number is ignored: "12 ms" gives 12.
    text = skipBlanks(text);
    if (*text == '+')
        ++text;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

}  // namespace

bool CCfgPersistence::setSection(const char* section, int hive)
{
    // A refused section or hive leaves the earlier selection in force. fileOf casts the hive
    // unchecked, so the range is enforced here.
    if (section == nullptr || section[0] == '\0' || (hive != 0 && hive != 1))
        return false;
    std::string path = std::string(PROGRAM_KEY) + "\\" + section;
    // The limit covers the whole path, program key and backslash included.
    if (path.size() > MAX_KEY_PATH)
        return false;
    m_keyPath = std::move(path);
    m_hive = hive;
    return true;
}

bool CCfgPersistence::deleteSection()
{
    if (m_keyPath.empty())
        return false;
    return static_cast<bool>(
        fileOf(m_hive).update([this](platform::SettingsContents& contents) { return contents.removeSection(m_keyPath); }));
}

bool CCfgPersistence::openKey(bool forWriting)
{
    // The key doesn't nest: a second open before closeKey fails.
    if (m_bOpen || m_keyPath.empty())
        return false;
    if (!forWriting) {
        std::string problem;
        platform::SettingsContents contents = fileOf(m_hive).read(problem);
        // A persisting problem is traced once, not on every read; a clean read resets this, so its
        // return is traced again.
        if (!problem.empty() && problem != m_lastProblem)
            trace("settings: %s; what could not be read takes its default", problem.c_str());
        m_lastProblem = problem;
        // Returning here leaves the key closed, so callers call closeKey only after a successful
        // open.
        if (!contents.hasSection(m_keyPath))
            return false;
        m_openContents = std::move(contents);
    }
    m_bOpen = true;
    m_bOpenForWriting = forWriting;
    return true;
}

void CCfgPersistence::closeKey()
{
    m_openContents = {};
    m_bOpen = false;
    m_bOpenForWriting = false;
}

std::optional<std::string> CCfgPersistence::readStored(const char* name)
{
    if (name == nullptr || !openKey(false))
        return std::nullopt;
    // The value has to be taken before closeKey empties the contents.
    std::optional<std::string> stored = m_openContents.value(m_keyPath, name);
    closeKey();
    return stored;
}

bool CCfgPersistence::readValue(const char* name, char* buffer, std::size_t size)
{
    const std::optional<std::string> stored = readStored(name);
    // A size of 0 would make size - 1 below wrap round to a huge length.
    if (!stored || size == 0)
        return false;
    // Longer text is cut to leave room for the terminator: with size 8, at most 7 characters are
    // copied.
    const std::size_t length = std::min(stored->size(), size - 1);
    std::memcpy(buffer, stored->data(), length);
    buffer[length] = '\0';
    return true;
}

bool CCfgPersistence::writeValue(const char* name, std::string_view text)
{
    if (name == nullptr || !openKey(true))
        return false;
    // Opening for writing loads nothing; the change is made on the contents that update hands to
    // the lambda.
    const platform::FileResult written = fileOf(m_hive).update(
        [&](platform::SettingsContents& contents) { return contents.setValue(m_keyPath, name, text); });
    if (!written && !written.message.empty())
        trace("settings: %s", written.message.c_str());
    closeKey();
    return written.ok;
}

CSTLString CCfgPersistence::readString(const char* name, const IString& defaultValue)
{
    CSTLString text;
    text.assign(readString(name, defaultValue.c_str()));
    return text;
}

const char* CCfgPersistence::readString(const char* name, const char* defaultValue)
{
    // The result may point into the member buffer, which the next string read overwrites. The
    // numeric and bool readers use buffers of their own.
    return readValue(name, m_valueBuffer, sizeof m_valueBuffer) ? m_valueBuffer : defaultValue;
}

bool CCfgPersistence::readBool(const char* name, bool defaultValue)
{
    char text[NUMBER_TEXT_SIZE];
    if (!readValue(name, text, sizeof text))
        return defaultValue;
    // The whole text must match, in either case; "1" or "true " gives the default.
    if (::strcasecmp(text, "true") == 0)
        return true;
    if (::strcasecmp(text, "false") == 0)
        return false;
    return defaultValue;
}

double CCfgPersistence::readDouble(const char* name, double defaultValue)
{
    char text[NUMBER_TEXT_SIZE];
    if (!readValue(name, text, sizeof text))
        return defaultValue;
    return leadingNumber(text).value_or(defaultValue);
}

unsigned CCfgPersistence::readUInt(const char* name, unsigned defaultValue)
{
    char text[NUMBER_TEXT_SIZE];
    if (!readValue(name, text, sizeof text))
        return defaultValue;
    const std::optional<double> number = leadingNumber(text);
    if (!number)
        return defaultValue;
    // Adding a half and truncating rounds to nearest: 2.5 becomes 3, -0.4 becomes 0, while -0.6
    // stays negative and gives the default.
    const double rounded = *number + 0.5;
    // NaN fails both comparisons; the conversion below is defined only inside the range.
    if (!(rounded >= 0.0 && rounded < 4294967296.0))
        return defaultValue;
    return static_cast<unsigned>(rounded);
}

int CCfgPersistence::readInt(const char* name, int defaultValue)
{
    char text[NUMBER_TEXT_SIZE];
    if (!readValue(name, text, sizeof text))
        return defaultValue;
    // Unlike readUInt, this parses whole digits only, so "12.7" gives 12, and text without digits
    // gives 0 rather than the default.
    const char* digits = skipBlanks(text);
    const bool negative = *digits == '-';
    if (*digits == '-' || *digits == '+')
        ++digits;
    long long value = 0;
    // One above the int maximum, so that the negated value can still reach the int minimum.
    // Capping at each digit keeps value * 10 from overflowing however long the number is:
    // "9999999999" ends as 2147483647, with a minus as -2147483648.
    constexpr long long limit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; *digits >= '0' && *digits <= '9'; ++digits)
        value = std::min(value * 10 + (*digits - '0'), limit);
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool CCfgPersistence::writeString(const char* name, const IString& value)
{
    return writeValue(name, value.c_str());
}

bool CCfgPersistence::writeString(const char* name, const char* text)
{
    return writeValue(name, text != nullptr ? text : "");
}

bool CCfgPersistence::writeBool(const char* name, bool value)
{
    return writeValue(name, value ? "true" : "false");
}

bool CCfgPersistence::writeDouble(const char* name, double value)
{
    char text[NUMBER_TEXT_SIZE];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // std::to_chars writes no terminator, so the length comes from end. Its shortest form reads
    // back as the same double.
    return error == std::errc() && writeValue(name, std::string_view(text, static_cast<std::size_t>(end - text)));
}

bool CCfgPersistence::writeUInt(const char* name, unsigned value)
{
    return writeValue(name, std::to_string(value));
}

bool CCfgPersistence::writeInt(const char* name, int value)
{
    return writeValue(name, std::to_string(value));
}

unsigned CCfgPersistence::readBinary(const char* name, void* buffer, unsigned elementSize, unsigned count)
{
    const std::size_t bytes = static_cast<std::size_t>(elementSize) * count;
    if (buffer == nullptr || bytes == 0)
        return 0;
    const std::optional<std::string> stored = readStored(name);
    // The stored size must match exactly, two hex digits a byte: 2 elements of 4 bytes need 16
    // characters.
    if (!stored || stored->size() != bytes * 2)
        return 0;
    // Decoding goes to a temporary, so a bad digit halfway leaves the caller's buffer untouched.
    std::string decoded(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned byte = 0;
        const char* pair = stored->data() + 2 * i;
        const auto [end, error] = std::from_chars(pair, pair + 2, byte, 16);
        // The end check catches a pair such as "7g", where parsing succeeds after one digit.
        if (error != std::errc() || end != pair + 2)
            return 0;
        decoded[i] = static_cast<char>(byte);
    }
    std::memcpy(buffer, decoded.data(), bytes);
    return count;
}

unsigned CCfgPersistence::writeBinary(const char* name, const void* data, unsigned elementSize, unsigned count)
{
    static const char kHex[] = "0123456789abcdef";
    const std::size_t bytes = static_cast<std::size_t>(elementSize) * count;
    if (data == nullptr || bytes == 0)
        return 0;
    const auto* source = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; ++i) {
        // High digit first, as readBinary expects: byte 0x3F becomes "3f".
        text += kHex[source[i] >> 4];
        text += kHex[source[i] & 0x0F];
    }
    // Success is reported in elements, not bytes, as in readBinary.
    return writeValue(name, text) ? count : 0;
}
