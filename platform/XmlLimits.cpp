#include "platform/XmlLimits.h"

#include <cstdint>
#include <cstring>

namespace platform {

bool XmlAttributeBudget::withinElement(std::size_t attributes)
{
    if (attributes <= XmlLimits::kAttributesPerElement)
        return true;
    m_refusal = "an element with more than " + std::to_string(XmlLimits::kAttributesPerElement) + " attributes";
    return false;
}

bool XmlAttributeBudget::admit(std::size_t attributes)
{
    if (!withinElement(attributes))
        return false;
    m_attributes += attributes;
    if (attributes > XmlLimits::kShortList) {
        if (++m_longLists > XmlLimits::kLongLists) {
            m_refusal = "more than " + std::to_string(XmlLimits::kLongLists) + " elements with more than " +
                        std::to_string(XmlLimits::kShortList) + " attributes";
            return false;
        }
    } else if ((m_shortListAttributes += attributes) > XmlLimits::kShortListAttributes) {
        m_refusal = "more than " + std::to_string(XmlLimits::kShortListAttributes) + " attributes in elements of at most " +
                    std::to_string(XmlLimits::kShortList);
        return false;
    }
    if (m_attributes > XmlLimits::kAttributes) {
        m_refusal = "more than " + std::to_string(XmlLimits::kAttributes) + " attributes";
        return false;
    }
    return true;
}

namespace {

// How the general parser lays out a text's characters in code units when no encoding is named:
// a byte order mark of UTF-32 or UTF-16 (UTF-32's first, as its little-endian mark begins with
// UTF-16's), else a first "<" or "<?" in one of them, else one byte a unit. One byte a unit is
// UTF-8, or the Latin-1 a declaration may name, which writes every character of markup as the
// same byte. Texts shorter than four bytes are read as UTF-8.
struct CodeUnitLayout {
    std::size_t width;
    bool bigEndian;
};

CodeUnitLayout codeUnitLayoutOf(std::string_view text)
{
    constexpr CodeUnitLayout kBytes{1, false}, kUtf16Le{2, false}, kUtf16Be{2, true}, kUtf32Le{4, false},
        kUtf32Be{4, true};
    if (text.size() < 4)
        return kBytes;
    const auto startsWith = [text](std::string_view bytes) { return text.substr(0, bytes.size()) == bytes; };
    using namespace std::string_view_literals;
    if (startsWith("\0\0\xFE\xFF"sv) || startsWith("\0\0\0<"sv))
        return kUtf32Be;
    if (startsWith("\xFF\xFE\0\0"sv) || startsWith("<\0\0\0"sv))
        return kUtf32Le;
    if (startsWith("\xFE\xFF"sv) || startsWith("\0<"sv))
        return kUtf16Be;
    if (startsWith("\xFF\xFE"sv) || startsWith("<\0"sv))
        return kUtf16Le;
    return kBytes;
}

// A text's code units of one width and byte order, read where they lie: the text is never decoded
// into a copy, so that a flood is refused before it takes memory. Every character the count looks
// for is ASCII, which each encoding writes as one unit of that value; no unit of another
// character (a UTF-8 lead or continuation byte, a UTF-16 surrogate) has such a value. A last
// partial unit is no character, as the parser leaves it out too.
template <std::size_t kWidth, bool kBigEndian>
class CodeUnits {
public:
    explicit CodeUnits(std::string_view text)
        : m_bytes(reinterpret_cast<const unsigned char*>(text.data())), m_size(text.size() / kWidth)
    {
    }

    std::size_t size() const { return m_size; }

    uint32_t operator[](std::size_t at) const
    {
        const unsigned char* unit = m_bytes + at * kWidth;
        uint32_t value = 0;
        for (std::size_t i = 0; i < kWidth; ++i)
            value |= uint32_t{unit[i]} << (8 * (kBigEndian ? kWidth - 1 - i : i));
        return value;
    }

    // The first unit from `at` on that is the ASCII `character`, or size().
    std::size_t find(char character, std::size_t at) const
    {
        if constexpr (kWidth == 1) {
            if (at == m_size)
                return at;
            const void* found = std::memchr(m_bytes + at, character, m_size - at);
            return found == nullptr ? m_size : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - m_bytes);
        } else {
            while (at != m_size && (*this)[at] != static_cast<uint32_t>(character))
                ++at;
            return at;
        }
    }

    // Whether the units from `at` on spell the ASCII `text`.
    bool startsWith(std::size_t at, std::string_view text) const
    {
        if (m_size - at < text.size())
            return false;
        for (const char character : text) {
            if ((*this)[at++] != static_cast<uint32_t>(character))
                return false;
        }
        return true;
    }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
};

// The unit past what starts at `at` and ends with `terminator`, or the end of the text.
template <class Units>
std::size_t pastTerminator(const Units& units, std::size_t at, std::string_view terminator)
{
    for (;; ++at) {
        at = units.find(terminator.front(), at);
        if (at == units.size())
            return at;
        if (units.startsWith(at, terminator))
            return at + terminator.size();
    }
}

template <class Units>
std::string attributesBeyondLimitsIn(const Units& units)
{
    XmlAttributeBudget budget;
    const std::size_t end = units.size();
    for (std::size_t at = units.find('<', 0); at != end; at = units.find('<', at)) {
        if (units.startsWith(at, "<!--")) {
            at = pastTerminator(units, at + 4, "-->");
        } else if (units.startsWith(at, "<![CDATA[")) {
            at = pastTerminator(units, at + 9, "]]>");
        } else if (units.startsWith(at, "<?")) {
            at = pastTerminator(units, at + 2, "?>");
        } else if (units.startsWith(at, "<!") || units.startsWith(at, "</")) {
            at = pastTerminator(units, at + 2, ">");
        } else {
            // A start tag: each "=" outside a quoted value is an attribute, up to the ">" that
            // ends the tag.
            std::size_t attributes = 0;
            for (++at; at != end && units[at] != '>'; ++at) {
                const uint32_t unit = units[at];
                if (unit == '=') {
                    if (!budget.withinElement(++attributes))
                        return budget.refusal();
                } else if (unit == '"' || unit == '\'') {
                    at = units.find(static_cast<char>(unit), at + 1);
                    if (at == end)
                        break;
                }
            }
            if (!budget.admit(attributes))
                return budget.refusal();
        }
    }
    return {};
}

}  // namespace

std::string attributesBeyondLimits(std::string_view text)
{
    const CodeUnitLayout layout = codeUnitLayoutOf(text);
    switch (layout.width) {
    case 2:
        return layout.bigEndian ? attributesBeyondLimitsIn(CodeUnits<2, true>(text))
                                : attributesBeyondLimitsIn(CodeUnits<2, false>(text));
    case 4:
        return layout.bigEndian ? attributesBeyondLimitsIn(CodeUnits<4, true>(text))
                                : attributesBeyondLimitsIn(CodeUnits<4, false>(text));
    default:
        return attributesBeyondLimitsIn(CodeUnits<1, false>(text));
    }
}

}  // namespace platform
