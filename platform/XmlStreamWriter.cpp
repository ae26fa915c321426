/*
 * Builds XML text directly in one buffer and tracks each open element by byte offsets into it. A
 * setter asks the element's hash filter whether a name may be a repeat; a new name on a start tag
 * that still ends the text is simply appended. A name that may repeat has the tag read back into a
 * list, so that its value can be replaced in place. A change before the end of the text moves the
 * recorded offsets behind it. Adding an element closes its earlier siblings, and finishing closes
 * the rest and hands over the buffer.
 */
#include "platform/XmlStreamWriter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/TextEncoding.h"
#include "platform/XmlNameHash.h"

namespace platform {

namespace {

// Up to this many attributes a listed element is searched by comparing hashes one by one (a
// device's or a channel's few); beyond it through the level's index.
constexpr std::size_t kSearchedAttributes = 64;

// The index's slot of a hash: its high bits after a multiplication, which spreads names that
// differ in their last digits. The table's size is a power of two.
std::size_t slotOf(uint32_t hash, std::size_t slots)
{
    return static_cast<std::size_t>((uint64_t{hash} * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1);
}

// A name's place in an element's `seen` filter: one of its 16 words and three bits in it, so
// that a test or a mark is one word's. They are taken from the high bits of the hash times an
// odd constant: names that differ in one letter differ little in the hash's low bits.
uint64_t seenMix(uint32_t hash) { return uint64_t{hash} * 0x9E3779B97F4A7C15u; }
// The top four bits give 0 to 15, one for each word of `seen`.
std::size_t seenWord(uint32_t hash) { return static_cast<std::size_t>(seenMix(hash) >> 60); }
uint64_t seenBits(uint32_t hash)
{
    const uint64_t mixed = seenMix(hash);
    // Three separate six-bit fields below the four that pick the word. Two of them may name the
    // same bit, which makes the filter less selective but never makes it miss a marked name.
    return uint64_t{1} << (mixed >> 54 & 63) | uint64_t{1} << (mixed >> 48 & 63) | uint64_t{1} << (mixed >> 42 & 63);
}

// 0, 1, 2, ... as decimal text, counted up in place rather than converted each time.
class DecimalCounter {
public:
    // The view points into the counter itself, so it must be used before the next increment.
    std::string_view view() const { return {m_digits + m_first, sizeof m_digits - m_first}; }
    void increment()
    {
        // Trailing nines turn to zeros and the digit before them goes up: 199 becomes 200. When
        // all digits were nines, the number grows by one place to the left: 99 becomes 00, then
        // 100.
        std::size_t at = sizeof m_digits;
        while (at > m_first && m_digits[at - 1] == '9')
            m_digits[--at] = '0';
        if (at == m_first)
            m_digits[--m_first] = '1';
        else
            ++m_digits[at - 1];
    }

private:
    // Twenty digits hold the largest 64-bit count, so m_first cannot run below zero.
    char m_digits[20] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                         '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
    std::size_t m_first = sizeof m_digits - 1;
};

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
    // The start tag stays without its '>' so that attributes can still be appended. The first
    // child writes the '>', or closing the element without children writes "/>".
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
            // The name is copied from the start tag, within the same buffer once it has room.
            char* out = m_out.room(closing.nameLength + 3);
            *out++ = '<';
            *out++ = '/';
            // The view is taken after room() was called, because making room may move the buffer.
            std::memcpy(out, m_out.view().data() + closing.nameAt, closing.nameLength);
            out += closing.nameLength;
            *out++ = '>';
            m_out.commit(out);
        }
        // The level's record is reused by the next element at this depth, so its filter, list and
        // run must be gone by then; otherwise names of the closed element would count as set on
        // the new one. The offsets and hasChildren are set afresh by appendElement.
        forgetSeen(closing);
        if (closing.listed) {
            closing.attributes.clear();
            closing.index.clear();
            closing.listed = false;
        }
        closing.runCount = 0;
    }
}

