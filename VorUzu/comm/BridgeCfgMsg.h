#pragma once
// Bridge settings (id 10, kind 1): a request or reply value, then the bridge's settings.
#include "VorUzu/comm/BridgeCfg.h"
#include "VorUzu/comm/RequestReplyMsg.h"

class CBridgeCfgMsg : public CRequestReplyMsg
{
public:
    static constexpr uint32_t MSG_ID = 10;

    CBridgeCfgMsg() : CRequestReplyMsg(MSG_ID, 0) {}

    CBridgeCfg& getBridgeCfg() { return m_payload; }
    const CBridgeCfg& getBridgeCfg() const { return m_payload; }

protected:
    IPersistent& payloadObject() override { return m_payload; }

private:
    CBridgeCfg m_payload;
};
