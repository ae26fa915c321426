#pragma once
// Writes the canonical text of a document while it is being built, without keeping a tree: the
// same bytes as XmlDocument::canonicalText gives for the same document built through the DOM.
// Saving the largest configuration builds hundreds of thousands of attributes once, in order;
// a tree of them would only be walked once to write this text.
//
// The document is one comment and one document element. Elements are open along one path, from
// the document element (level 0) to the element added last; adding an element closes every open
// element deeper than its parent (their end tags are written). Attributes may be set on any open
// element, also after it got children (they are inserted into its start tag), and setting one
// that the element has replaces its value in place, as the DOM does. What the stream cannot do
// (reading, or writing to a closed element) the caller does on a DOM parsed from the text.
//
// Values that are not valid UTF-8 are repaired as XmlElement::setAttribute repairs them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XmlCanonicalWriter.h"

namespace platform {

class XmlStreamWriter {
public:
    // Writes the comment and opens the document element at level 0; the text is reserved for
    // expectedBytes, so that a text of that length is written without moving it.
    XmlStreamWriter(std::string_view comment, std::string_view documentElement, std::size_t expectedBytes);

    // How many elements are open (the levels 0 to openLevels() - 1); 0 once finished.
    std::size_t openLevels() const { return m_open; }
    bool finished() const { return m_finished; }

    // Adds an element as the last child of the open element at parentLevel, closing the deeper
    // ones; the new element's level.
    std::size_t appendElement(std::size_t parentLevel, std::string_view name);
    // Sets an attribute of the open element at that level.
    void setAttribute(std::size_t level, std::string_view name, std::string_view value);
    // The same for a value known to be plain ASCII with nothing to escape (a flag).
    void setPlainAttribute(std::size_t level, std::string_view name, std::string_view plainValue);
    // The same for a number, in signed decimal.
    void setDecimalAttribute(std::size_t level, std::string_view name, int32_t value);
    // Sets the attributes prefix0, prefix1, ... of the open element at that level to the values
    // in signed decimal, as setAttribute of each would. On an element with no child yet and no
    // attribute named with the prefix (a fresh member list) they are appended as one run, which
    // is recognised by its prefix, without a hash or an entry per name.
    void setNumberedAttributes(std::size_t level, std::string_view prefix, std::span<const int32_t> values);
    // Whether the open element at that level has the attribute.
    bool hasAttribute(std::size_t level, std::string_view name);

    // Closes every open element and gives the text; in extraAt the offset just after the
    // document element's attribute `after` (after its last attribute when it has none of that
    // name), where canonicalText(after, extraAt) puts it. Nothing can be written afterwards.
    XmlText finish(std::string_view after, std::size_t& extraAt);

private:
    // An attribute of an open element: its name at [nameAt, nameAt + nameLength) of the text,
    // its value from the name's end plus `="` up to valueEnd.
    struct SAttribute {
        uint32_t hash;
        uint32_t nameLength;
        std::size_t nameAt;
        std::size_t valueEnd;
    };
    struct SLevel {
        std::size_t nameAt = 0;
        std::size_t nameLength = 0;
        // Where the next attribute goes: the end of the start tag, before its '>'.
        std::size_t tagEnd = 0;
        bool hasChildren = false;
        // Three bits per attribute set one by one, picked by its hash: a name whose bits are not
        // all set is surely new to the element, so that nearly every value is appended without
        // a look-up and without a record of it. Wide enough that an element of a few dozen
        // values rarely sees a name that merely may have been set.
        std::array<uint64_t, 16> seen{};
        // Only once a name may repeat: the element's attributes, read back from its start tag
        // and kept up to date from then on (listed), so that only such elements pay for them.
        bool listed = false;
        std::vector<SAttribute> attributes;
        // Slots of an attribute's hash (high half) and its position plus one (low half; 0 is a
        // free slot), keyed by hash; built once a list grows long (a group's member list), so
        // that each look-up stays one probe that touches no attribute whose hash differs.
        std::vector<uint64_t> index;
        // The numbered run, if any: runCount attributes named with the prefix of runPrefixLength
        // bytes at runAt followed by 0, 1, ... They are not marked in `seen`: a name with the
        // prefix is taken as one that may repeat.
        std::size_t runAt = 0;
        std::size_t runCount = 0;
        std::size_t runPrefixLength = 0;
    };

    // Whether the name was surely never set on the element.
    bool surelyNew(const SLevel& level, std::string_view name, uint32_t hash) const;
    static void markSeen(SLevel& level, uint32_t hash);
    static void forgetSeen(SLevel& level);
    // Appends a new attribute with a plain value to the start tag that ends the text.
    void appendPlain(SLevel& level, std::string_view name, uint32_t hash, std::string_view plainValue);
    // Keeps track of an attribute just appended at nameAt, which ends the text.
    void appended(SLevel& level, std::string_view name, uint32_t hash, std::size_t nameAt);
    // Whatever the value and the element's state: replaces the existing attribute of that name,
    // or inserts it into a start tag already followed by children; repairs and escapes the value.
    void setAttributeInGeneral(std::size_t levelNumber, std::string_view name, std::string_view value, uint32_t hash);
    // Each attribute of the element's start tag, in order: fn(name, nameAt, valueEnd).
    template <typename Visit>
    void forEachAttribute(const SLevel& level, Visit fn) const;
    // Builds the element's attribute list from its start tag, if it has none yet.
    void list(SLevel& level);
    // The attribute of that name at the level, or null; lists the element.
    const SAttribute* find(SLevel& level, std::string_view name, uint32_t hash);
    // Keeps a new attribute of a listed element for later look-ups of its name.
    void remember(SLevel& level, const SAttribute& attribute);
    void addToIndex(SLevel& level, uint32_t position);
    void rebuildIndex(SLevel& level);
    // Every offset from `at` on, at this level and deeper, moves by delta bytes.
    void shift(std::size_t level, std::size_t at, std::ptrdiff_t delta);
    // Closes open elements, deepest first, until `open` remain.
    void closeDownTo(std::size_t open);

    XmlCanonicalWriter m_out;
    // The open levels are m_levels[0, m_open); the deeper ones keep their vectors for reuse.
    std::vector<SLevel> m_levels;
    std::size_t m_open = 0;
    bool m_finished = false;
    // An attribute written into a start tag that already has children goes through here.
    XmlCanonicalWriter m_scratch{256};
};

}  // namespace platform
