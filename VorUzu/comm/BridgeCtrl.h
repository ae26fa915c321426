#pragma once
// Keeps the bridge's subnet control (all-mute, subnet mute and the solo-active mirror) in
// agreement with the bridge node's properties I_SUBNET_MUTE_ALL, I_SUBNET_MUTE_IND and
// I_SOLO_ACTIVE. The module holds what the bridge last reported (confirmed) and what the node
// wants (desired). Asynchronous updates go out only in the second online state; when a reply's
// counter shows that someone else changed the bridge meanwhile, the node's properties are read
// again and win.
#include "VorUzu/comm/CmdGenModule.h"
#include "VorUzu/comm/OrderNumber.h"
#include "VorUzu/comm/SubnetCtrlMsg.h"

class IUcaContainer;

class CBridgeCtrl : public CCmdGenModule {
public:
    // Request values of the subnet control message.
    static constexpr int32_t REQUEST_READ = 0;
    static constexpr int32_t REQUEST_UPDATE = 1;    // asynchronous
    static constexpr int32_t REQUEST_DOWNLOAD = 2;  // synchronous

    explicit CBridgeCtrl(IUcaContainer& bridge);

    CSubnetCtrlMsg& getMessage() { return m_message; }
    const CSubnetCtrl& getConfirmed() const { return m_confirmed; }
    const CSubnetCtrl& getDesired() const { return m_desired; }

    void prepareMessage() override;
    bool handleReply(bool failed) override;
    bool runCommand(ISendSync& sender, int32_t direction, int32_t newState) override;

private:
    // The desired switches from the node's properties; the desired counter stays.
    void readDesired();
    // The desired subnet mute and all-mute into the node's properties.
    void writeBridgeProperties();
    // Sends the message with the request value; on success confirmed and desired take the reply.
    bool exchange(ISendSync& sender, int32_t request);

    IUcaContainer& m_bridge;
    COrderNumber m_order;
    CSubnetCtrlMsg m_message;
    CSubnetCtrl m_confirmed;
    CSubnetCtrl m_desired;
};
