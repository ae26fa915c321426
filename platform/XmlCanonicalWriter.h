#pragma once
// The writer of the canonical XML text (see XmlDocument::canonicalText), shared by the DOM and
// by the stream writer that writes a document as it is built: both must write the same bytes
// for the same document, since the configuration file's checksum covers them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// Which bytes a text must escape: the markup characters as entities (the quote only in
// attribute values) and every control character as a character reference: a parser turns a
// literal TAB, CR or LF in an attribute value into a blank and a literal CR in text into LF, so
// the text would not survive its own round trip.
using XmlEscapeTable = std::array<bool, 256>;
constexpr XmlEscapeTable xmlEscapeTable(bool inAttribute)
{
    XmlEscapeTable table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    table['&'] = table['<'] = table['>'] = true;
    table['"'] = inAttribute;
    return table;
}
inline constexpr XmlEscapeTable kXmlAttributeEscapes = xmlEscapeTable(true);
inline constexpr XmlEscapeTable kXmlTextEscapes = xmlEscapeTable(false);

// The canonical text, written into a buffer that grows by doubling, without the bounds checks
// and size updates of appending each piece to a string.
class XmlCanonicalWriter {
public:
    explicit XmlCanonicalWriter(std::size_t expected) { m_text.resize(std::max<std::size_t>(expected, 256)); }

    void put(std::string_view text)
    {
        std::memcpy(room(text.size()), text.data(), text.size());
        m_used += text.size();
    }
    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void putReference(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        char digits[3];
        std::size_t count = 0;
        if (byte >= 100)
            digits[count++] = static_cast<char>('0' + byte / 100);
        if (byte >= 10)
            digits[count++] = static_cast<char>('0' + byte / 10 % 10);
        digits[count++] = static_cast<char>('0' + byte % 10);
        put("&#");
        put(std::string_view(digits, count));
        put(';');
    }
    void putEscaped(std::string_view text, const XmlEscapeTable& escapes)
    {
        std::size_t plain = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (!escapes[static_cast<unsigned char>(c)])
                continue;
            put(text.substr(plain, i - plain));
            plain = i + 1;
            if (c == '&')
                put("&amp;");
            else if (c == '<')
                put("&lt;");
            else if (c == '>')
                put("&gt;");
            else if (c == '"')
                put("&quot;");
            else
                putReference(c);
        }
        put(text.substr(plain));
    }
    // Character data (only hand-edited files have any). A parser drops text that is only
    // whitespace, so such text is written as references throughout.
    void putCharacterData(std::string_view text)
    {
        if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
            putEscaped(text, kXmlTextEscapes);
            return;
        }
        for (const char c : text)
            putReference(c);
    }
    void putAttribute(std::string_view name, std::string_view value)
    {
        char* at = room(name.size() + 3);
        *at++ = ' ';
        std::memcpy(at, name.data(), name.size());
        std::memcpy(at + name.size(), "=\"", 2);
        m_used += name.size() + 3;
        putEscaped(value, kXmlAttributeEscapes);
        put('"');
    }

    std::size_t size() const { return m_used; }
    // The text written so far; valid until the next write.
    std::string_view view() const { return {m_text.data(), m_used}; }
    // Replaces the bytes [at, at + length) by the text, moving what follows.
    void replace(std::size_t at, std::size_t length, std::string_view text)
    {
        if (text.size() > length)
            room(text.size() - length);
        char* begin = m_text.data() + at;
        std::memmove(begin + text.size(), begin + length, m_used - at - length);
        std::memcpy(begin, text.data(), text.size());
        m_used = m_used - length + text.size();
    }
    // Starts again with nothing written, keeping the buffer.
    void clear() { m_used = 0; }
    std::string finish()
    {
        m_text.resize(m_used);
        return std::move(m_text);
    }

private:
    char* room(std::size_t bytes)
    {
        if (m_text.size() - m_used < bytes)
            m_text.resize(std::max(2 * m_text.size(), m_used + bytes));
        return m_text.data() + m_used;
    }

    std::string m_text;
    std::size_t m_used = 0;
};

}  // namespace platform
