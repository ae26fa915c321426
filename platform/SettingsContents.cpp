/*
 * Turns settings text into a list of lines and back, so that an edit touches only the lines it
 * concerns and foreign lines survive. Parsing sorts each line into section, value or other and
 * keeps a value in its escaped form; look-ups walk the list and decode on the way out, and changes
 * encode on the way in. A value belongs to the nearest section line above it, so the order of the
 * list carries the structure. Look-ups return an index, which holds only until the list is next
 * changed.
 */
#include "platform/SettingsContents.h"

#include "platform/TextEncoding.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t npos = std::string::npos;

// Stray carriage returns count as blanks, so that a line reads the same with any line ends.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Works without the locale, so names compare alike under any language setting; bytes outside A to
// Z, including those of UTF-8 sequences, must match exactly.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// A name fits one line of the file and reads back as itself.
bool isWritableName(std::string_view name)
{
    // The parser trims names, so a blank at either end would be lost and the name would no longer
    // be found after a reload.
    if (name.empty() || isBlank(name.front()) || isBlank(name.back()))
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when none starts there.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at)
{
    // The lead byte only suggests a length; isValidUtf8 decides. A lone continuation byte such as
    // 0x80 gets length 1 and is refused there, and a sequence cut off by the end of the text gives
    // 0.
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (at + length > text.size())
        return 0;
    return isValidUtf8(text.substr(at, length)) ? length : 0;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::string SettingsContents::escape(std::string_view bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        const auto byte = static_cast<unsigned char>(c);
        // The parser trims blanks around a value, so a space in first or last place has to be
        // escaped to survive; one between other characters stays readable.
        const bool atEnd = i == 0 || i + 1 == bytes.size();
        if (c == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        // Zero marks a byte to be written in hexadecimal. For a space, an "a" and a line feed the
        // result is \x20a\x0A: the space is at an end and the line feed is below 0x20, where it
        // would otherwise split the line.
        const std::size_t sequence = byte < 0x20 || byte == 0x7F || (c == ' ' && atEnd) ? 0 : utf8SequenceAt(bytes, i);
        if (sequence == 0) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
            // Only one byte is consumed, so after a broken sequence the scan resumes at the very
            // next byte and can pick up valid text there.
            ++i;
        } else {
            out.append(bytes.substr(i, sequence));
            i += sequence;
        }
    }
    return out;
}

std::optional<std::string> SettingsContents::unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        // Four characters are needed from the backslash on: "\x4" at index 0 has size 3, and 0 + 4
        // > 3 refuses it. The size test comes first, which keeps the reads after it within the
        // text.
        if (i + 4 > text.size() || text[i + 1] != 'x')
            return std::nullopt;
        const int high = hexDigit(text[i + 2]);
        const int low = hexDigit(text[i + 3]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Exactly two digits are taken, so a digit that follows is plain text: \x41B gives 0x41 (4
        // * 16 + 1), then the letter B.
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return out;
}

SettingsContents SettingsContents::parse(std::string_view text)
{
    SettingsContents contents;
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed takes all the remaining text. Since text() ends each
        // line with a line feed, such a file gains one when written.
        text.remove_prefix(end == npos ? text.size() : end + 1);
        while (!line.empty() && line.back() == '\r')  // CR LF line ends, and strays before them
            line.remove_suffix(1);

        const std::string_view content = trim(line);
        Line parsed;
        parsed.text = std::string(line);
        // This test comes before the search for "=", so a commented-out setting stays a comment
        // and is not counted as a problem.
        if (content.empty() || content.front() == ';' || content.front() == '#') {
            // blank or comment
        } else if (content.front() == '[' && content.back() == ']' && content.size() >= 2) {
            const std::string_view name = trim(content.substr(1, content.size() - 2));
            parsed = {Line::Section, std::string(name), {}};
            inSection = true;
        } else if (const std::size_t equals = content.find('='); equals != npos && inSection) {
            // The first "=" divides the line, so a value may itself contain that character:
            // "a=b=c" is the value "b=c" under the name "a". Without a section above it the line
            // is counted as a problem.
            const std::string_view name = trim(content.substr(0, equals));
            const std::string_view raw = trim(content.substr(equals + 1));
            // The escapes are decoded here only to check them; the raw text is stored, so an
            // untouched value keeps its spelling, such as lower-case hexadecimal digits. On
            // failure the line stays of kind Other with its full text.
            if (!name.empty() && unescape(raw))
                parsed = {Line::Value, std::string(name), std::string(raw)};
            else
                ++contents.m_problems;
        } else {
            ++contents.m_problems;
        }
        contents.m_lines.push_back(std::move(parsed));
    }
    return contents;
}

