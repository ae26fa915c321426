#pragma once
// Bridge status (id 5, kind 1), sent by the bridge on its own. The program only reads it, in
// whatever payload type it comes; storing is refused.
#include "VorUzu/comm/BridgeStatus.h"
#include "VorUzu/comm/IComMsg.h"

class CBridgeStatusMsg : public IComMsg
{
public:
    static constexpr uint32_t MSG_ID = 5;
    static constexpr uint8_t MSG_KIND = 1;

    CBridgeStatusMsg() : IComMsg(MSG_ID, MSG_KIND, true) {}

    bool serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType) override;

    CBridgeStatus& getBridgeStatus() { return m_status; }
    const CBridgeStatus& getBridgeStatus() const { return m_status; }

private:
    CBridgeStatus m_status;
};