std::size_t XmlStreamWriter::appendElement(std::size_t parentLevel, std::string_view name)
{
    assert(!m_finished && parentLevel < m_open);
    // Afterwards the parent is the deepest open element, so what is written next at the end of the
    // text falls inside it.
    closeDownTo(parentLevel + 1);
    SLevel& parent = m_levels[parentLevel];
    if (!parent.hasChildren) {
        // tagEnd keeps pointing at this '>', which is where later attributes of the parent are
        // inserted.
        m_out.put('>');
        parent.hasChildren = true;
    }
    const std::size_t level = parentLevel + 1;
    if (m_levels.size() <= level)
        m_levels.resize(level + 1);
    // Taken only after the resize, which may move the levels; `parent` must not be used from here
    // on.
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

bool XmlStreamWriter::surelyNew(const SLevel& level, std::string_view name, uint32_t hash) const
{
    // A clear bit proves that the name was never marked. If all bits are set, other names may have
    // set them, so the answer is only "perhaps" and the caller has to look the name up.
    const uint64_t bits = seenBits(hash);
    if ((level.seen[seenWord(hash)] & bits) == bits)
        return false;
    // A run's names are the prefix and at least one digit, so a name no longer than the prefix
    // cannot be among them. With the prefix "M", "M" passes as new, while "M7" and "Mode" must be
    // looked up. The length test also keeps memcmp within the name.
    return level.runCount == 0 || name.size() <= level.runPrefixLength ||
           std::memcmp(name.data(), m_out.view().data() + level.runAt, level.runPrefixLength) != 0;
}

void XmlStreamWriter::markSeen(SLevel& level, uint32_t hash) { level.seen[seenWord(hash)] |= seenBits(hash); }

void XmlStreamWriter::forgetSeen(SLevel& level)
{
    // In halves: a compiler clears 64 bytes with a few plain stores, but may clear 128 with a
    // string instruction that takes longer to start than the stores take.
    constexpr std::size_t half = sizeof level.seen / 2;
    auto* bytes = reinterpret_cast<unsigned char*>(level.seen.data());
    std::memset(bytes, 0, half);
    std::memset(bytes + half, 0, half);
}

template <typename Visit>
void XmlStreamWriter::forEachAttribute(const SLevel& level, Visit fn) const
{
    // The tag was written here: ` name="value"` each, the quote escaped within values. A name
    // is not checked (the program's names are plain words); one holding `="` would be read as
    // another, but never beyond the tag.
    const std::string_view text = m_out.view().substr(0, level.tagEnd);
    // `at` stands on the space before the next attribute. In `<A x="1" y="2"` at the start of a
    // text it is 2, the name x is at 3, its value ends at the quote at 7, and the next round
    // starts at 8.
    std::size_t at = level.nameAt + level.nameLength;
    while (at < level.tagEnd) {
        const std::size_t nameAt = at + 1;
        const std::size_t equals = text.find("=\"", nameAt);
        const std::size_t valueEnd = equals == std::string_view::npos ? equals : text.find('"', equals + 2);
        if (valueEnd == std::string_view::npos)
            return;
        fn(text.substr(nameAt, equals - nameAt), nameAt, valueEnd);
        at = valueEnd + 1;
    }
}

void XmlStreamWriter::list(SLevel& level)
{
    if (level.listed)
        return;
    level.attributes.clear();
    // The numbered run is read back like the other attributes, so a listed element has entries for
    // the run's names too.
    forEachAttribute(level, [&level](std::string_view name, std::size_t nameAt, std::size_t valueEnd) {
        level.attributes.push_back({xmlNameHash(name), static_cast<uint32_t>(name.size()), nameAt, valueEnd});
    });
    level.listed = true;
    level.index.clear();
    if (level.attributes.size() > kSearchedAttributes)
        rebuildIndex(level);
}

// The pointer refers into level.attributes and holds until the list next grows or is cleared.
const XmlStreamWriter::SAttribute* XmlStreamWriter::find(SLevel& level, std::string_view name, uint32_t hash)
{
    if (surelyNew(level, name, hash))
        return nullptr;
    list(level);
    const std::string_view text = m_out.view();
    const auto matches = [&](const SAttribute& attribute) {
        // Different names may share a hash, so equal hashes still need the names compared.
        return attribute.hash == hash && text.substr(attribute.nameAt, attribute.nameLength) == name;
    };
    if (level.index.empty()) {
        const auto found = std::find_if(level.attributes.begin(), level.attributes.end(), matches);
        return found != level.attributes.end() ? &*found : nullptr;
    }
    // Probes slot after slot, wrapping at the end. The search ends because the index is kept at
    // most half full, so there is a free slot to meet.
    for (std::size_t slot = slotOf(hash, level.index.size());; slot = (slot + 1) & (level.index.size() - 1)) {
        const uint64_t entry = level.index[slot];
        const auto position = static_cast<uint32_t>(entry);
        if (position == 0)
            return nullptr;
        if (entry >> 32 == hash && matches(level.attributes[position - 1]))
            return &level.attributes[position - 1];
    }
}

// Does not look for an equal name: callers add each position once, and only for names the list
// does not hold yet.
void XmlStreamWriter::addToIndex(SLevel& level, uint32_t position)
{
    std::size_t slot = slotOf(level.attributes[position].hash, level.index.size());
    while (level.index[slot] != 0)
        slot = (slot + 1) & (level.index.size() - 1);
    level.index[slot] = uint64_t{level.attributes[position].hash} << 32 | (position + 1);
}

void XmlStreamWriter::rebuildIndex(SLevel& level)
{
    // At least two slots per attribute: 65 to 128 attributes get 256 slots, 129 get 512.
    std::size_t slots = 256;
    while (slots < 2 * level.attributes.size())
        slots *= 2;
    level.index.assign(slots, 0);
    for (uint32_t position = 0; position < level.attributes.size(); ++position)
        addToIndex(level, position);
}

void XmlStreamWriter::remember(SLevel& level, const SAttribute& attribute)
{
    level.attributes.push_back(attribute);
    const auto position = static_cast<uint32_t>(level.attributes.size() - 1);
    // The new attribute is already counted here. The 65th builds the index, since there is none
    // before; the 129th would fill more than half of 256 slots, so the index is rebuilt at 512,
    // which enters the new attribute as well.
    if (!level.index.empty() && 2 * level.attributes.size() <= level.index.size())
        addToIndex(level, position);
    else if (level.attributes.size() > kSearchedAttributes)
        rebuildIndex(level);
}

void XmlStreamWriter::shift(std::size_t level, std::size_t at, std::ptrdiff_t delta)
{
    // An offset equal to `at` moves too: a replaced value's own valueEnd and, on insertion, the
    // element's tagEnd both lie exactly there.
    const auto move = [at, delta](std::size_t& offset) {
        if (offset >= at)
            offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + delta);
    };
    // Elements above `level` need no change, as their start tags lie wholly before this one.
    for (std::size_t l = level; l < m_open; ++l) {
        SLevel& shifted = m_levels[l];
        move(shifted.nameAt);
        move(shifted.tagEnd);
        move(shifted.runAt);
        for (SAttribute& attribute : shifted.attributes) {
            move(attribute.nameAt);
            move(attribute.valueEnd);
        }
    }
}

