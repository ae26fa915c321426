// The executer's sessions, resends, time-outs and queues over a connection fake, with the test
// clock: each tick is driven by hand and time only moves when the test advances it.
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/EthServer.h"
#include "VorUzu/comm/ITickable.h"
#include "VorUzu/comm/ITicker.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/comm/P1CmdMsg.h"
#include "VorUzu/comm/SyncMsgSession.h"
#include "VorUzu/comm/IEthServerNode.h"
#include "VorUzu/comm/ISlotServer.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "VorUzu/model/BridgeInfo.h"
#include "core/STLString.h"
#include "platform/Clock.h"

#include "support/FakeSlot.h"
#include "support/MeterFixtures.h"
#include "support/TransportFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>

namespace {

using comm_test::FakeSlot;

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

// The ticker sleeps while no connection has a session, so replies that arrive between sessions
// are not taken by ticks; the next session drops them before its request goes out.
TEST_F(CmdExecuterTest, OnlyASessionNeedsTicksAndRepliesLeftFromBeforeItNeverEndIt)
{
    EXPECT_FALSE(executer.needsTicks());
    slot.queueReply(replyPacket(0, CTopologyMsg::MSG_ID));  // a late duplicate, before the session
    auto result = sendInBackground();
    EXPECT_TRUE(executer.needsTicks());
    advanceAndTick(10);
    EXPECT_TRUE(executer.hasCurrentSession());
    slot.queueReply(replyPacket(0, CTopologyMsg::MSG_ID));
    advanceAndTick(10);
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_OK);
    EXPECT_FALSE(executer.needsTicks());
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
    EXPECT_EQ(slot.replyWaitsEnded, 0);
    advanceAndTick(1);
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_FAILED);
    // The connection awaits no reply any more: its listener may let meter data gather again.
    EXPECT_EQ(slot.replyWaitsEnded, 1);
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

TEST_F(CmdExecuterTest, QueuedMeterMessagesKeepTheirOwnRecordsWhileTheConnectionDecodesOverWhatItGotBack)
{
    // The records move into the queue and the connection's message gets a block back, which the
    // next datagram is decoded over: no queued message may share a block with it or with another.
    const auto fill = [](CMeterRecordsMsg& message, uint32_t key, int32_t count) {
        message.setTopologyKey(key);
        message.getRecords().resize(count);
        for (int32_t i = 0; i < count; ++i)
            message.getRecords().setHead(i, key * 100 + static_cast<uint32_t>(i));
    };
    const auto expectHeld = [](const CMeterRecordsMsg& message, uint32_t key, int32_t count) {
        EXPECT_EQ(message.getTopologyKey(), key);
        ASSERT_EQ(message.getRecords().getCount(), count) << key;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(message.getRecords().getHead(i), key * 100 + static_cast<uint32_t>(i)) << key << " " << i;
    };
    // Waiting messages of both kinds, then one at a time as the processing keeps up.
    for (uint32_t key = 1; key <= 4; ++key) {
        fill(slot.fastMeter, key, static_cast<int32_t>(key) * 3);
        executer.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
        fill(slot.indicator, 50 + key, static_cast<int32_t>(key));
        executer.onServerEvent(IServerSlotOwner::EV_INDICATOR, "");
    }
    fill(slot.fastMeter, 9, 40);
    fill(slot.indicator, 99, 40);
    CFastMeterDataMsg fast;
    CIndicatorDataMsg indicator;
    for (uint32_t key = 1; key <= 4; ++key) {
        ASSERT_TRUE(executer.frontFastMeterData(fast));
        expectHeld(fast, key, static_cast<int32_t>(key) * 3);
        executer.popFastMeterData();
        ASSERT_TRUE(executer.frontIndicatorData(indicator));
        expectHeld(indicator, 50 + key, static_cast<int32_t>(key));
        executer.popIndicatorData();
    }
    for (uint32_t key = 10; key <= 13; ++key) {
        fill(slot.fastMeter, key, 7);
        executer.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
        fill(slot.fastMeter, 0, 2);
        ASSERT_TRUE(executer.frontFastMeterData(fast));
        expectHeld(fast, key, 7);
        executer.popFastMeterData();
    }
    EXPECT_FALSE(executer.hasMeterData());
}

