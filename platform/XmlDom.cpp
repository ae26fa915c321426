#include "platform/XmlDom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include <pugixml.hpp>

#include "platform/FileIO.h"
#include "platform/XmlArena.h"
#include "platform/XmlCanonicalReader.h"
#include "platform/XmlCanonicalWriter.h"
#include "platform/XmlDomNodes.h"
#include "platform/XmlLimits.h"
#include "platform/XmlNameHash.h"
#include "platform/TextEncoding.h"

namespace platform {

namespace {

// Comments and processing instructions are part of the checksummed text, so they are kept;
// the declaration and a DOCTYPE are skipped, whitespace-only text between elements dropped.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

// Names that share a hash (easily made: the hash reads a name's ends only) would make an
// open-addressing table of a long list probe ever longer runs, time growing with the square of
// the list. Past this many probes per name on average, the names are sorted instead.
constexpr std::size_t kProbesPerName = 8;

bool byName(const XmlAttr* left, const XmlAttr* right) { return left->name() < right->name(); }

// The "<" in the text, counted up to `atMost`: a text of markup alone is refused after a few
// hundred kilobytes rather than read to its end. Bytes are counted, whatever the encoding: every
// "<" of a UTF-8, UTF-16, UTF-32 or Latin-1 text is such a byte, so the count is never lower
// than the text's.
std::size_t markupIn(std::string_view text, std::size_t atMost)
{
    std::size_t count = 0;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at != end && count < atMost; ++at, ++count) {
        at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
        if (at == nullptr)
            break;
    }
    return count;
}

XmlParseResult tooMuchMarkup()
{
    return {false, "more markup than any configuration holds: more than " + std::to_string(XmlDocument::kMaxMarkup) +
                       " \"<\""};
}

}  // namespace

// An open-addressing table of a long attribute list, keyed by the names' hashes; or, when the
// names share hashes beyond reason, the list sorted by name. It only grows: removing an attribute
// drops the whole index, which is built again when next searched.
class XmlDocument::AttributeIndex {
public:
    explicit AttributeIndex(std::size_t count) : m_slots(capacityFor(count), nullptr) {}

    XmlAttr* find(std::string_view name, uint32_t hash) const
    {
        if (m_slots.empty()) {
            const auto found = std::lower_bound(m_sorted.begin(), m_sorted.end(), name,
                                                [](const XmlAttr* attribute, std::string_view key) { return attribute->name() < key; });
            return found != m_sorted.end() && (*found)->name() == name ? *found : nullptr;
        }
        for (std::size_t slot = slotOf(hash);; slot = (slot + 1) & (m_slots.size() - 1)) {
            XmlAttr* attribute = m_slots[slot];
            if (attribute == nullptr || (attribute->hash == hash && attribute->name() == name))
                return attribute;
        }
    }

    // Adds an attribute whose name is not in the index yet.
    void add(XmlAttr* attribute)
    {
        if (m_slots.empty()) {
            m_sorted.insert(std::upper_bound(m_sorted.begin(), m_sorted.end(), attribute, byName), attribute);
            return;
        }
        if (2 * (m_used + 1) > m_slots.size()) {
            std::vector<XmlAttr*> old(capacityFor(2 * m_slots.size()), nullptr);
            old.swap(m_slots);
            for (XmlAttr* kept : old) {
                if (kept != nullptr)
                    place(kept);
            }
        }
        place(attribute);
        ++m_used;
        if (m_probes > kProbesPerName * m_used + m_slots.size())
            sortByName();
    }

    // The slots that placing the names stepped over, until the names were sorted.
    std::size_t probes() const { return m_probes; }

private:
    static std::size_t capacityFor(std::size_t count)
    {
        std::size_t capacity = 64;
        while (capacity < 2 * count + 2)
            capacity *= 2;
        return capacity;
    }
    // The hash's high bits after a multiplication, which spreads names that differ in their
    // last digits.
    std::size_t slotOf(uint32_t hash) const
    {
        return static_cast<std::size_t>((uint64_t{hash} * 0x9E3779B97F4A7C15u) >> 32) & (m_slots.size() - 1);
    }
    void place(XmlAttr* attribute)
    {
        std::size_t slot = slotOf(attribute->hash);
        for (; m_slots[slot] != nullptr; ++m_probes)
            slot = (slot + 1) & (m_slots.size() - 1);
        m_slots[slot] = attribute;
    }
    void sortByName()
    {
        for (XmlAttr* attribute : m_slots) {
            if (attribute != nullptr)
                m_sorted.push_back(attribute);
        }
        std::sort(m_sorted.begin(), m_sorted.end(), byName);
        m_slots = {};
    }