void XmlStreamWriter::appendPlain(SLevel& level, std::string_view name, uint32_t hash, std::string_view plainValue)
{
    // One past the current end, to skip the space written before the name.
    const std::size_t nameAt = m_out.size() + 1;
    m_out.putPlainAttribute(name, plainValue);
    appended(level, name, hash, nameAt);
}

void XmlStreamWriter::appended(SLevel& level, std::string_view name, uint32_t hash, std::size_t nameAt)
{
    level.tagEnd = m_out.size();
    markSeen(level, hash);
    // The text now ends with the value's closing quote, so valueEnd is one before tagEnd. An
    // element not yet listed needs no entry, because list() will read this attribute from the tag.
    if (level.listed)
        remember(level, {hash, static_cast<uint32_t>(name.size()), nameAt, level.tagEnd - 1});
}

void XmlStreamWriter::setPlainAttribute(std::size_t levelNumber, std::string_view name, std::string_view plainValue)
{
    assert(!m_finished && levelNumber < m_open && XmlCanonicalWriter::isPlainAscii(plainValue));
    SLevel& level = m_levels[levelNumber];
    const uint32_t hash = xmlNameHash(name);
    // Nearly every value: a new name on the element added last, appended to the text as it is.
    if (!level.hasChildren && surelyNew(level, name, hash)) {
        appendPlain(level, name, hash, plainValue);
        return;
    }
    setAttributeInGeneral(levelNumber, name, plainValue, hash);
}

