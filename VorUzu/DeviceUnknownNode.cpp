#include "VorUzu/DeviceUnknownNode.h"

#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/UnknownDeviceReader.h"
#include "VorUzu/model/IBridge.h"

CDeviceUnknownNode::CDeviceUnknownNode(const CGenDevTypeInfo& type, int deviceNumber, IMemoryReader* reader)
    : CDeviceUnknown(type, deviceNumber, reader)
{
}

bool CDeviceUnknownNode::bind(const CUniqueID& identity)
{
    return CDeviceUnknown::bind(identity);
}

void CDeviceUnknownNode::unbind()
{
    CDeviceUnknown::unbind();
}

void CDeviceUnknownNode::setOnline(bool online)
{
    CDeviceUnknown::setOnline(online);
}

bool CDeviceUnknownNode::clearIdentity()
{
    return CDeviceUnknown::clearIdentity();
}

bool CDeviceUnknownNode::acceptsIdentity(const CUniqueID& identity)
{
    return CDeviceUnknown::acceptsIdentity(identity);
}

bool CDeviceUnknownNode::isOnline()
{
    return CDeviceUnknown::isOnline();
}

bool CDeviceUnknownNode::isBound()
{
    return CDeviceUnknown::isBound();
}

CDeviceUnknown::IMemoryReader& CDeviceUnknownNode::bridgeReader()
{
    // Stateless apart from how it finds a bridge's sender, so one serves every device.
    static CUnknownDeviceReader reader([](IBridge& bridge) -> ISendSync* { return bridge.getCmdExecuter(); });
    return reader;
}