TEST_F(CmdExecuterTest, AMeterQueueThatEmptiesKeepsItsOrderAndAStalePopRemovesNothingNewer)
{
    const auto push = [this](uint32_t key) {
        slot.fastMeter.setTopologyKey(key);
        executer.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
    };
    const auto drain = [this] {
        std::vector<uint32_t> keys;
        CFastMeterDataMsg fast;
        while (keys.size() < 100 && executer.frontFastMeterData(fast)) {
            keys.push_back(fast.getTopologyKey());
            executer.popFastMeterData();
        }
        return keys;
    };
    CFastMeterDataMsg fast;
    // Emptied part way round the ring, then filled again past where it emptied.
    for (uint32_t key = 1; key <= 3; ++key)
        push(key);
    EXPECT_EQ(drain(), (std::vector<uint32_t>{1, 2, 3}));
    for (uint32_t key = 4; key <= 8; ++key)
        push(key);
    ASSERT_TRUE(executer.frontFastMeterData(fast));
    executer.popFastMeterData();
    push(9);
    EXPECT_EQ(drain(), (std::vector<uint32_t>{5, 6, 7, 8, 9}));

    // A message handed out, then the queue emptied by a disconnect: the next message may take
    // the same slot, and the pop meant for the old one must leave it.
    push(10);
    ASSERT_TRUE(executer.frontFastMeterData(fast));
    EXPECT_EQ(fast.getTopologyKey(), 10u);
    ASSERT_TRUE(executer.disconnect());
    push(11);
    executer.popFastMeterData();
    EXPECT_EQ(drain(), (std::vector<uint32_t>{11}));
}

// Taking moves the oldest message out whole: in queue order, a key asked for leaves a message of
// another key queued, and what was taken keeps its records while the connection decodes the
// next messages over the block the take gave back.
TEST_F(CmdExecuterTest, TakingMovesTheOldestMessageOutInOrderAndOnlyOfTheKeyAskedFor)
{
    const auto push = [this](uint32_t key, int32_t count) {
        CMsgRecords& records = slot.fastMeter.getRecords();
        slot.fastMeter.setTopologyKey(key);
        records.resize(count);
        for (int32_t i = 0; i < count; ++i)
            records.setHead(i, key * 100 + static_cast<uint32_t>(i));
        executer.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
    };
    const auto expectHeld = [](const CFastMeterDataMsg& message, uint32_t key, int32_t count) {
        EXPECT_EQ(message.getTopologyKey(), key);
        ASSERT_EQ(message.getRecords().getCount(), count) << key;
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(message.getRecords().getHead(i), key * 100 + static_cast<uint32_t>(i)) << key << " " << i;
    };
    for (uint32_t key = 1; key <= 3; ++key)
        push(key, static_cast<int32_t>(key) + 1);
    CFastMeterDataMsg first, second;
    EXPECT_FALSE(executer.takeFastMeterData(first, 2));
    ASSERT_TRUE(executer.takeFastMeterData(first, 1));
    push(4, 9);
    expectHeld(first, 1, 2);
    ASSERT_TRUE(executer.takeFastMeterData(second, 2));
    push(5, 1);
    expectHeld(first, 1, 2);
    expectHeld(second, 2, 3);
    std::vector<uint32_t> keys;
    while (keys.size() < 10 && executer.takeFastMeterData(first)) {
        keys.push_back(first.getTopologyKey());
        push(0, 6);  // the connection decodes its next message over the block it got back
        const int32_t counts[] = {6, 0, 0, 4, 9, 1};  // by key
        expectHeld(first, keys.back(), counts[keys.back()]);
    }
    EXPECT_EQ(keys, (std::vector<uint32_t>{3, 4, 5, 0, 0, 0, 0, 0, 0, 0}));
    expectHeld(second, 2, 3);

    // A reader that falls behind loses only what the full queue drops, oldest first.
    for (int i = 0; i < 100 && executer.takeFastMeterData(first); ++i) {
    }
    const uint32_t droppedBefore = executer.getDroppedMeterData();
    for (uint32_t key = 11; key <= 11 + CCmdExecuter::MAX_FAST_METER; ++key)
        push(key, 2);
    EXPECT_EQ(executer.getDroppedMeterData(), droppedBefore + 1);
    keys.clear();
    while (keys.size() < 100 && executer.takeFastMeterData(first))
        keys.push_back(first.getTopologyKey());
    ASSERT_EQ(keys.size(), CCmdExecuter::MAX_FAST_METER);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(keys[i], 12 + i);
    CIndicatorDataMsg indicator;
    slot.indicator.setTopologyKey(77);
    executer.onServerEvent(IServerSlotOwner::EV_INDICATOR, "");
    ASSERT_TRUE(executer.takeIndicatorData(indicator));
    EXPECT_EQ(indicator.getTopologyKey(), 77u);
    EXPECT_FALSE(executer.takeIndicatorData(indicator));
    EXPECT_FALSE(executer.hasMeterData());
}