    std::vector<XmlAttr*> m_slots;
    std::size_t m_used = 0;
    std::size_t m_probes = 0;
    std::vector<XmlAttr*> m_sorted;
};

namespace {

// Where the extra attribute goes: written there, or only its offset noted when extraAt is given.
void placeExtra(XmlCanonicalWriter& out, const XmlExtraAttribute& extra, std::size_t* extraAt)
{
    if (extraAt)
        *extraAt = out.size();
    else
        out.putAttribute(extra.name, extra.value);
}

void writeNode(XmlCanonicalWriter& out, const XmlNode& node, const XmlExtraAttribute* extra, std::size_t* extraAt)
{
    switch (node.kind) {
    case kElement: {
        out.put('<');
        out.put(node.name);
        bool extraPlaced = extra == nullptr;
        for (const XmlAttr* attribute = node.firstAttribute; attribute; attribute = attribute->next) {
            out.putAttribute(attribute->name(), attribute->value());
            if (!extraPlaced && extra->after == attribute->name()) {
                placeExtra(out, *extra, extraAt);
                extraPlaced = true;
            }
        }
        if (!extraPlaced)
            placeExtra(out, *extra, extraAt);
        if (node.firstChild == nullptr) {
            out.put("/>");
            break;
        }
        out.put('>');
        for (const XmlNode* child = node.firstChild; child; child = child->next)
            writeNode(out, *child, nullptr, nullptr);
        out.put("</");
        out.put(node.name);
        out.put('>');
        break;
    }
    case kComment:
        out.put("<!--");
        out.put(node.value);
        out.put("-->");
        break;
    case kPi:
        out.put("<?");
        out.put(node.name);
        if (!node.value.empty()) {
            out.put(' ');
            out.put(node.value);
        }
        out.put("?>");
        break;
    case kCdata:
        out.put("<![CDATA[");
        out.put(node.value);
        out.put("]]>");
        break;
    case kPcdata:
        out.putCharacterData(node.value);
        break;
    case kTop:
        break;
    }
}

// Every top-level node followed by CR LF; the extra attribute goes to the document element.
void writeDocument(XmlCanonicalWriter& out, const XmlNode& top, const void* documentElement,
                   const XmlExtraAttribute* extra, std::size_t* extraAt)
{
    for (const XmlNode* node = top.firstChild; node; node = node->next) {
        writeNode(out, *node, node == documentElement ? extra : nullptr, extraAt);
        out.put("\r\n");
    }
}

XmlNodeKind kindOf(pugi::xml_node_type type)
{
    switch (type) {
    case pugi::node_comment:
        return kComment;
    case pugi::node_pi:
        return kPi;
    case pugi::node_cdata:
        return kCdata;
    case pugi::node_pcdata:
        return kPcdata;
    default:  // the declaration and a DOCTYPE are not parsed
        return kElement;
    }
}

// Whether a parsed text is valid UTF-8. Nearly every text of a file is short and ASCII, which one
// pass over the bytes just measured tells, without the decoder's call.
bool isValidParsedText(std::string_view text)
{
    uint8_t bits = 0;
    for (const char c : text)
        bits |= static_cast<uint8_t>(c);
    return bits < 0x80 || isValidUtf8(text);
}

// The attributes sorted by name: the one after its namesake, if two share a name.
const XmlAttr* repeatedAttributeBySorting(const XmlNode& node, SSeenNames& seenNames)
{
    std::vector<const XmlAttr*>& sorted = seenNames.attributes;
    sorted.clear();
    for (const XmlAttr* attribute = node.firstAttribute; attribute; attribute = attribute->next)
        sorted.push_back(attribute);
    std::stable_sort(sorted.begin(), sorted.end(), byName);
    const auto twice = std::adjacent_find(sorted.begin(), sorted.end(),
                                          [](const XmlAttr* left, const XmlAttr* right) { return left->name() == right->name(); });
    return twice != sorted.end() ? *(twice + 1) : nullptr;
}

}  // namespace

