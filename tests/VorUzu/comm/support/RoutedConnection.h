#pragma once
// A connected bridge without sockets: datagrams handed to it go through the real message router
// into a real command executer, as on a connection's listener thread; the requests the executer
// sends are only noted, so that their replies pass the router's door. Header-only: the receive
// path's fuzz target composes the same parts.
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/IEthServerNode.h"
#include "VorUzu/comm/IServerSlotOwner.h"
#include "VorUzu/comm/ISlotServer.h"
#include "VorUzu/comm/MessageRouter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace transport_test {

class RoutedConnection : public ISlotServer, public IEthServerNode, public IServerSlotOwner {
public:
    RoutedConnection() : router(this), executer(this, this, nullptr) {}

    void receive(const std::vector<uint8_t>& bytes) { onDataPacket(bytes.data(), bytes.size(), 0); }
    size_t requestsSent() const { return m_nSent.load(std::memory_order_acquire); }

    // IServerSlotOwner: the router's events go to the executer.
    void onServerEvent(int code, const char* text) override { executer.onServerEvent(code, text); }

    // ISlot
    bool disconnect() override { return true; }
    bool sendCommand(const CComMsgPacket& packet) override
    {
        router.expectReply(packet.getSeqNr());
        m_nSent.fetch_add(1, std::memory_order_acq_rel);
        return true;
    }
    bool takeReply(CComMsgPacket& packet) override { return router.takeReply(packet); }

    // ISlotServer
    int connect(const CBridgeInfo&, const CSTLString&) override { return CONNECT_OK; }
    int reconnect(const CSTLString&) override { return CONNECT_OK; }
    bool queryForBridges(std::vector<CBridgeInfo>&) override { return false; }
    void getFastMeterData(CFastMeterDataMsg*& out) override { router.getFastMeterData(out); }
    void getIndicatorData(CIndicatorDataMsg*& out) override { router.getIndicatorData(out); }
    void getBridgeStatus(CBridgeStatusMsg*& out) override { router.getBridgeStatus(out); }

    // IEthServerNode
    void onDataPacket(const uint8_t* bytes, size_t length, uint32_t) override { router.route(bytes, length, ""); }
    void onControlDatagram(const CEthCtrlDatagram&, uint32_t) override {}
    void setServer(CEthServer*) override {}
    int32_t getAdapterId() const override { return 0; }
    uint32_t getBridgeIp() const override { return 0; }
    bool isQuerying() const override { return false; }
    bool isConnected() const override { return true; }
    bool isConnecting() const override { return false; }

    CMessageRouter router;
    CCmdExecuter executer;

private:
    std::atomic<size_t> m_nSent{0};
};

} // namespace transport_test