// The bridge's processing step takes the oldest indicator message with the oldest fast meter
// message when their keys agree, else the fast meter message alone, and offers what putting the
// same messages by hand offers.
TEST_F(CmdExecuterTest, TheProcessingStepPairsTheOldestMessagesByKeyAndOffersWhatTheyCarry)
{
    using metertest::DeviceWords;
    using metertest::fastWord;
    metertest::TestProcessor processor;
    processor.bindDevice(3, 1, 2);
    processor.bindDevice(3, 2, 2);
    const uint32_t key = processor.topologyKey;
    struct Queued {
        bool indicator;
        uint32_t key;
        uint32_t sequence;
        DeviceWords words;
    };
    // The two kinds queue apart. What the step takes, in turn: the pair of sequence 1; the
    // indicator message 2 alone, as the oldest fast meter message is of another key; that fast
    // meter message, which is not offered; the fast meter message 3 alone.
    const Queued queue[] = {
        {true, key, 1, {{0x0081, 0x0100}, {0x2000, 0x0001}}},
        {false, key, 1, {{fastWord(0x01, 3), fastWord(0x00, 7)}, {fastWord(0x10, 31), fastWord(0x02, 0)}}},
        {true, key, 2, {{0x0002, 0x0000}, {0x0000, 0x0180}}},
        {false, key + 1, 2, {{1, 1}, {1, 1}}},
        {false, key, 3, {{fastWord(0x00, 4), fastWord(0x04, 9)}, {fastWord(0x00, 1), fastWord(0x00, 2)}}},
    };
    for (const Queued& q : queue) {
        if (q.indicator) {
            slot.indicator = metertest::indicatorMsg(q.sequence, q.key, q.words);
            executer.onServerEvent(IServerSlotOwner::EV_INDICATOR, "");
        } else {
            slot.fastMeter = metertest::fastMeterMsg(q.sequence, q.key, q.words);
            executer.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
        }
    }

    CBridgeMDS taking(&processor);
    CBridgeMDS byHand(&processor);
    const auto readAll = [&processor](CBridgeMDS& mds, uint32_t& fastSequence, uint32_t& indicatorSequence,
                                      std::vector<IMeterDataService::CMDValue>& values) {
        values.assign(4, {});
        std::vector<IMeterDataService::CMDValue*> outputs;
        for (auto& value : values)
            outputs.push_back(&value);
        return mds.getChangeState(processor.version, fastSequence, indicatorSequence, outputs);
    };
    const auto fastOf = [&](size_t i) { return metertest::fastMeterMsg(queue[i].sequence, queue[i].key, queue[i].words); };
    const auto indicatorOf = [&](size_t i) {
        return metertest::indicatorMsg(queue[i].sequence, queue[i].key, queue[i].words);
    };
    struct Step {
        int expected;
        std::function<void()> byHand;
    };
    const Step steps[] = {
        {IMeterDataSupplier::CHANGE_BOTH, [&] { const auto fast = fastOf(1); byHand.putIndicatorData(indicatorOf(0), &fast); }},
        {IMeterDataSupplier::CHANGE_INDICATOR, [&] { byHand.putIndicatorData(indicatorOf(2), nullptr); }},
        {IMeterDataSupplier::CHANGE_NONE, [&] { byHand.putFastMeterData(fastOf(3)); }},
        {IMeterDataSupplier::CHANGE_FAST, [&] { byHand.putFastMeterData(fastOf(4)); }},
    };
    uint32_t takenFast = 0, takenIndicator = 0, handFast = 0, handIndicator = 0;
    for (size_t s = 0; s < std::size(steps); ++s) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(executer.hasMeterData());
        taking.takeFrom(executer);
        steps[s].byHand();
        std::vector<IMeterDataService::CMDValue> taken, hand;
        EXPECT_EQ(readAll(taking, takenFast, takenIndicator, taken), steps[s].expected);
        EXPECT_EQ(readAll(byHand, handFast, handIndicator, hand), steps[s].expected);
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].fastMeterWord, hand[i].fastMeterWord) << i;
            EXPECT_EQ(taken[i].indicatorWord, hand[i].indicatorWord) << i;
        }
    }
    EXPECT_EQ(takenFast, 3u);
    EXPECT_EQ(takenIndicator, 2u);
    EXPECT_FALSE(executer.hasMeterData());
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