// Whether two attributes of a parsed element share a name. A list of up to a switch set's length
// marks two bits of each name's hash in two sets of 256; only a name whose bits are both marked
// already may have been seen, and is compared with those before it. A longer list (a member
// list) goes through an open-addressing table of the hashes, one look-up per attribute, or is
// sorted when its names share hashes beyond reason.
const XmlAttr* repeatedAttribute(const XmlNode& node, SSeenNames& seenNames)
{
    constexpr uint32_t kMarkedAttributes = 64;
    if (node.attributeCount <= kMarkedAttributes) {
        uint64_t marked[2][4] = {};
        for (const XmlAttr* attribute = node.firstAttribute; attribute; attribute = attribute->next) {
            const uint32_t hash = attribute->hash;
            uint64_t& first = marked[0][hash >> 6 & 3];
            uint64_t& second = marked[1][hash >> 14 & 3];
            const uint64_t firstBit = uint64_t{1} << (hash & 63);
            const uint64_t secondBit = uint64_t{1} << (hash >> 8 & 63);
            if ((first & firstBit) != 0 && (second & secondBit) != 0) {
                for (const XmlAttr* earlier = node.firstAttribute; earlier != attribute; earlier = earlier->next) {
                    if (earlier->hash == hash && earlier->name() == attribute->name())
                        return attribute;
                }
            }
            first |= firstBit;
            second |= secondBit;
        }
        return nullptr;
    }
    // The table holds the hashes alone (never 0, which marks a free slot): a hash found again
    // is rare among distinct names, and then the names before decide.
    std::size_t capacity = 256;
    while (capacity < 2 * std::size_t{node.attributeCount})
        capacity *= 2;
    seenNames.slots.assign(capacity, 0);
    const std::size_t budget = kProbesPerName * node.attributeCount + capacity;
    std::size_t work = 0;
    std::size_t position = 0;
    for (const XmlAttr* attribute = node.firstAttribute; attribute; attribute = attribute->next, ++position) {
        const uint32_t key = attribute->hash != 0 ? attribute->hash : 1;
        std::size_t slot = static_cast<std::size_t>((uint64_t{key} * 0x9E3779B97F4A7C15u) >> 32) & (capacity - 1);
        for (; seenNames.slots[slot] != 0 && seenNames.slots[slot] != key; slot = (slot + 1) & (capacity - 1))
            ++work;
        if (seenNames.slots[slot] == 0) {
            seenNames.slots[slot] = key;
        } else {
            work += position;
            for (const XmlAttr* earlier = node.firstAttribute; earlier != attribute; earlier = earlier->next) {
                if (earlier->hash == attribute->hash && earlier->name() == attribute->name()) {
                    seenNames.probes += work;
                    return attribute;
                }
            }
        }
        if (work > budget) {
            seenNames.probes += work;
            return repeatedAttributeBySorting(node, seenNames);
        }
    }
    seenNames.probes += work;
    return nullptr;
}

std::string_view XmlElement::name() const { return m_node->name; }

void* XmlElement::wrapper() const { return m_node->wrapper; }

void XmlElement::setWrapper(void* wrapper) const { m_node->wrapper = wrapper; }

