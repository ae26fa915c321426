#include "platform/XmlDom.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "platform/FileIO.h"
#include "platform/TextEncoding.h"

namespace platform {
namespace {

// Comments and processing instructions are part of the checksummed text, so they are kept;
// the declaration and a DOCTYPE are skipped, whitespace-only text between elements dropped.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

pugi::xml_node handle(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

// Whether the DOM's name is the name, without measuring the DOM's name first.
bool sameName(const char* domName, std::string_view name)
{
    return std::strncmp(domName, name.data(), name.size()) == 0 && domName[name.size()] == '\0';
}

void appendReference(std::string& out, char c)
{
    out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ';';
}

// The markup characters as entities (the quote only in attribute values) and every control
// character as a character reference: a parser turns a literal TAB, CR or LF in an attribute
// value into a blank and a literal CR in text into LF, so the text would not survive its own
// round trip.
bool needsEscape(char c, bool inAttribute)
{
    return c == '&' || c == '<' || c == '>' || (c == '"' && inAttribute) || static_cast<unsigned char>(c) < 0x20;
}

void appendEscaped(std::string& out, std::string_view text, bool inAttribute)
{
    // Runs of characters that stand for themselves are appended whole.
    std::size_t plain = 0;
    while (plain < text.size() && !needsEscape(text[plain], inAttribute))
        ++plain;
    out.append(text.substr(0, plain));
    for (const char c : text.substr(plain)) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"' && inAttribute)
            out += "&quot;";
        else if (static_cast<unsigned char>(c) < 0x20)
            appendReference(out, c);
        else
            out += c;
    }
}

// Character data (only hand-edited files have any). A parser drops text that is only whitespace,
// so such text is written as references throughout.
void appendCharacterData(std::string& out, std::string_view text)
{
    if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        appendEscaped(out, text, false);
        return;
    }
    for (const char c : text)
        appendReference(out, c);
}

void appendAttribute(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendEscaped(out, value, true);
    out += '"';
}

// Where the extra attribute goes: written there, or only its offset noted when extraAt is given.
void placeExtra(std::string& out, const XmlExtraAttribute& extra, std::size_t* extraAt)
{
    if (extraAt)
        *extraAt = out.size();
    else
        appendAttribute(out, extra.name, extra.value);
}

void appendNode(std::string& out, pugi::xml_node node, const XmlExtraAttribute* extra, std::size_t* extraAt)
{
    switch (node.type()) {
    case pugi::node_element: {
        out += '<';
        out += node.name();
        bool extraPlaced = extra == nullptr;
        for (pugi::xml_attribute attribute : node.attributes()) {
            appendAttribute(out, attribute.name(), attribute.value());
            if (!extraPlaced && extra->after == attribute.name()) {
                placeExtra(out, *extra, extraAt);
                extraPlaced = true;
            }
        }
        if (!extraPlaced)
            placeExtra(out, *extra, extraAt);
        if (!node.first_child()) {
            out += "/>";
            break;
        }
        out += '>';
        for (pugi::xml_node child : node.children())
            appendNode(out, child, nullptr, nullptr);
        out += "</";
        out += node.name();
        out += '>';
        break;
    }
    case pugi::node_comment:
        out += "<!--";
        out += node.value();
        out += "-->";
        break;
    case pugi::node_pi:
        out += "<?";
        out += node.name();
        if (*node.value() != '\0') {
            out += ' ';
            out += node.value();
        }
        out += "?>";
        break;
    case pugi::node_cdata:
        out += "<![CDATA[";
        out += node.value();
        out += "]]>";
        break;
    case pugi::node_pcdata:
        appendCharacterData(out, node.value());
        break;
    default:  // declaration and doctype nodes are never parsed into the document
        break;
    }
}

// Checks what pugixml accepts but the program does not: a second document element, text at
// the top level, an attribute given twice, nesting deeper than the limit, and text that is not
// UTF-8. Walks without recursion, so a deep document cannot exhaust the stack here.
XmlParseResult checkParsed(const pugi::xml_document& doc)
{
    int elements = 0;
    for (pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_element)
            ++elements;
        else if (node.type() != pugi::node_comment && node.type() != pugi::node_pi)
            return {false, "character data outside the document element"};
    }
    if (elements != 1)
        return {false, "more than one document element"};