TEST_F(CmdExecuterTest, OnlyTheLatestStatusWaitsWhileConnectionRecordsAreNeverDropped)
{
    // A thousand status reports, as a flood of status datagrams brings them, around a
    // connection loss and a new connection.
    const auto reportStatuses = [this](uint32_t first, uint32_t count) {
        for (uint32_t id = first; id < first + count; ++id) {
            slot.status.getBridgeStatus().setTopologyId(id);
            executer.onServerEvent(IServerSlotOwner::EV_BRIDGE_STATUS, "");
        }
    };
    executer.onServerEvent(IServerSlotOwner::EV_CONNECTED, "");
    reportStatuses(1, 500);
    executer.onServerEvent(IServerSlotOwner::EV_DISCONNECTED, "");
    executer.onServerEvent(IServerSlotOwner::EV_CONNECTED, "");
    reportStatuses(501, 500);

    const int32_t expected[] = {CCmdExecuter::EVENT_CONNECTED, CCmdExecuter::EVENT_DISCONNECTED,
                                CCmdExecuter::EVENT_CONNECTED, CCmdExecuter::EVENT_BRIDGE_STATUS};
    for (int32_t wanted : expected) {
        int32_t type = -1;
        CBridgeStatusMsg status;
        ASSERT_TRUE(executer.popEvent(type, &status));
        EXPECT_EQ(type, wanted);
        if (type == CCmdExecuter::EVENT_BRIDGE_STATUS) {
            EXPECT_EQ(status.getBridgeStatus().getTopologyId(), 1000u);
        }
    }
    int32_t type = -1;
    EXPECT_FALSE(executer.popEvent(type, nullptr));
    EXPECT_EQ(executer.getDroppedStatus(), 999u);
}

// The bridge repeats its status every second; the owner marks the one it applied.
class AppliedStatus : public CmdExecuterTest {
protected:
    // The status the slot hands on next, by the fields the owner acts on and one it does not.
    void setStatus(uint32_t topologyId, bool flag = false, int32_t input = 0, uint32_t unused = 0)
    {
        CBridgeStatus& status = slot.status.getBridgeStatus();
        status.setTopologyId(topologyId);
        status.setPropertyFlag(1, flag);
        status.setGpiState(2, input);
        status.setValue(0, unused);
        status.setStatusFlag(3, unused != 0);
    }
    void report() { executer.onServerEvent(IServerSlotOwner::EV_BRIDGE_STATUS, ""); }
    // Takes the next notification as the bridge node's step does; the status's topology id, or
    // -1 for another notification (or none).
    int64_t take(bool noteApplied = true)
    {
        int32_t type = -1;
        CBridgeStatusMsg status;
        if (!executer.popEvent(type, &status) || type != CCmdExecuter::EVENT_BRIDGE_STATUS)
            return -1;
        if (noteApplied)
            executer.noteStatusApplied(status.getBridgeStatus());
        return status.getBridgeStatus().getTopologyId();
    }
    // The slot's status reported and applied, whatever was applied before.
    int64_t applyAnew()
    {
        executer.forgetAppliedStatus();
        report();
        return take();
    }
    // Whether a status reported now is queued, raising the owner's work.
    bool reportIsQueued()
    {
        executer.serviceWork().take();
        report();
        const bool noted = executer.serviceWork().isNoted();
        int32_t type = -1;
        const bool queued = executer.peekEvent(type, nullptr);
        EXPECT_EQ(noted, queued);
        return queued;
    }
};

