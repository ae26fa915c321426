// Amplifier command frames: the frames built for solo, mute and memory reads, their check byte,
// and the parsing of the untrusted reply frames.
#include "VorUzu/comm/P1DevSpecCmd.h"
#include "VorUzu/comm/P34DevSpecCmd.h"
#include "VorUzu/comm/SHIP.h"
#include "support/CodecBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>

namespace {

using codectest::Bytes;
using codectest::cat;

// Sizes the wire vector before copying, because memcpy needs the room to exist already. The size
// is cast since this vector counts in int32_t.
CSHIP::CBytes toVector(const Bytes& bytes)
{
    CSHIP::CBytes out;
    out.resize(static_cast<int32_t>(bytes.size()));
    // An empty Bytes may hand out a null data pointer, and memcpy must not be given one even for
    // zero bytes.
    if (!bytes.empty())
        std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

Bytes toBytes(const CSHIP::CBytes& vector)
{
    return Bytes(vector.begin(), vector.end());
}

// Builds channel states from 0 and 1 in channel order, so the first value is channel 1 and lands
// in bit 0 of the mask.
CDevSpecCmd::CFlags flags(std::initializer_list<int> values)
{
    CDevSpecCmd::CFlags out;
    for (int v : values)
        out.push_back(v != 0);
    return out;
}

// Makes a frame that holds a reply and no request, which is enough for the reply readers called on
// it: parseReply, getStatus and getMemoryData.
CSHIP withReply(const Bytes& reply)
{
    CSHIP frame;
    frame.getReply() = toVector(reply);
    return frame;
}

TEST(AmpFrame, SoloAndMuteFrames)
{
    const struct
    {
        const char* name;
        // Takes the base class, so one table can drive both the 4-channel and the 8-channel
        // command through the same calls.
        std::function<bool(CDevSpecCmd&)> set;
        bool p34;
        Bytes expected;
    } cases[] = {
        // Channel 2 soloed: the solo mask is inverted, the mute mask is not.
        {"4 channels, solo on 2", [](CDevSpecCmd& c) { return c.setSolo(7, flags({0, 1, 0, 0})); }, false,
         {0x83, 0x4C, 0x96, 0x0D}},
        {"4 channels, mute on 2", [](CDevSpecCmd& c) { return c.setMute(7, flags({0, 1, 0, 0})); }, false,
         {0x83, 0x4C, 0xA6, 0x02}},
        {"4 channels, nothing soloed", [](CDevSpecCmd& c) { return c.setSolo(7, flags({0, 0, 0, 0})); }, false,
         {0x83, 0x4C, 0x96, 0x0F}},
        {"8 channels, solo on 1 and 8", [](CDevSpecCmd& c) { return c.setSolo(7, flags({1, 0, 0, 0, 0, 0, 0, 1})); },
         true, {0x83, 0x4C, 0x55, 0x7E}},
        {"8 channels, mute on 3 and 8", [](CDevSpecCmd& c) { return c.setMute(7, flags({0, 0, 1, 0, 0, 0, 0, 1})); },
         true, {0x83, 0x4C, 0x65, 0x84}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both commands are new for each row, so the kind, target and request checked below can
        // only come from this row's call.
        CP1DevSpecCmd p1;
        CP34DevSpecCmd p34;
        // The cast gives both branches the base type, so the conditional yields a reference to the
        // chosen object.
        CDevSpecCmd& command = c.p34 ? static_cast<CDevSpecCmd&>(p34) : p1;
        ASSERT_TRUE(c.set(command));
        EXPECT_EQ(toBytes(command.getFrame().getRequest()), c.expected);
        EXPECT_EQ(command.getKind(), CP1NLDevCmd::KIND_FRAME);
        EXPECT_EQ(command.getFrame().getTarget(), 7u);
    }
}

// The number of flags must equal the channel count: two are too few and eight too many for the
// 4-channel command. A refused call leaves neither a kind nor a partly built request behind.
TEST(AmpFrame, StatesMustCoverExactlyTheChannels)
{
    CP1DevSpecCmd p1;
    EXPECT_FALSE(p1.setMute(7, flags({1, 1})));
    EXPECT_FALSE(p1.setSolo(7, flags({1, 1, 1, 1, 1, 1, 1, 1})));
    EXPECT_EQ(p1.getKind(), CP1NLDevCmd::KIND_NONE);
    EXPECT_EQ(p1.getFrame().getRequest().size(), 0);
}

// Two digits share one byte and an odd digit takes a whole one, so the data takes (digits + 1) / 2
// bytes. The low bits of the first byte count what follows it: 3 digits need 2 bytes, plus 0x4C
// and the command byte, hence 0x84.
TEST(AmpFrame, CommandFrameLengthFollowsTheDigits)
{
    const struct
    {
        int32_t digits;
        Bytes expected;
    } cases[] = {
        {0, {0x82, 0x4C, 0x10}},
        {1, {0x83, 0x4C, 0x10, 0xA1}},
        {2, {0x83, 0x4C, 0x10, 0xA1}},
        {3, {0x84, 0x4C, 0x10, 0xA1, 0xB2}},
        {6, {0x85, 0x4C, 0x10, 0xA1, 0xB2, 0xC3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        CSHIP frame;
        // All three data bytes are passed every time, and the digit count decides how many are
        // sent; with 3 digits 0xC3 is left out.
        ASSERT_TRUE(frame.buildCommand(0x10, c.digits, 0xA1, 0xB2, 0xC3));
        EXPECT_EQ(toBytes(frame.getRequest()), c.expected);
    }
    CSHIP frame;
    // Seven digits would need a fourth data byte, and the call takes only three, so it is refused.
    EXPECT_FALSE(frame.buildCommand(0x10, 7, 0, 0, 0));
}

TEST(AmpFrame, MemoryRequestAndItsCheckByte)
{
    CP1NLDevCmd command;
    ASSERT_TRUE(command.setMemoryRead(0x00ABCDEF, 3, 20, 3));
    EXPECT_EQ(toBytes(command.getFrame().getRequest()), (Bytes{
                                                            0x05,       // N: 4 data bytes and the check byte
                                                            0x23,       // memory request, type 3
                                                            0x00, 0x14, // address 20
                                                            0x03,       // 3 bytes
                                                            0xB7,       // check: s2 runs 23, 46, 7D, B7
                                                        }));
    // The target travels beside the frame: none of the six request bytes above contains it.
    EXPECT_EQ(command.getFrame().getTarget(), 0x00ABCDEFu);

    const uint8_t data[] = {0x23, 0x00, 0x14, 0x03};
    // The second argument is the index of the last byte covered, not a count, so 3 covers four
    // bytes. The first sum runs 23, 23, 37, 3A, and adding each of these to s2 gives the B7
    // expected above.
    EXPECT_EQ(CSHIP::checksum(data, 3), 0xB7);
    const uint8_t wraps[] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(CSHIP::checksum(wraps, 2), 0); // 255 is 0 modulo 255
}

TEST(AmpFrame, MemoryReadRefusesTypesAboveThree)
{
    CP1NLDevCmd command;
    // Gives the command a kind first, so the checks below can show that a refused memory read
    // leaves the earlier kind in place.
    command.setPowerQuery(5);
    EXPECT_FALSE(command.setMemoryRead(5, 4, 0, 1));
    EXPECT_EQ(command.getKind(), CP1NLDevCmd::KIND_POWER_QUERY);
    EXPECT_EQ(command.getFrame().getRequest().size(), 0);
}

TEST(AmpFrame, DataFramesSwitchToTheLongFormAt30Bytes)
{
    // Fills the two parts with different runs, 1, 2, 3... and 0x80, 0x81..., so a byte's value
    // tells which part it came from and whether the order was kept.
    const auto join = [](size_t a, size_t b, bool& ok) {
        Bytes first(a), second(b);
        for (size_t i = 0; i < a; ++i)
            first[i] = static_cast<uint8_t>(i + 1);
        for (size_t i = 0; i < b; ++i)
            second[i] = static_cast<uint8_t>(0x80 + i);
        CSHIP frame;
        ok = frame.joinFrame(toVector(first), toVector(second));
        return toBytes(frame.getRequest());
    };
    bool ok = false;

    Bytes frame = join(20, 9, ok); // 29 data bytes: N = 30, 31 bytes in all
    ASSERT_TRUE(ok);
    // The size must be right before the fixed positions below are read, so a mismatch ends the
    // test here.
    ASSERT_EQ(frame.size(), 31u);
    EXPECT_EQ(frame[0], 30);
    EXPECT_EQ(frame[21], 0x80); // second follows first
    // The length byte is not covered by the check. The 29 data bytes start at index 1 and the last
    // has offset 28, which puts the check byte at index 30.
    EXPECT_EQ(frame[30], CSHIP::checksum(frame.data() + 1, 28));

    frame = join(30, 0, ok); // 30 data bytes: 00, N = 31
    ASSERT_TRUE(ok);
    // The long form adds a second header byte: 00, N, 30 data bytes and the check make 33. Data
    // therefore starts at index 2, and the checksum starts there too.
    ASSERT_EQ(frame.size(), 33u);
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[1], 31);
    EXPECT_EQ(frame[2], 1);
    EXPECT_EQ(frame[32], CSHIP::checksum(frame.data() + 2, 29));

    frame = join(254, 0, ok); // N = 255, the largest the length byte holds
    EXPECT_TRUE(ok);
    EXPECT_EQ(frame[1], 255);
    // 200 + 55 data bytes and the check byte make 256. Only the outcome in ok matters here, so the
    // returned bytes are dropped.
    join(200, 55, ok); // N = 256 cannot be stated
    EXPECT_FALSE(ok);
}

// The header's count, not the size of the reply, sets the payload. A command frame's payload
// starts after its second byte, so 0x83 leaves two bytes. A data frame's payload is all N bytes,
// its last one included. The long-form row has N = 2, and the trailing 0xFF stays out.
TEST(AmpFrame, ReplyParsing)
{
    const struct
    {
        const char* name;
        Bytes reply;
        bool parsed;
        int32_t kind;
        Bytes payload;
    } cases[] = {
        {"status frame", {0x83, 0x4C, 0x56, 0x07}, true, CSHIP::REPLY_COMMAND_STATUS, {0x56, 0x07}},
        {"frame of kind 2", {0x83, 0x2A, 0x01, 0x02}, true, CSHIP::REPLY_COMMAND_OTHER, {0x01, 0x02}},
        {"data frame, short form", {0x03, 0xA1, 0xA2, 0xA3}, true, CSHIP::REPLY_DATA, {0xA1, 0xA2, 0xA3}},
        {"data frame, long form", {0x00, 0x02, 0xB1, 0xB2, 0xFF}, true, CSHIP::REPLY_DATA, {0xB1, 0xB2}},
        {"empty", {}, false, 0, {}},
        {"command frame, unknown class", {0x83, 0x6C, 0x56, 0x07}, false, 0, {}},
        {"form 0x40", {0x43, 0x4C, 0x56, 0x07}, false, 0, {}},
        {"form 0xC0", {0xC3, 0x4C, 0x56, 0x07}, false, 0, {}},
        // Replies shorter than their own header announces are refused, never read past.
        {"status frame cut after 3 bytes", {0x83, 0x4C, 0x56}, false, 0, {}},
        {"command frame of one byte", {0x83}, false, 0, {}},
        {"command frame announcing nothing", {0x80, 0x4C}, false, 0, {}},
        {"short data frame cut", {0x05, 0x23, 0x00}, false, 0, {}},
        {"long data frame without its length", {0x00}, false, 0, {}},
        {"long data frame cut", {0x00, 0x09, 0x01}, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CSHIP frame = withReply(c.reply);
        int32_t kind = -1;
        CSHIP::CBytes payload;
        ASSERT_EQ(frame.parseReply(kind, payload), c.parsed);
        // Refused rows carry only filler for kind and payload, so these are compared after a
        // successful parse alone.
        if (c.parsed) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(toBytes(payload), c.payload);
        }
    }
}

// Only a command frame with 0x56 as its third byte carries a status. Other replies that arrived
// count as status 0, even a single byte. An empty reply, or 0x56 with nothing behind it, is
// unknown and reports 15.
TEST(AmpFrame, DeviceStatusOfAReply)
{
    const struct
    {
        const char* name;
        Bytes reply;
        bool known;
        int32_t status;
    } cases[] = {
        {"status 'V' 7", {0x83, 0x4C, 0x56, 0x07}, true, 7},
        {"status 'V' 0", {0x83, 0x4C, 0x56, 0x00}, true, 0},
        {"echo of a solo command", {0x83, 0x4C, 0x96, 0x00}, true, 0},
        {"data frame", {0x02, 0x10, 0x10}, true, 0},
        {"empty reply", {}, false, 15},
        {"'V' without its status byte", {0x83, 0x4C, 0x56}, false, 15},
        {"one byte", {0x83}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t status = -1;
        EXPECT_EQ(withReply(c.reply).getStatus(status), c.known);
        // Compared for refused rows too: the status is written even when getStatus returns false.
        EXPECT_EQ(status, c.status);
    }
}

TEST(AmpFrame, MemoryDataOfAReply)
{
    const uint8_t echo[] = {0x23, 0x00, 0x14, 0x01, 0xAB};
    // N = 6 covers four echoed request bytes, one data byte and the check, so the data is N - 5
    // bytes long. With N = 5 nothing is left, which is still a valid answer.
    const Bytes oneByteRead = {0x06, 0x23, 0x00, 0x14, 0x01, 0xAB, CSHIP::checksum(echo, 4)};
    // The results separate the causes. A device status other than 0 or an empty reply gives
    // MEMORY_DEVICE_STATUS, a frame shorter than it must be gives MEMORY_UNREADABLE, and a whole
    // frame that does not echo the request gives MEMORY_NOT_DATA.
    const struct
    {
        const char* name;
        Bytes reply;
        int32_t result;
        Bytes data;
    } cases[] = {
        {"one byte read at 20", oneByteRead, CSHIP::MEMORY_OK, {0xAB}},
        {"echo without data", {0x05, 0x23, 0x00, 0x14, 0x00, 0x37}, CSHIP::MEMORY_OK, {}},
        {"device status 4", {0x83, 0x4C, 0x56, 0x04}, CSHIP::MEMORY_DEVICE_STATUS, {}},
        {"empty reply", {}, CSHIP::MEMORY_DEVICE_STATUS, {}},
        {"cut data frame", {0x06, 0x23, 0x00}, CSHIP::MEMORY_UNREADABLE, {}},
        {"echo cut before the check byte", {0x04, 0x23, 0x00, 0x14, 0x01}, CSHIP::MEMORY_UNREADABLE, {}},
        {"command frame", {0x83, 0x2A, 0x01, 0x02}, CSHIP::MEMORY_NOT_DATA, {}},
        {"data without the echoed request", {0x03, 0x41, 0x42, 0x43}, CSHIP::MEMORY_NOT_DATA, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t status = -1;
        CSHIP::CBytes data;
        EXPECT_EQ(withReply(c.reply).getMemoryData(status, data), c.result);
        if (c.result == CSHIP::MEMORY_OK) {
            EXPECT_EQ(toBytes(data), c.data);
        }
    }

    CP1NLDevCmd command;
    command.setMemoryRead(1, 3, 20, 1);
    command.getFrame().getReply() = toVector(oneByteRead);
    CSHIP::CBytes data;
    int32_t status = -1;
    // The outputs are in the opposite order to getMemoryData: here the data comes first, then the
    // status.
    ASSERT_TRUE(command.decodeMemoryData(data, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(toBytes(data), Bytes{0xAB});

    command.setPowerQuery(1);
    EXPECT_FALSE(command.decodeMemoryData(data, status)); // not a frame command
}

// A new power command starts with POWER_NO_ANSWER as its status, and its reply getter fails until
// an answer has replaced that value.
TEST(AmpFrame, PowerRepliesCountOnlyWhenTheDeviceAnswered)
{
    CP1NLDevCmd command;
    command.setPowerCommand(0x112233, 42, CP1NLDevCmd::POWER_SWITCH_OFF);
    EXPECT_EQ(command.getPower().getStatus(), CP1NLDevCmd::POWER_NO_ANSWER);
    uint32_t token = 0;
    int32_t value = 0, status = 0;
    EXPECT_FALSE(command.getPowerReply(token, value, status));
    EXPECT_FALSE(command.getPowerQueryReply(token, value, status)); // another kind

    command.getPower().setStatus(0);
    command.getPower().setValue(CP1NLDevCmd::POWER_IS_ON);
    // Differs from the 42 passed to setPowerCommand, so the check below proves that the token
    // comes from the answer.
    command.getPower().setToken(43);
    ASSERT_TRUE(command.getPowerReply(token, value, status));
    EXPECT_EQ(token, 43u);
    EXPECT_EQ(value, CP1NLDevCmd::POWER_IS_ON);
    EXPECT_EQ(status, 0);

    // Reusing the command clears token, value and status, so the previous answer cannot be taken
    // for the answer to this query.
    command.setPowerQuery(0x112233);
    EXPECT_EQ(command.getPower().getToken(), 0u);
    EXPECT_EQ(command.getPower().getValue(), 0);
    EXPECT_FALSE(command.getPowerQueryReply(token, value, status));
}

// The reply holds only a status, so the state returned is the one the command asked for. The
// return value says whether it may be taken over: the bridge result must be 0 and a status must be
// readable, though that status need not be 0.
TEST(AmpFrame, SoloAndMuteStatesNeedResultZeroAndAStatus)
{
    const struct
    {
        const char* name;
        int32_t result;
        Bytes reply;
        bool taken;
    } cases[] = {
        {"accepted", 0, {0x83, 0x4C, 0x56, 0x00}, true},
        {"device refused (caller checks the status)", 0, {0x83, 0x4C, 0x56, 0x03}, true},
        {"bridge result not 0", 1, {0x83, 0x4C, 0x56, 0x00}, false},
        {"no reply", 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CP34DevSpecCmd command;
        ASSERT_TRUE(command.setMute(3, flags({1, 0, 0, 0, 0, 0, 0, 1})));
        command.setResult(c.result);
        command.getFrame().getReply() = toVector(c.reply);
        CDevSpecCmd::CFlags state;
        EXPECT_EQ(command.getMuteState(state), c.taken);
        // The state is filled in for refused rows as well, so callers must go by the return value.
        EXPECT_TRUE(state.isEqual(flags({1, 0, 0, 0, 0, 0, 0, 1})));
    }

    CP1DevSpecCmd fresh;
    // Starts with the wrong number of flags to show that even a failing call sets the output to
    // the four channels.
    CDevSpecCmd::CFlags state = flags({1, 1});
    EXPECT_FALSE(fresh.getSoloState(state)); // no frame command yet
    EXPECT_EQ(state.size(), 4);
}

TEST(AmpFrame, FrameStatusOnlyForFrameCommands)
{
    CP1NLDevCmd command;
    int32_t status = -1, result = 0;
    EXPECT_FALSE(command.getFrameStatus(status, result));
    command.setMemoryRead(9, 3, 0, 1);
    // Unlike in the solo and mute getters, a result other than 0 does not make getFrameStatus
    // fail; it is handed out next to the device's status.
    command.setResult(6);
    command.getFrame().getReply() = toVector({0x83, 0x4C, 0x56, 0x02});
    ASSERT_TRUE(command.getFrameStatus(status, result));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(result, 6);

    // An amplifier that did not answer leaves the reply empty: no status, whatever the kind.
    command.getFrame().getReply().resize(0);
    EXPECT_FALSE(command.getFrameStatus(status, result));
    EXPECT_EQ(status, CSHIP::STATUS_NO_REPLY);
    CP1NLDevCmd power;
    power.setPowerQuery(9);
    status = -1;
    EXPECT_FALSE(power.getFrameStatus(status, result));
}

} // namespace
