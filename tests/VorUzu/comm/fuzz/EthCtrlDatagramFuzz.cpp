// A control datagram as the listener receives it from anyone on the network: told apart from data,
// then read as a bridge's availability answer.
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/model/BridgeInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!CEthCtrlDatagram::isControl(data, size))
        return 0;
    const CEthCtrlDatagram datagram = CEthCtrlDatagram::fromBytes(data);
    CBridgeInfo info;
    datagram.toBridgeInfo(info, 0);
    return static_cast<int>(info.m_version.size() > 12 || info.m_name.size() > 11);
}
