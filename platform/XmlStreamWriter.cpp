#include "platform/XmlStreamWriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>

#include "platform/TextEncoding.h"
#include "platform/XmlNameHash.h"

namespace platform {

namespace {

// Up to this many attributes an element is searched by comparing hashes one by one (a device's
// or a channel's few); beyond it through the level's index.
constexpr std::size_t kSearchedAttributes = 64;

// The index's slot of a hash: its high bits after a multiplication, which spreads names that
// differ in their last digits. The table's size is a power of two.
std::size_t slotOf(uint32_t hash, std::size_t slots)
{
    return static_cast<std::size_t>((uint64_t{hash} * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1);
}

}  // namespace

XmlStreamWriter::XmlStreamWriter(std::string_view comment, std::string_view documentElement,
                                 std::size_t expectedBytes)
    : m_out(expectedBytes)
{
    m_out.put("<!--");
    m_out.put(toValidUtf8(comment));
    m_out.put("-->\r\n");
    m_levels.resize(1);
    SLevel& root = m_levels[0];
    m_out.put('<');
    root.nameAt = m_out.size();
    root.nameLength = documentElement.size();
    m_out.put(documentElement);
    root.tagEnd = m_out.size();
    m_open = 1;
}

void XmlStreamWriter::closeDownTo(std::size_t open)
{
    while (m_open > open) {
        SLevel& closing = m_levels[--m_open];
        if (!closing.hasChildren) {
            m_out.put("/>");
        } else {
            m_out.put("</");
            // The name is copied out first: putting may move the text it lies in.
            const std::string name(m_out.view().substr(closing.nameAt, closing.nameLength));
            m_out.put(name);
            m_out.put('>');
        }
        closing.attributes.clear();
        closing.index.clear();
        closing.seen = {};
        closing.runFirst = closing.runCount = closing.runPrefixLength = 0;
    }
}

std::size_t XmlStreamWriter::appendElement(std::size_t parentLevel, std::string_view name)
{
    assert(!m_finished && parentLevel < m_open);
    closeDownTo(parentLevel + 1);
    SLevel& parent = m_levels[parentLevel];
    if (!parent.hasChildren) {
        m_out.put('>');
        parent.hasChildren = true;
    }
    const std::size_t level = parentLevel + 1;
    if (m_levels.size() <= level)
        m_levels.resize(level + 1);
    SLevel& child = m_levels[level];
    m_out.put('<');
    child.nameAt = m_out.size();
    child.nameLength = name.size();
    m_out.put(name);
    child.tagEnd = m_out.size();
    child.hasChildren = false;
    m_open = level + 1;
    return level;
}

bool XmlStreamWriter::maybeSeen(const SLevel& level, uint32_t hash)
{
    const uint32_t first = hash & 255;
    const uint32_t second = (hash >> 8) & 255;
    return (level.seen[first >> 6] >> (first & 63) & 1) != 0 && (level.seen[second >> 6] >> (second & 63) & 1) != 0;
}

void XmlStreamWriter::markSeen(SLevel& level, uint32_t hash)
{
    const uint32_t first = hash & 255;
    const uint32_t second = (hash >> 8) & 255;
    level.seen[first >> 6] |= uint64_t{1} << (first & 63);
    level.seen[second >> 6] |= uint64_t{1} << (second & 63);
}

const XmlStreamWriter::SAttribute* XmlStreamWriter::findInRun(const SLevel& level, std::string_view name) const
{
    if (level.runCount == 0 || name.size() <= level.runPrefixLength)
        return nullptr;
    const std::string_view prefix = m_out.view().substr(level.attributes[level.runFirst].nameAt, level.runPrefixLength);
    if (name.substr(0, prefix.size()) != prefix)
        return nullptr;
    // The run's names carry their numbers in the shortest form: "05" is another name.
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 1 && digits.front() == '0')
        return nullptr;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number >= level.runCount)
        return nullptr;
    return &level.attributes[level.runFirst + number];
}

