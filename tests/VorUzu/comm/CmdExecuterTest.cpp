// The executer's sessions, resends, time-outs and queues over a connection fake, with the test
// clock: each tick is driven by hand and time only moves when the test advances it.
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/IEthServerNode.h"
#include "VorUzu/comm/ISlotServer.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "VorUzu/model/BridgeInfo.h"
#include "core/STLString.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>

namespace {

// A connection that records what is sent and hands out the replies a test queues.
class FakeSlot : public ISlotServer, public IEthServerNode {
public:
    std::atomic<bool> connected{true};
    std::atomic<bool> sendFails{false};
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

// A reply packet as the bridge would send it: header only (payload type 1, empty payload) for
// ids that carry no decodable content, a full topology reply for id 4.
CComMsgPacket replyPacket(uint32_t seqNr, uint32_t msgId)
{
    CComMsgPacket packet;
    if (msgId == CTopologyMsg::MSG_ID) {
        CTopologyMsg reply;
        reply.setSeqNr(seqNr);
        reply.setTopologyId(77);
        EXPECT_TRUE(packet.serialize(reply, IComMsg::PAYLOAD_REPLY));
        return packet;
    }
    const uint8_t header[19] = {
        0, 0, 0, 19,                                                  // header length
        0,                                                            // unsolicited
        uint8_t(seqNr >> 24), uint8_t(seqNr >> 16), uint8_t(seqNr >> 8), uint8_t(seqNr),
        uint8_t(msgId >> 24), uint8_t(msgId >> 16), uint8_t(msgId >> 8), uint8_t(msgId),
        1,                                                            // kind
        1,                                                            // payload type: reply
        0, 0, 0, 0,                                                   // payload size
    };
    EXPECT_TRUE(packet.serialize(header, sizeof header));
    return packet;
}

class CmdExecuterTest : public ::testing::Test {
protected:
    platform::TestClock clock{1000};
    platform::ScopedClock scopedClock{clock};
    FakeSlot slot;
    CCmdExecuter executer{&slot, &slot, nullptr};
    CTopologyMsg request;

    // A synchronous send of the request running on another thread. Should a check fail while it
    // waits, the connection is dropped, so the sender returns and the test ends.
    class Pending {
    public:
        Pending(CmdExecuterTest& test, std::future<int> result) : m_test(test), m_result(std::move(result)) {}
        Pending(Pending&&) = default;
        ~Pending()
        {
            if (m_result.valid()) {
                m_test.slot.connected = false;
                m_test.executer.onServerEvent(IServerSlotOwner::EV_DISCONNECTED, "");
            }
        }
        int get() { return m_result.get(); }
        bool readyWithin(std::chrono::milliseconds limit)
        {
            return m_result.wait_for(limit) == std::future_status::ready;
        }

    private:
        CmdExecuterTest& m_test;
        std::future<int> m_result;
    };

    // Starts the send and waits until its session has started: the first request went out and
    // the session's clocks run (the sender holds the session lock until they do).
    Pending sendInBackground()
    {
        const size_t before = slot.sentCount();
        Pending pending(*this, std::async(std::launch::async, [this] { return executer.runSyncSession(request); }));
        slot.awaitSent(before + 1);
        executer.hasCurrentSession();
        return pending;
    }
    void advanceAndTick(uint32_t ms)
    {
        clock.advance(ms);
        executer.tick();
    }
};

TEST_F(CmdExecuterTest, ASynchronousSendWhileNotConnectedReturnsAtOnceAndUsesNoNumber)
{
    slot.connected = false;
    EXPECT_EQ(executer.runSyncSession(request), CCmdExecuter::SESSION_NOT_CONNECTED);
    EXPECT_FALSE(executer.sendSync(request));
    EXPECT_EQ(executer.getNextSequenceNumber(), 0u);
    EXPECT_EQ(slot.sentCount(), 0u);
}

TEST_F(CmdExecuterTest, AMatchingReplyEndsTheSessionAndIsDecodedIntoTheMessage)
{
    auto result = sendInBackground();
    EXPECT_EQ(slot.awaitSent(1).getSeqNr(), 0u);
    EXPECT_TRUE(executer.hasCurrentSession());
    slot.queueReply(replyPacket(7, CTopologyMsg::MSG_ID));   // another number: dropped
    slot.queueReply(replyPacket(0, 13));                      // an id that ends nothing
    slot.queueReply(replyPacket(0, CTopologyMsg::MSG_ID));
    advanceAndTick(10);
    advanceAndTick(10);
    EXPECT_TRUE(executer.hasCurrentSession());  // one reply per tick
    advanceAndTick(10);
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_OK);
    EXPECT_EQ(request.getTopologyId(), 77u);
    EXPECT_FALSE(executer.hasCurrentSession());
    EXPECT_EQ(executer.getNextSequenceNumber(), 1u);
}

TEST_F(CmdExecuterTest, TheRequestIsResentAfterMoreThan400msAndFailsAfterMoreThanItsTimeout)
{
    auto result = sendInBackground();
    const CComMsgPacket first = slot.awaitSent(1);
    advanceAndTick(400);
    EXPECT_EQ(slot.sentCount(), 1u);  // exactly 400 ms is not yet a resend
    advanceAndTick(1);
    ASSERT_EQ(slot.sentCount(), 2u);
    const CComMsgPacket resent = slot.awaitSent(2);
    ASSERT_EQ(resent.getLinearLength(), first.getLinearLength());
    EXPECT_EQ(0, std::memcmp(resent.getLinear(), first.getLinear(), first.getLinearLength()));
    advanceAndTick(401);
    advanceAndTick(401);
    EXPECT_EQ(slot.sentCount(), 4u);
    advanceAndTick(297);  // 1500 ms since the start: equal is not yet a time-out
    EXPECT_TRUE(executer.hasCurrentSession());
    advanceAndTick(1);
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_FAILED);
}

