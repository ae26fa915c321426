// What the listener makes of a connected bridge's datagrams: which messages reach the reply
// queue, and what floods of crafted datagrams leave behind in the executer.
#include "VorUzu/comm/IServerSlotOwner.h"
#include "VorUzu/comm/MessageRouter.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "platform/Clock.h"

#include "support/HostileDatagrams.h"
#include "support/RoutedConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using hostile::Bytes;

class RecordingOwner : public IServerSlotOwner {
public:
    void onServerEvent(int code, const char*) override { events.push_back(code); }
    std::vector<int> events;
};

TEST(MessageRouter, OnlyMessagesThatCanAnswerTheRequestInFlightAreQueued)
{
    constexpr uint32_t kInFlight = 41;
    // awaited: whether a reply is still awaited afterwards (the listener reads at once then).
    const struct {
        const char* what;
        Bytes message;
        bool queued;
        bool awaited;
    } cases[] = {
        {"reply that ends the session", hostile::message(kInFlight, 4, 1, 1, false), true, false},
        {"still working", hostile::message(kInFlight, 1, 1, 1, false), true, true},
        {"reply under another number", hostile::message(kInFlight + 1, 4, 1, 1, false), false, true},
        {"request", hostile::message(kInFlight, 4, 1, 2, false), false, true},
        {"unsolicited payload type", hostile::message(kInFlight, 4, 1, 0, true), false, true},
        {"id no session acts on", hostile::message(kInFlight, 99, 1, 1, false), false, true},
        {"id 0", hostile::message(kInFlight, 0, 1, 1, false), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOwner owner;
        CMessageRouter router(&owner);
        EXPECT_FALSE(router.awaitsReply());
        router.expectReply(kInFlight);
        EXPECT_TRUE(router.awaitsReply());
        router.route(hostile::datagram({c.message}).data(), hostile::datagram({c.message}).size(), "");
        EXPECT_EQ(router.awaitsReply(), c.awaited);
        CComMsgPacket reply;
        EXPECT_EQ(router.takeReply(reply), c.queued);
        EXPECT_EQ(owner.events, c.queued ? std::vector<int>{IServerSlotOwner::EV_REPLY} : std::vector<int>{});
        EXPECT_EQ(router.getRefusedMessages(), c.queued ? 0u : 1u);
    }

    // Without a request in flight (a new connection) no reply is taken.
    RecordingOwner owner;
    CMessageRouter router(&owner);
    router.expectReply(kInFlight);
    router.reset();
    EXPECT_FALSE(router.awaitsReply());
    const Bytes reply = hostile::datagram({hostile::message(kInFlight, 4, 1, 1, false)});
    router.route(reply.data(), reply.size(), "");
    CComMsgPacket taken;
    EXPECT_FALSE(router.takeReply(taken));

    // A session that ends without its reply (timed out) awaits nothing any more.
    router.expectReply(kInFlight + 1);
    router.endReplyWait();
    EXPECT_FALSE(router.awaitsReply());
}

TEST(MessageRouter, AFloodOfInheritedStatusPdusLeavesOneStatusRecord)
{
    transport_test::RoutedConnection connection;
    const Bytes flood = hostile::inheritedStatusFlood(7);
    for (int i = 0; i < 100; ++i)
        connection.receive(flood);
    int32_t type = -1;
    CBridgeStatusMsg status;
    ASSERT_TRUE(connection.executer.popEvent(type, &status));
    EXPECT_EQ(type, CCmdExecuter::EVENT_BRIDGE_STATUS);
    EXPECT_EQ(status.getBridgeStatus().getTopologyId(), 7u);
    EXPECT_FALSE(connection.executer.popEvent(type, nullptr));
    // Each datagram's status replaced the one before it, unread.
    EXPECT_EQ(connection.executer.getDroppedStatus(), 99u);
}

TEST(MessageRouter, AMessageThatPdusInheritIsHandledOnce)
{
    constexpr uint32_t kInFlight = 41;
    // Six-byte PDUs without data of their own, so each inherits the data of the PDU before.
    const Bytes asMessage = {0x30, 6, 0x00, 0xFF, 0x01, 0x00};  // the message vector and type
    const Bytes away = {0x10, 6, 0x34, 0x12, 0, 0};             // another vector
    const Bytes bare = {0x00, 6, 0, 0, 0, 0};                   // no field of its own
    Bytes meterPayload(8 + 12, 0x11);  // fast meter data of topology 9, one 12-byte record
    byteorder::storeBe32(&meterPayload[0], 9);
    byteorder::storeBe32(&meterPayload[4], 1);
    const Bytes fastMeter = hostile::message(0, 6, 1, 0, true, meterPayload);
    const Bytes reply = hostile::message(kInFlight, 4, 1, 1, false);
    const Bytes status = hostile::bridgeStatus(3);

    const struct {
        const char* what;
        Bytes datagram;
        std::vector<int> events;
        int replies;
    } cases[] = {
        {"a status inherited by 1,354 PDUs", hostile::inheritedStatusFlood(3), {IServerSlotOwner::EV_BRIDGE_STATUS}, 0},
        {"a status inherited by PDUs switching the vector away and back", hostile::inheritedStatusSwitchingVector(3),
         {IServerSlotOwner::EV_BRIDGE_STATUS}, 0},
        {"a reply, inherited", hostile::packet({hostile::messagePdu(reply), asMessage, bare, asMessage}),
         {IServerSlotOwner::EV_REPLY}, 1},
        {"fast meter data, inherited", hostile::packet({hostile::messagePdu(fastMeter), bare, asMessage}),
         {IServerSlotOwner::EV_FAST_METER}, 0},
        // The data become a message only under the message vector, where they are handled once.
        {"a status under another vector, inherited under the message vector twice",
         hostile::packet({hostile::messagePdu(status, 0x1234), asMessage, away, asMessage}),
         {IServerSlotOwner::EV_BRIDGE_STATUS}, 0},
        {"two messages, each inherited",
         hostile::packet({hostile::messagePdu(status), asMessage, hostile::messagePdu(fastMeter), bare}),
         {IServerSlotOwner::EV_BRIDGE_STATUS, IServerSlotOwner::EV_FAST_METER}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingOwner owner;
        CMessageRouter router(&owner);
        router.expectReply(kInFlight);
        router.route(c.datagram.data(), c.datagram.size(), "");
        EXPECT_EQ(owner.events, c.events);
        int replies = 0;
        CComMsgPacket taken;
        while (router.takeReply(taken) && replies <= c.replies)
            ++replies;
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(router.getRefusedMessages() + router.getUndecodableMessages(), 0u);
    }
}

TEST(MessageRouter, JunkFromTheBridgesAddressLeavesTheSessionItsReply)
{
    platform::TestClock clock{1000};
    platform::ScopedClock scopedClock{clock};
    transport_test::RoutedConnection connection;
    CTopologyMsg request;
    auto result = std::async(std::launch::async, [&] { return connection.executer.runSyncSession(request); });
    // Should a check fail while the sender waits, the connection's loss lets it return.
    struct Release {
        transport_test::RoutedConnection& connection;
        ~Release() { connection.executer.onServerEvent(IServerSlotOwner::EV_DISCONNECTED, ""); }
    } release{connection};
    for (int i = 0; i < 500 && connection.requestsSent() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(connection.requestsSent(), 1u);

    // Three datagrams of junk ahead of the reply: without the door they would fill the reply
    // queue (100 places), the reply would be dropped and the session would wait for its resend.
    for (uint32_t seqNr : {1000u, 2000u, 3000u})
        connection.receive(hostile::junkRequests(seqNr));
    CTopologyMsg reply;
    reply.setSeqNr(0);
    reply.setTopologyId(77);
    CComMsgPacket packet;
    ASSERT_TRUE(packet.serialize(reply, IComMsg::PAYLOAD_REPLY));
    connection.receive(hostile::datagram({Bytes(packet.getLinear(), packet.getLinear() + packet.getLinearLength())}));

    connection.executer.tick();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get(), CCmdExecuter::SESSION_OK);
    EXPECT_EQ(request.getTopologyId(), 77u);
    EXPECT_EQ(connection.router.getRefusedMessages(), 3u * 314u);
}


TEST(MessageRouter, MeterDataWhoseRecordCountLiesIsRefusedAndCounted)
{
    // A fast meter message (id 6, kind 1, unsolicited) of topology 9 carrying one 12-byte record.
    auto fastMeter = [](uint32_t claimedRecords) {
        Bytes payload(8 + 12, 0x11);
        byteorder::storeBe32(&payload[0], 9);
        byteorder::storeBe32(&payload[4], claimedRecords);
        return hostile::message(0, 6, 1, 0, true, payload);
    };
    RecordingOwner owner;
    CMessageRouter router(&owner);
    const Bytes lying = hostile::datagram({fastMeter(3), fastMeter(1000000)});
    router.route(lying.data(), lying.size(), "");
    EXPECT_TRUE(owner.events.empty()) << "nobody hears of data that did not decode";
    EXPECT_EQ(router.getUndecodableMessages(), 2u);
    EXPECT_EQ(router.getRefusedMessages(), 0u) << "not taken for unasked replies";

    const Bytes honest = hostile::datagram({fastMeter(1)});
    router.route(honest.data(), honest.size(), "");
    EXPECT_EQ(owner.events, std::vector<int>{IServerSlotOwner::EV_FAST_METER});
    CBridgeRefusals refusals;
    router.addRefusals(refusals);
    EXPECT_EQ(refusals.undecodableMessages, 2u);
    EXPECT_EQ(refusals.unaskedReplies, 0u);
}

// The router reads a datagram where it lies, and the listener reads the next one into the same
// buffer: what the router kept (the queued reply, the latest meter message) must be its own.
TEST(MessageRouter, WhatADatagramLeftOutlivesItsBuffer)
{
    constexpr uint32_t kInFlight = 12;
    Bytes payload(8 + 2 * 12);
    byteorder::storeBe32(&payload[0], 9);
    byteorder::storeBe32(&payload[4], 2);
    for (size_t i = 8; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 5);
    const Bytes reply = hostile::message(kInFlight, 1, 1, 1, false, {0x21, 0x22, 0x23});
    RecordingOwner owner;
    CMessageRouter router(&owner);
    router.expectReply(kInFlight);
    Bytes buffer = hostile::datagram({hostile::message(0, 6, 1, 0, true, payload), reply});
    router.route(buffer.data(), buffer.size(), "");
    ASSERT_EQ(owner.events, (std::vector<int>{IServerSlotOwner::EV_FAST_METER, IServerSlotOwner::EV_REPLY}));
    std::fill(buffer.begin(), buffer.end(), 0xEE);

    CComMsgPacket queued;
    ASSERT_TRUE(router.takeReply(queued));
    EXPECT_EQ(Bytes(queued.getLinear(), queued.getLinear() + queued.getLinearLength()), reply);
    CFastMeterDataMsg* meter = nullptr;
    router.getFastMeterData(meter);
    ASSERT_EQ(meter->getRecords().getCount(), 2);
    EXPECT_EQ(meter->getTopologyKey(), 9u);
    EXPECT_EQ(meter->getRecords().getHead(1), byteorder::loadBe32(&payload[8 + 12]));
    EXPECT_EQ(meter->getRecords().getRecord(1)[11], payload[8 + 12 + 11]);
}

} // namespace