const XmlStreamWriter::SAttribute* XmlStreamWriter::find(const SLevel& level, std::string_view name,
                                                          uint32_t hash) const
{
    if (const SAttribute* entry = findInRun(level, name))
        return entry;
    if (!maybeSeen(level, hash))
        return nullptr;
    const std::string_view text = m_out.view();
    const auto matches = [&](const SAttribute& attribute) {
        return attribute.hash == hash && text.substr(attribute.nameAt, attribute.nameLength) == name;
    };
    if (level.index.empty()) {
        for (std::size_t position = 0; position < level.attributes.size(); ++position) {
            if (!inRun(level, position) && matches(level.attributes[position]))
                return &level.attributes[position];
        }
        return nullptr;
    }
    for (std::size_t slot = slotOf(hash, level.index.size());; slot = (slot + 1) & (level.index.size() - 1)) {
        const uint64_t entry = level.index[slot];
        const auto position = static_cast<uint32_t>(entry);
        if (position == 0)
            return nullptr;
        if (entry >> 32 == hash && matches(level.attributes[position - 1]))
            return &level.attributes[position - 1];
    }
}

void XmlStreamWriter::addToIndex(SLevel& level, uint32_t position)
{
    std::size_t slot = slotOf(level.attributes[position].hash, level.index.size());
    while (level.index[slot] != 0)
        slot = (slot + 1) & (level.index.size() - 1);
    level.index[slot] = uint64_t{level.attributes[position].hash} << 32 | (position + 1);
}

void XmlStreamWriter::rebuildIndex(SLevel& level)
{
    std::size_t slots = 256;
    while (slots < 2 * level.attributes.size())
        slots *= 2;
    level.index.assign(slots, 0);
    for (uint32_t position = 0; position < level.attributes.size(); ++position) {
        if (!inRun(level, position))
            addToIndex(level, position);
    }
}

void XmlStreamWriter::shift(std::size_t level, std::size_t at, std::ptrdiff_t delta)
{
    const auto move = [at, delta](std::size_t& offset) {
        if (offset >= at)
            offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
    };
    for (std::size_t l = level; l < m_open; ++l) {
        SLevel& shifted = m_levels[l];
        move(shifted.nameAt);
        move(shifted.tagEnd);
        for (SAttribute& attribute : shifted.attributes) {
            move(attribute.nameAt);
            move(attribute.valueEnd);
        }
    }
}

void XmlStreamWriter::setAttribute(std::size_t levelNumber, std::string_view name, std::string_view value)
{
    assert(!m_finished && levelNumber < m_open);
    SLevel& level = m_levels[levelNumber];
    const uint32_t hash = xmlNameHash(name);
    const SAttribute* existing = find(level, name, hash);
    // Nearly every value: a new name on the element added last, a value with nothing to escape
    // or repair, appended to the text as it is.
    if (existing == nullptr && !level.hasChildren && XmlCanonicalWriter::isPlainAscii(value)) {
        SAttribute attribute{hash, static_cast<uint32_t>(name.size()), m_out.size() + 1, 0};
        m_out.putPlainAttribute(name, value);
        attribute.valueEnd = m_out.size() - 1;
        level.tagEnd = m_out.size();
        remember(level, attribute);
        return;
    }
    setAttributeInGeneral(levelNumber, name, value, hash, existing);
}

