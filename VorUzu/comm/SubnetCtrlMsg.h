#pragma once
// Subnet control (id 3, kind 1): a request value (0 read, 1 asynchronous update, 2 synchronous
// download) or the bridge's reply value, then the subnet control switches.
#include "VorUzu/comm/SubnetCtrl.h"
#include "VorUzu/comm/RequestReplyMsg.h"

class CSubnetCtrlMsg : public CRequestReplyMsg
{
public:
    static constexpr uint32_t MSG_ID = 3;

    CSubnetCtrlMsg() : CRequestReplyMsg(MSG_ID, 0) {}

    CSubnetCtrl& getSubnetCtrl() { return m_payload; }
    const CSubnetCtrl& getSubnetCtrl() const { return m_payload; }

protected:
    IPersistent& payloadObject() override { return m_payload; }

private:
    CSubnetCtrl m_payload;
};