TEST_F(AppliedStatus, OnlyAStatusTheOwnerWouldActOnDifferentlyIsQueued)
{
    const struct {
        const char* what;
        uint32_t topologyId;
        bool flag;
        int32_t input;
        uint32_t unused;
        bool queued;
    } cases[] = {
        {"the same status", 7, true, 1, 0, false},
        {"a change of fields nothing acts on", 7, true, 1, 99, false},
        {"a new topology id", 8, true, 1, 0, true},
        {"a property flag", 7, false, 1, 0, true},
        {"an input's state", 7, true, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setStatus(7, true, 1);
        ASSERT_EQ(applyAnew(), 7);
        setStatus(c.topologyId, c.flag, c.input, c.unused);
        EXPECT_EQ(reportIsQueued(), c.queued);
        take();
    }
}

TEST_F(AppliedStatus, WhatMayHaveChangedTheOwnersStateQueuesTheNextStatus)
{
    const struct {
        const char* what;
        std::function<void()> between;  // after the status was applied, before its repeat
        bool queued;
    } cases[] = {
        {"nothing", [] {}, false},
        {"the owner forgets it", [&] { executer.forgetAppliedStatus(); }, true},
        {"a disconnect", [&] { ASSERT_TRUE(executer.disconnect()); }, true},
        {"a new connection, taken", [&] {
             executer.onServerEvent(IServerSlotOwner::EV_CONNECTED, "");
             take();
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setStatus(5);
        ASSERT_EQ(applyAnew(), 5);
        c.between();
        EXPECT_EQ(reportIsQueued(), c.queued);
        take();
    }
}

TEST_F(AppliedStatus, WhatComesWhileTheOwnerAppliesAStatus)
{
    setStatus(1);
    report();
    ASSERT_EQ(take(), 1);

    // The bridge goes back to status 1 while status 2 is being applied: 1 must follow.
    setStatus(2);
    report();
    ASSERT_EQ(take(false), 2);
    const CBridgeStatus two = slot.status.getBridgeStatus();
    setStatus(1);
    report();
    executer.noteStatusApplied(two);
    EXPECT_EQ(take(), 1);
    EXPECT_FALSE(reportIsQueued()) << "status 1 was applied last";

    // The step's own topology read forgets while it applies a status: its note still holds.
    setStatus(4);
    report();
    ASSERT_EQ(take(false), 4);
    executer.forgetAppliedStatus();
    executer.noteStatusApplied(slot.status.getBridgeStatus());
    EXPECT_FALSE(reportIsQueued());

    // A connection lost while a status was applied: the note comes too late to hold.
    setStatus(3);
    report();
    ASSERT_EQ(take(false), 3);
    executer.onServerEvent(IServerSlotOwner::EV_DISCONNECTED, "");
    executer.noteStatusApplied(slot.status.getBridgeStatus());
    EXPECT_EQ(take(), -1) << "the loss";
    EXPECT_TRUE(reportIsQueued());
}

TEST_F(AppliedStatus, ARepeatOfTheAppliedStatusUndoesADifferentOneStillQueued)
{
    setStatus(1);
    report();
    ASSERT_EQ(take(), 1);
    setStatus(2);
    report();
    const uint32_t dropped = executer.getDroppedStatus();
    setStatus(1);
    report();
    EXPECT_EQ(take(), -1) << "status 2 was replaced by a repeat of status 1, which changes nothing";
    EXPECT_EQ(executer.getDroppedStatus(), dropped + 1);
}

TEST_F(CmdExecuterTest, AThreadFailureAfterConnectingStopsTheTicksAndEndsTheSession)
{
    // Event 0 came, then the keep-alive thread failed to start: no event 1 follows.
    executer.onServerEvent(IServerSlotOwner::EV_CONNECTED, "");
    ASSERT_TRUE(executer.isTicking());
    auto result = sendInBackground();
    slot.connected = false;
    executer.onServerEvent(IServerSlotOwner::EV_THREAD_FAILED, "");
    EXPECT_FALSE(executer.isTicking());
    ASSERT_TRUE(result.readyWithin(std::chrono::seconds(5)));
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_FAILED);
    EXPECT_FALSE(executer.hasCurrentSession());
}

// A ticker that runs one last round of its objects when one is removed, as a ticker thread
// in the middle of a round would.
class RoundOnRemovalTicker : public ITicker {
public:
    void addTickable(ITickable* tickable) override { m_tickables.push_back(tickable); }
    void removeTickable(ITickable* tickable) override
    {
        for (ITickable* registered : m_tickables)
            registered->tick();
        m_tickables.erase(std::remove(m_tickables.begin(), m_tickables.end(), tickable), m_tickables.end());
    }

private:
    std::vector<ITickable*> m_tickables;
};

class RoundOnRemovalServices : public transport_test::TestServices {
public:
    ITicker* getTicker() override { return &ticker; }
    RoundOnRemovalTicker ticker;
};

TEST(CmdExecuterReadyList, MeterDataListsItsExecuterOnceUntilTheListIsTaken)
{
    transport_test::TestServices services;
    CEthServer::CEthSettings noSlots;
    noSlots.slots[0] = {false, false};
    CEthServer server(noSlots);
    CCmdExecuter first(&server);
    CCmdExecuter second(&server);
    first.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
    second.onServerEvent(IServerSlotOwner::EV_INDICATOR, "");
    first.onServerEvent(IServerSlotOwner::EV_INDICATOR, "");
    std::vector<CCmdExecuter*> ready;
    server.meterReady().take(ready);
    EXPECT_EQ(ready, (std::vector<CCmdExecuter*>{&first, &second}));
    server.meterReady().take(ready);
    EXPECT_TRUE(ready.empty());
    // Outside a listener's batch every message wakes the processing thread at once.
    EXPECT_EQ(services.wakes(), 3);
    second.onServerEvent(IServerSlotOwner::EV_FAST_METER, "");
    server.meterReady().take(ready);
    EXPECT_EQ(ready, (std::vector<CCmdExecuter*>{&second}));
}

TEST(CmdExecuterLifecycle, ATickDuringDestructionNeverReachesTheDestroyedConnection)
{
    RoundOnRemovalServices services;
    // The executer owns its connection (no server needed) and ticks while not connected, as after
    // event 0 and a failed keep-alive start that did not stop the ticks.
    auto executer = std::make_unique<CCmdExecuter>(static_cast<CEthServer*>(nullptr));
    executer->onServerEvent(IServerSlotOwner::EV_CONNECTED, "");
    ASSERT_TRUE(executer->isTicking());
    executer.reset();  // a sanitizer build reports a tick that reaches the freed connection
}

// An issuer with one prepared message under a given order number.
class FakeIssuer : public IMsgIssuer {
public:
    FakeIssuer(uint32_t order, std::unique_ptr<IComMsg> message) : m_order(order), m_message(std::move(message)) {}
    uint32_t hasMessage() override { return m_busy ? 0 : m_order; }
    IComMsg* peekMessage() override { return m_busy || m_order == 0 ? nullptr : m_message.get(); }
    IComMsg* takeMessage() override
    {
        if (m_busy || m_order == 0)
            return nullptr;
        m_busy = true;
        return m_message.get();
    }
    bool handleReply(bool failed) override
    {
        outcomes.push_back(failed);
        m_busy = false;
        m_order = 0;
        return true;
    }
    IComMsg& message() { return *m_message; }
    std::vector<bool> outcomes;

private:
    uint32_t m_order;
    std::unique_ptr<IComMsg> m_message;
    bool m_busy = false;
};

std::unique_ptr<IComMsg> powerCommands(uint32_t firstDevice, int count)
{
    auto message = std::make_unique<CP1CmdMsg>();
    for (int i = 0; i < count; ++i) {
        message->getCommands().emplace_back();
        message->getCommands().back().setPowerCommand(firstDevice + static_cast<uint32_t>(i), 0, 1);
    }
    return message;
}

// The bridge's answer to an amplifier command message: one record per command, each marked by
// its result.
CComMsgPacket commandReply(const CComMsgPacket& request, int records)
{
    CP1CmdMsg sent;
    EXPECT_TRUE(request.serialize(sent));
    CP1CmdMsg reply;
    reply.setSeqNr(request.getSeqNr());
    for (int i = 0; i < records; ++i) {
        reply.getCommands().push_back(sent.getCommands()[static_cast<size_t>(i)]);
        reply.getCommands().back().setResult(10 + i);
    }
    CComMsgPacket packet;
    EXPECT_TRUE(packet.serialize(reply, IComMsg::PAYLOAD_REPLY));
    return packet;
}

class AsyncSessionTest : public CmdExecuterTest {
protected:
    FakeIssuer first{1, powerCommands(1, 2)};   // two commands: only the first goes
    FakeIssuer second{2, powerCommands(5, 1)};
    FakeIssuer topology{3, std::make_unique<CTopologyMsg>()};
    FakeIssuer fourth{4, powerCommands(9, 1)};
    CMsgIssuerVec issuers;

    void SetUp() override
    {
        for (FakeIssuer* issuer : {&fourth, &topology, &second, &first})
            issuers.push_back(issuer);
    }
    // Answers the last request and lets the executer's periodic owner collect the session.
    void answerAndCollect(const CComMsgPacket& reply)
    {
        slot.queueReply(reply);
        advanceAndTick(10);
        EXPECT_TRUE(executer.isAsyncSessionDone());
        EXPECT_TRUE(executer.collectAsyncSession());
        EXPECT_FALSE(executer.isAsyncSessionDone());
    }
};

TEST_F(AsyncSessionTest, ConsecutiveCommandMessagesAreMergedOldestFirstAndOtherMessagesGoAlone)
{
    ASSERT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_OK);
    CComMsgPacket request = slot.awaitSent(1);
    CP1CmdMsg merged;
    ASSERT_TRUE(request.serialize(merged));
    ASSERT_EQ(merged.getCommands().size(), 2u);
    EXPECT_EQ(merged.getCommands()[0].getPower().getDevice(), 1u);
    EXPECT_EQ(merged.getCommands()[1].getPower().getDevice(), 5u);
    EXPECT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_BUSY);
    answerAndCollect(commandReply(request, 2));
    EXPECT_EQ(first.outcomes, std::vector<bool>{false});
    EXPECT_EQ(second.outcomes, std::vector<bool>{false});
    // Each issuer's own message holds the answer at its position.
    EXPECT_EQ(static_cast<CP1CmdMsg&>(first.message()).getCommands()[0].getResult(), 10);
    EXPECT_EQ(static_cast<CP1CmdMsg&>(second.message()).getCommands()[0].getResult(), 11);

    ASSERT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_OK);
    request = slot.awaitSent(2);
    EXPECT_EQ(request.getMsgId(), CTopologyMsg::MSG_ID);
    answerAndCollect(replyPacket(request.getSeqNr(), CTopologyMsg::MSG_ID));
    EXPECT_EQ(topology.outcomes, std::vector<bool>{false});

    ASSERT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_OK);
    request = slot.awaitSent(3);
    ASSERT_TRUE(request.serialize(merged));
    EXPECT_EQ(merged.getCommands().size(), 1u);
    answerAndCollect(commandReply(request, 1));
    EXPECT_EQ(fourth.outcomes, std::vector<bool>{false});

    // Nothing left to send: no session.
    EXPECT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_OK);
    EXPECT_FALSE(executer.hasCurrentSession());
    EXPECT_FALSE(executer.collectAsyncSession());
}

