#pragma once
// The writer of the canonical XML text (see XmlDocument::canonicalText), shared by the DOM and
// by the stream writer that writes a document as it is built: both must write the same bytes
// for the same document, since the configuration file's checksum covers them.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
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

// A text of the writer's, taken over without a copy.
class XmlText {
public:
    XmlText() = default;
    XmlText(std::unique_ptr<char[]> bytes, std::size_t size) : m_bytes(std::move(bytes)), m_size(size) {}
    std::string_view view() const { return {m_bytes.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
};

// The canonical text, written into a buffer that grows by doubling and is never filled before it
// is written (a string grown by resizing would first fill megabytes with zeros), without the
// bounds checks and size updates of appending each piece to a string. Or, with a sink, handed
// on in chunks of a buffer that stays in the cache: a consumer that only sums the text
// (verifying a loaded file) then never writes megabytes of memory.
class XmlCanonicalWriter {
public:
    explicit XmlCanonicalWriter(std::size_t expected) { reserve(std::max<std::size_t>(expected, 256)); }
    explicit XmlCanonicalWriter(XmlTextSink sink) : m_sink(std::move(sink)) { reserve(kChunkBytes); }

    void put(std::string_view text)
    {
        if (m_capacity - m_size < text.size()) {
            makeRoom(text);
            if (text.size() > m_capacity - m_size)
                return;  // handed to the sink whole
        }
        std::memcpy(m_bytes.get() + m_size, text.data(), text.size());
        m_size += text.size();
    }
    void put(char c)
    {
        if (m_capacity == m_size)
            makeRoom(std::string_view(&c, 1));
        m_bytes[m_size++] = c;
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
    // An attribute whose value is plain ASCII, written in one piece.
    void putPlainAttribute(std::string_view name, std::string_view value)
    {
        const std::size_t length = name.size() + value.size() + 4;
        if (m_capacity - m_size < length) {
            putAttribute(name, value);
            return;
        }
        char* out = m_bytes.get() + m_size;
        *out++ = ' ';
        out = copyShort(out, name);
        *out++ = '=';
        *out++ = '"';
        out = copyShort(out, value);
        *out = '"';
        m_size += length;
    }
    // The longest decimal text of a signed 32-bit number: "-2147483648".
    static constexpr std::size_t kMaxDecimalBytes = 11;
    // Writes the signed decimal text of a number (kMaxDecimalBytes of room) and gives its end.
    static char* writeDecimal(char* out, int32_t value)
    {
        uint32_t magnitude = static_cast<uint32_t>(value);
        if (value < 0) {
            *out++ = '-';
            magnitude = 0u - magnitude;
        }
        if (magnitude < 10) {
            *out = static_cast<char>('0' + magnitude);
            return out + 1;
        }
        static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
        // From the number's bits an estimate of its digits that is at most one too many.
        const auto estimate = static_cast<unsigned>((std::bit_width(magnitude) * 1233) >> 12);
        const unsigned digits = estimate + (magnitude >= kPowers[estimate] ? 1 : 0);
        static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                         "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                         "8081828384858687888990919293949596979899";
        char* end = out + digits;
        char* at = end;
        while (magnitude >= 100) {
            const uint32_t pair = magnitude % 100;
            magnitude /= 100;
            at -= 2;
            std::memcpy(at, kPairs + 2 * pair, 2);
        }
        if (magnitude >= 10) {
            at -= 2;
            std::memcpy(at, kPairs + 2 * magnitude, 2);
        } else {
            *--at = static_cast<char>('0' + magnitude);
        }
        return end;
    }
    // Copies a text, most often a name or a number of a few bytes, and gives the end of the
    // copy: short texts in two overlapping moves of a fixed size, which the compiler does in
    // place, rather than through a call that costs more than the copy.
    static char* copyShort(char* out, std::string_view text)
    {
        const char* from = text.data();
        const std::size_t count = text.size();
        if (count >= 8 && count <= 16) {
            std::memcpy(out, from, 8);
            std::memcpy(out + count - 8, from + count - 8, 8);
        } else if (count >= 4 && count < 8) {
            std::memcpy(out, from, 4);
            std::memcpy(out + count - 4, from + count - 4, 4);
        } else if (count > 0 && count < 4) {
            out[0] = from[0];
            out[count / 2] = from[count / 2];
            out[count - 1] = from[count - 1];
        } else if (count > 16) {
            std::memcpy(out, from, count);
        }
        return out + count;
    }
    void putAttribute(std::string_view name, std::string_view value)
    {
        put(' ');
        put(name);
        put("=\"");
        putEscaped(value, kXmlAttributeEscapes);
        put('"');
    }

    // Room for at least `count` more bytes at the end of a text without a sink: where they go.
    // The bytes written there become part of the text by commit.
    char* room(std::size_t count)
    {
        assert(!m_sink);
        if (m_capacity - m_size < count)
            grow(m_size + count);
        return m_bytes.get() + m_size;
    }
    // The text now ends at `end`, within the room asked for last.
    void commit(const char* end) { m_size = static_cast<std::size_t>(end - m_bytes.get()); }

    std::size_t size() const { return m_size; }
    // The text written so far; valid until the next write.
    std::string_view view() const { return {m_bytes.get(), m_size}; }
    // Replaces the bytes [at, at + length) by the text, moving what follows. Not with a sink.
    void replace(std::size_t at, std::size_t length, std::string_view text)
    {
        if (text.size() > length && m_capacity - m_size < text.size() - length)
            grow(m_size + text.size() - length);
        char* begin = m_bytes.get() + at;
        std::memmove(begin + text.size(), begin + length, m_size - at - length);
        std::memcpy(begin, text.data(), text.size());
        m_size = m_size - length + text.size();
    }
    // Starts again with nothing written, keeping the buffer.
    void clear() { m_size = 0; }
    // The text, taken over; with a sink, the rest of it goes there and the text is empty.
    XmlText take()
    {
        if (m_sink) {
            m_sink(view());
            m_size = 0;
        }
        XmlText text(std::move(m_bytes), m_size);
        m_capacity = m_size = 0;
        return text;
    }
    // The same as a string.
    std::string finish() { return std::string(take().view()); }

private:
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    void reserve(std::size_t capacity)
    {
        m_bytes.reset(new char[capacity]);
        m_capacity = capacity;
    }
    void grow(std::size_t needed)
    {
        const std::size_t capacity = std::max(2 * m_capacity, needed);
        std::unique_ptr<char[]> bytes(new char[capacity]);
        std::memcpy(bytes.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }
    // Without a sink the buffer grows. With one, what is written goes to the sink, between
    // pieces and never within one, so that a chunk never ends inside a character (the escapes
    // cut values only before ASCII bytes); a piece longer than the buffer goes on its own.
    void makeRoom(std::string_view text)
    {
        if (!m_sink) {
            grow(m_size + text.size());
            return;
        }
        m_sink(view());
        m_size = 0;
        if (text.size() > m_capacity)
            m_sink(text);
    }

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    XmlTextSink m_sink;
};

}  // namespace platform