    // A short list is checked pair by pair; a longer one (a switch set, a member list) by sorting
    // its names, in a vector reused from element to element.
    std::vector<std::string_view> names;
    constexpr int kPairwiseAttributes = 16;
    int depth = 1;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (!isValidUtf8(node.name()) || !isValidUtf8(node.value()))
            return {false, "text that is not valid UTF-8"};
        names.clear();
        int count = 0;
        for (pugi::xml_attribute attribute : node.attributes()) {
            if (!isValidUtf8(attribute.name()) || !isValidUtf8(attribute.value()))
                return {false, "text that is not valid UTF-8"};
            names.emplace_back(attribute.name());
            if (++count > kPairwiseAttributes)
                continue;
            for (pugi::xml_attribute earlier = node.first_attribute(); earlier != attribute;
                 earlier = earlier.next_attribute()) {
                if (std::strcmp(earlier.name(), attribute.name()) == 0)
                    return {false, std::string("attribute ") + attribute.name() + " given twice"};
            }
        }
        if (count > kPairwiseAttributes) {
            std::sort(names.begin(), names.end());
            if (const auto twice = std::adjacent_find(names.begin(), names.end()); twice != names.end())
                return {false, "attribute " + std::string(*twice) + " given twice"};
        }
        if (node.first_child()) {
            if (++depth > XmlDocument::kMaxDepth)
                return {false, "elements nested deeper than " + std::to_string(XmlDocument::kMaxDepth) + " levels"};
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }
    return {true, {}};
}

}  // namespace

std::string_view XmlElement::name() const { return handle(m_node).name(); }

XmlElement XmlElement::appendChild(std::string_view name) const
{
    pugi::xml_node child = handle(m_node).append_child(std::string(name).c_str());
    return XmlElement(m_owner, child.internal_object());
}

XmlElement XmlElement::firstChild(std::string_view name) const
{
    for (pugi::xml_node child : handle(m_node).children()) {
        if (child.type() == pugi::node_element && name == child.name())
            return XmlElement(m_owner, child.internal_object());
    }
    return {};
}

std::vector<XmlElement> XmlElement::children(std::string_view name) const
{
    std::vector<XmlElement> found;
    for (pugi::xml_node child : handle(m_node).children()) {
        if (child.type() == pugi::node_element && name == child.name())
            found.emplace_back(m_owner, child.internal_object());
    }
    return found;
}

const char* XmlElement::attribute(std::string_view name) const
{
    if (!m_node)
        return nullptr;
    const pugi::xml_attribute attribute(m_owner->findAttribute(m_node, name));
    return attribute ? attribute.value() : nullptr;
}

bool XmlElement::setAttribute(std::string_view name, std::string_view value) const
{
    if (!m_node)
        return false;
    pugi::xml_attribute attribute(m_owner->findAttribute(m_node, name));
    if (!attribute) {
        attribute = handle(m_node).append_attribute(std::string(name).c_str());
        if (!attribute)
            return false;
        m_owner->attributeAppended(m_node, attribute.internal_object());
    }
    // Valid text (all text the program writes) goes in as it is, without a copy.
    if (isValidUtf8(value))
        return attribute.set_value(value.data(), value.size());
    const std::string text = toValidUtf8(value);
    return attribute.set_value(text.c_str(), text.size());
}

bool XmlElement::removeAttribute(std::string_view name) const
{
    if (!m_node)
        return false;
    const pugi::xml_attribute attribute(m_owner->findAttribute(m_node, name));
    if (!attribute)
        return false;
    m_owner->attributeRemoved(m_node, name);
    return handle(m_node).remove_attribute(attribute);
}

