#include "platform/XmlCanonicalReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"
#include "platform/XmlArena.h"
#include "platform/XmlDom.h"
#include "platform/XmlDomNodes.h"
#include "platform/XmlNameHash.h"

namespace platform {

namespace {

// What a byte of an attribute value means to the reader. Anything the canonical writer never
// leaves literal in a value (markup, control characters, the NUL after the text) ends the
// reading; a pugixml parse decides what such a value is.
enum EValueByte : uint8_t { kPlain, kQuote, kReference, kNonAscii, kNotCanonical };

constexpr std::array<uint8_t, 256> valueBytes()
{
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = kNotCanonical;
    table['<'] = table['>'] = kNotCanonical;
    table['"'] = kQuote;
    table['&'] = kReference;
    for (int c = 0x80; c < 0x100; ++c)
        table[c] = kNonAscii;
    return table;
}
constexpr std::array<uint8_t, 256> kValueBytes = valueBytes();

// Names in ASCII only: letters, digits and "_:.-", not starting with a digit, "." or "-". pugixml
// takes more (non-ASCII letters), which the reader leaves to it.
constexpr std::array<bool, 256> nameBytes(bool first)
{
    std::array<bool, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = table[c - 'a' + 'A'] = true;
    table['_'] = table[':'] = true;
    for (int c = '0'; !first && c <= '9'; ++c)
        table[c] = true;
    table['.'] = table['-'] = !first;
    return table;
}
constexpr std::array<bool, 256> kNameStart = nameBytes(true);
constexpr std::array<bool, 256> kNameByte = nameBytes(false);

// The writer's references and the byte each stands for.
struct SReference {
    std::string_view text;
    char byte;
};
constexpr SReference kNamedReferences[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};

// The tap gets the text in chunks of about this size, cut between characters.
constexpr std::size_t kChunkBytes = 64 * 1024;

// A name at `at`; empty when there is none.
std::string_view nameAt(const char* at)
{
    if (!kNameStart[static_cast<uint8_t>(*at)])
        return {};
    const char* end = at + 1;
    while (kNameByte[static_cast<uint8_t>(*end)])
        ++end;
    return {at, static_cast<std::size_t>(end - at)};
}

uint64_t wordAt(const char* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether the `length` bytes at `at` are those at `earlier`, which stands before `at` in the same
// text, whose end (where a NUL stands) is `end`. Eight bytes are compared at a time, so that a
// name costs a word or two rather than a call or a table look-up per byte; where fewer than eight
// bytes are left before the end, the answer is no and the caller takes the long way.
[[gnu::always_inline]] inline bool sameBytesAs(const char* at, const char* earlier, std::size_t length, const char* end)
{
    const auto left = static_cast<std::size_t>(end - at);
    if (left < length || left < sizeof(uint64_t))
        return false;
    if constexpr (std::endian::native != std::endian::little) {
        return std::memcmp(at, earlier, length) == 0;
    } else {
        if (length <= sizeof(uint64_t))
            return ((wordAt(at) ^ wordAt(earlier)) << (8 * (sizeof(uint64_t) - length))) == 0;
        for (std::size_t i = 0; i + sizeof(uint64_t) < length; i += sizeof(uint64_t)) {
            if (wordAt(at + i) != wordAt(earlier + i))
                return false;
        }
        return wordAt(at + length - sizeof(uint64_t)) == wordAt(earlier + length - sizeof(uint64_t));
    }
}

// Whether the text at `at` holds the name of `known` followed by its "=", as the text known was
// read from (earlier in the same text) holds it.
bool holdsNameOf(const char* at, const char* end, const XmlAttr& known)
{
    return sameBytesAs(at, known.nameData, std::size_t{known.nameSize} + 1, end);
}

// Whether a name after the first `distinct` ones, which differ from each other, repeats one
// before it. Only for a few such names: the time grows with their number times the list's.
bool repeatedPast(const XmlNode& element, uint32_t distinct)
{
    const XmlAttr* later = element.firstAttribute;
    for (uint32_t i = 0; i < distinct; ++i)
        later = later->next;
    for (; later != nullptr; later = later->next) {
        for (const XmlAttr* earlier = element.firstAttribute; earlier != later; earlier = earlier->next) {
            if (earlier->hash == later->hash && earlier->name() == later->name())
                return true;
        }
    }
    return false;
}

}  // namespace

XmlCanonicalReader::XmlCanonicalReader(XmlDocument& document, XmlCanonicalTap* tap)
    : m_document(document),
      m_tap(tap),
      m_begin(document.m_source.data()),
      m_end(m_begin + document.m_source.size()),
      m_at(m_begin),
      m_summed(m_begin),
      m_arena(*document.m_arena)
{
}

bool XmlCanonicalReader::read()
{
    if (m_tap != nullptr) {
        m_tap->restart();
        m_tap->m_value.reset();
    }
    if (readNodes()) {
        sumTo(m_end);
        return true;
    }
    undo();
    return false;
}

// Every top-level node is followed by CR LF: comments, and one document element.
bool XmlCanonicalReader::readNodes()
{
    bool documentElementRead = false;
    while (m_at != m_end) {
        if (startsWith(m_at, "<!--", 4)) {
            if (!readComment(m_document.m_top))
                return false;
        } else if (documentElementRead || !readElementTree()) {
            return false;
        } else {
            documentElementRead = true;
        }
        if (!startsWith(m_at, "\r\n", 2))
            return false;
        m_at += 2;
    }
    return documentElementRead;
}

// Without recursion: the depth of the tree is the file's. Beyond a depth the general parser
// refuses, the reader gives up first.
bool XmlCanonicalReader::readElementTree()
{
    XmlNode* const top = m_document.m_top;
    XmlNode* parent = top;
    int depth = 0;
    for (;;) {
        bool hasContent = false;
        XmlNode* element = readStartTag(parent, hasContent);
        if (element == nullptr)
            return false;
        if (hasContent) {
            if (++depth >= XmlDocument::kMaxDepth)
                return false;
            parent = element;
        } else if (parent == top) {
            return true;
        }
        // The content up to the next start tag: end tags and comments.
        for (;;) {
            if (startsWith(m_at, "</", 2)) {
                // "<x></x>" would be written "<x/>".
                const std::size_t length = parent->name.size();
                if (parent->firstChild == nullptr || !startsWith(m_at + 2, parent->name.data(), length) ||
                    m_at[2 + length] != '>')
                    return false;
                m_at += length + 3;
                parent = parent->parent;
                --depth;
                if (parent == top)
                    return true;
            } else if (startsWith(m_at, "<!--", 4)) {
                if (!readComment(parent))
                    return false;
            } else if (*m_at == '<') {
                break;
            } else {
                return false;
            }
        }
    }
}

XmlNode* XmlCanonicalReader::appendElement(XmlNode* parent, std::string_view name)
{
    auto* element = new (m_arena.allocate(sizeof(XmlNode), alignof(XmlNode)))
        XmlNode{kElement, 0, name, {}, parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    (parent->lastChild != nullptr ? parent->lastChild->next : parent->firstChild) = element;
    parent->lastChild = element;
    return element;
}

[[gnu::always_inline]] inline void XmlCanonicalReader::appendAttribute(XmlNode* element, std::string_view name, std::string_view value, uint32_t hash)
{
    auto* attribute = new (m_arena.allocate(sizeof(XmlAttr), alignof(XmlAttr))) XmlAttr(name, value, hash);
    (element->lastAttribute != nullptr ? element->lastAttribute->next : element->firstAttribute) = attribute;
    element->lastAttribute = attribute;
    ++element->attributeCount;
}

XmlNode* XmlCanonicalReader::readStartTag(XmlNode* parent, bool& hasContent)
{
    const std::string_view name = *m_at == '<' ? nameAt(m_at + 1) : std::string_view();
    if (name.empty())
        return nullptr;
    XmlNode* element = appendElement(parent, name);
    const bool isDocumentElement = parent == m_document.m_top;
    // An element nearly always has the attributes of the last one of its name, in the same
    // order: while it does, their names are compared with those rather than read byte by byte,
    // their hashes are taken over, and as the names read are those of a list without a repeated
    // name (or the first of them), no name can be repeated. The document element goes the long
    // way, as the tap's attribute is taken out of it.
    const XmlNode** exemplar = isDocumentElement ? nullptr : &exemplarFor(name);
    const XmlAttr* expected = exemplar != nullptr && *exemplar != nullptr ? (*exemplar)->firstAttribute : nullptr;
    bool asExemplar = expected != nullptr;
    uint32_t agreed = 0;
    bool valuesToEnd = false;
    // Every attribute counts against the limits, the tap's too, as in the general parser's text.
    std::size_t attributes = 0;
    char* at = m_at + 1 + name.size();
    while (*at == ' ') {
        char* const blank = at;
        std::string_view attribute;
        uint32_t hash = 0;
        if (asExemplar && expected != nullptr && holdsNameOf(at + 1, m_end, *expected)) {
            attribute = std::string_view(at + 1, expected->nameSize);
            hash = expected->hash;
            expected = expected->next;
            ++agreed;
        } else {
            asExemplar = false;
            attribute = nameAt(at + 1);
            hash = xmlNameHash(attribute);
        }
        at += 1 + attribute.size();
        if (attribute.empty() || at[0] != '=' || at[1] != '"' || !m_budget.withinElement(++attributes))
            return nullptr;
        // Nearly every value is plain ASCII, read here; anything else goes the long way.
        char* const valueBegin = at + 2;
        char* plainEnd = valueBegin;
        while (kValueBytes[static_cast<uint8_t>(*plainEnd)] == kPlain)
            ++plainEnd;
        std::string_view value(valueBegin, static_cast<std::size_t>(plainEnd - valueBegin));
        if (*plainEnd == '"') {
            at = plainEnd + 1;
            // A value ends in a NUL over its quote once the tap has had that byte, which it mostly
            // has already (it takes the text ahead in chunks); the others are ended below.
            if (plainEnd < m_summed)
                *plainEnd = '\0';
            else
                valuesToEnd = true;
        } else {
            at = readValue(valueBegin, value);
            valuesToEnd = true;
        }
        if (at == nullptr)
            return nullptr;
        if (isDocumentElement && m_tap != nullptr && attribute == m_tap->attribute()) {
            if (m_omittedBegin != nullptr)
                return nullptr;  // given twice: the general parser says so
            m_omittedBegin = blank;
            m_omittedEnd = at;
            m_tap->m_value.emplace(value);
        } else {
            appendAttribute(element, attribute, value, hash);
        }
    }
    if (at[0] == '/' && at[1] == '>') {
        hasContent = false;
        at += 2;
    } else if (at[0] == '>') {
        hasContent = true;
        at += 1;
    } else {
        return nullptr;
    }
    if (!m_budget.admit(attributes))
        return nullptr;
    if (!asExemplar) {
        // The names that agreed with the exemplar's differ from each other; a few after them
        // (a member list's count after its members) are compared with all before them.
        constexpr uint32_t kFewNamesPast = 4;
        const bool repeated = agreed > 0 && element->attributeCount - agreed <= kFewNamesPast
                                  ? repeatedPast(*element, agreed)
                                  : element->attributeCount > 1 && repeatedAttribute(*element, m_seenNames) != nullptr;
        if (repeated)
            return nullptr;
        // The longer list stays the exemplar: the member lists of groups all start with the
        // names of the longest one.
        if (exemplar != nullptr && (*exemplar == nullptr || element->attributeCount >= (*exemplar)->attributeCount))
            *exemplar = element;
    }

    // The tag is canonical: the tap has its text before the values are ended in place. The
    // first tag read is the document element's, which holds the tap's attribute if any tag does.
    m_documentElementTagRead = true;
    sumTo(at);
    for (const XmlAttr* attribute = valuesToEnd ? element->firstAttribute : nullptr; attribute; attribute = attribute->next) {
        const char* valueEnd = attribute->value().data() + attribute->value().size();
        if (valueEnd >= m_begin && valueEnd < m_end)
            *const_cast<char*>(valueEnd) = '\0';
    }
    m_at = at;
    return element;
}

const XmlNode*& XmlCanonicalReader::exemplarFor(std::string_view name)
{
    for (SExemplar& known : m_exemplars) {
        if (known.name.size() == name.size() && sameBytesAs(name.data(), known.name.data(), name.size(), m_end))
            return known.element;
    }
    // A file of many element names takes turns in the table; it stays correct, only slower.
    SExemplar& replaced = m_exemplars[m_exemplarsReplaced++ % m_exemplars.size()];
    replaced = {name, nullptr};
    return replaced.element;
}

// A value from its first byte to its closing quote; the position past the quote, or null.
char* XmlCanonicalReader::readValue(char* begin, std::string_view& value)
{
    char* end = begin;
    bool references = false;
    bool nonAscii = false;
    for (;;) {
        uint8_t kind;
        while ((kind = kValueBytes[static_cast<uint8_t>(*end)]) == kPlain)
            ++end;
        if (kind == kQuote)
            break;
        if (kind == kNonAscii) {
            nonAscii = true;
            ++end;
            continue;
        }
        char byte;
        const std::size_t reference = kind == kReference ? referenceAt(end, byte) : 0;
        if (reference == 0)
            return nullptr;
        references = true;
        end += reference;
    }
    value = std::string_view(begin, static_cast<std::size_t>(end - begin));
    if (nonAscii && !isValidUtf8(value))
        return nullptr;
    if (references) {
        // Decoded into the document; the text keeps its references.
        std::string decoded;
        for (const char* from = begin; from != end;) {
            char byte = *from;
            from += std::max<std::size_t>(*from == '&' ? referenceAt(from, byte) : 0, 1);
            decoded += byte;
        }
        value = m_document.keep(decoded);
    }
    return end + 1;
}

// "<!--" text "-->": the text without control characters (a CR would be read as LF) and without
// "--", which XML does not allow inside a comment.
bool XmlCanonicalReader::readComment(XmlNode* parent)
{
    char* const text = m_at + 4;
    char* end = text;
    bool nonAscii = false;
    for (;; ++end) {
        const auto byte = static_cast<uint8_t>(*end);
        if (byte == '-' && end[1] == '-')
            break;
        if (byte < 0x20)
            return false;
        nonAscii |= byte >= 0x80;
    }
    if (end[2] != '>')
        return false;
    const std::string_view value(text, static_cast<std::size_t>(end - text));
    if (nonAscii && !isValidUtf8(value))
        return false;
    m_document.appendNode(parent, kComment, {}, value);
    m_at = end + 3;
    sumTo(m_at);
    *end = '\0';
    return true;
}

std::size_t XmlCanonicalReader::referenceAt(const char* at, char& byte) const
{
    for (const SReference& reference : kNamedReferences) {
        if (startsWith(at, reference.text.data(), reference.text.size())) {
            byte = reference.byte;
            return reference.text.size();
        }
    }
    // "&#N;" for the control characters 1 to 31, in the writer's decimal digits. The text ends
    // in a NUL, which matches none of the bytes looked for, so reading stops there.
    if (at[1] != '#' || at[2] < '1' || at[2] > '9')
        return 0;
    if (at[3] == ';') {
        byte = static_cast<char>(at[2] - '0');
        return 4;
    }
    if (at[3] < '0' || at[3] > '9' || at[4] != ';')
        return 0;
    const int value = (at[2] - '0') * 10 + (at[3] - '0');
    byte = static_cast<char>(value);
    return value < 0x20 ? 5 : 0;
}

bool XmlCanonicalReader::startsWith(const char* at, const char* text, std::size_t length) const
{
    return static_cast<std::size_t>(m_end - at) >= length && std::memcmp(at, text, length) == 0;
}

void XmlCanonicalReader::sumTo(const char* upTo)
{
    if (m_tap == nullptr || upTo <= m_summed)
        return;
    // Before the document element's start tag is read, the tap's attribute may still come.
    if (m_documentElementTagRead) {
        upTo = std::max(upTo, m_summed + std::min<std::size_t>(kChunkBytes, m_end - m_summed));
        while (upTo != m_end && (static_cast<uint8_t>(*upTo) & 0xC0) == 0x80)
            ++upTo;
    }
    if (m_omittedBegin != nullptr && m_summed <= m_omittedBegin) {
        m_tap->add(std::string_view(m_summed, static_cast<std::size_t>(m_omittedBegin - m_summed)));
        m_summed = m_omittedEnd;
    }
    m_tap->add(std::string_view(m_summed, static_cast<std::size_t>(upTo - m_summed)));
    m_summed = upTo;
}

void XmlCanonicalReader::undo()
{
    const auto inSource = [this](std::string_view text) {
        const char* end = text.data() + text.size();
        return end >= m_begin && end < m_end;
    };
    XmlNode* const top = m_document.m_top;
    for (XmlNode* node = top->firstChild; node;) {
        if (node->kind == kComment && inSource(node->value))
            *const_cast<char*>(node->value.data() + node->value.size()) = '-';
        for (const XmlAttr* attribute = node->firstAttribute; attribute; attribute = attribute->next) {
            if (inSource(attribute->value()))
                *const_cast<char*>(attribute->value().data() + attribute->value().size()) = '"';
        }
        if (node->firstChild) {
            node = node->firstChild;
            continue;
        }
        while (node != top && !node->next)
            node = node->parent;
        node = node == top ? nullptr : node->next;
    }
}

}  // namespace platform