XmlElement XmlElement::appendChild(std::string_view name) const
{
    try {
        return XmlElement(m_owner, m_owner->appendNode(m_node, kElement, m_owner->keep(name), {}));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

XmlElement XmlElement::firstChild(std::string_view name) const
{
    for (XmlNode* child = m_node->firstChild; child; child = child->next) {
        if (child->kind == kElement && child->name == name)
            return XmlElement(m_owner, child);
    }
    return {};
}

std::vector<XmlElement> XmlElement::children(std::string_view name) const
{
    std::vector<XmlElement> found;
    for (XmlNode* child = m_node->firstChild; child; child = child->next) {
        if (child->kind == kElement && child->name == name)
            found.emplace_back(m_owner, child);
    }
    return found;
}

const char* XmlElement::attribute(std::string_view name) const
{
    if (!m_node)
        return nullptr;
    const XmlAttr* attribute = m_owner->findAttribute(m_node, name);
    return attribute ? attribute->value().data() : nullptr;
}

bool XmlElement::setAttribute(std::string_view name, std::string_view value) const
{
    if (!m_node)
        return false;
    try {
        // Valid text (all text the program writes) goes in as it is.
        std::string repaired;
        if (!isValidUtf8(value)) {
            repaired = toValidUtf8(value);
            value = repaired;
        }
        // The DOM keeps lengths in 32 bits; no file the program reads comes near that.
        if (name.size() > UINT32_MAX || value.size() > UINT32_MAX)
            return false;
        if (XmlAttr* attribute = m_owner->findAttribute(m_node, name))
            attribute->setValue(m_owner->keep(value));
        else
            m_owner->appendAttribute(m_node, m_owner->keep(name), m_owner->keep(value));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlElement::removeAttribute(std::string_view name) const
{
    if (!m_node)
        return false;
    const uint32_t hash = xmlNameHash(name);
    XmlAttr* previous = nullptr;
    for (XmlAttr* attribute = m_node->firstAttribute; attribute; previous = attribute, attribute = attribute->next) {
        if (attribute->hash != hash || attribute->name() != name)
            continue;
        (previous ? previous->next : m_node->firstAttribute) = attribute->next;
        if (m_node->lastAttribute == attribute)
            m_node->lastAttribute = previous;
        --m_node->attributeCount;
        m_owner->m_attributeIndex.erase(m_node);
        return true;
    }
    return false;
}

XmlAttr* XmlDocument::findAttribute(XmlNode* node, std::string_view name)
{
    const uint32_t hash = xmlNameHash(name);
    if (node->attributeCount <= kSearchedAttributes) {
        for (XmlAttr* attribute = node->firstAttribute; attribute; attribute = attribute->next) {
            if (attribute->hash == hash && attribute->name() == name)
                return attribute;
        }
        return nullptr;
    }
    // A long list: indexed once, so that every later search of the element costs one look-up.
    std::unique_ptr<AttributeIndex>& index = m_attributeIndex[node];
    if (!index) {
        index = std::make_unique<AttributeIndex>(node->attributeCount);
        for (XmlAttr* attribute = node->firstAttribute; attribute; attribute = attribute->next)
            index->add(attribute);
    }
    return index->find(name, hash);
}

std::size_t XmlDocument::attributeIndexProbes() const
{
    std::size_t probes = 0;
    for (const auto& [node, index] : m_attributeIndex)
        probes += index->probes();
    return probes;
}

XmlAttr* XmlDocument::appendAttribute(XmlNode* node, std::string_view name, std::string_view value)
{
    auto* attribute = new (m_arena->allocate(sizeof(XmlAttr), alignof(XmlAttr))) XmlAttr(name, value, xmlNameHash(name));
    (node->lastAttribute ? node->lastAttribute->next : node->firstAttribute) = attribute;
    node->lastAttribute = attribute;
    ++node->attributeCount;
    if (node->attributeCount > kSearchedAttributes) {
        if (const auto indexed = m_attributeIndex.find(node); indexed != m_attributeIndex.end())
            indexed->second->add(attribute);
    }
    m_textBytes += name.size() + value.size() + 4;
    return attribute;
}

XmlNode* XmlDocument::appendNode(XmlNode* parent, int kind, std::string_view name, std::string_view value)
{
    auto* node = new (m_arena->allocate(sizeof(XmlNode), alignof(XmlNode)))
        XmlNode{static_cast<XmlNodeKind>(kind), 0, name, value, parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    if (parent != nullptr) {
        (parent->lastChild ? parent->lastChild->next : parent->firstChild) = node;
        parent->lastChild = node;
    }
    m_textBytes += 2 * name.size() + value.size() + 12;
    return node;
}

std::string_view XmlDocument::keep(std::string_view text)
{
    char* copy = static_cast<char*>(m_arena->allocate(text.size() + 1, 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return {copy, text.size()};
}

XmlDocument::XmlDocument() : m_arena(std::make_unique<XmlArena>()) { clear(); }

XmlDocument::~XmlDocument() = default;

void XmlDocument::clear()
{
    m_source.clear();
    clearContent();
}

void XmlDocument::clearContent()
{
    m_attributeIndex.clear();
    m_parsed.reset();
    m_arena->clear();
    m_textBytes = 0;
    m_top = appendNode(nullptr, kTop, {}, {});
}

bool XmlDocument::appendComment(std::string_view text)
{
    try {
        appendNode(m_top, kComment, {}, keep(toValidUtf8(text)));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

XmlElement XmlDocument::appendElement(std::string_view name)
{
    try {
        return XmlElement(this, appendNode(m_top, kElement, keep(name), {}));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

XmlElement XmlDocument::documentElement() const
{
    for (XmlNode* node = m_top->firstChild; node; node = node->next) {
        if (node->kind == kElement)
            return XmlElement(const_cast<XmlDocument*>(this), node);
    }
    return {};
}

std::vector<XmlElement> XmlDocument::elementsInDocumentOrder() const
{
    std::vector<XmlElement> elements;
    const XmlElement root = documentElement();
    if (!root)
        return elements;
    // Without recursion, as everything that walks a tree of untrusted depth here.
    auto* self = const_cast<XmlDocument*>(this);
    const auto* top = static_cast<const XmlNode*>(root.identity());
    for (XmlNode* node = const_cast<XmlNode*>(top); node;) {
        if (node->kind == kElement)
            elements.emplace_back(self, node);
        if (node->kind == kElement && node->firstChild) {
            node = node->firstChild;
            continue;
        }
        while (node != top && !node->next)
            node = node->parent;
        node = node == top ? nullptr : node->next;
    }
    return elements;
}

XmlParseResult XmlDocument::parse(std::span<const std::byte> bytes, XmlCanonicalTap* tap, XmlReading reading)
{
    clear();
    if (bytes.size() > kMaxFileBytes)
        return {false, "more than " + std::to_string(kMaxFileBytes) + " bytes"};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (markupIn(text, kMaxMarkup + 1) > kMaxMarkup)
        return tooMuchMarkup();
    m_source.assign(text);
    return parseSource(tap, reading);
}

XmlParseResult XmlDocument::parseFile(const std::filesystem::path& path, XmlCanonicalTap* tap)
{
    clear();
    // The markup is counted as the file is read, which stops as soon as there is too much.
    std::size_t markup = 0;
    const FileResult read = readWholeFile(path, kMaxFileBytes, m_source, [&markup](std::string_view piece) {
        markup += markupIn(piece, kMaxMarkup + 1 - markup);
        return markup <= kMaxMarkup;
    });
    if (!read && markup <= kMaxMarkup)
        return {false, read.message};
    XmlParseResult result = read ? parseSource(tap, XmlReading::kCanonicalFirst) : tooMuchMarkup();
    if (!result)
        result.message = path.string() + ": " + result.message;
    return result;
}

XmlParseResult XmlDocument::parseSource(XmlCanonicalTap* tap, XmlReading reading)
{
    XmlParseResult result{true, {}};
    try {
        result = readSource(tap, reading);
    } catch (const std::bad_alloc&) {
        result = {false, "out of memory"};
    }
    const std::size_t parsedBytes = m_source.size();
    if (!result)
        clear();
    else
        m_textBytes = std::max(m_textBytes, parsedBytes);
    return result;
}

XmlParseResult XmlDocument::readSource(XmlCanonicalTap* tap, XmlReading reading)
{
    if (reading != XmlReading::kGeneralOnly) {
        XmlCanonicalReader reader(*this, tap);
        if (reader.read())
            return {true, {}};
        if (!reader.refusal().empty())
            return {false, reader.refusal()};
        if (reading == XmlReading::kCanonicalOnly)
            return {false, "not canonical text"};
    }
    return parseGeneral(tap);
}

XmlParseResult XmlDocument::parseGeneral(XmlCanonicalTap* tap)
{
    clearContent();
    // pugixml builds its whole tree before anything can be checked: the attributes are counted
    // first.
    if (std::string refusal = attributesBeyondLimits(m_source.view()); !refusal.empty())
        return {false, std::move(refusal)};
    m_parsed = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parsed = m_parsed->load_buffer_inplace(m_source.data(), m_source.size(), kParseOptions);
    if (!parsed)
        return {false, "not well-formed XML at offset " + std::to_string(parsed.offset) + ": " + parsed.description()};
    XmlParseResult result = takeParsed();
    if (!result || tap == nullptr)
        return result;
    tap->restart();
    tap->m_value.reset();
    const XmlElement root = documentElement();
    if (const char* value = root.attribute(tap->attribute())) {
        tap->m_value = value;
        root.removeAttribute(tap->attribute());
    }
    canonicalText([tap](std::string_view piece) { tap->add(piece); });
    return result;
}

// Checks what pugixml accepts but the program does not: a second document element, text at the
// top level, an attribute given twice, nesting deeper than the limit, and text that is not UTF-8.
// Walks without recursion, so a deep document cannot exhaust the stack here.
XmlParseResult XmlDocument::takeParsed()
{
    int elements = 0;
    for (pugi::xml_node node : m_parsed->children()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if (node.type() != pugi::node_comment && node.type() != pugi::node_pi)
            return {false, "character data outside the document element"};
    }
    if (elements != 1)
        return {false, "more than one document element"};

    SSeenNames seenNames;
    int depth = 1;
    XmlNode* parent = m_top;
    pugi::xml_node source = m_parsed->first_child();
    for (;;) {
        const std::string_view name = source.name();
        const std::string_view value = source.value();
        if (!isValidParsedText(name) || !isValidParsedText(value))
            return {false, "text that is not valid UTF-8"};
        XmlNode* node = appendNode(parent, kindOf(source.type()), name, value);
        for (pugi::xml_attribute attribute : source.attributes()) {
            const std::string_view attributeName = attribute.name();
            const std::string_view attributeValue = attribute.value();
            if (!isValidParsedText(attributeName) || !isValidParsedText(attributeValue))
                return {false, "text that is not valid UTF-8"};
            appendAttribute(node, attributeName, attributeValue);
        }
        if (const XmlAttr* twice = repeatedAttribute(*node, seenNames))
            return {false, "attribute " + std::string(twice->name()) + " given twice"};
        if (source.first_child()) {
            if (++depth > kMaxDepth)
                return {false, "elements nested deeper than " + std::to_string(kMaxDepth) + " levels"};
            parent = node;
            source = source.first_child();
            continue;
        }
        while (!source.next_sibling()) {
            source = source.parent();
            if (source.type() == pugi::node_document)
                return {true, {}};
            parent = parent->parent;
            --depth;
        }
        source = source.next_sibling();
    }
}

std::string XmlDocument::canonicalText(const XmlExtraAttribute* extra) const
{
    return canonicalText(extra, nullptr);
}

std::string XmlDocument::canonicalText(std::string_view after, std::size_t& extraAt) const
{
    const XmlExtraAttribute placeOnly{{}, {}, after};
    return canonicalText(&placeOnly, &extraAt);
}

std::string XmlDocument::canonicalText(const XmlExtraAttribute* extra, std::size_t* extraAt) const
{
    XmlCanonicalWriter out(m_textBytes + 64);
    writeDocument(out, *m_top, documentElement().identity(), extra, extraAt);
    return out.finish();
}

void XmlDocument::canonicalText(const std::function<void(std::string_view)>& sink) const
{
    XmlCanonicalWriter out{XmlTextSink(sink)};
    writeDocument(out, *m_top, documentElement().identity(), nullptr, nullptr);
    out.take();
}

}  // namespace platform
