#pragma once
// An in-memory element of the configuration file for the node tests: attributes kept as texts
// in the order they were first written, in the file's encoding (unsigned numbers as signed
// decimal, booleans as -1 and 0), and child elements in document order. Reading is as strict
// as the file: a text that is not a valid value of the type throws HARVEX::CException.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VorUzu/model/INode.h"

namespace nodetest {

class CMemoryElement : public INode {
public:
    explicit CMemoryElement(std::string name = "element") : m_name(std::move(name)) {}

    INode* addNode(const CSTLString& name) override;
    INode* findNode(const CSTLString& name) override;
    void getNodes(const CSTLString& name, std::vector<INode*>& nodes) override;
    unsigned getVersion() override { return 5; }

    bool getBool(const CSTLString& name, bool& value, bool defaultValue) override;
    bool getString(const CSTLString& name, CSTLString& value, const CSTLString& defaultValue) override;
    bool getUInt32(const CSTLString& name, uint32_t& value, uint32_t defaultValue) override;

    void setBool(const CSTLString& name, bool value) override;
    void setText(const CSTLString& name, const char* text) override;
    void setString(const CSTLString& name, const CSTLString& value) override;
    void setUInt32(const CSTLString& name, uint32_t value) override;

    // The attribute names in write order; one attribute's text, "<missing>" when absent.
    std::vector<std::string> names() const;
    std::string text(const std::string& name) const;
    // Writes an attribute's raw text, as a hand-edited file would hold it.
    void setRaw(const std::string& name, const std::string& text);
    CMemoryElement& add(const char* name) { return static_cast<CMemoryElement&>(*addNode(name)); }
    // The i-th child of that name.
    CMemoryElement& child(const char* name, size_t i);

private:
    const std::string* find(const std::string& name) const;

    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::unique_ptr<CMemoryElement>> m_children;
};

} // namespace nodetest
