#include "VorUzu/comm/MsgQueue.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A reply packet whose sequence number tells it apart.
CComMsgPacket packetNumber(uint32_t n)
{
    const uint8_t header[19] = {0, 0, 0, 19, 0, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n),
                                0, 0, 0, 4, 1, 1, 0, 0, 0, 0};
    CComMsgPacket packet;
    packet.serialize(header, sizeof header);
    return packet;
}

TEST(MsgQueueTest, AFullRingDropsAndCountsFurtherPacketsAndKeepsTheOrder)
{
    auto queue = std::make_unique<CMsgQueue>();
    for (uint32_t n = 0; n < 100; ++n)
        EXPECT_TRUE(queue->push(packetNumber(n)));
    EXPECT_TRUE(queue->push(packetNumber(100)));  // dropped, yet reported as pushed
    EXPECT_EQ(queue->getDropped(), 1u);
    auto out = std::make_unique<CComMsgPacket>();
    for (uint32_t n = 0; n < 100; ++n) {
        ASSERT_TRUE(queue->pop(*out));
        EXPECT_EQ(out->getSeqNr(), n);
    }
    // An empty ring leaves the caller's packet as it was.
    EXPECT_FALSE(queue->pop(*out));
    EXPECT_EQ(out->getSeqNr(), 99u);
}

TEST(MsgQueueTest, AlternatingPushAndPopNeverLosesAPacketAndClearEmpties)
{
    auto queue = std::make_unique<CMsgQueue>();
    auto out = std::make_unique<CComMsgPacket>();
    for (uint32_t n = 0; n < 150; ++n) {
        queue->push(packetNumber(n));
        ASSERT_TRUE(queue->pop(*out));
        EXPECT_EQ(out->getSeqNr(), n);
    }
    queue->push(packetNumber(1));
    queue->push(packetNumber(2));
    queue->clear();
    EXPECT_FALSE(queue->pop(*out));
    EXPECT_EQ(queue->getDropped(), 0u);
}

TEST(MsgQueueTest, TheRingHoldsTheSlotsOfItsDeepestFillOnlyAndClearGivesThemBack)
{
    struct SCase {
        uint32_t pushed;     // packets pushed before any pop
        size_t slots;        // slots held then: one per packet and the free one, at most 101
        uint32_t dropped;
    };
    const SCase cases[] = {{0, 0, 0}, {1, 2, 0}, {5, 6, 0}, {100, 101, 0}, {120, 101, 20}};
    auto out = std::make_unique<CComMsgPacket>();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pushed);
        auto queue = std::make_unique<CMsgQueue>();
        // Twice: a cleared queue grows again as a new one does.
        for (int round = 0; round < 2; ++round) {
            for (uint32_t n = 0; n < c.pushed; ++n)
                queue->push(packetNumber(n));
            EXPECT_EQ(queue->getSlotCount(), c.slots);
            for (uint32_t n = 0; n < c.pushed - c.dropped; ++n) {
                ASSERT_TRUE(queue->pop(*out));
                EXPECT_EQ(out->getSeqNr(), n);
            }
            EXPECT_FALSE(queue->pop(*out));
            EXPECT_EQ(queue->getDropped(), c.dropped * (round + 1));
            queue->clear();
            EXPECT_EQ(queue->getSlotCount(), 0u);
        }
    }
}

TEST(MsgQueueTest, PacketsPushedWhileTheRingGrowsBetweenPopsKeepTheirOrder)
{
    // The ring grows with the oldest packet away from its first slot.
    auto queue = std::make_unique<CMsgQueue>();
    auto out = std::make_unique<CComMsgPacket>();
    uint32_t next = 0;
    uint32_t expected = 0;
    for (uint32_t burst = 1; burst <= 6; ++burst) {
        for (uint32_t k = 0; k < burst; ++k)
            queue->push(packetNumber(next++));
        ASSERT_TRUE(queue->pop(*out));
        EXPECT_EQ(out->getSeqNr(), expected++);
    }
    while (queue->pop(*out))
        EXPECT_EQ(out->getSeqNr(), expected++);
    EXPECT_EQ(expected, next);
    EXPECT_EQ(queue->getDropped(), 0u);
}

} // namespace