pugi::xml_attribute_struct* XmlDocument::findAttribute(pugi::xml_node_struct* node, std::string_view name)
{
    if (const auto indexed = m_attributeIndex.find(node); indexed != m_attributeIndex.end()) {
        const auto found = indexed->second.find(name);
        return found == indexed->second.end() ? nullptr : found->second;
    }
    int searched = 0;
    for (pugi::xml_attribute attribute : handle(node).attributes()) {
        if (sameName(attribute.name(), name))
            return attribute.internal_object();
        if (++searched == kSearchedAttributes)
            break;
    }
    if (searched < kSearchedAttributes)
        return nullptr;
    // A long list: indexed once, so that every later search of the element costs one look-up.
    AttributeIndex& index = m_attributeIndex[node];
    for (pugi::xml_attribute attribute : handle(node).attributes())
        index.emplace(attribute.name(), attribute.internal_object());
    const auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
}

void XmlDocument::attributeAppended(pugi::xml_node_struct* node, pugi::xml_attribute_struct* attribute)
{
    if (const auto indexed = m_attributeIndex.find(node); indexed != m_attributeIndex.end())
        indexed->second.emplace(pugi::xml_attribute(attribute).name(), attribute);
}

void XmlDocument::attributeRemoved(pugi::xml_node_struct* node, std::string_view name)
{
    if (const auto indexed = m_attributeIndex.find(node); indexed != m_attributeIndex.end())
        indexed->second.erase(name);
}

XmlDocument::XmlDocument() : m_doc(std::make_unique<pugi::xml_document>()) {}

XmlDocument::~XmlDocument() = default;

bool XmlDocument::appendComment(std::string_view text)
{
    pugi::xml_node comment = m_doc->append_child(pugi::node_comment);
    return comment && comment.set_value(toValidUtf8(text).c_str());
}

XmlElement XmlDocument::appendElement(std::string_view name)
{
    return XmlElement(this, m_doc->append_child(std::string(name).c_str()).internal_object());
}

XmlElement XmlDocument::documentElement() const
{
    return XmlElement(const_cast<XmlDocument*>(this), m_doc->document_element().internal_object());
}

XmlParseResult XmlDocument::parse(std::span<const std::byte> bytes)
{
    if (bytes.size() > kMaxFileBytes) {
        m_attributeIndex.clear();
        m_doc->reset();
        return {false, "more than " + std::to_string(kMaxFileBytes) + " bytes"};
    }
    m_attributeIndex.clear();
    m_parsedBytes = bytes.size();
    const pugi::xml_parse_result parsed = m_doc->load_buffer(bytes.data(), bytes.size(), kParseOptions);
    XmlParseResult result{true, {}};
    if (!parsed)
        result = {false, "not well-formed XML at offset " + std::to_string(parsed.offset) + ": " + parsed.description()};
    else
        result = checkParsed(*m_doc);
    if (!result)
        m_doc->reset();
    return result;
}

XmlParseResult XmlDocument::parseFile(const std::filesystem::path& path)
{
    std::string bytes;
    const FileResult read = readWholeFile(path, kMaxFileBytes, bytes);
    if (!read) {
        m_attributeIndex.clear();
        m_doc->reset();
        return {false, read.message};
    }
    XmlParseResult result = parse(std::as_bytes(std::span(bytes.data(), bytes.size())));
    if (!result)
        result.message = path.string() + ": " + result.message;
    return result;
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
    std::string text;
    text.reserve(m_parsedBytes);
    const pugi::xml_node root = m_doc->document_element();
    for (pugi::xml_node node : m_doc->children()) {
        appendNode(text, node, node == root ? extra : nullptr, extraAt);
        text += "\r\n";
    }
    return text;
}

}  // namespace platform