TEST_F(CmdExecuterTest, AStillWorkingReplyRestartsBothClocks)
{
    auto result = sendInBackground();
    advanceAndTick(1400);
    slot.queueReply(replyPacket(0, 1));
    advanceAndTick(0);
    advanceAndTick(1400);  // 2800 ms since the start, 1400 since the restart
    EXPECT_TRUE(executer.hasCurrentSession());
    EXPECT_EQ(slot.sentCount(), 3u);  // the resends count from the restart
    slot.queueReply(replyPacket(0, CTopologyMsg::MSG_ID));
    advanceAndTick(10);
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_OK);
}

TEST_F(CmdExecuterTest, SequenceNumbersWrapAndRepliesAreMatchedAcrossTheWrap)
{
    executer.setNextSequenceNumber(0xFFFFFFFFu);
    for (uint32_t expected : {0xFFFFFFFFu, 0u}) {
        auto result = sendInBackground();
        EXPECT_EQ(slot.awaitSent(slot.sentCount()).getSeqNr(), expected);
        slot.queueReply(replyPacket(expected, CTopologyMsg::MSG_ID));
        advanceAndTick(10);
        EXPECT_EQ(result.get(), CCmdExecuter::SESSION_OK);
    }
    EXPECT_EQ(executer.getNextSequenceNumber(), 1u);
}

TEST_F(CmdExecuterTest, AFailedSendEndsTheSessionWith5AndUsesItsNumber)
{
    slot.sendFails = true;
    EXPECT_EQ(executer.runSyncSession(request), CCmdExecuter::SESSION_SEND_FAILED);
    EXPECT_EQ(executer.getNextSequenceNumber(), 1u);
    EXPECT_FALSE(executer.hasCurrentSession());
}

TEST_F(CmdExecuterTest, AConnectionLossEndsAWaitingSynchronousSendWithoutATick)
{
    slot.fastMeter.setTopologyKey(5);
    executer.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
    auto result = sendInBackground();
    slot.connected = false;
    executer.onServerEvent(IServerSlotOwner::EV_DISCONNECTED, "");
    ASSERT_TRUE(result.readyWithin(std::chrono::seconds(5)));
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_FAILED);
    EXPECT_FALSE(executer.hasCurrentSession());
    int32_t type = -1;
    EXPECT_TRUE(executer.popEvent(type, nullptr));
    EXPECT_EQ(type, CCmdExecuter::EVENT_DISCONNECTED);
    EXPECT_TRUE(executer.hasMeterData());
}

TEST_F(CmdExecuterTest, ConnectResultsAreTranslated)
{
    const struct {
        int node;
        int executer;
    } cases[] = {
        {ISlotServer::CONNECT_OK, 18}, {ISlotServer::CONNECT_NO_ANSWER, 6}, {ISlotServer::CONNECT_DENIED, 7},
        {ISlotServer::CONNECT_SECURE_DISABLED, 8}, {ISlotServer::CONNECT_INCORRECT_PWD, 9},
        {ISlotServer::CONNECT_NO_PORT, 10}, {ISlotServer::CONNECT_NO_ADAPTER, 5}, {-1, 5},
    };
    for (const auto& c : cases) {
        slot.connectResult = c.node;
        EXPECT_EQ(executer.connectBridge(CBridgeInfo(), CSTLString("pw")), c.executer) << c.node;
    }
}

TEST_F(CmdExecuterTest, FullMeterQueuesDropTheirOldestEntry)
{
    for (uint32_t key = 1; key <= 26; ++key) {
        slot.fastMeter.setTopologyKey(key);
        executer.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
    }
    for (uint32_t key = 1; key <= 6; ++key) {
        slot.indicator.setTopologyKey(100 + key);
        executer.onServerEvent(IServerSlotOwner::EV_INDICATOR, "");
    }
    CFastMeterDataMsg fast;
    CIndicatorDataMsg indicator;
    ASSERT_TRUE(executer.frontFastMeterData(fast));
    EXPECT_EQ(fast.getTopologyKey(), 2u);
    ASSERT_TRUE(executer.frontIndicatorData(indicator));
    EXPECT_EQ(indicator.getTopologyKey(), 102u);
    EXPECT_EQ(executer.getDroppedMeterData(), 2u);

    // The entry handed out is dropped by a new arrival: the pop removes nothing else.
    slot.fastMeter.setTopologyKey(27);
    executer.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
    executer.popFastMeterData();
    ASSERT_TRUE(executer.frontFastMeterData(fast));
    EXPECT_EQ(fast.getTopologyKey(), 3u);
    int count = 0;
    while (executer.frontFastMeterData(fast) && count < 100) {
        executer.popFastMeterData();
        ++count;
    }
    EXPECT_EQ(count, 25);
}

TEST_F(CmdExecuterTest, StatusEventsCarryTheStatusAndNeedAStatusMessageToBeTaken)
{
    executer.onServerEvent(IServerSlotOwner::EV_BRIDGE_STATUS, "");
    int32_t type = -1;
    CTopologyMsg wrong;
    EXPECT_FALSE(executer.popEvent(type, &wrong));
    CBridgeStatusMsg status;
    EXPECT_TRUE(executer.peekEvent(type, &status));
    EXPECT_TRUE(executer.popEvent(type, &status));
    EXPECT_EQ(type, CCmdExecuter::EVENT_BRIDGE_STATUS);
    EXPECT_FALSE(executer.popEvent(type, nullptr));
}

} // namespace
