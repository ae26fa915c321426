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

} // namespace
