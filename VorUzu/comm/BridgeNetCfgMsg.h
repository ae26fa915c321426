#pragma once
// Network settings (id 9, kind 1): request and reply each carry the bridge's network settings.
#include "VorUzu/comm/BridgeNetCfg.h"
#include "VorUzu/comm/IComMsg.h"

class CBridgeNetCfgMsg : public IComMsg
{
public:
    static constexpr uint32_t MSG_ID = 9;
    static constexpr uint8_t MSG_KIND = 1;

    CBridgeNetCfgMsg() : IComMsg(MSG_ID, MSG_KIND, false) {}

    bool serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType) override;

    CBridgeNetCfg& getBridgeNetCfg() { return m_netCfg; }
    const CBridgeNetCfg& getBridgeNetCfg() const { return m_netCfg; }

private:
    CBridgeNetCfg m_netCfg;
};