void XmlStreamWriter::setDecimalAttribute(std::size_t levelNumber, std::string_view name, int32_t value)
{
    assert(!m_finished && levelNumber < m_open);
    SLevel& level = m_levels[levelNumber];
    const uint32_t hash = xmlNameHash(name);
    if (!level.hasChildren && surelyNew(level, name, hash)) {
        // Written straight into the text: ` name="value"`.
        const std::size_t nameAt = m_out.size() + 1;
        // The four extra bytes are the space, the equals sign and the two quotes. Digits and a
        // minus sign need no escaping.
        char* out = m_out.room(name.size() + XmlCanonicalWriter::kMaxDecimalBytes + 4);
        *out++ = ' ';
        out = XmlCanonicalWriter::copyShort(out, name);
        *out++ = '=';
        *out++ = '"';
        out = XmlCanonicalWriter::writeDecimal(out, value);
        *out++ = '"';
        m_out.commit(out);
        appended(level, name, hash, nameAt);
        return;
    }
    char digits[XmlCanonicalWriter::kMaxDecimalBytes];
    const char* end = XmlCanonicalWriter::writeDecimal(digits, value);
    setAttributeInGeneral(levelNumber, name, std::string_view(digits, static_cast<std::size_t>(end - digits)), hash);
}

void XmlStreamWriter::setAttribute(std::size_t levelNumber, std::string_view name, std::string_view value)
{
    assert(!m_finished && levelNumber < m_open);
    SLevel& level = m_levels[levelNumber];
    const uint32_t hash = xmlNameHash(name);
    // An element without children is the deepest open one, so its start tag ends the text and
    // appending is correct. With a child present the same append would land inside or behind that
    // child.
    if (!level.hasChildren && XmlCanonicalWriter::isPlainAscii(value) && surelyNew(level, name, hash)) {
        appendPlain(level, name, hash, value);
        return;
    }
    setAttributeInGeneral(levelNumber, name, value, hash);
}

void XmlStreamWriter::setAttributeInGeneral(std::size_t levelNumber, std::string_view name, std::string_view value,
                                            uint32_t hash)
{
    // Declared out here because `value` may view it until the end of the method.
    std::string repaired;
    if (!XmlCanonicalWriter::isPlainAscii(value) && !isValidUtf8(value)) {
        repaired = toValidUtf8(value);
        value = repaired;
    }
    SLevel& level = m_levels[levelNumber];
    if (const SAttribute* existing = find(level, name, hash)) {
        const std::size_t valueAt = existing->nameAt + existing->nameLength + 2;
        // Both offsets are copied first, since shift() changes the entry that `existing` points
        // to.
        const std::size_t oldEnd = existing->valueEnd;
        m_scratch.clear();
        m_scratch.putEscaped(value, kXmlAttributeEscapes);
        m_out.replace(valueAt, oldEnd - valueAt, m_scratch.view());
        // Replacing "5" by "12" gives a delta of 1: this valueEnd, the later attributes, tagEnd
        // and the deeper open elements all move by one byte.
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
        // tagEnd equals `at`, so this also moves it behind the inserted attribute. The new
        // attribute is remembered only afterwards, because its offsets are already final and must
        // not be shifted.
        shift(levelNumber, at, static_cast<std::ptrdiff_t>(m_scratch.size()));
        attribute.nameAt = at + 1;
        attribute.valueEnd = at + m_scratch.size() - 1;
    }
    markSeen(level, hash);
    if (level.listed)
        remember(level, attribute);
}