void XmlStreamWriter::setAttributeInGeneral(std::size_t levelNumber, std::string_view name, std::string_view value,
                                            uint32_t hash, const SAttribute* existing)
{
    const bool plain = XmlCanonicalWriter::isPlainAscii(value);
    std::string repaired;
    if (!plain && !isValidUtf8(value)) {
        repaired = toValidUtf8(value);
        value = repaired;
    }
    SLevel& level = m_levels[levelNumber];
    if (existing != nullptr) {
        const std::size_t valueAt = existing->nameAt + existing->nameLength + 2;
        const std::size_t oldEnd = existing->valueEnd;
        m_scratch.clear();
        m_scratch.putEscaped(value, kXmlAttributeEscapes);
        m_out.replace(valueAt, oldEnd - valueAt, m_scratch.view());
        shift(levelNumber, oldEnd,
              static_cast<std::ptrdiff_t>(m_scratch.size()) - static_cast<std::ptrdiff_t>(oldEnd - valueAt));
        return;
    }

    SAttribute attribute{hash, static_cast<uint32_t>(name.size()), 0, 0};
    if (!level.hasChildren) {
        // The start tag is still the end of the text: written in place.
        attribute.nameAt = m_out.size() + 1;
        m_out.putAttribute(name, value);
        attribute.valueEnd = m_out.size() - 1;
        level.tagEnd = m_out.size();
    } else {
        const std::size_t at = level.tagEnd;
        m_scratch.clear();
        m_scratch.putAttribute(name, value);
        m_out.replace(at, 0, m_scratch.view());
        shift(levelNumber, at, static_cast<std::ptrdiff_t>(m_scratch.size()));
        attribute.nameAt = at + 1;
        attribute.valueEnd = at + m_scratch.size() - 1;
    }
    remember(level, attribute);
}

void XmlStreamWriter::remember(SLevel& level, const SAttribute& attribute)
{
    level.attributes.push_back(attribute);
    markSeen(level, attribute.hash);
    const auto position = static_cast<uint32_t>(level.attributes.size() - 1);
    const std::size_t indexed = level.attributes.size() - level.runCount;
    if (!level.index.empty() && 2 * indexed <= level.index.size())
        addToIndex(level, position);
    else if (indexed > kSearchedAttributes)
        rebuildIndex(level);
}

void XmlStreamWriter::setNumberedAttributes(std::size_t levelNumber, std::string_view prefix,
                                            std::span<const int32_t> values)
{
    assert(!m_finished && levelNumber < m_open);
    SLevel& level = m_levels[levelNumber];
    const std::string_view text = m_out.view();
    const bool prefixUsed = std::any_of(level.attributes.begin(), level.attributes.end(), [&](const SAttribute& a) {
        return text.substr(a.nameAt, a.nameLength).substr(0, prefix.size()) == prefix;
    });
    char number[24];
    const auto digitsOf = [&number](auto value) {
        return std::string_view(number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, value).ptr - number));
    };
    if (level.hasChildren || level.runCount != 0 || prefixUsed || prefix.empty()) {
        std::string name(prefix);
        for (std::size_t position = 0; position < values.size(); ++position) {
            name.resize(prefix.size());
            name.append(digitsOf(position));
            char value[16];
            const std::size_t length =
                static_cast<std::size_t>(std::to_chars(value, value + sizeof value, values[position]).ptr - value);
            setAttribute(levelNumber, name, std::string_view(value, length));
        }
        return;
    }
    level.runFirst = level.attributes.size();
    level.runPrefixLength = prefix.size();
    for (std::size_t position = 0; position < values.size(); ++position) {
        const std::size_t nameAt = m_out.size() + 1;
        m_out.put(' ');
        m_out.put(prefix);
        m_out.put(digitsOf(position));
        const std::size_t nameLength = m_out.size() - nameAt;
        m_out.put("=\"");
        m_out.put(digitsOf(values[position]));
        m_out.put('"');
        level.attributes.push_back({0, static_cast<uint32_t>(nameLength), nameAt, m_out.size() - 1});
    }
    level.runCount = values.size();
    level.tagEnd = m_out.size();
}

bool XmlStreamWriter::hasAttribute(std::size_t level, std::string_view name) const
{
    return level < m_open && find(m_levels[level], name, xmlNameHash(name)) != nullptr;
}

XmlText XmlStreamWriter::finish(std::string_view after, std::size_t& extraAt)
{
    assert(!m_finished);
    const SLevel& root = m_levels[0];
    const SAttribute* placedAfter = find(root, after, xmlNameHash(after));
    extraAt = placedAfter ? placedAfter->valueEnd + 1 : root.tagEnd;
    closeDownTo(0);
    m_out.put("\r\n");
    m_finished = true;
    m_levels.clear();
    return m_out.take();
}

}  // namespace platform
