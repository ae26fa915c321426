#include "VorUzu/comm/UnknownDeviceReader.h"

#include <utility>

#include "VorUzu/comm/ICmdGenModule.h"
#include "VorUzu/comm/MemoryRead.h"

CUnknownDeviceReader::CUnknownDeviceReader(SenderOf senderOf) : m_senderOf(std::move(senderOf)) {}

bool CUnknownDeviceReader::readMemory(IBridge& bridge, const CDeviceUnknown::SMemoryRead& read,
                                      CSTLVector<uint8_t>& data)
{
    data.resize(0);
    ISendSync* sender = m_senderOf ? m_senderOf(bridge) : nullptr;
    if (!sender)
        return false;
    // The module reads the target through a reference for as long as it lives.
    const uint32_t target = read.target;
    CMemoryRead module(nullptr, target, read.type, read.address, read.length, read.readOnUpload);
    const int32_t direction = read.download ? ICmdGenModule::DIRECTION_DOWNLOAD : ICmdGenModule::DIRECTION_UPLOAD;
    if (!module.execute(*sender, direction, read.newState))
        return false;
    // A download reads nothing; an upload's answer with status 0 but no bytes gives none either.
    if (!module.getReadData(data))
        data.resize(0);
    return true;
}