void XmlStreamWriter::setNumberedAttributes(std::size_t levelNumber, std::string_view prefix,
                                            std::span<const int32_t> values)
{
    assert(!m_finished && levelNumber < m_open);
    SLevel& level = m_levels[levelNumber];
    bool prefixUsed = false;
    if (!level.hasChildren && level.runCount == 0 && !level.listed) {
        forEachAttribute(level, [&](std::string_view name, std::size_t, std::size_t) {
            prefixUsed = prefixUsed || name.starts_with(prefix);
        });
    }
    DecimalCounter position;
    // A run needs a tag that ends the text, and a level can record just one. A listed element
    // would lack entries for the run's names, and a name already using the prefix might be
    // repeated. In these cases each name is built and set singly, so that repeats replace their
    // value.
    if (level.hasChildren || level.runCount != 0 || level.listed || prefixUsed || prefix.empty()) {
        std::string name(prefix);
        for (const int32_t value : values) {
            name.resize(prefix.size());
            name.append(position.view());
            setDecimalAttribute(levelNumber, name, value);
            position.increment();
        }
        return;
    }
    // Each attribute written straight into the text: ` prefixN="value"`.
    const std::size_t runAt = m_out.size() + 1;
    // Up to 20 digits for the position, then the value, and four bytes for the space, the equals
    // sign and the quotes.
    const std::size_t longest = prefix.size() + 20 + XmlCanonicalWriter::kMaxDecimalBytes + 4;
    for (const int32_t value : values) {
        char* out = m_out.room(longest);
        *out++ = ' ';
        out = XmlCanonicalWriter::copyShort(out, prefix);
        out = XmlCanonicalWriter::copyShort(out, position.view());
        *out++ = '=';
        *out++ = '"';
        out = XmlCanonicalWriter::writeDecimal(out, value);
        *out++ = '"';
        m_out.commit(out);
        position.increment();
    }
    // With no values nothing was written, and runCount must stay 0 so that no prefix is compared
    // at runAt.
    if (!values.empty()) {
        // The prefix is not copied: surelyNew reads it from the first name of the run in the text.
        level.runAt = runAt;
        level.runPrefixLength = prefix.size();
        level.runCount = values.size();
        level.tagEnd = m_out.size();
    }
}

bool XmlStreamWriter::hasAttribute(std::size_t level, std::string_view name)
{
    // A level that is not open gives false rather than an assertion, also once the text is
    // finished.
    return level < m_open && find(m_levels[level], name, xmlNameHash(name)) != nullptr;
}

XmlText XmlStreamWriter::finish(std::string_view after, std::size_t& extraAt)
{
    assert(!m_finished);
    SLevel& root = m_levels[0];
    // Must come before closing, which clears the root's filter and list. The offset stays right
    // afterwards, as closing only appends behind it.
    const SAttribute* placedAfter = find(root, after, xmlNameHash(after));
    // One past the closing quote of the attribute's value.
    extraAt = placedAfter ? placedAfter->valueEnd + 1 : root.tagEnd;
    closeDownTo(0);
    m_out.put("\r\n");
    m_finished = true;
    m_levels.clear();
    return m_out.take();
}

}  // namespace platform
