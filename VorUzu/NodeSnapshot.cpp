/*
 * Keeps a tree of named nodes in memory, each with its own attribute list and owned children.
 * Lookups are linear scans that compare names exactly, and the typed getters and setters all
 * funnel through one variant-based get and set pair.
 */
#include "VorUzu/NodeSnapshot.h"

#include "core/STLString.h"

INode* CNodeSnapshot::addNode(const CSTLString& name)
{
    // Always appends, so siblings may share a name. Each child has its own heap allocation, so
    // returned pointers survive growth of the vector.
    m_children.push_back(std::make_unique<CNodeSnapshot>(name.c_str()));
    return m_children.back().get();
}

INode* CNodeSnapshot::findNode(const CSTLString& name)
{
    // With duplicate names the earliest added child wins; getNodes returns them all, in insertion
    // order.
    for (auto& child : m_children) {
        if (child->m_name == name.c_str())
            return child.get();
    }
    return nullptr;
}

void CNodeSnapshot::getNodes(const CSTLString& name, std::vector<INode*>& nodes)
{
    nodes.clear();
    for (auto& child : m_children) {
        if (child->m_name == name.c_str())
            nodes.push_back(child.get());
    }
}

const CNodeSnapshot::Value* CNodeSnapshot::find(const CSTLString& name) const
{
    for (const SAttribute& attribute : m_attributes) {
        if (attribute.name == name.c_str())
            return &attribute.value;
    }
    return nullptr;
}

void CNodeSnapshot::set(const CSTLString& name, Value value)
{
    for (SAttribute& attribute : m_attributes) {
        if (attribute.name == name.c_str()) {
            // Overwriting replaces the type too: setUInt32 after setBool on one name leaves a
            // uint32_t, and getBool then yields its default.
            attribute.value = std::move(value);
            return;
        }
    }
    m_attributes.push_back({name.c_str(), std::move(value)});
}

template <typename T>
bool CNodeSnapshot::get(const CSTLString& name, T& value, const T& defaultValue) const
{
    const Value* stored = find(name);
    // No conversion between types: a stored uint32_t 1 read as bool gives the default and false.
    if (stored == nullptr || !std::holds_alternative<T>(*stored)) {
        value = defaultValue;
        return false;
    }
    value = std::get<T>(*stored);
    return true;
}

bool CNodeSnapshot::getBool(const CSTLString& name, bool& value, bool defaultValue)
{
    return get(name, value, defaultValue);
}

bool CNodeSnapshot::getString(const CSTLString& name, CSTLString& value, const CSTLString& defaultValue)
{
    // The variant holds std::string, so the lookup must use that type and convert afterwards.
    std::string text;
    const bool found = get(name, text, std::string(defaultValue.c_str()));
    value = CSTLString(text.c_str());
    return found;
}

bool CNodeSnapshot::getUInt32(const CSTLString& name, uint32_t& value, uint32_t defaultValue)
{
    return get(name, value, defaultValue);
}

void CNodeSnapshot::setBool(const CSTLString& name, bool value)
{
    set(name, value);
}

// Null text is still stored, so a later getString reports it as found.
void CNodeSnapshot::setText(const CSTLString& name, const char* text)
{
    set(name, std::string(text ? text : ""));
}

void CNodeSnapshot::setString(const CSTLString& name, const CSTLString& value)
{
    set(name, std::string(value.c_str()));
}

void CNodeSnapshot::setUInt32(const CSTLString& name, uint32_t value)
{
    set(name, value);
}
