/*
 * Hands every binding and online call on to CDeviceUnknown; the overrides are spelled out because
 * a method inherited from one base does not override its namesake in the sibling base.
 */
#include "VorUzu/DeviceUnknownNode.h"

CDeviceUnknownNode::CDeviceUnknownNode(const CGenDevTypeInfo& type, int deviceNumber, IMemoryReader* reader)
    : CDeviceUnknown(type, deviceNumber, reader)
{
}

bool CDeviceUnknownNode::bind(const CUniqueID& identity)
{
    // The qualified name matters: a plain bind would call this override again without end.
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
