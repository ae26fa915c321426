#pragma once
// A small XML DOM for the configuration file: a document of comments and one element tree whose
// values are all attributes, written by our own canonical writer. The canonical text is what the
// file's checksum covers, so it must not depend on a library's output habits; pugixml's own
// writer is never used. Canonical text is read by our own reader, which builds the tree and hands
// the text on in the same pass; any other text is parsed by pugixml.
//
// The tree is our own, kept in an arena of the document: the largest network's configuration has
// tens of thousands of elements and hundreds of thousands of attributes (millions when every
// group holds every channel, see XmlLimits), and a node or a text allocated
// one by one (or a library's tree searched by name for every value set) cost several times what
// parsing the whole file does. A parsed tree refers to the parsed text in place.
//
// All text in the DOM is valid UTF-8: parsing refuses anything else, and texts handed to the
// setters are made valid on the way in (see setAttribute).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileIO.h"
#include "platform/XmlLimits.h"

namespace pugi {
class xml_document;
}  // namespace pugi

namespace platform {

class XmlArena;
class XmlDocument;
class XmlCanonicalReader;
struct XmlNode;
struct XmlAttr;

// A handle to one element of an XmlDocument; cheap to copy, valid as long as the document's
// current content. A default-constructed handle is null.
class XmlElement {
public:
    XmlElement() = default;
    XmlElement(XmlDocument* owner, XmlNode* node) : m_owner(owner), m_node(node) {}

    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const XmlElement&) const = default;
    // Identifies the element for as long as it exists (wrapper maps key on it).
    const void* identity() const { return m_node; }
    // The document the element belongs to.
    const XmlDocument* document() const { return m_owner; }
    // One pointer that the document's wrapper keeps with the element (its node object), so that
    // it finds it without a map; null until set.
    void* wrapper() const;
    void setWrapper(void* wrapper) const;

    std::string_view name() const;
    // Appends a new child element; a null handle when the DOM is out of memory.
    XmlElement appendChild(std::string_view name) const;
    // The first child element of that name, or a null handle.
    XmlElement firstChild(std::string_view name) const;
    // All child elements of that name in document order.
    std::vector<XmlElement> children(std::string_view name) const;

    // The attribute's text, or null when the element has none of that name.
    const char* attribute(std::string_view name) const;
    // Sets the attribute, replacing its value in place or appending it after the others. A
    // value that is not valid UTF-8 has its stray bytes read as Windows-1252 characters (the
    // 8-bit texts the program meets elsewhere), so the file written stays readable. False when
    // the DOM is out of memory.
    bool setAttribute(std::string_view name, std::string_view value) const;
    // Removes the attribute; false when there was none.
    bool removeAttribute(std::string_view name) const;

private:
    XmlDocument* m_owner = nullptr;
    XmlNode* m_node = nullptr;
};

// The outcome of parsing: ok, or a message that says what was wrong and where.
struct XmlParseResult {
    bool ok = false;
    std::string message;
    explicit operator bool() const { return ok; }
};

// An attribute that the canonical writer inserts into the document element's start tag without
// changing the document (the checksum on disk, which the checksummed text must not contain).
struct XmlExtraAttribute {
    std::string_view name;
    std::string_view value;
    std::string_view after;  // inserted right after this attribute; appended when it is missing
};

// Takes out of a document being parsed what a checksum stored in it needs: one attribute of the
// document element (the stored checksum), which the parsed document then lacks, and the canonical
// text of the rest, handed on in pieces while the parse goes on.
class XmlCanonicalTap {
public:
    explicit XmlCanonicalTap(std::string_view attribute) : m_attribute(attribute) {}
    virtual ~XmlCanonicalTap() = default;

    std::string_view attribute() const { return m_attribute; }
    // The attribute's value, when the document element had it.
    const std::optional<std::string>& value() const { return m_value; }

    // The next piece of the canonical text, ending at a character boundary.
    virtual void add(std::string_view piece) = 0;
    // Forgets the pieces added so far: the text comes again from its beginning.
    virtual void restart() = 0;

private:
    friend class XmlDocument;
    friend class XmlCanonicalReader;
    std::string_view m_attribute;
    std::optional<std::string> m_value;
};

// How a parse reads the bytes. A text the canonical writer could have written (every file the
// program saved) goes straight into the DOM in one pass; anything else, or anything that pass is
// unsure of, goes through the general XML parser, which the program's files were always read
// with. Either way the document is the same; the two alone are for comparing them.
enum class XmlReading { kCanonicalFirst, kCanonicalOnly, kGeneralOnly };

