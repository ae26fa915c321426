#pragma once
// A bridge connection without sockets for the tests of the command executer and of what drives
// it: it records what is sent (or refuses to send), hands out the replies a test queues, and
// gives the meter data and bridge status the test sets.
#include "VorUzu/comm/BridgeStatusMsg.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IEthServerNode.h"
#include "VorUzu/comm/ISlotServer.h"
#include "VorUzu/comm/IndicatorDataMsg.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace comm_test {

// A connection that records what is sent and hands out the replies a test queues.
class FakeSlot : public ISlotServer, public IEthServerNode {
public:
    std::atomic<bool> connected{true};
    std::atomic<bool> sendFails{false};
    std::atomic<int> replyWaitsEnded{0};
    int connectResult = CONNECT_OK;
    CFastMeterDataMsg fastMeter;
    CIndicatorDataMsg indicator;
    CBridgeStatusMsg status;

    bool disconnect() override { return true; }
    bool sendCommand(const CComMsgPacket& packet) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (sendFails)
            return false;
        m_sent.push_back(packet);
        m_changed.notify_all();
        return true;
    }
    bool takeReply(CComMsgPacket& packet) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_replies.empty())
            return false;
        packet = m_replies.front();
        m_replies.pop_front();
        return true;
    }
    void endReplyWait() override { ++replyWaitsEnded; }
    int connect(const CBridgeInfo&, const CSTLString&) override { return connectResult; }
    int reconnect(const CSTLString&) override { return connectResult; }
    bool queryForBridges(std::vector<CBridgeInfo>&) override { return false; }
    void getFastMeterData(CFastMeterDataMsg*& out) override { out = &fastMeter; }
    void getIndicatorData(CIndicatorDataMsg*& out) override { out = &indicator; }
    void getBridgeStatus(CBridgeStatusMsg*& out) override { out = &status; }

    void onDataPacket(const uint8_t*, size_t, uint32_t) override {}
    void onControlDatagram(const CEthCtrlDatagram&, uint32_t) override {}
    void setServer(CEthServer*) override {}
    int32_t getAdapterId() const override { return 0; }
    uint32_t getBridgeIp() const override { return 0; }
    bool isQuerying() const override { return false; }
    bool isConnected() const override { return connected; }
    bool isConnecting() const override { return false; }

    void queueReply(const CComMsgPacket& packet)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.push_back(packet);
    }
    // Waits (bounded) until count requests were sent; the last one.
    CComMsgPacket awaitSent(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_sent.size() >= count; });
        return m_sent.empty() ? CComMsgPacket() : m_sent.back();
    }
    size_t sentCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CComMsgPacket> m_sent;
    std::deque<CComMsgPacket> m_replies;
};

} // namespace comm_test
