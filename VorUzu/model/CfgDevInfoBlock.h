#pragma once
// The configured information of one device: its type, the bound identity, its number on the
// subnet, its name (index 2) and the integer of index 21, and how they are stored in the
// configuration file.
#include <vector>

#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/PropertyBlock.h"

class CCfgDevInfoBlock : public CPropertyBlock, public INodePersistence {
public:
    // Type code, texts and (for a device type) channel count come from the type record.
    CCfgDevInfoBlock(IUcaContainer* owner, const CGenDevTypeInfo& type, int deviceNumber);

    using CPropertyBlock::getProperty;
    using CPropertyBlock::setProperty;
    bool setProperty(int index, const IString& value) override;
    bool setProperty(int index, const int& value) override;
    bool getProperty(int index, IString& value) override;
    bool getProperty(int index, int& value) override;
    void getAddresses(std::vector<int>& indices) override;

    // Binds the record to a physical identity: version and serial number texts come from the
    // unique-identity factory; an empty identity empties them. Nothing is notified.
    void setIdentity(const CUniqueID& id);
    CCfgDevInfo getDevInfo() const { return m_info; }
    void setDeviceNumber(int deviceNumber) { m_info.m_nDeviceNumber = deviceNumber; }
    int deviceNumber() const { return m_info.m_nDeviceNumber; }

    // Type as "PLFID"/"MDLID", then "strSerialNo" and "strName".
    void save(INode& node) override;
    // The type from "PLFID"/"MDLID", or from an older file's "devType"; the name goes through
    // index 2, so a different name is notified.
    void load(INode& node) override;

private:
    CCfgDevInfo m_info;
};
