#include "platform/XmlLimits.h"

#include <cstring>

namespace platform {

bool XmlAttributeBudget::withinElement(std::size_t attributes)
{
    if (attributes <= XmlLimits::kAttributesPerElement)
        return true;
    m_refusal = "an element with more than " + std::to_string(XmlLimits::kAttributesPerElement) + " attributes";
    return false;
}

bool XmlAttributeBudget::admit(std::size_t attributes)
{
    if (!withinElement(attributes))
        return false;
    m_attributes += attributes;
    if (attributes > XmlLimits::kShortList) {
        if (++m_longLists > XmlLimits::kLongLists) {
            m_refusal = "more than " + std::to_string(XmlLimits::kLongLists) + " elements with more than " +
                        std::to_string(XmlLimits::kShortList) + " attributes";
            return false;
        }
    } else if ((m_shortListAttributes += attributes) > XmlLimits::kShortListAttributes) {
        m_refusal = "more than " + std::to_string(XmlLimits::kShortListAttributes) + " attributes in elements of at most " +
                    std::to_string(XmlLimits::kShortList);
        return false;
    }
    if (m_attributes > XmlLimits::kAttributes) {
        m_refusal = "more than " + std::to_string(XmlLimits::kAttributes) + " attributes";
        return false;
    }
    return true;
}

namespace {

// The end of what starts at `at` and ends with `terminator`, or the end of the text.
const char* pastTerminator(const char* at, const char* end, std::string_view terminator)
{
    const std::string_view rest(at, static_cast<std::size_t>(end - at));
    const std::size_t found = rest.find(terminator);
    return found == std::string_view::npos ? end : at + found + terminator.size();
}

bool startsWith(const char* at, const char* end, std::string_view text)
{
    return static_cast<std::size_t>(end - at) >= text.size() && std::memcmp(at, text.data(), text.size()) == 0;
}

}  // namespace

std::string attributesBeyondLimits(std::string_view text)
{
    XmlAttributeBudget budget;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at != end;) {
        at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
        if (at == nullptr)
            break;
        if (startsWith(at, end, "<!--")) {
            at = pastTerminator(at + 4, end, "-->");
        } else if (startsWith(at, end, "<![CDATA[")) {
            at = pastTerminator(at + 9, end, "]]>");
        } else if (startsWith(at, end, "<?")) {
            at = pastTerminator(at + 2, end, "?>");
        } else if (startsWith(at, end, "<!") || startsWith(at, end, "</")) {
            at = pastTerminator(at + 2, end, ">");
        } else {
            // A start tag: each "=" outside a quoted value is an attribute, up to the ">" that
            // ends the tag.
            std::size_t attributes = 0;
            for (++at; at != end && *at != '>'; ++at) {
                if (*at == '=') {
                    if (!budget.withinElement(++attributes))
                        return budget.refusal();
                } else if (*at == '"' || *at == '\'') {
                    const void* quote = std::memchr(at + 1, *at, static_cast<std::size_t>(end - at - 1));
                    if (quote == nullptr)
                        break;
                    at = static_cast<const char*>(quote);
                }
            }
            if (!budget.admit(attributes))
                return budget.refusal();
        }
    }
    return {};
}

}  // namespace platform
