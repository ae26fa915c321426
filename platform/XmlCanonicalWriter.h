#pragma once
// The writer of the canonical XML text (see XmlDocument::canonicalText), shared by the DOM and
// by the stream writer that writes a document as it is built: both must write the same bytes
// for the same document, since the configuration file's checksum covers them.
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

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

// Takes the canonical text in pieces, in order; each piece ends at a character boundary.
using XmlTextSink = std::function<void(std::string_view)>;

// The canonical text, appended piece by piece to a string reserved for the expected length: a
// string grown by resizing would first fill megabytes with zeros that are then overwritten. Or,
// with a sink, handed on in chunks of a buffer that stays in the cache: a consumer that only
// sums the text (verifying a loaded file) then never writes megabytes of memory.
class XmlCanonicalWriter {
public:
    explicit XmlCanonicalWriter(std::size_t expected) { m_text.reserve(expected); }
    explicit XmlCanonicalWriter(XmlTextSink sink) : m_sink(std::move(sink)), m_limit(kChunkBytes)
    {
        m_text.reserve(kChunkBytes);
    }

    void put(std::string_view text)
    {
        if (m_text.size() + text.size() > m_limit)
            handOn(text);
        else
            m_text.append(text);
    }
    void put(char c) { put(std::string_view(&c, 1)); }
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
    // Whether a value goes into the text as it is: ASCII, nothing to escape. Nearly every value
    // the program writes (numbers, flags, plain names) does.
    static bool isPlainAscii(std::string_view value)
    {
        bool plain = true;
        for (const char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            plain &= byte < 0x80 && !kXmlAttributeEscapes[byte];
        }
        return plain;
    }
    // An attribute whose value is plain ASCII, written with one extension of the text.
    void putPlainAttribute(std::string_view name, std::string_view value)
    {
        const std::size_t at = m_text.size();
        const std::size_t length = name.size() + value.size() + 4;
        if (at + length > m_limit) {
            putAttribute(name, value);
            return;
        }
        m_text.resize(at + length);
        char* out = m_text.data() + at;
        *out++ = ' ';
        std::memcpy(out, name.data(), name.size());
        out += name.size();
        *out++ = '=';
        *out++ = '"';
        std::memcpy(out, value.data(), value.size());
        out[value.size()] = '"';
    }
    void putAttribute(std::string_view name, std::string_view value)
    {
        put(' ');
        put(name);
        put("=\"");
        putEscaped(value, kXmlAttributeEscapes);
        put('"');
    }

    std::size_t size() const { return m_text.size(); }
    // The text written so far; valid until the next write.
    std::string_view view() const { return m_text; }
    // Replaces the bytes [at, at + length) by the text, moving what follows.
    void replace(std::size_t at, std::size_t length, std::string_view text) { m_text.replace(at, length, text); }
    // Starts again with nothing written, keeping the buffer.
    void clear() { m_text.clear(); }
    // The text; with a sink, the rest of it goes there and the text is empty.
    std::string finish()
    {
        if (m_sink) {
            m_sink(m_text);
            m_text.clear();
        }
        return std::move(m_text);
    }

private:
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    // A piece goes to the sink between pieces, never within one, so that a chunk never ends
    // inside a character (the escapes cut values only before ASCII bytes).
    void handOn(std::string_view text)
    {
        if (!m_sink) {
            m_text.append(text);
            return;
        }
        m_sink(m_text);
        m_text.clear();
        if (text.size() > m_limit)
            m_sink(text);
        else
            m_text.append(text);
    }

    std::string m_text;
    XmlTextSink m_sink;
    // Beyond this length the text goes to the sink; without one, never.
    std::size_t m_limit = static_cast<std::size_t>(-1);
};

}  // namespace platform