TEST_F(AsyncSessionTest, AReplyWithFewerRecordsThanCommandsFailsEveryTakenIssuer)
{
    ASSERT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_OK);
    answerAndCollect(commandReply(slot.awaitSent(1), 1));
    EXPECT_EQ(first.outcomes, std::vector<bool>{true});
    EXPECT_EQ(second.outcomes, std::vector<bool>{true});
    EXPECT_TRUE(topology.outcomes.empty());
}

TEST_F(AsyncSessionTest, AnEndedSessionWaitsForCollectionWhileASynchronousSendMayRun)
{
    ASSERT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_OK);
    clock.advance(1501);
    executer.tick();  // timed out
    EXPECT_TRUE(executer.isAsyncSessionDone());
    EXPECT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_UNCOLLECTED);

    auto result = sendInBackground();
    slot.queueReply(replyPacket(slot.awaitSent(slot.sentCount()).getSeqNr(), CTopologyMsg::MSG_ID));
    advanceAndTick(10);
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_OK);

    EXPECT_TRUE(executer.collectAsyncSession());
    EXPECT_EQ(first.outcomes, std::vector<bool>{true});
    EXPECT_EQ(second.outcomes, std::vector<bool>{true});
}

TEST_F(AsyncSessionTest, AConnectionLossEndsTheSessionAsFailedAndRefusedStartsTakeNothing)
{
    ASSERT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_OK);
    slot.connected = false;
    executer.onServerEvent(IServerSlotOwner::EV_DISCONNECTED, "");
    EXPECT_FALSE(executer.hasCurrentSession());
    EXPECT_TRUE(executer.collectAsyncSession());
    EXPECT_EQ(first.outcomes, std::vector<bool>{true});

    // Not connected: refused, nothing taken, no number used.
    const uint32_t next = executer.getNextSequenceNumber();
    EXPECT_EQ(executer.startIssuerSession(issuers), CCmdExecuter::SESSION_NOT_CONNECTED);
    EXPECT_EQ(topology.hasMessage(), 3u);
    EXPECT_EQ(executer.getNextSequenceNumber(), next);
    EXPECT_FALSE(executer.isAsyncSessionDone());
}

