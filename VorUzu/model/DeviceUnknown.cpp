#include "VorUzu/model/DeviceUnknown.h"

#include "VorUzu/model/ConfiguredType.h"
#include "VorUzu/model/DeviceUIDValue.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/KeyStrings.h"
#include "platform/TextEncoding.h"

namespace {

// Connection states (property 9); 2 to 4 count as online.
constexpr int32_t CONN_UNBOUND = 0;
constexpr int32_t CONN_OFFLINE = 1;
constexpr int32_t CONN_ONLINE = 2;
constexpr int32_t CONN_ONLINE_SYNC = 3;
constexpr int32_t CONN_ONLINE_LAST = 4;

// The memory space that holds a device's label, and the byte that starts it.
constexpr uint8_t LABEL_MEMORY_TYPE = 2;
constexpr uint8_t LABEL_START = 0x02;
// Label characters are above '.'; the first byte that is not ends the label.
constexpr uint8_t LABEL_END_MAX = 0x2E;

} // namespace

CDeviceUnknown::CDeviceUnknown(const CGenDevTypeInfo& type, int deviceNumber, IMemoryReader* reader)
    : CUCDevice(type, deviceNumber), m_pReader(reader)
{
}

CDeviceUnknown::~CDeviceUnknown() = default;

bool CDeviceUnknown::findIdentity(const CUniqueID& id, CDeviceUIDValue& record)
{
    ISubSysServices* services = getSubSysServices();
    CUniqueIDFactory* factory = services ? services->getUniqueIDFactory() : nullptr;
    return factory && factory->findDeviceUIDValue(record, id);
}

void CDeviceUnknown::setConnState(int32_t state)
{
    connState().setValue(state, true);
}

bool CDeviceUnknown::isBound()
{
    return !getCfgInfoBlock().getDevInfo().m_uniqueID.isEmpty();
}

bool CDeviceUnknown::isOnline()
{
    const int32_t state = connState().getValue();
    return state >= CONN_ONLINE && state <= CONN_ONLINE_LAST;
}

bool CDeviceUnknown::acceptsIdentity(const CUniqueID& id)
{
    // Only a physical device whose model the factory does not know has the unknown type code.
    CDeviceUIDValue record;
    return !id.isEmpty() && findIdentity(id, record) &&
           record.getDevType() == getCfgInfoBlock().getDevInfo().m_devType;
}

bool CDeviceUnknown::bind(const CUniqueID& id)
{
    CDeviceUIDValue record;
    if (isBound() || !acceptsIdentity(id) || !findIdentity(id, record))
        return false;
    getCfgInfoBlock().setIdentity(id);
    setOnline(false);
    m_nMemAddress = record.getMemoryAddress();
    m_nMemLength = record.getMemoryLength();
    return true;
}

void CDeviceUnknown::unbind()
{
    getCfgInfoBlock().setIdentity(CUniqueID());
    m_nBindState = BIND_NONE;
    m_nSerial = 0;
    setConnState(CONN_UNBOUND);
}

void CDeviceUnknown::setOnline(bool online)
{
    if (!isBound())
        return;
    if (!online) {
        m_nBindState = BIND_OFFLINE;
        m_nSerial = 0;
        setConnState(CONN_OFFLINE);
        return;
    }
    CDeviceUIDValue record;
    m_nSerial = findIdentity(getCfgInfoBlock().getDevInfo().m_uniqueID, record) ? record.getSerialNumber() : 0;
    m_nBindState = BIND_ONLINE;
    setConnState(CONN_ONLINE);
}

bool CDeviceUnknown::clearIdentity()
{
    if (isBound())
        return false;
    // Not a no-op: storing the empty identity also empties the serial and version texts.
    getCfgInfoBlock().setIdentity(CUniqueID());
    return true;
}

bool CDeviceUnknown::synchronize(bool download, bool flag)
{
    if (!isOnline() || !isBound())
        return false;
    SMemoryRead read;
    read.target = m_nSerial;
    read.type = LABEL_MEMORY_TYPE;
    // Both come from two and one bytes of the identity record.
    read.address = static_cast<uint16_t>(m_nMemAddress);
    read.length = static_cast<uint8_t>(m_nMemLength);
    read.readOnUpload = true;
    read.download = download;
    read.newState = flag ? CONN_ONLINE_SYNC : CONN_ONLINE;

    auto* bridge = dynamic_cast<IBridge*>(getParent());
    CSTLVector<uint8_t> data;
    if (!bridge || !m_pReader || !m_pReader->readMemory(*bridge, read, data)) {
        setConnState(CONN_ONLINE);
        return false;
    }
    if (!download && data.size() > 0)
        getCfgInfoBlock().setProperty(I_CANVAS_LABEL, static_cast<const IString&>(labelFromMemory(data)));
    setConnState(read.newState);
    return true;
}

CSTLString CDeviceUnknown::labelFromMemory(const CSTLVector<uint8_t>& data)
{
    const uint8_t* byte = data.begin();
    while (byte != data.end() && *byte != LABEL_START)
        ++byte;
    CSTLString label;
    if (byte == data.end())
        return label;
    for (++byte; byte != data.end() && *byte > LABEL_END_MAX; ++byte)
        label.appendChar(static_cast<char>(*byte));
    convertDeviceMemoryText(label);
    // The program's texts are UTF-8; the other bytes of device memory are Windows-1252, as the
    // configuration file's older 8-bit texts are. Taken raw, they would change on the file's
    // round trip.
    label.assign(platform::toValidUtf8(label.c_str()).c_str());
    return label;
}

void CDeviceUnknown::save(INode& node)
{
    const CCfgDevInfo info = getCfgInfoBlock().getDevInfo();
    saveConfiguredType(node, info.m_devType, KEY_CFG_DEV_PLFID, KEY_CFG_DEV_MDLID);
    node.setString(KEY_CFG_DEV_NAME, info.m_strName);
    node.setUInt32(KEY_DEV_PROP_ADDR, getNodeAddr().raw);
}

void CDeviceUnknown::load(INode& node)
{
    CSTLString name;
    node.getString(KEY_CFG_DEV_NAME, name, CSTLString());
    getCfgInfoBlock().setProperty(I_CANVAS_LABEL, static_cast<const IString&>(name));
}
