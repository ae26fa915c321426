#pragma once
// The configured information of one bridge and how it is stored in the configuration file. It
// answers to no property index; it exists for its record and its persistence.
#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/PropertyBlock.h"

class CCfgBridgeInfoBlock : public CPropertyBlock, public INodePersistence {
public:
    CCfgBridgeInfoBlock(IUcaContainer* owner, const CBridgeTypeInfo& type, int subnet);

    void getAddresses(std::vector<int>& indices) override;

    void setInfo(const CCfgBridgeInfo& info) { m_info = info; }
    const CCfgBridgeInfo& getInfo() const { return m_info; }

    // "PLFID", "MDLID", "subnetID", "strSerialNo".
    void save(INode& node) override;
    // A missing "subnetID" keeps the subnet the bridge was created with, and so does one that
    // no device label could letter (outside 0..702).
    void load(INode& node) override;

private:
    CCfgBridgeInfo m_info;
};
