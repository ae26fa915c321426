#pragma once
// A small XML DOM for the configuration file: a document of comments and one element tree whose
// values are all attributes, parsed by pugixml and written by our own canonical writer. The
// canonical text is what the file's checksum covers, so it must not depend on a library's output
// habits; pugixml's own writer is never used.
//
// All text in the DOM is valid UTF-8: parsing refuses anything else, and texts handed to the
// setters are made valid on the way in (see setAttribute).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace platform {

class XmlDocument;

// A handle to one element of an XmlDocument; cheap to copy, valid as long as the document's
// current content. A default-constructed handle is null.
class XmlElement {
public:
    XmlElement() = default;
    XmlElement(XmlDocument* owner, pugi::xml_node_struct* node) : m_owner(owner), m_node(node) {}

    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const XmlElement&) const = default;
    // Identifies the element for as long as it exists (wrapper maps key on it).
    const void* identity() const { return m_node; }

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
    pugi::xml_node_struct* m_node = nullptr;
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

class XmlDocument {
public:
    // Limits on untrusted input. A configuration of the largest network the program can address
    // is a few megabytes and five levels deep; anything beyond these is refused, not parsed.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
    static constexpr int kMaxDepth = 64;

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

    // Replaces the content with the parsed bytes (UTF-8, or UTF-16/32 with a byte order mark,
    // or an encoding the XML declaration names that pugixml decodes). On failure the document
    // is empty and the message says why. Comments and processing instructions are kept (they
    // are part of the checksummed text); the declaration, a DOCTYPE and whitespace between
    // elements are not.
    XmlParseResult parse(std::span<const std::byte> bytes);
    XmlParseResult parseFile(const std::filesystem::path& path);

    // The canonical text (UTF-8): no declaration, every top-level node followed by CR LF, no
    // whitespace inside, "<x a="v"/>" for elements without children, attributes in document
    // order, values escaped so that parsing the text gives the same document again.
    std::string canonicalText(const XmlExtraAttribute* extra = nullptr) const;
    // The canonical text without an extra attribute, and in extraAt the offset at which one
    // placed after that attribute would stand (where canonicalText with it writes its leading
    // blank): a caller that computes the attribute from the text inserts it there, and the text
    // is built once.
    std::string canonicalText(std::string_view after, std::size_t& extraAt) const;

private:
    friend class XmlElement;
    std::string canonicalText(const XmlExtraAttribute* extra, std::size_t* extraAt) const;
    using AttributeIndex = std::unordered_map<std::string_view, pugi::xml_attribute_struct*>;
    // Elements with more attributes than this are searched through an index: a group's member
    // list is one element with an attribute per member, and searching it by name for every
    // member would take time growing with the square of its length.
    static constexpr int kSearchedAttributes = 16;

    // The element's attribute of that name, or null.
    pugi::xml_attribute_struct* findAttribute(pugi::xml_node_struct* node, std::string_view name);
    // Keep the index of an indexed element current.
    void attributeAppended(pugi::xml_node_struct* node, pugi::xml_attribute_struct* attribute);
    void attributeRemoved(pugi::xml_node_struct* node, std::string_view name);

    std::unique_ptr<pugi::xml_document> m_doc;
    // The length of the bytes last parsed: the canonical text of a parsed file is about as long,
    // and reserving it spares the text its regrowth (megabytes for the largest network).
    std::size_t m_parsedBytes = 0;
    // The indexes of the elements that were searched past kSearchedAttributes; keys are views
    // of the attribute names in the DOM.
    std::unordered_map<const pugi::xml_node_struct*, AttributeIndex> m_attributeIndex;
};

}  // namespace platform
