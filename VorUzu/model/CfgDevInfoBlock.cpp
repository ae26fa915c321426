/*
 * Keeps one device's configured record, serves its name and one integer as properties, and stores
 * part of the record in a configuration node. The constructor copies the type, and setIdentity
 * later fills in the version and serial number of the bound device. Both setters notify the owner
 * on a real change, and load sends the name through the same setter.
 */
#include "VorUzu/model/CfgDevInfoBlock.h"

#include "VorUzu/model/ConfiguredType.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/KeyStrings.h"

namespace {
// The integer of the configured-device record that index 21 serves.
constexpr int I_CFG_DEV_INT = 21;
} // namespace

CCfgDevInfoBlock::CCfgDevInfoBlock(IUcaContainer* owner, const CGenDevTypeInfo& type, int deviceNumber)
    : CPropertyBlock(owner)
{
    m_info.m_devType = type.m_devType;
    m_info.m_strManufacturer = type.m_strManufacturer;
    m_info.m_strModel = type.m_strModel;
    // A record that is no CDeviceTypeInfo makes the cast give null, and m_nChannels then keeps its
    // initial value.
    if (const auto* device = dynamic_cast<const CDeviceTypeInfo*>(&type))
        m_info.m_nChannels = device->m_nChannels;
    m_info.m_nDeviceNumber = deviceNumber;
}

bool CCfgDevInfoBlock::setProperty(int index, const IString& value)
{
    if (index != I_CANVAS_LABEL)
        return false;
    // An equal name causes no notification, yet the answer is still true, because the result tells
    // whether the index is served here and not whether anything changed.
    if (!m_info.m_strName.isEqual(value)) {
        m_info.m_strName = value;
        notifyOwner(I_CANVAS_LABEL);
    }
    return true;
}

bool CCfgDevInfoBlock::setProperty(int index, const int& value)
{
    if (index != I_CFG_DEV_INT)
        return false;
    if (value != m_info.m_nExtra) {
        m_info.m_nExtra = value;
        notifyOwner(I_CFG_DEV_INT);
    }
    return true;
}

bool CCfgDevInfoBlock::getProperty(int index, IString& value)
{
    if (index != I_CANVAS_LABEL)
        return false;
    value = m_info.m_strName;
    return true;
}

bool CCfgDevInfoBlock::getProperty(int index, int& value)
{
    if (index != I_CFG_DEV_INT)
        return false;
    value = m_info.m_nExtra;
    return true;
}

void CCfgDevInfoBlock::getAddresses(std::vector<int>& indices)
{
    indices = {I_CANVAS_LABEL, I_CFG_DEV_INT};
}

void CCfgDevInfoBlock::setIdentity(const CUniqueID& id)
{
    m_info.m_uniqueID = id;
    // Both texts are emptied before the lookup, so that a missing factory or an unknown identity
    // cannot leave the previous device's version and serial number beside the new identity.
    m_info.m_strVersion.assign("");
    m_info.m_strSerialNo.assign("");
    if (id.isEmpty())
        return;
    ISubSysServices* services = getSubSysServices();
    CUniqueIDFactory* factory = services ? services->getUniqueIDFactory() : nullptr;
    CDeviceUIDValue identity;
    if (!factory || !factory->findDeviceUIDValue(identity, id))
        return;
    int major = 0;
    int minor = 0;
    identity.getVersion(major, minor);
    m_info.m_strVersion.format("%d.%d", major, minor);
    // Zeros pad the number to eight digits, so 1234 becomes "00001234".
    m_info.m_strSerialNo.format("%08d", static_cast<int>(identity.getSerialNumber()));
}

void CCfgDevInfoBlock::save(INode& node)
{
    saveConfiguredType(node, m_info.m_devType, KEY_CFG_DEV_PLFID, KEY_CFG_DEV_MDLID);
    node.setString(KEY_CFG_DEV_SERIAL_NO, m_info.m_strSerialNo);
    node.setString(KEY_CFG_DEV_NAME, m_info.m_strName);
}

void CCfgDevInfoBlock::load(INode& node)
{
    m_info.m_devType = loadConfiguredType(node, KEY_CFG_DEV_PLFID, KEY_CFG_DEV_MDLID,
                                          KEY_CFG_DEV_DEV_TYPE);
    // The text alone comes back; m_uniqueID is not touched by loading, and a later setIdentity
    // replaces or empties this text.
    node.getString(KEY_CFG_DEV_SERIAL_NO, m_info.m_strSerialNo, CSTLString());
    CSTLString name;
    node.getString(KEY_CFG_DEV_NAME, name, CSTLString());
    // The name is set last, so an owner that reacts to the notification already finds the loaded
    // type and serial number in the record.
    setProperty(I_CANVAS_LABEL, static_cast<const IString&>(name));
}
