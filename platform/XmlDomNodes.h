#pragma once
// The records of the XML DOM's tree, shared by the document and the readers that build it; not
// for use outside the XML layer.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

enum XmlNodeKind : uint8_t { kTop, kElement, kComment, kPi, kCdata, kPcdata };

// Forty bytes rather than the 48 of two views: the largest configuration has a quarter of a
// million attributes, and writing their records is much of what parsing it costs.
struct XmlAttr {
    XmlAttr(std::string_view name, std::string_view value, uint32_t hash)
        : nameData(name.data()),
          valueData(value.data()),
          nameSize(static_cast<uint32_t>(name.size())),
          valueSize(static_cast<uint32_t>(value.size())),
          hash(hash)
    {
    }
    std::string_view name() const { return {nameData, nameSize}; }
    // Followed by a NUL where it is stored.
    std::string_view value() const { return {valueData, valueSize}; }
    void setValue(std::string_view value)
    {
        valueData = value.data();
        valueSize = static_cast<uint32_t>(value.size());
    }

    const char* nameData;
    const char* valueData;
    uint32_t nameSize;
    uint32_t valueSize;
    uint32_t hash;  // of the name: a search compares names only where hashes agree
    XmlAttr* next = nullptr;
};

struct XmlNode {
    XmlNodeKind kind;
    uint32_t attributeCount;
    std::string_view name;   // elements and processing instructions
    std::string_view value;  // the text of the other kinds, followed by a NUL where it is stored
    XmlNode* parent;
    XmlNode* firstChild;
    XmlNode* lastChild;
    XmlNode* next;
    XmlAttr* firstAttribute;
    XmlAttr* lastAttribute;
    void* wrapper;
};

// The tables repeatedAttribute uses for long lists, reused from element to element: the names'
// hashes, or the attributes when it sorts them; and the slots stepped over and names compared in
// them before any sorting, over every list checked: what tests measure the check's work by, which
// stays a small multiple of the names whatever hashes they share.
struct SSeenNames {
    std::vector<uint32_t> slots;
    std::vector<const XmlAttr*> attributes;
    std::size_t probes = 0;
};

// The second of two attributes of a parsed element that share a name, or null.
const XmlAttr* repeatedAttribute(const XmlNode& node, SSeenNames& seenNames);

}  // namespace platform
