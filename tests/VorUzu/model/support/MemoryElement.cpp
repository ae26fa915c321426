/*
 * Keeps a configuration element in memory, as a list of named attribute texts and a list of owned
 * child elements. The typed setters turn their value into text and pass it to setRaw; the typed
 * getters look the text up with find and, for numbers and booleans, parse it again with
 * parseInteger. An absent attribute gives the caller's default and a false result, while a
 * malformed number throws.
 */
#include "tests/VorUzu/model/support/MemoryElement.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

#include "core/Exception.h"

namespace nodetest {
namespace {

int64_t parseInteger(const std::string& text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be one decimal number: "12x" stops before the end, and a leading blank
    // or plus sign or an int64_t overflow fails too.
    if (text.empty() || ec != std::errc() || ptr != end)
        throw HARVEX::CException("malformed attribute", __FILE__, __LINE__, __TIMESTAMP__);
    return value;
}

} // namespace

INode* CMemoryElement::addNode(const CSTLString& name)
{
    // Each child has its own heap allocation, so pointers handed out earlier stay valid when the
    // list grows.
    m_children.push_back(std::make_unique<CMemoryElement>(name.c_str()));
    return m_children.back().get();
}

INode* CMemoryElement::findNode(const CSTLString& name)
{
    for (const auto& child : m_children) {
        if (child->m_name == name.c_str())
            return child.get();
    }
    return nullptr;
}

void CMemoryElement::getNodes(const CSTLString& name, std::vector<INode*>& nodes)
{
    nodes.clear();
    for (const auto& child : m_children) {
        if (child->m_name == name.c_str())
            nodes.push_back(child.get());
    }
}

CMemoryElement& CMemoryElement::child(const char* name, size_t i)
{
    std::vector<INode*> nodes;
    getNodes(name, nodes);
    if (i >= nodes.size())
        throw std::out_of_range(std::string("no child ") + name);
    return static_cast<CMemoryElement&>(*nodes[i]);
}

const std::string* CMemoryElement::find(const std::string& name) const
{
    for (const auto& [key, value] : m_attributes) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

bool CMemoryElement::getBool(const CSTLString& name, bool& value, bool defaultValue)
{
    const std::string* stored = find(name.c_str());
    value = stored ? parseInteger(*stored) != 0 : defaultValue;
    return stored != nullptr;
}

bool CMemoryElement::getString(const CSTLString& name, CSTLString& value, const CSTLString& defaultValue)
{
    const std::string* stored = find(name.c_str());
    value = stored ? CSTLString(stored->c_str()) : defaultValue;
    return stored != nullptr;
}

bool CMemoryElement::getUInt32(const CSTLString& name, uint32_t& value, uint32_t defaultValue)
{
    const std::string* stored = find(name.c_str());
    if (!stored) {
        value = defaultValue;
        return false;
    }
    const int64_t number = parseInteger(*stored);
    // Accepts both signed and unsigned 32-bit spellings: "-1" and "4294967295" both give
    // 0xFFFFFFFF, while "4294967296" throws and leaves value untouched.
    if (number < INT32_MIN || number > UINT32_MAX)
        throw HARVEX::CException("malformed attribute", __FILE__, __LINE__, __TIMESTAMP__);
    value = static_cast<uint32_t>(number);
    return true;
}

void CMemoryElement::setBool(const CSTLString& name, bool value)
{
    // True is stored as -1, but getBool takes any non-zero number as true.
    setRaw(name.c_str(), value ? "-1" : "0");
}

void CMemoryElement::setText(const CSTLString& name, const char* text)
{
    setRaw(name.c_str(), text ? text : "");
}

void CMemoryElement::setString(const CSTLString& name, const CSTLString& value)
{
    setRaw(name.c_str(), value.c_str());
}

void CMemoryElement::setUInt32(const CSTLString& name, uint32_t value)
{
    // Values above INT32_MAX are written as negative numbers, so 4294967295 becomes "-1", which
    // getUInt32 turns back.
    setRaw(name.c_str(), std::to_string(static_cast<int32_t>(value)));
}

std::vector<std::string> CMemoryElement::names() const
{
    std::vector<std::string> result;
    for (const auto& attribute : m_attributes)
        result.push_back(attribute.first);
    return result;
}

std::string CMemoryElement::text(const std::string& name) const
{
    const std::string* stored = find(name);
    return stored ? *stored : "<missing>";
}

void CMemoryElement::setRaw(const std::string& name, const std::string& text)
{
    // Overwriting in place keeps names unique and in the order they were first set, which names()
    // reports.
    for (auto& attribute : m_attributes) {
        if (attribute.first == name) {
            attribute.second = text;
            return;
        }
    }
    m_attributes.emplace_back(name, text);
}

} // namespace nodetest
