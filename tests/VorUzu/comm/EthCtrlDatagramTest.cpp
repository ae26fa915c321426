/*
 * Checks the control datagrams between adapter and bridge, whose fields sit at fixed offsets in
 * big-endian order. A connect request is built by the constructor and compared byte by byte. An
 * answer filled in by hand goes the other way, through isControl, fromBytes and toBridgeInfo into
 * a bridge record. The length check has to come first, as fromBytes is given only a pointer.
 */
#include "VorUzu/comm/EthCtrlDatagram.h"
#include "VorUzu/model/BridgeInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

TEST(EthCtrlDatagramTest, AConnectRequestCarriesTheFirstTenCharactersOfThePassword)
{
    const CEthCtrlDatagram request(K_IPMSG_CONNECT, 0x7F000001, 0x7F000002, 49152, "abcdefghijkl");
    const uint8_t* bytes = request.bytes();
    const uint8_t head[16] = {
        0x19, 0x79, 0x04, 0x01,  // magic
        0x7F, 0x00, 0x00, 0x01,  // sender: the adapter
        0x7F, 0x00, 0x00, 0x02,  // target: the bridge
        0x00, 0x00, 0x00, 0x0A,  // code 10
    };
    EXPECT_EQ(0, std::memcmp(bytes, head, sizeof head));
    // 49152 is 0xC000, so the high byte comes first.
    EXPECT_EQ(bytes[48], 0xC0);  // port 49152, big-endian
    EXPECT_EQ(bytes[49], 0x00);
    EXPECT_EQ(0, std::memcmp(bytes + 64, "abcdefghij", 10));
    EXPECT_EQ(bytes[74], 0);
    // The two characters cut off, "kl", and everything behind them must not appear: the rest is
    // zero up to the end.
    for (size_t i = 75; i < CEthCtrlDatagram::SIZE; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(request.getCode(), K_IPMSG_CONNECT);
    EXPECT_EQ(request.getPort(), 49152);
}

TEST(EthCtrlDatagramTest, AnAvailabilityAnswerBecomesABridgeRecordWithBoundedTexts)
{
    std::array<uint8_t, 96> answer{};
    const uint8_t fields[] = {
        0x19, 0x79, 0x04, 0x01,  // magic
        0x7F, 0x00, 0x00, 0x07,  // sender: the bridge, 127.0.0.7
        0x7F, 0x00, 0x00, 0x01,  // target
        0x00, 0x00, 0x00, 0x01,  // code 1: bridge available
        0x00, 0x07, 0xA1, 0x21,  // identity 500001
        0x00, 0x00, 0x00, 0x03,  // subnet 3
        0x00, 0x00, 0x00, 0x05,  // 5 devices
        0x00, 0x00, 0x00, 0x01,  // version compatible
    };
    std::memcpy(answer.data(), fields, sizeof fields);
    const uint8_t model[8] = {0, 3, 0, 1, 0, 5, 0, 0};  // platform 3, model 1, third 5, variant 0
    std::memcpy(&answer[48], model, sizeof model);
    // Both texts without a NUL: read within their fields, 12 and 11 characters.
    std::memset(&answer[64], 'V', 12);
    // This byte directly follows the 12 version characters (64 + 12 = 76). It is a flag and not a
    // terminator, so an unbounded read would run on into the name.
    answer[76] = 1;
    std::memset(&answer[77], 'N', 11);
    answer[88] = 1;
    // Fills the last bytes, 89 to 95, so that a name read past its 11 characters would show.
    std::memset(&answer[89], 'X', 7);
    ASSERT_TRUE(CEthCtrlDatagram::isControl(answer.data(), answer.size()));

    CBridgeInfo info;
    // The adapter id is not in the datagram; the caller supplies it.
    CEthCtrlDatagram::fromBytes(answer.data()).toBridgeInfo(info, 4);
    EXPECT_EQ(info.m_model[0], 3);
    EXPECT_EQ(info.m_model[1], 1);
    EXPECT_EQ(info.m_model[2], 5);
    EXPECT_EQ(info.m_ipAddress, 0x7F000007u);
    EXPECT_EQ(info.m_adapterId, 4u);
    EXPECT_EQ(info.m_identity, 500001u);
    EXPECT_EQ(info.m_subnet, 3u);
    EXPECT_EQ(info.m_deviceCount, 5u);
    EXPECT_TRUE(info.m_bVersionCompatible);
    EXPECT_STREQ(info.m_version.c_str(), "VVVVVVVVVVVV");
    EXPECT_TRUE(info.m_bVersionMark);
    EXPECT_STREQ(info.m_name.c_str(), "NNNNNNNNNNN");
    EXPECT_TRUE(info.m_bProtected);
}

TEST(EthCtrlDatagramTest, OnlyLongEnoughDatagramsWithTheMagicAreControl)
{
    std::array<uint8_t, 100> bytes{0x19, 0x79, 0x04, 0x01};
    EXPECT_TRUE(CEthCtrlDatagram::isControl(bytes.data(), 96));
    EXPECT_TRUE(CEthCtrlDatagram::isControl(bytes.data(), 100));
    // 96 bytes is the least length accepted, and longer datagrams pass too.
    EXPECT_FALSE(CEthCtrlDatagram::isControl(bytes.data(), 95));
    // One wrong magic byte is enough for a refusal, even at a sufficient length.
    bytes[3] = 0x02;
    EXPECT_FALSE(CEthCtrlDatagram::isControl(bytes.data(), 96));
}

} // namespace