std::string SettingsContents::text() const
{
    std::string out;
    for (const Line& line : m_lines) {
        switch (line.kind) {
        case Line::Section:
            out += '[' + line.text + ']';
            break;
        case Line::Value:
            out += line.text + '=' + line.raw;
            break;
        case Line::Other:
            out += line.text;
            break;
        }
        out += '\n';
    }
    return out;
}

std::size_t SettingsContents::findSection(std::string_view section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].text, section))
            return i;
    return npos;
}

// A section may occur in several blocks, and each header switches the search on or off. With
// duplicates the first match in file order wins, for reading and for setValue alike.
std::size_t SettingsContents::findValue(std::string_view section, std::string_view name) const
{
    bool inside = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Line::Section)
            inside = sameName(line.text, section);
        else if (inside && line.kind == Line::Value && sameName(line.text, name))
            return i;
    }
    return npos;
}

bool SettingsContents::hasSection(std::string_view section) const
{
    return findSection(section) != npos;
}

std::optional<std::string> SettingsContents::value(std::string_view section, std::string_view name) const
{
    const std::size_t at = findValue(section, name);
    if (at == npos)
        return std::nullopt;
    return unescape(m_lines[at].raw);
}

bool SettingsContents::setValue(std::string_view section, std::string_view name, std::string_view bytes)
{
    // Each refused name would read back as something else: "a=b" with the value "c" would return
    // as "a" with "b=c", and a leading ";" or "#" would make the line a comment. With a leading
    // "[", a value ending in "]" would turn the line into a section header.
    if (!isWritableName(section) || section.find(']') != npos || !isWritableName(name) || name.find('=') != npos ||
        name.front() == '[' || name.front() == ';' || name.front() == '#')
        return false;

    if (const std::size_t at = findValue(section, name); at != npos) {
        m_lines[at].raw = escape(bytes);
        return true;
    }
    Line added{Line::Value, std::string(name), escape(bytes)};
    std::size_t header = findSection(section);
    if (header == npos) {
        // A default Line is an empty line of kind Other; it sets the new section apart unless the
        // file is empty or already ends in a blank line.
        if (!m_lines.empty() && !trim(m_lines.back().text).empty())
            m_lines.push_back({});
        m_lines.push_back({Line::Section, std::string(section), {}});
        m_lines.push_back(std::move(added));
        return true;
    }
    // After the block's last value, so that blank lines and comments that close it stay below.
    std::size_t insertAt = header + 1;
    // With the header at 0, values at 1 and 3, a comment at 2 and a blank line at 4, insertAt ends
    // as 4 and the new value goes above the blank line. A section without values takes it directly
    // below its header.
    for (std::size_t i = header + 1; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i)
        if (m_lines[i].kind == Line::Value)
            insertAt = i + 1;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(added));
    return true;
}

bool SettingsContents::removeSection(std::string_view section)
{
    bool removed = false;
    bool inside = false;
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    // Everything from a matching header to the next header goes, comments and foreign lines
    // included; lines above the first header stay, since inside starts false.
    for (Line& line : m_lines) {
        if (line.kind == Line::Section)
            inside = sameName(line.text, section);
        if (inside)
            removed = true;
        else
            kept.push_back(std::move(line));
    }
    m_lines = std::move(kept);
    return removed;
}

}  // namespace platform
