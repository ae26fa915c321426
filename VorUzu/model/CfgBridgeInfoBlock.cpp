/*
 * Fills a bridge's configured record from its type and a subnet number, and moves the type, subnet
 * and serial number to and from a configuration node. The address, software version and unique
 * identity are not written, so a load leaves them as they were.
 */
#include "VorUzu/model/CfgBridgeInfoBlock.h"

#include "VorUzu/model/ConfiguredType.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/PropAddr.h"
#include "core/KeyStrings.h"

CCfgBridgeInfoBlock::CCfgBridgeInfoBlock(IUcaContainer* owner, const CBridgeTypeInfo& type, int subnet)
    : CPropertyBlock(owner)
{
    m_info.m_devType = type.m_devType;
    m_info.m_strManufacturer = type.m_strManufacturer;
    m_info.m_strModel = type.m_strModel;
    m_info.m_nDeviceLimit = type.m_nDeviceLimit;
    m_info.m_nSubnet = subnet;
}

void CCfgBridgeInfoBlock::getAddresses(std::vector<int>& indices)
{
    indices.clear();
}

void CCfgBridgeInfoBlock::save(INode& node)
{
    saveConfiguredType(node, m_info.m_devType, KEY_CFG_BRIDGE_PLFID, KEY_CFG_BRIDGE_MDLID);
    node.setUInt32(KEY_CFG_BRIDGE_SUBNET_ID, static_cast<uint32_t>(m_info.m_nSubnet));
    node.setString(KEY_CFG_BRIDGE_SERIAL_NO, m_info.m_strSerialNo);
}

void CCfgBridgeInfoBlock::load(INode& node)
{
    m_info.m_devType = loadConfiguredType(node, KEY_CFG_BRIDGE_PLFID, KEY_CFG_BRIDGE_MDLID,
                                          KEY_CFG_BRIDGE_DEV_TYPE);
    uint32_t subnet = 0;
    // The range is checked while the value is still unsigned, so a stored 4294967295 is refused
    // instead of turning into subnet -1 in the cast.
    if (node.getUInt32(KEY_CFG_BRIDGE_SUBNET_ID, subnet, 0) && subnet <= static_cast<uint32_t>(NUM_LETTER_NAMES))
        m_info.m_nSubnet = static_cast<int>(subnet);
    node.getString(KEY_CFG_BRIDGE_SERIAL_NO, m_info.m_strSerialNo, CSTLString());
}
