#pragma once
// An element tree held in memory, in which a node stores itself to be loaded into another node
// of its kind: the network service's copy of a device's configuration while devices are
// copied, moved or put back. Values keep the type they were written with; no file is involved.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "VorUzu/model/INode.h"

class CNodeSnapshot : public INode {
public:
    // The format version the node code reads the snapshot as: the newest, which it writes.
    static constexpr unsigned SNAPSHOT_VERSION = 5;

    explicit CNodeSnapshot(std::string name = "device") : m_name(std::move(name)) {}

    INode* addNode(const CSTLString& name) override;
    INode* findNode(const CSTLString& name) override;
    void getNodes(const CSTLString& name, std::vector<INode*>& nodes) override;
    unsigned getVersion() override { return SNAPSHOT_VERSION; }

    // A value written with another type than the one asked for reads as missing.
    bool getBool(const CSTLString& name, bool& value, bool defaultValue) override;
    bool getString(const CSTLString& name, CSTLString& value, const CSTLString& defaultValue) override;
    bool getUInt32(const CSTLString& name, uint32_t& value, uint32_t defaultValue) override;

    void setBool(const CSTLString& name, bool value) override;
    void setText(const CSTLString& name, const char* text) override;
    void setString(const CSTLString& name, const CSTLString& value) override;
    void setUInt32(const CSTLString& name, uint32_t value) override;

private:
    using Value = std::variant<bool, uint32_t, std::string>;
    struct SAttribute {
        std::string name;
        Value value;
    };

    const Value* find(const CSTLString& name) const;
    void set(const CSTLString& name, Value value);
    template <typename T>
    bool get(const CSTLString& name, T& value, const T& defaultValue) const;

    std::string m_name;
    std::vector<SAttribute> m_attributes;
    std::vector<std::unique_ptr<CNodeSnapshot>> m_children;
};