TEST(MsgSessionTest, ClocksCountAcrossTheWrapAndOnlyPastTheirLimits)
{
    platform::TestClock clock(0xFFFFFFFFu - 255);
    platform::ScopedClock scoped(clock);
    CTopologyMsg message;
    message.setTimeout(512);
    CSyncMsgSession session(message);
    session.startTimer();
    clock.set(256);  // 512 ms later, across the wrap
    EXPECT_FALSE(session.isTimedOut());
    clock.advance(1);
    EXPECT_TRUE(session.isTimedOut());

    session.markSent();
    clock.advance(400);
    EXPECT_FALSE(session.needsResend());
    clock.advance(1);
    EXPECT_TRUE(session.needsResend());
}

TEST(MsgSessionTest, ASynchronousSessionFailsWithoutADecodedReplyOnly)
{
    CTopologyMsg message;
    CSyncMsgSession aborted(message);
    ASSERT_TRUE(aborted.prepare(3));
    EXPECT_EQ(aborted.getRequestPacket()->getSeqNr(), 3u);
    aborted.abort();
    EXPECT_TRUE(aborted.isFailed());

    CSyncMsgSession replied(message);
    ASSERT_TRUE(replied.prepare(4));
    const CComMsgPacket reply = replyPacket(4, CTopologyMsg::MSG_ID);
    replied.onReply(&reply, false);
    replied.abort();
    EXPECT_FALSE(replied.isFailed());

    // A reply that does not fit the message (another sequence number) fails it.
    CSyncMsgSession mismatched(message);
    ASSERT_TRUE(mismatched.prepare(5));
    mismatched.onReply(&reply, false);
    EXPECT_TRUE(mismatched.isFailed());
}

} // namespace
