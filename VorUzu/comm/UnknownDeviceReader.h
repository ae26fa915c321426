#pragma once
// The memory read of an unknown device: runs it as a temporary memory read module (without
// callback) through the synchronous sender of the device's bridge, which is the bridge's command
// executer. The network service, which knows the bridge classes, tells the reader how to reach
// a bridge's sender and hands the reader to the creator of unknown devices.
#include <functional>

#include "VorUzu/model/DeviceUnknown.h"

class ISendSync;

class CUnknownDeviceReader : public CDeviceUnknown::IMemoryReader {
public:
    // The synchronous sender of a bridge; null when the bridge has none.
    using SenderOf = std::function<ISendSync*(IBridge& bridge)>;

    explicit CUnknownDeviceReader(SenderOf senderOf);

    bool readMemory(IBridge& bridge, const CDeviceUnknown::SMemoryRead& read, CSTLVector<uint8_t>& data) override;

private:
    SenderOf m_senderOf;
};