class XmlDocument {
public:
    // Limits on untrusted input, which every configuration the program can write stays within
    // (see XmlLimits, which also bounds the attributes); anything beyond them is refused, not
    // parsed. A configuration is five levels deep.
    static constexpr std::size_t kMaxFileBytes = XmlLimits::kFileBytes;
    static constexpr int kMaxDepth = 64;
    // The markup a text may hold, counted as its "<" before anything is parsed: each starts a
    // node of the tree, which takes about a hundred bytes for the four of "<a/>", so a text
    // within the byte limit could otherwise hold fifteen million of them. The largest
    // configuration (63 bridges of 60 eight-channel amplifiers with their switch sets, 126
    // output and 126 power groups with their member lists) holds about 42,500: start tags, end
    // tags and the comment.
    static constexpr std::size_t kMaxMarkup = 128u * 1024;

    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Append a comment or the document element at the top level; false or a null handle when
    // the DOM is out of memory.
    bool appendComment(std::string_view text);
    XmlElement appendElement(std::string_view name);
    // The first element at the top level, or a null handle.
    XmlElement documentElement() const;
    // Every element of the document element's tree (the document element first, each before
    // its children, children in order).
    std::vector<XmlElement> elementsInDocumentOrder() const;

    // Replaces the content with the parsed bytes (UTF-8, or UTF-16/32 with or without a byte
    // order mark, or an encoding the XML declaration names that pugixml decodes). On failure the document
    // is empty and the message says why. Comments and processing instructions are kept (they
    // are part of the checksummed text); the declaration, a DOCTYPE and whitespace between
    // elements are not.
    // With a tap, the tap's attribute is taken out of the document element and the canonical
    // text of what remains goes to the tap (on success, whole and once; what it got before a
    // restart does not count). kCanonicalOnly refuses a text that is not canonical.
    XmlParseResult parse(std::span<const std::byte> bytes, XmlCanonicalTap* tap = nullptr,
                         XmlReading reading = XmlReading::kCanonicalFirst);
    XmlParseResult parseFile(const std::filesystem::path& path, XmlCanonicalTap* tap = nullptr);

    // The canonical text (UTF-8): no declaration, every top-level node followed by CR LF, no
    // whitespace inside, "<x a="v"/>" for elements without children, attributes in document
    // order, values escaped so that parsing the text gives the same document again.
    std::string canonicalText(const XmlExtraAttribute* extra = nullptr) const;
    // The canonical text without an extra attribute, and in extraAt the offset at which one
    // placed after that attribute would stand (where canonicalText with it writes its leading
    // blank): a caller that computes the attribute from the text inserts it there, and the text
    // is built once.
    std::string canonicalText(std::string_view after, std::size_t& extraAt) const;
    // The canonical text handed to the sink piece by piece, in order, each piece ending at a
    // character boundary: a consumer such as a checksum needs no copy of the whole text.
    void canonicalText(const std::function<void(std::string_view)>& sink) const;

    // The slots that building the indexes of the long attribute lists the document holds stepped
    // over: what tests measure the index's work by, which stays a small multiple of the names
    // whatever hashes they share.
    std::size_t attributeIndexProbes() const;

private:
    friend class XmlElement;
    friend class XmlCanonicalReader;
    std::string canonicalText(const XmlExtraAttribute* extra, std::size_t* extraAt) const;
    // Replaces the content with the document parsed from m_source, in place; the content is
    // empty on failure.
    XmlParseResult parseSource(XmlCanonicalTap* tap, XmlReading reading);
    // The canonical reader where it may, else the general parser.
    XmlParseResult readSource(XmlCanonicalTap* tap, XmlReading reading);
    // Parses m_source with pugixml and takes its tree over, checking what pugixml accepts but the
    // program does not; then hands the tap its attribute and text.
    XmlParseResult parseGeneral(XmlCanonicalTap* tap);
    XmlParseResult takeParsed();
    void clear();
    // Empties the DOM, keeping m_source.
    void clearContent();
    XmlNode* appendNode(XmlNode* parent, int kind, std::string_view name, std::string_view value);
    // A copy of the text in the arena, followed by a NUL.
    std::string_view keep(std::string_view text);

    class AttributeIndex;
    // Elements with more attributes than this are searched through an index: a group's member
    // list is one element with an attribute per member, and searching it by name for every
    // member would take time growing with the square of its length.
    static constexpr int kSearchedAttributes = 64;

    // The element's attribute of that name, or null.
    XmlAttr* findAttribute(XmlNode* node, std::string_view name);
    XmlAttr* appendAttribute(XmlNode* node, std::string_view name, std::string_view value);

    std::unique_ptr<XmlArena> m_arena;
    // The node whose children are the top-level nodes (comments, processing instructions and
    // the document element).
    XmlNode* m_top = nullptr;
    // The text last parsed and pugixml's tree of it: the arena's parsed nodes refer to their
    // texts, which live in one or the other.
    FileBytes m_source;
    std::unique_ptr<pugi::xml_document> m_parsed;
    // About as long as the canonical text will be (what it holds, plus its markup), so that the
    // text is reserved once rather than regrown through megabytes.
    std::size_t m_textBytes = 0;
    // The indexes of the elements that were searched past kSearchedAttributes.
    std::unordered_map<const XmlNode*, std::unique_ptr<AttributeIndex>> m_attributeIndex;
};

}  // namespace platform
