#pragma once
// Security password (id 14, kind 1): a request or reply value (both -1 until set), then the
// new password; the bridge's reply value tells whether it took it.
#include "VorUzu/comm/BridgeSecurityPassword.h"
#include "VorUzu/comm/RequestReplyMsg.h"

class CBridgeSecurityPasswordMsg : public CRequestReplyMsg
{
public:
    static constexpr uint32_t MSG_ID = 14;

    CBridgeSecurityPasswordMsg() : CRequestReplyMsg(MSG_ID, -1) {}

    CBridgeSecurityPassword& getBridgeSecurityPassword() { return m_payload; }
    const CBridgeSecurityPassword& getBridgeSecurityPassword() const { return m_payload; }

protected:
    IPersistent& payloadObject() override { return m_payload; }

private:
    CBridgeSecurityPassword m_payload;
};
