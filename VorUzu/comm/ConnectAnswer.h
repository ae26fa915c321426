#pragma once
// What a control datagram means to a connection waiting for the answer to its connect request.
// Anyone on the network can send control datagrams: only those from the bridge being connected,
// addressed to the adapter it was asked on, count.
#include "VorUzu/comm/EthCtrlDatagram.h"

#include <cstdint>

struct CConnectAnswer {
    enum class EKind {
        IGNORED,     // not an answer to this connection's request
        REFUSED,     // the attempt ends with the result
        OFFERED,     // accepted: connect to the bridge's TCP port
        PORT_ERROR,  // the proposed port cannot be used: port is the port in question
    };

    EKind kind = EKind::IGNORED;
    int result = -1;             // REFUSED: the connect result (ISlotServer's codes)
    uint16_t port = 0;           // OFFERED and PORT_ERROR: the port field
    const char* traceLine = "";  // the debug trace line naming the code

    static CConnectAnswer read(const CEthCtrlDatagram& datagram, uint32_t sender, uint32_t bridgeIp, uint32_t adapterIp);
};
