#pragma once
// Reads a text that is already canonical (as the canonical writer writes it: every configuration
// file the program saved) straight into an XmlDocument, in one pass over the bytes and in place:
// names and values stay in the text, each value ended by a NUL written over its closing quote.
// As the text is canonical, the text a tap needs is the text read, less the attribute the tap
// takes out; it is handed on as the reading goes, before any byte of it is changed.
//
// The reader takes only what it can be sure pugixml would read the same way and the canonical
// writer would write again byte for byte; at the first byte it is unsure of it gives up, puts the
// text back as it was and leaves the document to the general parser. So it refuses nothing on
// its own but what lies beyond the limits on attributes (XmlLimits), which it counts as the
// general parser's reading would: every other verdict on a bad file is the general parser's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/XmlDomNodes.h"
#include "platform/XmlLimits.h"

namespace platform {

class XmlArena;
class XmlCanonicalTap;
class XmlDocument;

class XmlCanonicalReader {
public:
    // Reads the document's source into its empty content.
    XmlCanonicalReader(XmlDocument& document, XmlCanonicalTap* tap);

    // True when the whole text was canonical and is now the document. False otherwise, with the
    // source as it was, the content partly built and the tap holding a part of the text.
    bool read();
    // Why the text was refused, when read gave false at attributes beyond the limits; else empty.
    const std::string& refusal() const { return m_budget.refusal(); }

private:
    bool readNodes();
    // The document element and everything in it.
    bool readElementTree();
    // A start tag at m_at, its element appended to parent; null when the tag is not canonical.
    // Whether the element has content (a start tag ending in ">") goes to hasContent.
    XmlNode* readStartTag(XmlNode* parent, bool& hasContent);
    // The document's own appends would also keep an index of a long list up to date and count the
    // text's length; neither is needed while the text is read, and these are inlined.
    XmlNode* appendElement(XmlNode* parent, std::string_view name);
    void appendAttribute(XmlNode* element, std::string_view name, std::string_view value, uint32_t hash);
    // The last element read of that name (null before the first), whose attributes the next one
    // most likely repeats.
    const XmlNode*& exemplarFor(std::string_view name);
    // An attribute's value from its first byte to its closing quote, decoded where it holds
    // references; the position past the quote, or null when the value is not canonical.
    char* readValue(char* begin, std::string_view& value);
    // A comment at m_at, appended to parent.
    bool readComment(XmlNode* parent);
    // The length of a reference at `at` as the writer writes them, and the byte it stands for;
    // 0 for anything else.
    std::size_t referenceAt(const char* at, char& byte) const;
    bool startsWith(const char* at, const char* text, std::size_t length) const;
    // Hands the text before `upTo` on to the tap (leaving out the tap's attribute), and, once the
    // document element's start tag is read, a chunk beyond it, so that the tap is called seldom.
    void sumTo(const char* upTo);
    // Writes the original bytes back where reading put NULs.
    void undo();

    XmlDocument& m_document;
    XmlCanonicalTap* m_tap;
    char* const m_begin;
    const char* const m_end;
    char* m_at;
    // The text before m_summed went to the tap; the tap's attribute, blank before it included, is
    // [m_omittedBegin, m_omittedEnd) once found.
    const char* m_summed;
    const char* m_omittedBegin = nullptr;
    const char* m_omittedEnd = nullptr;
    bool m_documentElementTagRead = false;
    SSeenNames m_seenNames;
    XmlAttributeBudget m_budget;
    XmlArena& m_arena;
    struct SExemplar {
        std::string_view name;
        const XmlNode* element = nullptr;
    };
    std::array<SExemplar, 16> m_exemplars{};
    std::size_t m_exemplarsReplaced = 0;
};

}  // namespace platform
